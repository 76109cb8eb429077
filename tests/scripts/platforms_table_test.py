"""Tests of .ci/platforms_table: each count of a fixture summary lands in its own column of its
own configuration's row.

The fixture gives every kind of count a value that is non-zero and distinct within its row, so
a count printed in another column, or another configuration's, or not at all, shows as a wrong
cell: the table is read back into cells and compared cell by cell with the expected ones.
"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("DCT_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, ".ci", "platforms_table")

MACHINE = "Test machine (family 1, model 2), AVX2"

# Every line kind .ci/platforms records; the commit lines are filled in per case.
FIXTURE = """machine {machine}
alpha run every test
alpha tests ctest=101 ctest_skipped=7 cases_passed=203 cases_skipped=11
alpha output N=256 ramp=2 slow=30 slow_residues=29 fast=4 other=5 largest=1.5e-16
alpha output N=1024 ramp=0 slow=40 slow_residues=40 fast=0 other=0 largest=2.0e-18
alpha output N=4096 ramp=0 slow=0 slow_residues=0 fast=0 other=0 largest=0.0e+00
alpha output ends=CRLF
{alpha_commit}beta run every test but those labelled long
beta left_out bench_variants_test, dct_test, terminal_test (18 tests)
beta address_space address_space_test: 4 GiB: N = 2^26 accepted, and every block allocated
beta address_space native_3gib_address_space_test: 3 GiB: N = 2^26 refused
beta tests ctest=55 ctest_skipped=3 cases_passed=88 cases_skipped=9
beta output N=256 ramp=0 slow=0 slow_residues=0 fast=6 other=0 largest=3.1e-17
beta output N=1024 ramp=0 slow=0 slow_residues=0 fast=0 other=8 largest=1.0e+00
beta output N=4096 ramp=12 slow=550 slow_residues=548 fast=0 other=0 largest=2.9e-16
beta output ends=LF
{beta_commit}gamma run every test but those labelled longest
gamma left_out bench_variants_test, dct_test, terminal_test (18 tests)
gamma address_space address_space_test: 4 GiB: N = 2^26 accepted, and every block allocated
gamma tests ctest=44 ctest_skipped=2 cases_passed=77 cases_skipped=13
gamma output N=256 ramp=0 slow=0 slow_residues=0 fast=0 other=0 largest=0.0e+00
gamma output N=1024 ramp=0 slow=0 slow_residues=0 fast=0 other=0 largest=0.0e+00
gamma output N=4096 ramp=0 slow=17 slow_residues=17 fast=0 other=0 largest=4.3e-18
gamma output ends=LF
{gamma_commit}delta run every test
delta programs built=26 tests=25
{delta_commit}"""

COLUMNS = ["Configuration", "Run here", "ctest tests", "of them skipped",
           "GoogleTest cases passed", "skipped", "Line ends", "N = 256", "N = 1024", "N = 4096"]

# The rows, without the commit column: one cell per column above.
ROWS = [
    ["`alpha`", "every test", "101", "7", "203", "11", "CRLF",
     "ramp 2, SlowDCT 30 (29 residues), FastDCT 4, other 5; ≤ 1.5e-16",
     "SlowDCT 40 (all residues); ≤ 2.0e-18", "identical"],
    ["`beta`", "every test but those labelled long", "55", "3", "88", "9", "LF",
     "FastDCT 6; ≤ 3.1e-17", "other 8; ≤ 1.0e+00",
     "ramp 12, SlowDCT 550 (548 residues); ≤ 2.9e-16"],
    ["`gamma`", "every test but those labelled longest", "44", "2", "77", "13", "LF",
     "identical", "identical", "SlowDCT 17 (all residues); ≤ 4.3e-18"],
    ["`delta`", "not run: 26 programs compiled and linked, 25 of them tests",
     "", "", "", "", "", "", "", ""],
]

LEFT_OUT = ["- `beta`, `gamma`: `bench_variants_test`, `dct_test`, `terminal_test` (18 tests)"]
ADDRESS_SPACE = [
    "- `beta`, `address_space_test`: 4 GiB: N = 2^26 accepted, and every block allocated",
    "- `beta`, `native_3gib_address_space_test`: 3 GiB: N = 2^26 refused",
    "- `gamma`, `address_space_test`: 4 GiB: N = 2^26 accepted, and every block allocated",
]

# The cases of the commit lines: each configuration's commit, or None for no commit line.
TWO_COMMITS = {"alpha": "aaaa111", "beta": "bbbb222 with uncommitted changes",
               "gamma": "aaaa111", "delta": "aaaa111"}
ONE_COMMIT = {name: "aaaa111" for name in TWO_COMMITS}
NO_COMMIT = {name: None for name in TWO_COMMITS}


def fixture(commits):
    """The fixture's text with the given commit lines."""
    lines = {f"{name}_commit": f"{name} commit {commit}\n" if commit else ""
             for name, commit in commits.items()}
    return FIXTURE.format(machine=MACHINE, **lines)


