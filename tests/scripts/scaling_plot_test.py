"""Tests of .ci/scaling_plot on the fixture report (scaling_fixture.py): each method's points
from its own rows, the methods in their order and style, and the picture where gnuplot is
installed. The docs check compares the real picture byte for byte."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("DCT_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, ".ci", "scaling_plot")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(SOURCE_DIR, ".ci"))

from checks import scaling_data, scaling_plot  # noqa: E402  (the path must be set first)
from scaling_fixture import fixture, planted, report_file  # noqa: E402

SHORT = [2, 4, 8, 16]


def series_of(report):
    return scaling_plot.series(scaling_data.parse(report_file(report)))


class SeriesTest(unittest.TestCase):
    def test_each_method_its_own_points(self):
        """benchFFT's speed from the median time, the error as measured, sorted by N; no line
        for a method's parts, nor a point for a time that is not positive or an error that is
        not a number."""
        report = planted(fixture(SHORT), rows=[("FFTW_REDFT10", {8: 0})])
        report["errors"]["OpenCV_dct", 4] = float("nan")
        # The file gives the lengths out of order, as interleaved repetitions may.
        report["times"] = dict(sorted(report["times"].items(), key=lambda item: -item[0][1]))
        files = series_of(report)
        self.assertEqual(sorted(files), sorted(
            [f"speed_{m}" for m in ("SlowDCT", "FastDCT", "PlainFastDCT", "KeptTable",
                                    "FFTW_REDFT10", "OpenCV_dct", "pocketfft_dct")]
            + [f"error_{m}" for m in ("SlowDCT", "FastDCT", "KeptTable", "FFTW_REDFT10",
                                      "OpenCV_dct", "pocketfft_dct")]))
        # 2.5 N log2 N over 20 N ns: 125 log2 N per µs.
        self.assertEqual(files["speed_FastDCT"], ["2 125", "4 250", "8 375", "16 500"])
        self.assertEqual(files["speed_SlowDCT"], ["2 625", "4 625", "8 468.75", "16 312.5"])
        self.assertEqual(files["speed_FFTW_REDFT10"], ["2 250", "4 500", "16 1000"])
        self.assertEqual(files["error_FastDCT"], ["2 2e-16", "4 4e-16", "8 8e-16", "16 1.6e-15"])
        self.assertEqual(files["error_OpenCV_dct"], ["2 6e-17", "8 2.4e-16", "16 4.8e-16"])
        self.assertEqual(scaling_plot.number_text(1 / 3), "0.333333")


class ScriptTest(unittest.TestCase):
    def plots(self, report, out="x.svg"):
        """The two plot commands' entries, each as (file, style, title)."""
        text = scaling_plot.script(series_of(report), "DATA", out)
        plots = [line[len("plot "):] for line in text.split("\n") if line.startswith("plot ")]
        self.assertEqual(len(plots), 2, text)
        entry = r"'DATA/(\w+)' using 1:2 with linespoints (.*?) ?title '(\w+)'"
        return [re.findall(entry, plot) for plot in plots], text

    def test_methods_in_order_and_style(self):
        """The styled methods in their order, a method of no style after them, the kept table
        last; each method in the same style in both panels."""
        report = fixture(SHORT)
        report["times"].update({("Widget_dct", n): 50 * n for n in SHORT})
        report["errors"].update({("Widget_dct", n): 1e-16 for n in SHORT})
        (speeds, errors), _ = self.plots(report)
        order = ["SlowDCT", "PlainFastDCT", "FastDCT", "pocketfft_dct", "OpenCV_dct",
                 "FFTW_REDFT10", "Widget_dct", "KeptTable"]
        self.assertEqual([title for _, _, title in speeds], order)
        self.assertEqual([title for _, _, title in errors],
                         [m for m in order if m != "PlainFastDCT"])
        styles = dict(scaling_plot.STYLES + (scaling_plot.LAST,), Widget_dct="")
        for file, style, title in speeds + errors:
            self.assertEqual(style, styles[title], title)
            self.assertTrue(file.endswith("_" + title), file)
        self.assertEqual(len(set(styles.values())), len(styles))

    def test_the_terminal_by_the_name(self):
        for out, terminal in (("a.svg", "set terminal svg "), ("a.png", "set terminal pngcairo ")):
            with self.subTest(out):
                _, text = self.plots(fixture(SHORT), out)
                self.assertTrue(text.startswith(terminal + "size 1280,600"), text)
                self.assertIn(f"set output '{out}'\n", text)

    def test_no_picture_without_both_kinds_of_row(self):
        report = fixture(SHORT)
        report["errors"] = {}
        self.assertIsNone(scaling_plot.script(series_of(report), "DATA", "x.svg"))


class CommandTest(unittest.TestCase):
    def run_script(self, report, env=None):
        with tempfile.TemporaryDirectory() as folder:
            data, out = os.path.join(folder, "scaling.json"), os.path.join(folder, "out.svg")
            with open(data, "w", encoding="utf-8") as f:
                f.write(report_file(report))
            done = subprocess.run([sys.executable, SCRIPT, data, out], capture_output=True,
                                  text=True, env=env)
            picture = None
            if os.path.exists(out):
                with open(out, encoding="utf-8") as f:
                    picture = f.read()
        return done, picture

    def test_it_draws(self):
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        done, picture = self.run_script(fixture(SHORT))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("<svg", picture)
        for title in ("FastDCT", "KeptTable", "Error, lower is better"):
            self.assertIn(title, picture)

    def test_without_gnuplot(self):
        done, picture = self.run_script(fixture(SHORT), env=dict(os.environ, PATH=""))
        self.assertEqual(done.returncode, 1)
        self.assertIn("gnuplot not found: install gnuplot-nox", done.stderr)
        self.assertIsNone(picture)

    def test_a_spread_written_as_a_time_is_refused(self):
        """The picture's data are read as the tables' are: a coefficient of variation written
        as a time fails before gnuplot is asked."""
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "scaling.json")
            with open(data, "w", encoding="utf-8") as f:
                f.write(report_file(fixture(SHORT), cv="time"))
            done = subprocess.run([sys.executable, SCRIPT, data, os.path.join(folder, "x.svg")],
                                  capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        if shutil.which("gnuplot") is not None:
            self.assertIn("a coefficient of variation written as a time", done.stderr)

    def test_no_rows(self):
        if shutil.which("gnuplot") is None:
            self.skipTest("gnuplot is not installed")
        done, _ = self.run_script(fixture(SHORT, errors={}))
        self.assertEqual(done.returncode, 1)
        self.assertIn("no timing or accuracy rows in", done.stderr)


if __name__ == "__main__":
    unittest.main()
