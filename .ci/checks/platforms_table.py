"""The markdown table of docs/platforms.md, from the counts .ci/platforms recorded.

What each configuration ran and printed: its tests and what it left out, how its program's
output differs from the default build's, and what the 32-bit address-space test found.
docs/platforms.md holds this text between markers, and the docs check compares the two byte
for byte, so every space and punctuation mark here is part of the format.
"""

import argparse
import re
import sys

from . import summary as summary_module
from .summary import ADDRESS_SPACE, COMMIT, LEFT_OUT, OUTPUT, PROGRAMS, RUN, TESTS

HEADER = ("| Configuration | Run here | ctest tests | of them skipped | GoogleTest cases passed |"
          " skipped | Line ends | N = 256 | N = 1024 | N = 4096 |")
ALIGNMENT = "|---|---|---:|---:|---:|---:|---|---|---|---|"
LENGTHS = ("256", "1024", "4096")

OUTPUT_NOTE = (
    "N = 256, 1024, 4096: the lines the program prints for that length and one repetition that"
    " differ from the default build's, times aside; of the direct sum's, how many are its"
    " rounding residues (the even X[k], k ≥ 2, whose exact value is 0); ≤: the largest"
    " difference over the largest coefficient.")
LEFT_OUT_NOTE = (
    "What the configurations that leave tests out leave out, test program by test program"
    " (a program's cases counted where each is a ctest test):")
ADDRESS_SPACE_NOTE = ("The 32-bit address space, at N = 2^26 (2.75 GiB at the peak),"
                      " test by test:")


def number(text):
    """A count as a table cell shows it: a missing or unreadable count is 0, not an error,
    so that one odd line still leaves the rest of the table readable."""
    try:
        return int(text)
    except ValueError:
        try:
            return int(float(text))
        except ValueError:
            return 0


def positive(text):
    """Whether a count is worth naming: only lines that differ are listed."""
    try:
        return float(text) > 0
    except ValueError:
        return False


def output_cell(counts):
    """One length's cell: which of the program's lines differ, or "identical"."""
    slow = counts.get("slow", "")
    residues = counts.get("slow_residues", "")
    parts = []
    if positive(counts.get("ramp", "")):
        parts.append("ramp " + counts["ramp"])
    if positive(slow):
        # Residues are the direct sum's rounding of exact zeros: worth telling apart from
        # lines that are really different.
        share = "all residues" if residues == slow else residues + " residues"
        parts.append(f"SlowDCT {slow} ({share})")
    if positive(counts.get("fast", "")):
        parts.append("FastDCT " + counts["fast"])
    if positive(counts.get("other", "")):
        parts.append("other " + counts["other"])
    if not parts:
        return "identical"
    return ", ".join(parts) + "; ≤ " + counts.get("largest", "")


class Configuration:
    """What the summary says of one configuration; its last line of each key counts."""

    def __init__(self, name):
        self.name = name
        self.commit = ""
        self.run = ""
        self.tests = {}
        self.programs = None
        self.ends = ""
        self.outputs = {}

    def row(self):
        """The configuration's table row, without the commit column."""
        if self.programs is not None:
            return (f"| `{self.name}` | not run: {number(self.programs.get('built', ''))}"
                    f" programs compiled and linked, {number(self.programs.get('tests', ''))}"
                    " of them tests | | | | | | | | |")
        counts = [number(self.tests.get(key, ""))
                  for key in ("ctest", "ctest_skipped", "cases_passed", "cases_skipped")]
        cells = [f"`{self.name}`", self.run] + [str(c) for c in counts] + [self.ends]
        cells += [self.outputs.get(n, "") for n in LENGTHS]
        return "| " + " | ".join(cells) + " |"


def address_space_entry(name, value):
    """One address-space line: the test is named before the first ": ", what it found after."""
    test = value.split(": ", 1)[0]
    found = re.sub(r"^[^:]*: ", "", value, count=1)
    return f"`{name}`, `{test}`: {found}"


def left_out_entry(names, tests):
    """One left_out line, shared by the configurations that leave out the same tests."""
    items = [re.sub(r"^[^ ]+", lambda m: f"`{m.group(0)}`", item, count=1)
             for item in tests.split(", ")]
    return "- " + ", ".join(f"`{n}`" for n in names) + ": " + ", ".join(items)


def collect(summary):
    """The configurations in order, the left_out texts with who leaves each out, the
    address-space entries and the distinct commits."""
    configurations = {name: Configuration(name) for name in summary.names()}
    leaving = {}
    spaces = []
    commits = []
    for line in summary.lines:
        conf = configurations[line.name]
        if line.key == COMMIT:
            conf.commit = line.value
            if line.value not in commits:
                commits.append(line.value)
        elif line.key == RUN:
            conf.run = line.value
        elif line.key == LEFT_OUT:
            leaving.setdefault(line.value, []).append(line.name)
        elif line.key == TESTS:
            conf.tests = line.fields()
        elif line.key == PROGRAMS:
            conf.programs = line.fields()
        elif line.key == OUTPUT and line.value.startswith("ends="):
            conf.ends = line.fields().get("ends", "")
        elif line.key == OUTPUT:
            counts = line.fields()
            conf.outputs[counts.get("N", "")] = output_cell(counts)
        elif line.key == ADDRESS_SPACE:
            spaces.append(address_space_entry(line.name, line.value))
    return list(configurations.values()), leaving, spaces, commits


def table(summary):
    """The markdown text for a parsed summary. One commit for every configuration is named
    once, above the table; several get a column of their own."""
    configurations, leaving, spaces, commits = collect(summary)
    by_commit = len(commits) > 1
    at = f", at commit `{commits[0]}`" if len(commits) == 1 else ""
    out = [f"Counted by `.ci/platforms` on {summary.machine}{at}:", ""]
    out.append(HEADER + (" Commit |" if by_commit else ""))
    out.append(ALIGNMENT + ("---|" if by_commit else ""))
    for conf in configurations:
        out.append(conf.row() + (f" `{conf.commit}` |" if by_commit else ""))
    out += ["", OUTPUT_NOTE]
    if leaving:
        out += ["", LEFT_OUT_NOTE, ""]
        out += [left_out_entry(names, tests) for tests, names in leaving.items()]
    if spaces:
        out += ["", ADDRESS_SPACE_NOTE, ""]
        out += ["- " + entry for entry in spaces]
    return "\n".join(out) + "\n"


def main(argv):
    """The command: .ci/platforms_table [SUMMARY], the table on standard output; argv without
    the program's name. A usage error has status 2, a summary it cannot read 1."""
    parser = argparse.ArgumentParser(
        prog=".ci/platforms_table", allow_abbrev=False,
        description="Prints, as markdown, what each configuration of .ci/platforms ran and"
        " printed, from the counts it recorded: the table docs/platforms.md holds between"
        " markers.")
    parser.add_argument("summary", nargs="?", default=summary_module.PATH,
                        help="the counts .ci/platforms recorded (default: %(default)s)")
    path = parser.parse_args(argv).summary
    try:
        parsed = summary_module.read(path)
    except OSError:
        print(f"cannot read {path}", file=sys.stderr)
        return 1
    except ValueError as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write(table(parsed).encode("utf-8"))
    return 0
