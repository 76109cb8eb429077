"""Tests of .ci/scaling_table: each figure of a fixture report (scaling_fixture.py) lands in
its own cell, each sentence of the prose says what the fixture's rows say, and each sentence
whose words depend on the rows is tried both ways: a case changes a few rows at chosen lengths
(the ends of a range, a length just outside it) and reads what changes.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("DCT_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, ".ci", "scaling_table")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE_DIR, ".ci"))

from checks import scaling_table  # noqa: E402  (the path must be set first)
from scaling_fixture import ALL, CONTEXT, HOST, fixture, planted, report_file  # noqa: E402


def run_script(text, *names):
    """The script's exit status, output and errors for a report file of the given text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "scaling.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, path, *names], capture_output=True)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def cells(line):
    """A markdown table row's cells, without the outer bars."""
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def paragraphs(output):
    """The output's paragraphs and list items, each as one line of text."""
    found = []
    for line in output.split("\n"):
        if line.startswith("- ") or (line and not line.startswith("  ") and
                                     (not found or found[-1] == "")):
            found.append(line[2:] if line.startswith("- ") else line)
        elif line:
            found[-1] += " " + line.strip()
        elif found and found[-1] != "":
            found.append("")
    return [p for p in found if p]


class Case(unittest.TestCase):
    def block(self, report, name):
        """Block NAME of the report, which must be made."""
        status, output, errors = run_script(report_file(report), name)
        self.assertEqual((status, errors), (0, ""), name)
        return output

    def prose(self, report, name):
        return paragraphs(self.block(report, name))

    def assertSays(self, report, name, sentence):
        """The block holds the sentence, within one of its paragraphs."""
        found = self.prose(report, name)
        self.assertTrue(any(sentence in p for p in found),
                        f"{name} does not say:\n{sentence}\nbut:\n" + "\n".join(found))


