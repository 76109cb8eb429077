"""The scaling report's picture, drawn by gnuplot from dct_scaling's data.

Two panels: speed against N as benchFFT draws it (2.5 N log2 N / time in µs, "mflops", higher
is better), which keeps methods whose times differ a thousandfold apart on one linear scale,
and the relative error against N beside it; each method in the same colour and point shape in
both, the legends below the panels, clear of the data. FastDCT's cost breakdown stays in the
tables. The docs check compares the picture byte for byte where the gnuplot that drew it is
installed, so the script handed to gnuplot, and the data files' numbers, are part of the
format.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

from . import scaling_data

# One colour and one point shape per method, the same in both panels: the one place a method
# has its style, in the order drawn. A method the data has and this table does not is drawn in
# gnuplot's next colour after these, before the kept-table variant, which comes last so that
# its points lie on top of the others.
STYLES = (
    ("SlowDCT", "lc rgb '#8c564b' pt 4"),
    ("PlainFastDCT", "lc rgb '#17becf' pt 6 dt 2"),
    ("FastDCT", "lc rgb '#1f77b4' pt 7 lw 2"),
    ("pocketfft_dct", "lc rgb '#9467bd' pt 11"),
    ("OpenCV_dct", "lc rgb '#ff7f0e' pt 13"),
    ("FFTW_REDFT10", "lc rgb '#2ca02c' pt 5 lw 2"),
)
LAST = ("KeptTable", "lc rgb '#d62728' pt 9")

TERMINALS = {
    ".png": "pngcairo size 1280,600 noenhanced font 'sans,11' background '#ffffff'",
    ".svg": "svg size 1280,600 dynamic noenhanced font 'sans,11' background '#ffffff'",
}

SCRIPT = """set terminal {terminal}
set output '{out}'
set multiplot layout 1,2
set logscale x 2
set xtics 2, 8
set format x '%.0f'
set grid
set key outside below center horizontal maxrows 2 font ',10' samplen 3 height 1
set xlabel 'N (array length)' offset 0,0.3
set ylabel 'speed: 2.5 N log2(N) / (time per call in µs)'
set title 'Speed, higher is better (copy of the input included)'
set yrange [0:*]
set format y '%.0f'
plot {speeds}
set logscale y
set autoscale y
set ylabel 'relative L2 error against a long double reference'
set title 'Error, lower is better (uniform random input in [-0.5, 0.5))'
set format y '%.0e'
plot {errors}
unset multiplot
"""


def number_text(x):
    """A number as gnuplot reads it back: six significant digits, whole numbers whole."""
    return str(int(x)) if x == int(x) else f"{x:.6g}"


def series(report):
    """Each method's points, "N value" lines sorted by N: {"speed_M": [...], "error_M": [...]},
    the speed benchFFT's from the time per call, the error as the data has it. A time that is
    not positive, or an error that is not a number, has no point."""
    points = {}
    for (name, n), us in report.times.items():
        if us > 0 and name not in scaling_data.PARTS:
            points.setdefault("speed_" + name, []).append(
                (n, number_text(2.5 * n * math.log(n) / math.log(2) / us)))
    for (name, n), error in report.errors.items():
        if not math.isnan(error):
            points.setdefault("error_" + name, []).append((n, repr(error)))
    return {file: [f"{n} {value}" for n, value in sorted(lines)] for file, lines in points.items()}


def order(files):
    """The methods in the order drawn: those with a style, those without, the kept table."""
    styled = [name for name, _ in STYLES] + [LAST[0]]
    drawn = {file.split("_", 1)[1] for file in files}
    return [name for name, _ in STYLES] + sorted(drawn - set(styled)) + [LAST[0]]


def script(files, folder, out):
    """gnuplot's script for the data files in folder (their names those of series()), or None
    where there is no timing or no accuracy row."""
    styles = dict(STYLES + (LAST,))
    speeds, errors = [], []
    for method in order(files):
        for kind, plots in (("speed", speeds), ("error", errors)):
            if f"{kind}_{method}" in files:
                path = os.path.join(folder, f"{kind}_{method}")
                plots.append(f"'{path}' using 1:2 with linespoints {styles.get(method, '')}"
                             f" title '{method}'")
    if not speeds or not errors:
        return None
    terminal = TERMINALS[".png" if out.endswith(".png") else ".svg"]
    return SCRIPT.format(terminal=terminal, out=out, speeds=",".join(speeds),
                         errors=",".join(errors))


def main(argv):
    """The command: .ci/scaling_plot [DATA] [PICTURE.svg|PICTURE.png]; argv without the
    program's name. A usage error has status 2; gnuplot missing, data that cannot be read or
    gnuplot failing 1."""
    parser = argparse.ArgumentParser(
        prog=".ci/scaling_plot", allow_abbrev=False,
        description="Draws the scaling report's picture from dct_scaling's data with gnuplot"
        " (Debian's gnuplot-nox): speed and relative error of each method against N.")
    parser.add_argument("data", nargs="?", default=scaling_data.PATH, metavar="DATA",
                        help="dct_scaling's report file (default: %(default)s)")
    parser.add_argument("picture", nargs="?", default="docs/scaling.svg", metavar="PICTURE",
                        help="the picture drawn, an SVG, or a PNG for a look at it (default:"
                        " %(default)s)")
    arguments = parser.parse_args(argv)
    path, out = arguments.data, arguments.picture
    if shutil.which("gnuplot") is None:
        print("gnuplot not found: install gnuplot-nox", file=sys.stderr)
        return 1
    report = scaling_data.load(path)
    if report is None:
        return 1
    files = series(report)
    with tempfile.TemporaryDirectory() as folder:
        for file, lines in files.items():
            with open(os.path.join(folder, file), "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in lines))
        text = script(files, folder, out)
        if text is None:
            print(f"no timing or accuracy rows in {path}", file=sys.stderr)
            return 1
        if subprocess.run(["gnuplot"], input=text.encode("utf-8")).returncode != 0:
            return 1
    print(f"wrote {out}")
    return 0