def run_table(text):
    """The script's exit status, output and errors for a summary of the given text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "platforms-summary.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def cells(line):
    """A markdown table row's cells, without the outer bars."""
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def table_rows(output):
    """The table's header cells and its rows' cells, read from the script's output."""
    lines = output.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("| Configuration |"))
    end = lines.index("", start)
    return cells(lines[start]), [cells(line) for line in lines[start + 2:end]]


def block(output, title):
    """The list that follows a paragraph starting with title, as its lines."""
    lines = output.split("\n")
    for i, line in enumerate(lines):
        if line.startswith(title):
            rest = lines[i + 2:]
            return rest[:rest.index("")] if "" in rest else rest
    return None


class PlatformsTableTest(unittest.TestCase):
    def test_each_count_in_its_own_cell(self):
        """Rows and columns, with the commit column only where commits differ."""
        cases = [
            ("two commits", TWO_COMMITS, f"on {MACHINE}:", True),
            ("one commit", ONE_COMMIT, f"on {MACHINE}, at commit `aaaa111`:", False),
            ("no commit", NO_COMMIT, f"on {MACHINE}:", False),
        ]
        for label, commits, heading, commit_column in cases:
            with self.subTest(label):
                status, output, errors = run_table(fixture(commits))
                self.assertEqual(status, 0, errors)
                self.assertEqual(output.split("\n")[0], f"Counted by `.ci/platforms` {heading}")
                header, rows = table_rows(output)
                want_header = COLUMNS + (["Commit"] if commit_column else [])
                self.assertEqual(header, want_header)
                want = [row + ([f"`{commits[row[0].strip('`')]}`"] if commit_column else [])
                        for row in ROWS]
                self.assertEqual(len(rows), len(want), output)
                for got_row, want_row in zip(rows, want):
                    for column, got, expected in zip(want_header, got_row, want_row):
                        self.assertEqual(got, expected, f"{want_row[0]}, column {column}")
                    self.assertEqual(len(got_row), len(want_row), f"cells of {want_row[0]}")

    def test_left_out_and_address_space_lists(self):
        """A left_out text two configurations share is one entry naming both."""
        status, output, errors = run_table(fixture(TWO_COMMITS))
        self.assertEqual(status, 0, errors)
        self.assertEqual(block(output, "What the configurations that leave tests out"),
                         LEFT_OUT)
        self.assertEqual(block(output, "The 32-bit address space"), ADDRESS_SPACE)
        self.assertTrue(output.endswith(ADDRESS_SPACE[-1] + "\n"), output)

    def test_without_left_out_or_address_space(self):
        """Neither list, nor its heading, when no configuration has such lines."""
        text = "\n".join(line for line in fixture(ONE_COMMIT).split("\n")
                         if " left_out " not in line and " address_space " not in line)
        status, output, errors = run_table(text)
        self.assertEqual(status, 0, errors)
        self.assertIsNone(block(output, "What the configurations that leave tests out"))
        self.assertIsNone(block(output, "The 32-bit address space"))
        self.assertTrue(output.endswith("over the largest coefficient.\n"), output)

    def test_unreadable_summary(self):
        """A summary that cannot be read fails, naming it."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "missing.txt")
            done = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn(f"cannot read {path}", done.stderr)
        self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