class TablesTest(Case):
    """The tables of one line per N, read back into cells."""

    SHORT = [2, 4, 8, 16]
    TIMING = ["N", "SlowDCT µs", "FastDCT µs", "plain µs", "Fast/plain", "table µs", "stages µs",
              "scratch µs", "kept-table µs", "FFTW µs", "OpenCV µs", "pocketfft µs", "kept/FFTW",
              "Fast/FFTW", "OpenCV/FFTW", "pocketfft/FFTW"]
    TIMING_ROWS = [
        ["2", "0.008", "0.04", "0.08", "0.50", "0.024", "0.012", "0.004", "0.006", "0.02",
         "0.06", "0.028", "0.30", "2.00", "3.00", "1.40"],
        ["4", "0.032", "0.08", "0.16", "0.50", "0.048", "0.024", "0.008", "0.012", "0.04",
         "0.12", "0.056", "0.30", "2.00", "3.00", "1.40"],
        ["8", "0.128", "0.16", "0.32", "0.50", "0.096", "0.048", "0.016", "0.024", "0.08",
         "0.24", "0.112", "0.30", "2.00", "3.00", "1.40"],
        ["16", "0.512", "0.32", "0.64", "0.50", "0.192", "0.096", "0.032", "0.048", "0.16",
         "0.48", "0.224", "0.30", "2.00", "3.00", "1.40"],
    ]
    ERROR = ["N", "err Slow", "err Fast", "err kept", "err FFTW", "err OpenCV", "err pocketfft"]
    ERROR_ROWS = [["2", "1.0e-16", "2.0e-16", "2.0e-17", "2.5e-16", "6.0e-17", "3.0e-16"],
                  ["4", "2.0e-16", "4.0e-16", "4.0e-17", "2.5e-16", "1.2e-16", "3.0e-16"],
                  ["8", "4.0e-16", "8.0e-16", "8.0e-17", "2.5e-16", "2.4e-16", "3.0e-16"],
                  ["16", "8.0e-16", "1.6e-15", "1.6e-16", "2.5e-16", "4.8e-16", "3.0e-16"]]
    ONCE = ["N", "FFTW planning µs", "in FFTW calls", "kept-table setup µs", "in kept-table calls"]
    ONCE_ROWS = [["2", "2", "100", "0.096", "16"], ["4", "4", "100", "0.192", "16"],
                 ["8", "8", "100", "0.384", "16"], ["16", "16", "100", "0.768", "16"]]

    def table(self, report, name):
        """The header cells, the rows' cells and the text after the table."""
        lines = self.block(report, name).split("\n")
        end = lines.index("") if "" in lines else len(lines)
        self.assertTrue(re.fullmatch(r"\|(---:\|)+", lines[1]), lines[1])
        return cells(lines[0]), [cells(line) for line in lines[2:end]], lines[end:]

    def assertTable(self, got, header, rows):
        got_header, got_rows, _ = got
        self.assertEqual(got_header, header)
        self.assertEqual(len(got_rows), len(rows), got_rows)
        for got_row, want_row in zip(got_rows, rows):
            self.assertEqual(len(got_row), len(want_row), f"cells of N = {want_row[0]}")
            for column, cell, want in zip(header, got_row, want_row):
                self.assertEqual(cell, want, f"N = {want_row[0]}, column {column}")

    def test_each_figure_in_its_own_cell(self):
        """The median rows, never the mean: each table cell by cell; the direct sum's blank
        where it is not measured."""
        short = fixture(self.SHORT)
        cases = [("timing", self.TIMING, self.TIMING_ROWS), ("error", self.ERROR, self.ERROR_ROWS),
                 ("once", self.ONCE, self.ONCE_ROWS)]
        for name, header, rows in cases:
            with self.subTest(name):
                self.assertTable(self.table(short, name), header, rows)
        without = fixture(self.SHORT)
        for key in [("SlowDCT", 16), ("FFTW_Planning", 8), ("FFTW_Planning", 16)]:
            del without["times"][key]
        del without["errors"]["SlowDCT", 16]
        with self.subTest("a row not measured at a length"):
            rows = [row[:] for row in self.TIMING_ROWS]
            rows[3][1] = ""
            self.assertTable(self.table(without, "timing"), self.TIMING, rows)
            rows = [row[:] for row in self.ERROR_ROWS]
            rows[3][1] = ""
            self.assertTable(self.table(without, "error"), self.ERROR, rows)
            rows = [row[:] for row in self.ONCE_ROWS]
            rows[2][1:3] = rows[3][1:3] = ["", ""]
            self.assertTable(self.table(without, "once"), self.ONCE, rows)

    def test_without_repetitions(self):
        """A run of one repetition: its rows are the figures."""
        self.assertTable(self.table(fixture(self.SHORT, repetitions=1), "timing"), self.TIMING,
                         self.TIMING_ROWS)

    def test_a_method_of_no_name_gets_its_own_columns(self):
        """After the named methods: its time, its ratio over FFTW, its error where it has one."""
        report = fixture(self.SHORT)
        report["times"].update({("Widget_dct", n): 50 * n for n in self.SHORT})
        header, rows, _ = self.table(report, "timing")
        # Its time after the named methods' times, before their ratios over FFTW.
        at = self.TIMING.index("kept/FFTW")
        self.assertEqual(header, self.TIMING[:at] + ["Widget_dct µs"] + self.TIMING[at:]
                         + ["Widget_dct/FFTW"])
        self.assertEqual([row[at] for row in rows], ["0.1", "0.2", "0.4", "0.8"])
        self.assertEqual([row[-1] for row in rows], ["5.00"] * 4)
        self.assertEqual(self.table(report, "error")[0], self.ERROR)
        report["errors"].update({("Widget_dct", n): 7e-16 for n in self.SHORT})
        header, rows, _ = self.table(report, "error")
        self.assertEqual(header, self.ERROR + ["err Widget_dct"])
        self.assertEqual([row[-1] for row in rows], ["7.0e-16"] * 4)

    def test_fftw_slower_than_at_eight_is_marked(self):
        """A mark at each short length FFTW runs slower than at 8, and its note; none else."""
        note = ["", "† FFTW is slower here than at N = 8: it has a hard-coded REDFT10 codelet"
                " for 8 and none for", "2 or 4, which take its general path. That is FFTW's"
                " behaviour, not a fault of the measurement.", ""]
        cases = [("both", {2: 5, 4: 2.5}, ["2 †", "4 †", "8", "16"], note),
                 ("4 alone", {4: 2.5}, ["2", "4 †", "8", "16"], note),
                 ("4 as fast as 8", {4: 2}, ["2", "4", "8", "16"], [""]),
                 ("none", {}, ["2", "4", "8", "16"], [""])]
        for label, factors, lengths, after in cases:
            with self.subTest(label):
                report = planted(fixture(self.SHORT), rows=[("FFTW_REDFT10", factors)])
                _, rows, rest = self.table(report, "timing")
                self.assertEqual([row[0] for row in rows], lengths)
                self.assertEqual(rest, after)


