"""The counts .ci/platforms records for each configuration (docs/platforms-summary.txt).

The file's first line names the machine the counts were made on ("machine TEXT"); each other
line is "NAME KEY VALUE": a configuration, what the line tells, and its value. Values of the
keys tests, output and programs are words "field=value" (an output line holds either the counts
of one N or "ends=LF|CRLF"); the others are free text:
    run            what the configuration runs ("every test", "every test but those labelled ...")
    left_out       the tests its labels leave out
    tests          ctest=, ctest_skipped=, cases_passed=, cases_skipped=
    output         N=, ramp=, slow=, slow_residues=, fast=, other=, largest=; or ends=
    programs       built=, tests= (a build that is compiled only)
    address_space  "TEST: what the 32-bit address-space test printed"
    commit         the commit the counts were made at
"""

from dataclasses import dataclass, field

# The file .ci/platforms records into and compares with, .ci/platforms_table and the docs check
# read.
PATH = "docs/platforms-summary.txt"

# The keys, as the lines above describe them: the writers and the readers of the file name them
# by these.
RUN = "run"
LEFT_OUT = "left_out"
TESTS = "tests"
OUTPUT = "output"
PROGRAMS = "programs"
ADDRESS_SPACE = "address_space"
COMMIT = "commit"
KEYS = (RUN, LEFT_OUT, TESTS, OUTPUT, PROGRAMS, ADDRESS_SPACE, COMMIT)


@dataclass
class Line:
    name: str
    key: str
    value: str

    def fields(self):
        """The value's "field=value" words as a dict (empty for free text)."""
        return fields(self.value)

    def text(self):
        return f"{self.name} {self.key} {self.value}" if self.value else f"{self.name} {self.key}"


@dataclass
class Summary:
    machine: str = ""
    lines: list = field(default_factory=list)

    def names(self):
        """The configurations, in the order of their first line."""
        seen = []
        for line in self.lines:
            if line.name not in seen:
                seen.append(line.name)
        return seen

    def of(self, name, *keys):
        """A configuration's lines, of the given keys only when keys are named."""
        return [l for l in self.lines if l.name == name and (not keys or l.key in keys)]


def fields(value):
    """The "field=value" words of a value, as a dict."""
    return dict(word.split("=", 1) for word in value.split() if "=" in word)


def words(values):
    """A dict of fields as a line's value: "field=value" words, in the dict's order."""
    return " ".join(f"{k}={v}" for k, v in values.items())


def parse(text):
    """A summary from the file's text."""
    summary = Summary()
    for raw in text.splitlines():
        if not raw.strip():
            continue
        if raw.startswith("machine "):
            summary.machine = raw[len("machine "):]
            continue
        parts = raw.split(" ", 2)
        if len(parts) < 2:
            raise ValueError(f"not a summary line: {raw!r}")
        if parts[1] not in KEYS:
            raise ValueError(f"not a key of the summary ({', '.join(KEYS)}; "
                             f".ci/checks/summary.py): {raw!r}")
        summary.lines.append(Line(parts[0], parts[1], parts[2] if len(parts) > 2 else ""))
    return summary


def read(path):
    with open(path, encoding="utf-8") as f:
        return parse(f.read())


def format_summary(summary):
    """The file's text for a summary: the machine line, then every line in order."""
    out = [f"machine {summary.machine}"] + [line.text() for line in summary.lines]
    return "\n".join(out) + "\n"