class RunsTest(Case):
    """The README's table of how long the console's phases take, and its note."""

    HEADER = ["N", "`SlowDCT`, one call", "5000 calls", "`FastDCT`, one call", "5000 calls"]

    def test_measured_and_extrapolated(self):
        """A length the direct sum is not measured at is extrapolated from its longest, and
        marked; the note gives the doublings measured from 256 up, their extremes included."""
        measured = fixture()
        for n in (8192, 16384, 32768, 65536):
            measured["times"]["SlowDCT", n] = 2 * n * n
        rows = [["1024", "2.1 ms", "10 s", "20 µs", "102 ms"],
                ["4096", "34 ms", "2.8 min", "82 µs", "410 ms"],
                ["16384", "≈ 537 ms", "≈ 45 min", "328 µs", "1.6 s"],
                ["65536", "≈ 8.6 s", "≈ 12 h", "1.3 ms", "6.6 s"]]
        tail = (f"On {HOST}, `FastDCT` on its AVX2 path, GNU 99.1.0 Release, commit `abc1234`,"
                " 2030-01-02 ([docs/scaling.json](docs/scaling.json)).")
        uneven = planted(fixture(), rows=[("SlowDCT", {256: 1.1, 4096: 1.2, 128: 0.5})])
        cases = [
            ("extrapolated", fixture(), rows,
             "≈: extrapolated from N = 4096 as N² (its doublings from N = 256 up: 4.0 to 4.0"
             " times). " + tail),
            ("measured", measured,
             rows[:2] + [["16384", "537 ms", "45 min", "328 µs", "1.6 s"],
                         ["65536", "8.6 s", "12 h", "1.3 ms", "6.6 s"]], tail),
            # 256 → 512 is 4 / 1.1, 2048 → 4096 4 × 1.2; 128 → 256 is no doubling from 256.
            ("doublings uneven", uneven,
             [rows[0], ["4096", "40 ms", "3.4 min", "82 µs", "410 ms"],
              ["16384", "≈ 644 ms", "≈ 54 min", "328 µs", "1.6 s"],
              ["65536", "≈ 10 s", "≈ 14 h", "1.3 ms", "6.6 s"]],
             "≈: extrapolated from N = 4096 as N² (its doublings from N = 256 up: 3.6 to 4.8"
             " times). " + tail),
        ]
        for label, report, want_rows, note in cases:
            with self.subTest(label):
                lines = self.block(report, "runs").split("\n")
                self.assertEqual(cells(lines[0]), self.HEADER)
                self.assertEqual([cells(line) for line in lines[2:6]], want_rows)
                self.assertEqual(lines[6:], ["", note, ""])

    def test_the_host(self):
        """The processor's count and clock where the data has them, a guest's hypervisor."""
        cases = [("a guest", {"hypervisor": "KVM"}, {}, HOST + ", a KVM guest"),
                 ("bare metal", {"hypervisor": "none"}, {}, HOST),
                 ("no clock or count", {}, {"cores": 0}, "Test CPU (family 1, model 2)")]
        for label, context, changes, host in cases:
            with self.subTest(label):
                report = fixture(context=dict(CONTEXT, **context), **changes)
                self.assertSays(report, "runs", f" On {host}, `FastDCT` on its AVX2 path,")
                self.assertSays(report, "machine", f"Measured on 2030-01-02 on {host}, `FastDCT`")
                self.assertSays(report, "accuracy", f"From the run there, on {host}, built by")


    def test_first_run_and_doubling(self):
        """The README's answer to try: the table's first length at 5000, each phase's time,
        marked where the direct sum's is extrapolated; FastDCT's doublings from the first to
        the last, both included."""
        short_slow = fixture()
        for n in (1024, 2048, 4096):
            del short_slow["times"]["SlowDCT", n]
        try_it = ("Try 1024 and 5000: the direct sum's phase took {slow}, `FastDCT`'s 102 ms, on"
                  " the Test CPU (family 1, model 2) of [the table](#how-long-a-run-takes).")
        cases = [("measured", fixture(), "firstrun", try_it.format(slow="10 s")),
                 # 4 × 2 · 512² ns a call, extrapolated.
                 ("extrapolated", short_slow, "firstrun", try_it.format(slow="≈ 10 s")),
                 ("even", fixture(), "doubling", "Each doubling of N made `FastDCT` 2.0 times as"
                                                 " long."),
                 # 2 → 4 is 2 / 1.5, 2^19 → 2^20 2 × 1.3, and 2^20 is the longest.
                 ("uneven", planted(fixture(), rows=[("FastDCT", {2: 1.5, 1048576: 1.3})]),
                  "doubling", "Each doubling of N made `FastDCT` 1.3–2.6 times as long.")]
        for label, report, name, want in cases:
            with self.subTest(label):
                self.assertEqual(self.prose(report, name), [want])


class MachineTest(Case):
    def test_machine_line(self):
        self.assertEqual(self.block(fixture(), "machine"), (
            f"Measured on 2030-01-02 on {HOST}, `FastDCT` taking its AVX2 path; built by"
            " GNU 99.1.0 (Release), glibc 9.99; FFTW fftw-3.9.9, OpenCV 9.8.7, pocketfft the copy"
            " in pythran 0.0.1; the sources at commit `abc1234`.\n"))

    def test_a_missing_context_line_fails(self):
        """Each block that names the machine fails without a line of its context, naming it."""
        context = {key: value for key, value in CONTEXT.items() if key not in ("fftw", "compiler")}
        for name in ("machine", "runs", "accuracy"):
            with self.subTest(name):
                status, output, errors = run_script(report_file(fixture(context=context)), name)
                self.assertEqual((status, output), (1, ""))
                self.assertIn("names no compiler fftw (a run of an older dct_scaling?)", errors)

    def test_conditions(self):
        """The caches per core, shared and other, the load and the repetitions."""
        cases = [
            ("all", fixture(),
             "From the run's context: L1d 48 KiB and L2 2 MiB per core, L4 64 MiB shared, L3 16 MiB"
             " (2 of them), and a load average of 1.25 at the run's start. Every figure is the"
             " median of 3 repetitions."),
            ("no shared cache, no load", fixture(load="", caches=[(1, "Data", 32, 16),
                                                                  (2, "Unified", 1536, 16)]),
             "From the run's context: L1d 32 KiB and L2 1536 KiB per core. Every figure is the"
             " median of 3 repetitions."),
            # The load as the console prints it, in two decimals.
            ("a load of 0.4", fixture(load="0.4", caches=[(3, "Unified", 16384, 4)]),
             "From the run's context: L3 16 MiB (4 of them), and a load average of 0.40 at the"
             " run's start. Every figure is the median of 3 repetitions."),
            ("one repetition, the load alone", fixture(caches=[], repetitions=1),
             "From the run's context: a load average of 1.25 at the run's start. Every figure is"
             " of one repetition."),
            ("nothing", fixture(caches=[], load="", repetitions=1),
             "Every figure is of one repetition."),
        ]
        for label, report, want in cases:
            with self.subTest(label):
                self.assertEqual(self.prose(report, "conditions"), [want])


class ProseTest(Case):
    """The passages of the report and the accuracy page, sentence by sentence."""

    def test_the_passages_of_the_fixture(self):
        """Every passage on the plain fixture: each figure where its sentence puts it."""
        want = {
            "emptyloop": ["In the run of [the figures](#the-figures) the `EmptyLoop` row took 0.25"
                          " ns per iteration, against 4.0 ns for the fastest row"
                          " (`FastDCT_ScratchAlone` at N = 2)."],
            "plain": ["**`FastDCT` against its own plain version.** 0.50 of `PlainFastDCT`'s time"
                      " from N = 1024 to 16384 (0.50 from N = 8 up), with the same bits. Both make"
                      " the same N − 1 calls of the library's `cos`, whose time (the table µs"
                      " column) is 0.30 of the plain version's at N = 1024: that is the floor of"
                      " the ratio, and the butterflies (the stages µs column, 6.14 µs of"
                      " `FastDCT`'s 20.5 µs there) are what is left above it."],
            "points": [
                "**Where `FastDCT`'s time goes.** From N = 8 up, its table (N − 1 library cosines"
                " and divisions, 12–14 ns each here) is 0.60 of a call (the table µs column over"
                " FastDCT µs), and no rearrangement of the butterflies can remove it.",
                "**`FastDCT` against FFTW.** 2.0× FFTW's time from N = 16 up; 2.0× at 8, where"
                " FFTW has a hard-coded codelet, and 2.0 and 2.0 at 2 and 4, where it has none.",
                "**The kept table.** Paying for the table only once is what is left to gain: the"
                " kept-table variant takes 0.30× FFTW's time at N = 2 to 8 and 0.30× from 16 to"
                " 2²⁰, and 0.10× OpenCV's time from 16 up. Its table costs 16 of its calls.",
                "**FFTW's own shape.** Its time grows 2.0× at each doubling from 16 → 32 up.",
                "**OpenCV.** 3.0× FFTW's time from N = 16 up, 3.0× at 8. Against `FastDCT`, 1.5×"
                " its time from 16 to 2¹⁸ (1.5× at 2¹⁹ and 2²⁰): slower than the console's"
                " transform, which also pays its tables in every call.",
                "**pocketfft.** A call costs 0.028–0.11 µs even at N = 2 to 8 (its plan-cache"
                " lookup and its scratch): 1.4× FFTW's time up to N = 32, 1.4× from 64 up.",
                "**Accuracy.** FFTW (2.5–2.5e-16) and pocketfft (3.0–3.0e-16) stay at double"
                " rounding at every N. The others grow with N: at 1024 and at 2²⁰, the kept-table"
                " variant 1.0e-14 and 1.0e-11, OpenCV 3.1e-14 and 3.1e-11, `FastDCT` 1.0e-13 and"
                " 1.0e-10; `SlowDCT` reaches 2.0e-13 at 4096. The kept-table variant is 10× more"
                " accurate than `FastDCT` up to N = 32, 10× at 64 and 128, 10× from 256 to 4096,"
                " 10× from 8192 to 2¹⁸, 10× at 2¹⁹ and 10× at 2²⁰. FFTW's errors follow its"
                " plans, the same in every run that takes them from one wisdom file; the others'"
                " are the same bits in every run. Why `FastDCT`'s error grows:"
                " [accuracy.md](accuracy.md#why-fastdcts-error-grows-with-n)."],
            "choice": [
                "**FFTW** (GPL-2+, or a commercial licence from MIT): the fastest of the three"
                " libraries at every N, and accurate to 2.5e-16 at every N; but only with a plan"
                " made once and kept: `FFTW_MEASURE` planning costs 2 µs–66 ms per length here,"
                " 100 calls' worth, so it pays where one length is transformed many times.",
                "**pocketfft** (BSD-3-Clause; scipy.fft's engine): as accurate as FFTW, and 1.4×"
                " its time from N = 64 up with no planning step (its plan is made at a length's"
                " first call and cached); at short lengths its fixed per-call cost dominates"
                " (1.4× FFTW's time up to 32). The choice where GPL does not fit, or where many"
                " lengths are used once or twice.",
                "**OpenCV** `cv::dct` (Apache-2.0 from 4.5 on; Debian's copyright file also lists"
                " the parts still under BSD-3-Clause): worth it only where OpenCV is linked"
                " already: 3.0× FFTW's time from N = 16 up and 3.0× at 8; it keeps nothing between"
                " calls, and its error grows with N to 3.1e-11 at 2²⁰.",
                "This program's **`FastDCT`** recomputes its table in every call, as the"
                " console's benchmark requires: 2.0× FFTW's time from N = 16 up (2.0× at 8), and"
                " an error reaching 1.0e-10 at 2²⁰. Keeping the table (the kept-table row) makes"
                " it the fastest here at every N, 0.30× FFTW's time, at an error of up to 1.0e-11:"
                " where that error is acceptable and the licence must be this program's own."],
            "accuracy": [
                f"From the run there, on {HOST}, built by GNU 99.1.0 with glibc 9.99 at commit"
                " `abc1234`:",
                "`SlowDCT` grows from 1.0e-16 at N = 2 to 2.0e-13 at 4096 (it is measured up to"
                " 4096).",
                "`FastDCT` grows from 2.0e-16 at N = 2 to 1.0e-13 at 1024 and 1.0e-10 at 2^20.",
                "The kept-table variant, the same butterflies with exact table entries, stays at"
                " 1.0e-14 at 1024 and 1.0e-11 at 2^20.",
                "FFTW (2.5e-16 to 2.5e-16) and pocketfft (3.0e-16 to 3.0e-16) stay at double"
                " rounding at every N; OpenCV grows to 3.1e-14 at 1024 and 3.1e-11 at 2^20."],
        }
        report = fixture()
        for name, passages in want.items():
            with self.subTest(name):
                self.assertEqual(self.prose(report, name), passages)

    def test_a_range_covers_every_length_its_ends_included(self):
        """A range's extremes at its first and last length and within it show; a figure just
        outside it does not."""
        fast, plain = "FastDCT", "PlainFastDCT"
        cases = [
            # Fast/plain 0.5 but 0.4 at 1024 and 0.7 at 16384, 0.9 at 32768 and 0.1 at 512.
            ("the ends of a bounded range",
             [(fast, {1024: 0.8, 16384: 1.4, 32768: 1.8, 512: 0.2})], "plain",
             "0.40–0.70 of `PlainFastDCT`'s time from N = 1024 to 16384 (0.10–0.90 from N = 8"
             " up)"),
            ("an extreme inside it", [(fast, {4096: 1.6, 4: 0.2})], "plain",
             "0.50–0.80 of `PlainFastDCT`'s time from N = 1024 to 16384 (0.50–0.80 from N = 8"
             " up)"),
            # The ranges that run to the longest length: its own figure counts.
            ("the ends of a range to the longest length",
             [(fast, {8: 0.3, 1048576: 1.9, 4: 0.1})], "plain",
             "(0.15–0.95 from N = 8 up)"),
            ("a range from 16 up", [(fast, {16: 0.6, 1048576: 1.45, 8: 3})], "points",
             "**`FastDCT` against FFTW.** 1.2–2.9× FFTW's time from N = 16 up; 6.0× at 8,"),
        ]
        for label, rows, name, sentence in cases:
            with self.subTest(label):
                self.assertSays(planted(fixture(), rows=rows), name, sentence)

    def test_lengths_as_the_docs_write_them(self):
        """Up to 2^16 its digits; longer, 2 with a superscript exponent, or 2^k on the
        accuracy page."""
        cases = [(ALL[:16], "65536", "65536"), (ALL[:17], "2¹⁷", "2^17"), (ALL, "2²⁰", "2^20")]
        for lengths, written, caret in cases:
            with self.subTest(written):
                report = fixture(lengths)
                self.assertSays(report, "choice", f"its error grows with N to"
                                f" {3e-17 * lengths[-1]:.1e} at {written}.")
                self.assertSays(report, "accuracy", f" and {1e-16 * lengths[-1]:.1e} at {caret}.")
        fastest = planted(fixture(), rows=[("KeptTable", {131072: 1e-5})])
        self.assertSays(fastest, "emptyloop", "(`KeptTable` at N = 2¹⁷).")

    def test_the_kept_table_is_the_fastest_only_where_it_is(self):
        """"the fastest here at every N" only when it is faster than every other method at
        every length: the first, the longest, one between, and level is not faster."""
        said = "makes it the fastest here at every N, 0.30× FFTW's time"
        cases = [
            ("everywhere", [], said),
            ("slower at 2", [("KeptTable", {2: 10})], "makes it 0.30–3.0× FFTW's time"),
            ("slower at the longest", [("KeptTable", {1048576: 4})], "makes it 0.30–1.2× FFTW's"),
            ("slower at 4096 than pocketfft", [("KeptTable", {4096: 4.8})],
             "makes it 0.30–1.4× FFTW's time"),
            ("level with FFTW at 64", [("KeptTable", {64: 10 / 3})],
             "makes it 0.30–1.0× FFTW's time"),
            ("slower than the direct sum at 2", [("SlowDCT", {2: 0.5})], "makes it 0.30×"),
        ]
        for label, rows, sentence in cases:
            with self.subTest(label):
                self.assertSays(planted(fixture(), rows=rows), "choice", sentence)
        report = fixture()
        report["times"].update({("Widget_dct", n): 4 * n for n in ALL})
        report["times"]["Widget_dct", 256] = 512
        with self.subTest("slower than a method of no name at 256"):
            self.assertSays(report, "choice", "makes it 0.30× FFTW's time")

    def test_fftw_fastest_of_the_libraries(self):
        """At every N, up to the length from which another is faster, or not at all."""
        cases = [
            ("at every N", [], "the fastest of the three libraries at every N, and accurate"),
            ("up to 256", [("pocketfft_dct", {512: 0.5})],
             "the fastest of the three libraries up to N = 256, and accurate"),
            ("up to 2¹⁹", [("OpenCV_dct", {1048576: 0.3})],
             "the fastest of the three libraries up to N = 2¹⁹, and accurate"),
            ("not at 2", [("OpenCV_dct", {2: 0.3})],
             "(GPL-2+, or a commercial licence from MIT): accurate to 2.5e-16"),
        ]
        for label, rows, sentence in cases:
            with self.subTest(label):
                self.assertSays(planted(fixture(), rows=rows), "choice", sentence)

    def test_fftw_shape(self):
        """Its short lengths where slower than 8; a jump over 2.5 times at one doubling."""
        shape = "**FFTW's own shape.** "
        slow = ("FFTW is slower at N = 2 and 4 (0.1 and 0.1 µs) than at 8 (0.08 µs): it has a"
                " hard-coded REDFT10 codelet for 8 and none for 2 or 4. That is FFTW's behaviour,"
                " not ours to mend. ")
        jump = ("jumps at 4096, 3.0× its time at half the length, against 1.3–2.0× at every"
                " other doubling from 16 → 32 up: `FFTW_MEASURE` chose a slower plan there when the"
                " wisdom file was made, so the ratios at that length favour the other methods.")
        slow_rows = [("FFTW_REDFT10", {2: 5, 4: 2.5})]
        # 4096 costs 3 times 2048, and 8192 then 1.33 times 4096.
        jump_rows = [("FFTW_REDFT10", {4096: 1.5})]
        cases = [
            ("neither", [], shape + "Its time grows 2.0× at each doubling from 16 → 32 up."),
            ("slow short lengths", slow_rows,
             shape + slow + "Its time grows 2.0× at each doubling from 16 → 32 up."),
            ("4 alone", [("FFTW_REDFT10", {4: 2.5})],
             shape + "FFTW is slower at N = 4 (0.1 µs) than at 8 (0.08 µs): it has a hard-coded"
             " REDFT10 codelet for 8 and none for 4."),
            ("a jump", jump_rows, shape + "Its time " + jump),
            ("both", slow_rows + jump_rows, shape + slow + "Its time also " + jump),
            ("2.5 times is no jump", [("FFTW_REDFT10", {4096: 1.25})],
             shape + "Its time grows 1.6–2.5× at each doubling from 16 → 32 up."),
        ]
        for label, rows, sentence in cases:
            with self.subTest(label):
                self.assertSays(planted(fixture(), rows=rows), "points", sentence)
        with self.subTest("the short lengths in the list of choices"):
            self.assertSays(planted(fixture(), rows=slow_rows), "choice",
                            "many times. Its short lengths 2 and 4 are slower than 8.")
            self.assertSays(fixture(), "choice", "one length is transformed many times.")

    def test_opencv_against_fastdct(self):
        """Faster, slower or level, by where the range from 16 to 2¹⁸ lies against 1."""
        cases = [("slower", 1, "1.5× its time from 16 to 2¹⁸ (1.5× at 2¹⁹ and 2²⁰): slower than"),
                 ("faster", 0.5, "0.75× its time from 16 to 2¹⁸ (0.75× at 2¹⁹ and 2²⁰): faster"
                                 " than"),
                 ("level", None, "0.60–1.5× its time from 16 to 2¹⁸ (1.5× at 2¹⁹ and 2²⁰): level"
                                 " with")]
        for label, factor, sentence in cases:
            with self.subTest(label):
                rows = ([("OpenCV_dct", {n: factor for n in ALL})] if factor
                        else [("OpenCV_dct", {262144: 0.4})])
                self.assertSays(planted(fixture(), rows=rows), "points",
                                "Against `FastDCT`, " + sentence + " the console's transform,")

    def test_pocketfft_against_fftw(self):
        """Its groups by the length from which it stays faster than FFTW, and the choice's
        figure from there."""
        def faster_from(start):
            return [("pocketfft_dct", {n: 0.5 for n in ALL if n >= start})]
        head = "**pocketfft.** A call costs 0.028–0.11 µs even at N = 2 to 8 (its plan-cache" \
               " lookup and its scratch): 1.4× FFTW's time up to N = 32"
        cases = [
            ("never faster", [], head + ", 1.4× from 64 up.", "1.4× its time from N = 64 up"),
            ("from 512", faster_from(512),
             head + ", 1.4× at 64, 1.4× from 128 to 256, then 0.70× from 512 up.",
             "0.70× its time from N = 512 up"),
            ("from 256", faster_from(256), head + ", 1.4× at 64, 1.4× at 128, then 0.70× from"
             " 256 up.", "0.70× its time from N = 256 up"),
            ("from 128", faster_from(128), head + ", 1.4× at 64, then 0.70× from 128 up.",
             "0.70× its time from N = 128 up"),
            ("from 64", faster_from(64), head + ", then 0.70× from 64 up.",
             "0.70× its time from N = 64 up"),
            # Faster at one length but not from it to the longest: that length is in the range.
            ("faster at 1024 alone", [("pocketfft_dct", {1024: 0.5})],
             head + ", 0.70–1.4× from 64 up.", "0.70–1.4× its time from N = 64 up"),
        ]
        for label, rows, points, choice in cases:
            with self.subTest(label):
                report = planted(fixture(), rows=rows)
                self.assertSays(report, "points", points)
                self.assertSays(report, "choice", "as accurate as FFTW, and " + choice
                                + " with no planning step")

    def test_the_empty_loop_against_the_fastest_row(self):
        cases = [([], "0.25 ns per iteration, against 4.0 ns for the fastest row"
                      " (`FastDCT_ScratchAlone` at N = 2)."),
                 ([("KeptTable", {8: 0.1})], "against 2.4 ns for the fastest row (`KeptTable` at"
                                             " N = 8).")]
        for rows, sentence in cases:
            with self.subTest(sentence):
                self.assertSays(planted(fixture(), rows=rows), "emptyloop", sentence)


class FailureTest(Case):
    def test_a_passage_without_its_rows_fails(self):
        """No passage is printed without its figures: the script fails naming the rows."""
        no_opencv = fixture()
        no_opencv["times"] = {k: v for k, v in no_opencv["times"].items() if k[0] != "OpenCV_dct"}
        no_slow = fixture()
        no_slow["errors"] = {k: v for k, v in no_slow["errors"].items() if k[0] != "SlowDCT"}
        cases = [("emptyloop", fixture(empty=None), "lacks the EmptyLoop row"),
                 ("points", no_opencv, "lacks the KeptTable or OpenCV_dct rows from N = 16 to"
                                       " 1048576"),
                 ("choice", no_opencv, "lacks the OpenCV_dct or FFTW_REDFT10 rows from N = 16 to"
                                       " 1048576"),
                 ("runs", fixture(ALL[:15]), "lacks the SlowDCT or FastDCT rows"),
                 ("accuracy", no_slow, "lacks the Accuracy/SlowDCT rows"),
                 # A method of WORDS with no rows (a new one before its run) is no empty column.
                 ("timing", no_opencv, "has no figure for the column \"OpenCV µs\" at any N"),
                 ("error", no_slow, "has no figure for the column \"err Slow\" at any N")]
        for name, report, message in cases:
            with self.subTest(name):
                status, output, errors = run_script(report_file(report), name)
                self.assertEqual((status, output), (1, ""))
                self.assertIn(message, errors)

    def test_a_spread_written_as_a_time_is_refused(self):
        """The coefficient of variation as Google Benchmark's CSV prints it (a time), in a
        JSON file: each block fails, naming the row, and so does a CSV file itself."""
        csv = ("name,iterations,real_time,cpu_time,time_unit\n"
               '"FFTW_REDFT10/8/real_time_cv",5,5.51443e+06,5.5e+06,ns\n')
        cases = [("as a time", report_file(fixture(), cv="time"),
                  "EmptyLoop/real_time_cv: a coefficient of variation written as a time"
                  " (1.11111e+07 ns, aggregate_unit 'time'), not a ratio: not the JSON of"
                  " dct_scaling --benchmark_out=FILE --benchmark_out_format=json"),
                 ("a time's figure as a ratio", report_file(fixture(), cv="time as a ratio"),
                  "EmptyLoop/real_time_cv: a coefficient of variation of 1.11111e+07, where"
                  " its standard deviation over its mean is 0.0333333"),
                 ("Google Benchmark's CSV", csv,
                  "not the JSON of dct_scaling --benchmark_out=FILE --benchmark_out_format=json"
                  " (Google Benchmark's CSV prints a coefficient of variation as a time, and is"
                  " not read)")]
        for label, text, message in cases:
            for name in ("timing", "conditions"):
                with self.subTest(label, block=name):
                    status, output, errors = run_script(text, name)
                    self.assertEqual((status, output), (1, ""))
                    self.assertIn(message, errors)
        status, _, errors = run_script(report_file(fixture()), "timing")
        self.assertEqual((status, errors), (0, ""))

    def test_usage(self):
        """An unknown block is refused with the names; an unreadable file named."""
        status, output, errors = run_script(report_file(fixture()), "timings")
        self.assertEqual((status, output), (2, ""))
        self.assertIn("unknown table: timings (timing, error, once, runs, firstrun, doubling,"
                      " machine, conditions, emptyloop, plain, points, choice or accuracy)", errors)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "missing.csv")
            done = subprocess.run([sys.executable, SCRIPT, path, "timing"], capture_output=True,
                                  text=True)
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertIn(f"cannot read {path}", done.stderr)


class NamesTest(unittest.TestCase):
    """The blocks' names are spelled in the generator, in the pages' markers and in two lists
    of the docs: each must hold them all."""

    def read(self, path):
        with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as f:
            return f.read()

    def test_every_name_used_and_listed(self):
        pages = ["README.md"] + [os.path.join("docs", name) for name in
                                 sorted(os.listdir(os.path.join(SOURCE_DIR, "docs")))
                                 if name.endswith(".md")]
        markers = {name for page in pages
                   for name in re.findall(r"^<!-- table: ([a-z]+) -->$", self.read(page), re.M)}
        self.assertEqual(markers - {"platforms"}, set(scaling_table.NAMES))
        lists = [("docs/development.md", r"\(NAME ((?:`[a-z]+`,?\s*)+)\)"),
                 ("docs/scaling.md", r"NAME one of\s+((?:`[a-z]+`(?:,\s*|\s+and\s+)?)+)")]
        for path, pattern in lists:
            with self.subTest(path):
                found = re.search(pattern, self.read(path))
                self.assertIsNotNone(found, path)
                self.assertEqual(re.findall(r"`([a-z]+)`", found.group(1)),
                                 list(scaling_table.NAMES))


class ParagraphTest(unittest.TestCase):
    """How a passage is cut into lines."""

    def test_lines_keep_their_width_and_their_joints(self):
        words = " ".join(["word"] * 18)
        cases = [
            # A line is cut before the word that would take it past 95 bytes.
            ("width", "x" * 90 + " four five", ["x" * 90 + " four", "five"]),
            ("bytes, not characters", "µ" * 46 + " ab cd", ["µ" * 46 + " ab", "cd"]),
            ("N = stays whole", words + " at N = 1024", [words + " at", "N = 1024"]),
            ("a figure stays with its unit", "y" * 88 + " 1.47 µs of", ["y" * 88, "1.47 µs of"]),
            ("no line starts as a list item", "z" * 90 + " - 1. 2) > # | more",
             ["z" * 90 + " - 1. 2) > # |", "more"]),
        ]
        for label, text, want in cases:
            with self.subTest(label):
                self.assertEqual(scaling_table.say(text), want)

    def test_a_list_item(self):
        self.assertEqual(scaling_table.say("a " * 50 + "end", "- ", "  "),
                         ["- " + "a " * 46 + "a", "  a a a end"])


if __name__ == "__main__":
    unittest.main()
