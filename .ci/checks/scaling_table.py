"""What the scaling report and the accuracy page say of dct_scaling's data, as markdown.

Each block has a name: the median time per call with the ratios the report is about
(timing), the relative L2 errors (error), and what FFTW and the kept-table variant pay once
per length (once), one line for every N; how long the console's phases take at the lengths a
user would try (runs), the README's first answer to try with what it takes (firstrun) and how
much longer FastDCT takes at each doubling of N (doubling); the machine and build the data
was measured on, from its own context (machine), and its caches, load and repetitions
(conditions). And the prose whose figures come from the rows, so that a new run leaves no
sentence quoting the old ones: the timing loop's own cost (emptyloop), FastDCT against its
plain version (plain), the rest of the report's reading of the tables (points), which DCT-II
to use (choice) and the accuracy page's errors (accuracy). The docs hold these blocks between
markers, and the docs check compares them byte for byte, so every space and punctuation mark
here is part of the format.

The figures of the prose are taken from the unrounded rows: a ratio or range in two
significant digits, an error as the error table prints it, a length up to 2^16 as its digits
and a longer one as a power of two. A block whose figures the data lacks is not printed: the
generator fails, naming the rows it lacks.
"""

import argparse
import re
import sys

from . import scaling_data

NAMES = ("timing", "error", "once", "runs", "firstrun", "doubling", "machine", "conditions",
         "emptyloop", "plain", "points", "choice", "accuracy")

# The lengths a table can have a line for.
LENGTHS = [2 ** k for k in range(1, 21)]

# The one place a method has its words: its µs column, its ratio column over FFTW ("" for
# none), its error column ("" for none), in the order of the tables. A method the data has
# and this table does not gets its own name for each, its columns after these.
WORDS = {
    "SlowDCT": ("SlowDCT", "", "Slow"),
    "FastDCT": ("FastDCT", "Fast", "Fast"),
    "PlainFastDCT": ("plain", "", ""),
    "KeptTable": ("kept-table", "kept", "kept"),
    "FFTW_REDFT10": ("FFTW", "", "FFTW"),
    "OpenCV_dct": ("OpenCV", "OpenCV", "OpenCV"),
    "pocketfft_dct": ("pocketfft", "pocketfft", "pocketfft"),
}

FFTW, FAST, KEPT, SLOW = "FFTW_REDFT10", "FastDCT", "KeptTable", "SlowDCT"
PLAIN, OPENCV, POCKETFFT = "PlainFastDCT", "OpenCV_dct", "pocketfft_dct"

# The width a paragraph's lines keep to, in bytes.
WIDTH = 95

# The context keys the machine line names.
MACHINE_KEYS = ("processor", "fastdct_path", "compiler", "build_type", "c_library", "fftw",
                "opencv", "pocketfft", "source_commit")

SUPERSCRIPTS = "⁰¹²³⁴⁵⁶⁷⁸⁹"


class Missing(Exception):
    """The data lack what a block needs; the message names it."""


def sig(x):
    """Two significant digits, as the prose writes a ratio: 0.080, 1.4, 12, 12000."""
    if x == 0:
        return "0"
    s = f"{x:.1e}"
    e = int(s[s.index("e") + 1:])
    return f"{float(s):.{0 if e >= 1 else 1 - e}f}"


def span(a, b):
    """A range of two figures, one where both read the same."""
    return sig(a) if sig(a) == sig(b) else f"{sig(a)}–{sig(b)}"


def whole(a, b):
    """A range in whole numbers."""
    return f"{a:.0f}" if f"{a:.0f}" == f"{b:.0f}" else f"{a:.0f}–{b:.0f}"


def errspan(a, b):
    """Errors of one decade written once: 4.3e-17 and 3.2e-16 as 0.43–3.2e-16."""
    s = f"{b:.1e}"
    return f"{sig(a / float('1' + s[s.index('e'):]))}–{s}"


def duration(s):
    """A duration in the unit that reads best: two significant digits below 10, whole
    numbers above."""
    if s < 1e-3:
        x, unit = s * 1e6, "µs"
    elif s < 1:
        x, unit = s * 1e3, "ms"
    elif s < 100:
        x, unit = s, "s"
    elif s < 6000:
        x, unit = s / 60, "min"
    elif s < 172800:
        x, unit = s / 3600, "h"
    else:
        x, unit = s / 86400, "days"
    return (f"{x:.0f}" if x >= 10 else f"{x:.2g}") + " " + unit


def say(text, first="", rest=""):
    """A paragraph (or a list item: first "- ", rest "  ") in lines of at most WIDTH bytes,
    none starting with what markdown would read as a list item, a quote or a heading, and none
    parting "N =" from its length or a figure from its unit."""
    # The spaces that must not part are held as \035, no space to the split, until the end.
    for joint, kept in ((" = ", "\035=\035"), (" µs", "\035µs"), (" ns ", "\035ns ")):
        text = text.replace(joint, kept)
    words = re.split(r"[ \t\n]+", text.strip(" \t\n"))
    lines, line = [], first + words[0]
    for word in words[1:]:
        if (len(line.encode()) + 1 + len(word.encode()) > WIDTH
                and not re.match(r"([-+*>#|]|[0-9]+[.)]$)", word)):
            lines.append(line)
            line = rest + word
        else:
            line += " " + word
    return [l.replace("\035", " ") for l in lines + [line]]


class Figures:
    """The figures of one report, as the blocks print them. caret writes a long length as
    2^k, as the accuracy page does, in place of 2 with a superscript exponent."""

    def __init__(self, report, path, caret=False):
        self.report, self.path, self.caret = report, path, caret
        self.time, self.error = report.times, report.errors
        self.lengths = {n for _, n in list(self.time) + list(self.error)}
        self.longest = max(self.lengths, default=0)
        self.methods = list(WORDS) + [m for m in report.names
                                      if m not in WORDS and m not in scaling_data.PARTS]

    # The words of a method.
    def us_word(self, m):
        return WORDS[m][0] if m in WORDS else m

    def ratio_word(self, m):
        return WORDS[m][1] if m in WORDS else m

    def err_word(self, m):
        if m in WORDS:
            return WORDS[m][2]
        return m if any(key[0] == m for key in self.error) else ""

    def length(self, n):
        """A length as the docs write it: its digits up to 2^16, else a power of two."""
        n = int(n)
        if n <= 65536:
            return str(n)
        k = 0
        while 2 ** k < n:
            k += 1
        if self.caret:
            return f"2^{k}"
        return "2" + "".join(SUPERSCRIPTS[int(d)] for d in str(k))

    # The cells of the tables.
    def us(self, m, n):
        return f"{self.time[m, n]:.3g}" if (m, n) in self.time else ""

    def ratio(self, a, b, n):
        if (a, n) in self.time and (b, n) in self.time:
            return f"{self.time[a, n] / self.time[b, n]:.2f}"
        return ""

    def calls(self, a, b, n):
        if (a, n) in self.time and (b, n) in self.time:
            return f"{self.time[a, n] / self.time[b, n]:.0f}"
        return ""

    def err(self, m, n):
        return f"{self.error[m, n]:.1e}" if (m, n) in self.error else ""

    def slow_fftw(self, n):
        """FFTW has a hard-coded REDFT10 codelet for N = 8 and none for 2 or 4: a shorter
        length that it runs slower than 8 is marked, and the mark explained under the table."""
        return (n < 8 and (FFTW, n) in self.time and (FFTW, 8) in self.time
                and self.time[FFTW, n] > self.time[FFTW, 8])

    def table(self, columns, mark):
        """A table of one line per N; each column (title, the cell of a length). A column with
        no figure at any N is refused: a method of WORDS whose rows the data lack."""
        for title, cell in columns:
            if not any(cell(n) for n in self.lengths):
                raise Missing(f"{self.path} has no figure for the column \"{title}\" at any N: a"
                              " method in WORDS needs its rows in the data, from a new run of"
                              " dct_scaling (docs/development.md, \"How to add\")")
        out = ["| N" + "".join(f" | {title}" for title, _ in columns) + " |",
               "|---:" + "|---:" * len(columns) + "|"]
        for n in LENGTHS:
            if n in self.lengths:
                head = f"{n} †" if mark and self.slow_fftw(n) else str(n)
                out.append("| " + head + "".join(f" | {cell(n)}" for _, cell in columns) + " |")
        return out

    def timing(self):
        """FastDCT against its plain version and its parts first, then every other method;
        the ratios over FFTW the kept table's and FastDCT's first, as the report reads them."""
        def us(m):
            return lambda n: self.us(m, n)

        def ratio(a, b):
            return lambda n: self.ratio(a, b, n)
        columns = [(self.us_word(SLOW) + " µs", us(SLOW)), (self.us_word(FAST) + " µs", us(FAST)),
                   (self.us_word(PLAIN) + " µs", us(PLAIN)), ("Fast/plain", ratio(FAST, PLAIN)),
                   ("table µs", us("FastDCT_TableAlone")), ("stages µs", us("FastDCT_StagesAlone")),
                   ("scratch µs", us("FastDCT_ScratchAlone"))]
        columns += [(self.us_word(m) + " µs", us(m)) for m in self.methods
                    if m not in (SLOW, FAST, PLAIN)]
        columns += [(self.ratio_word(KEPT) + "/FFTW", ratio(KEPT, FFTW)),
                    (self.ratio_word(FAST) + "/FFTW", ratio(FAST, FFTW))]
        columns += [(self.ratio_word(m) + "/FFTW", ratio(m, FFTW)) for m in self.methods
                    if self.ratio_word(m) != "" and m not in (KEPT, FAST)]
        out = self.table(columns, True)
        if any(n in self.lengths and self.slow_fftw(n) for n in LENGTHS):
            out += ["",
                    "† FFTW is slower here than at N = 8: it has a hard-coded REDFT10 codelet for"
                    " 8 and none for",
                    "2 or 4, which take its general path. That is FFTW's behaviour, not a fault of"
                    " the measurement."]
        return out

    def errors(self):
        return self.table([("err " + self.err_word(m), lambda n, m=m: self.err(m, n))
                           for m in self.methods if self.err_word(m) != ""], False)

    def once(self):
        out = ["| N | FFTW planning µs | in FFTW calls | kept-table setup µs"
               " | in kept-table calls |", "|---:|---:|---:|---:|---:|"]
        for n in LENGTHS:
            if n in self.lengths and (("FFTW_Planning", n) in self.time
                                      or ("KeptTable_Setup", n) in self.time):
                out.append(f"| {n} | {self.us('FFTW_Planning', n)}"
                           f" | {self.calls('FFTW_Planning', FFTW, n)}"
                           f" | {self.us('KeptTable_Setup', n)}"
                           f" | {self.calls('KeptTable_Setup', KEPT, n)} |")
        return out

    # The machine.
    def host(self):
        """Its processors, and the hypervisor where it is a guest (a run of a dct_scaling that
        did not look for one says nothing of it)."""
        r, context = self.report, self.report.context
        hypervisor = context.get("hypervisor", "")
        return ((f"a {r.cores}-core " if r.cores else "") + context["processor"]
                + (f" at {r.ghz} GHz" if r.ghz else "")
                + (f", a {hypervisor} guest" if hypervisor not in ("", "none") else ""))

    def machine(self):
        """One sentence naming what decided the figures, every part of it from the run."""
        context = self.report.context
        missing = [key for key in MACHINE_KEYS if key not in context]
        if missing:
            raise Missing(f"{self.path} names no {' '.join(missing)}"
                          " (a run of an older dct_scaling?)")
        return (f"Measured on {self.report.date} on {self.host()}, `FastDCT` taking its"
                f" {context['fastdct_path']} path; built by {context['compiler']}"
                f" ({context['build_type']}), {context['c_library']}; FFTW {context['fftw']},"
                f" OpenCV {context['opencv']}, pocketfft {context['pocketfft']}; the sources at"
                f" commit `{context['source_commit']}`.")

    # The lengths of the console's table of phases, and the prompt's smallest count.
    TRIED = (1024, 4096, 16384, 65536)
    COUNT = 5000

    def phases(self):
        """The console's phase at the lengths a user tries: (N, SlowDCT's seconds a call,
        whether they are measured, FastDCT's); SlowDCT past its longest measured length
        extrapolated by N^2, the rule its measured doublings follow. Also that length, and the
        doublings measured from N = 256 up."""
        t = self.time
        largest = max((n for n in LENGTHS if (SLOW, n) in t), default=0)
        if not largest or any((FAST, n) not in t for n in self.TRIED):
            raise Missing(f"{self.path} lacks the SlowDCT or FastDCT rows")
        rows = []
        for n in self.TRIED:
            measured = (SLOW, n) in t
            slow = t[SLOW, n] / 1e6 if measured else t[SLOW, largest] / 1e6 * (n / largest) ** 2
            rows.append((n, slow, measured, t[FAST, n] / 1e6))
        doublings = [t[SLOW, 2 * n] / t[SLOW, n] for n in LENGTHS
                     if 256 <= n < largest and (SLOW, n) in t and (SLOW, 2 * n) in t]
        return rows, largest, doublings

    def runs(self):
        """The console's phases: one call, and the prompt's smallest count of them."""
        self.machine()
        context = self.report.context
        rows, largest, doublings = self.phases()
        out = ["| N | `SlowDCT`, one call | 5000 calls | `FastDCT`, one call | 5000 calls |",
               "|---:|---:|---:|---:|---:|"]
        for n, slow, measured, fast in rows:
            about = "" if measured else "≈ "
            out.append(f"| {n} | {about}{duration(slow)} | {about}{duration(self.COUNT * slow)}"
                       f" | {duration(fast)} | {duration(self.COUNT * fast)} |")
        out.append("")
        note = ""
        if not all(measured for _, _, measured, _ in rows):
            if not doublings:
                raise Missing(f"{self.path} lacks the SlowDCT rows from N = 256 to 512")
            note = (f"≈: extrapolated from N = {largest} as N² (its doublings from N = 256 up:"
                    f" {min(doublings):.1f} to {max(doublings):.1f} times). ")
        out.append(f"{note}On {self.host()}, `FastDCT` on its {context['fastdct_path']} path,"
                   f" {context['compiler']} {context['build_type']}, commit"
                   f" `{context['source_commit']}`, {self.report.date}"
                   f" ([{scaling_data.PATH}]({scaling_data.PATH})).")
        return out

    def firstrun(self):
        """The README's answer to try after its first command: the table of phases' first
        length at the prompt's smallest count, and what the two phases take."""
        self.machine()
        n, slow, measured, fast = self.phases()[0][0]
        about = "" if measured else "≈ "
        return say(f"Try {n} and {self.COUNT}: the direct sum's phase took"
                   f" {about}{duration(self.COUNT * slow)}, `FastDCT`'s"
                   f" {duration(self.COUNT * fast)}, on the {self.report.context['processor']}"
                   " of [the table](#how-long-a-run-takes).")

    def doubling(self):
        """How much longer each doubling of N makes a FastDCT call, from N = 2 up (the direct
        sum's doublings are in the note of the table of phases)."""
        fast = [self.figure("d", FAST, "", n) for n in LENGTHS
                if n <= self.longest and self.has("d", FAST, "", n)]
        if not fast:
            raise Missing(f"{self.path} lacks the FastDCT rows")
        return say(f"Each doubling of N made `FastDCT` {span(min(fast), max(fast))} times as"
                   " long.")

    def conditions(self):
        """The caches, the load and the repetitions, from the data's context."""
        r = self.report
        core = [f"{name} {size}" for name, size, count in r.caches if str(count) == r.cores]
        shared = [f"{name} {size}" for name, size, count in r.caches
                  if str(count) != r.cores and count == 1]
        other = [f"{name} {size} ({count} of them)" for name, size, count in r.caches
                 if str(count) != r.cores and count != 1]
        parts = ([" and ".join(core) + " per core"] if core else []) \
            + ([" and ".join(shared) + " shared"] if shared else []) + other
        text = ", ".join(parts)
        if r.load != "":
            text = ((text + ", and " if text else "")
                    + f"a load average of {r.load} at the run's start")
        repeated = r.repetitions != "" and float(r.repetitions) > 1
        return say((f"From the run's context: {text}. " if text else "")
                   + (f"Every figure is the median of {r.repetitions} repetitions." if repeated
                      else "Every figure is of one repetition."))

    # One figure of a row, or of two rows at one N, by its kind: t the time of a over that of
    # b, e the error of a over that of b, u the time of a in µs, v its error, c its time per
    # cosine (N - 1 of them) in ns, d its time over its own at half the length.
    def has(self, kind, a, b, n):
        if kind == "t":
            return (a, n) in self.time and (b, n) in self.time
        if kind == "e":
            return (a, n) in self.error and (b, n) in self.error
        if kind == "v":
            return (a, n) in self.error
        if kind == "d":
            return (a, n) in self.time and (a, n // 2) in self.time
        return (a, n) in self.time

    def figure(self, kind, a, b, n):
        if kind == "t":
            return self.time[a, n] / self.time[b, n]
        if kind == "e":
            return self.error[a, n] / self.error[b, n]
        if kind == "v":
            return self.error[a, n]
        if kind == "c":
            return self.time[a, n] / (n - 1) * 1000
        if kind == "d":
            return self.time[a, n] / self.time[a, n // 2]
        return self.time[a, n]

    def extremes(self, kind, a, b, start, end=0, skip=None):
        """The smallest and largest figure over the lengths from start to end (0: the
        longest), both included, but skip."""
        end = end or self.longest
        found = [self.figure(kind, a, b, n) for n in LENGTHS
                 if start <= n <= end and n != skip and self.has(kind, a, b, n)]
        if not found:
            rows = a + (f" or {b}" if b else "")
            raise Missing(f"{self.path} lacks the {rows} rows from N = {start} to {end}")
        return min(found), max(found)

    def over(self, kind, a, b, start, end=0, skip=None):
        """Those figures as a range."""
        return span(*self.extremes(kind, a, b, start, end, skip))

    def at(self, kind, a, b, n):
        return self.over(kind, a, b, n, n)

    def err1(self, a, n):
        """An error as the error table has it."""
        return f"{self.extremes('v', a, '', n, n)[0]:.1e}"

    def us1(self, a, n):
        """A time as the time table has it."""
        self.extremes("u", a, "", n, n)
        return self.us(a, n)

    def ahead_from(self, a, b):
        """The shortest length from which a is faster than b at every longer one (None where
        a is not faster at the longest)."""
        start = None
        for n in reversed([n for n in LENGTHS if n <= self.longest]):
            if self.has("t", a, b, n):
                if self.time[a, n] < self.time[b, n]:
                    start = n
                else:
                    break
        return start

    def fastest_to(self, a, b, c):
        """The longest length up to which a is faster than both b and c at every length
        (None where it is not at the shortest)."""
        end = None
        for n in [n for n in LENGTHS if n <= self.longest]:
            if not self.has("t", a, b, n) or not self.has("t", a, c, n):
                continue
            if self.time[a, n] >= self.time[b, n] or self.time[a, n] >= self.time[c, n]:
                break
            end = n
        return end

    def kept_fastest(self):
        """Whether the kept-table variant is faster than every other method at every length."""
        return all(self.time[KEPT, n] < self.time[m, n]
                   for n in LENGTHS if n <= self.longest
                   for m in self.methods if m != KEPT and self.has("t", KEPT, m, n))

    def slowest(self):
        """The longest length the direct sum's error is measured at."""
        measured = [n for n in LENGTHS if n <= self.longest and (SLOW, n) in self.error]
        if not measured:
            raise Missing(f"{self.path} lacks the Accuracy/SlowDCT rows")
        return measured[-1]

    def slow_lengths(self, joint):
        """The lengths below 8 at which FFTW is slower than at 8, as "2 and 4" (or "2 or 4")."""
        return f" {joint} ".join(str(n) for n in (2, 4) if self.slow_fftw(n))

    def where(self, start, end):
        """Where a range holds: "up to N = 32", "at 64", "from 128 to 256", "from 512 up"."""
        if start == end:
            return "at " + self.length(start)
        if start == 2:
            return "up to N = " + self.length(end)
        if end == self.longest:
            return "from " + self.length(start) + " up"
        return "from " + self.length(start) + " to " + self.length(end)

    def pocketfft_groups(self, ahead):
        """pocketfft over FFTW: up to 32, at 64, on to the length from which it stays faster,
        from there."""
        p, f = POCKETFFT, FFTW
        s = self.over("t", p, f, 2, 32) + "× FFTW's time up to N = 32"
        if ahead is None:
            return s + ", " + self.over("t", p, f, 64) + "× " + self.where(64, self.longest)
        if ahead > 64:
            s += ", " + self.at("t", p, f, 64) + "× at 64"
        if ahead > 128:
            s += ", " + self.over("t", p, f, 128, ahead // 2) + "× " + self.where(128, ahead // 2)
        return s + ", then " + self.over("t", p, f, ahead) + "× from " + self.length(ahead) + " up"

    def emptyloop(self):
        """The timing loop alone against the fastest row of the run."""
        if self.report.empty is None:
            raise Missing(f"{self.path} lacks the EmptyLoop row")
        fastest = None
        for key, value in self.time.items():
            if fastest is None or value < self.time[fastest]:
                fastest = key
        return say(f"In the run of [the figures](#the-figures) the `EmptyLoop` row took"
                   f" {sig(self.report.empty)} ns per iteration, against"
                   f" {sig(self.time[fastest] * 1000)} ns for the fastest row (`{fastest[0]}` at"
                   f" N = {self.length(fastest[1])}).")

    def plain(self):
        f, p = FAST, PLAIN
        return say("**`FastDCT` against its own plain version.**"
                   f" {self.over('t', f, p, 1024, 16384)} of `PlainFastDCT`'s time from N = 1024"
                   f" to 16384 ({self.over('t', f, p, 8)} from N = 8 up), with the same bits."
                   " Both make the same N − 1 calls of the library's `cos`, whose time (the table"
                   " µs column) is"
                   f" {self.at('t', 'FastDCT_TableAlone', p, 1024)} of the plain version's at"
                   " N = 1024: that is the floor of the ratio, and the butterflies (the stages µs"
                   f" column, {self.us1('FastDCT_StagesAlone', 1024)} µs of `FastDCT`'s"
                   f" {self.us1(f, 1024)} µs there) are what is left above it.")

    def points(self):
        """The points of "Reading the tables" after the first, one paragraph each."""
        f, k, o, p, fftw = FAST, KEPT, OPENCV, POCKETFFT, FFTW
        out = say("**Where `FastDCT`'s time goes.** From N = 8 up, its table (N − 1 library"
                  f" cosines and divisions, {self.over('c', 'FastDCT_TableAlone', '', 8)} ns each"
                  f" here) is {self.over('t', 'FastDCT_TableAlone', f, 8)} of a call (the table µs"
                  " column over FastDCT µs), and no rearrangement of the butterflies can remove"
                  " it.")
        out.append("")
        out += say(f"**`FastDCT` against FFTW.** {self.over('t', f, fftw, 16)}× FFTW's time from"
                   f" N = 16 up; {self.at('t', f, fftw, 8)}× at 8, where FFTW has a hard-coded"
                   f" codelet, and {self.at('t', f, fftw, 2)} and {self.at('t', f, fftw, 4)} at 2"
                   " and 4, where it has none.")
        out.append("")
        setup = whole(*self.extremes("t", "KeptTable_Setup", k, 2))
        out += say("**The kept table.** Paying for the table only once is what is left to gain:"
                   f" the kept-table variant takes {self.over('t', k, fftw, 2, 8)}× FFTW's time at"
                   f" N = 2 to 8 and {self.over('t', k, fftw, 16)}× from 16 to"
                   f" {self.length(self.longest)}, and {self.over('t', k, o, 16)}× OpenCV's time"
                   f" from 16 up. Its table costs {setup} of its calls.")
        out.append("")
        s = "**FFTW's own shape.** "
        slow = self.slow_lengths("and")
        if slow:
            times = " and ".join(self.us(fftw, n) for n in (2, 4) if self.slow_fftw(n))
            s += (f"FFTW is slower at N = {slow} ({times} µs) than at 8 ({self.us1(fftw, 8)} µs):"
                  " it has a hard-coded REDFT10 codelet for 8 and none for"
                  f" {self.slow_lengths('or')}. That is FFTW's behaviour, not ours to mend. ")
        # A doubling that costs FFTW far more than N log N does (over 2.5 times) is a plan
        # that FFTW_MEASURE chose badly in this run, not the shape of the library.
        top, jump = None, None
        for n in LENGTHS:
            if 32 <= n <= self.longest and self.has("d", fftw, "", n):
                if top is None or self.figure("d", fftw, "", n) > top:
                    top, jump = self.figure("d", fftw, "", n), n
        if top is not None and top > 2.5:
            s += (f"Its time {'also ' if slow else ''}jumps at {self.length(jump)}, {sig(top)}×"
                  f" its time at half the length, against {self.over('d', fftw, '', 32, 0, jump)}×"
                  " at every other doubling from 16 → 32 up: `FFTW_MEASURE` chose a slower plan"
                  " there when the wisdom file was made, so the ratios at that length favour the"
                  " other methods.")
        else:
            s += f"Its time grows {self.over('d', fftw, '', 32)}× at each doubling from 16 → 32 up."
        out += say(s)
        out.append("")
        # Level with FastDCT where the range holds 1, faster or slower where it is all on
        # one side.
        lo, hi = self.extremes("t", o, f, 16, 262144)
        side = "faster than" if hi < 1 else "slower than" if lo > 1 else "level with"
        out += say(f"**OpenCV.** {self.over('t', o, fftw, 16)}× FFTW's time from N = 16 up,"
                   f" {self.at('t', o, fftw, 8)}× at 8. Against `FastDCT`, {span(lo, hi)}× its"
                   f" time from 16 to 2¹⁸ ({self.over('t', o, f, 524288)}× at 2¹⁹ and 2²⁰): {side}"
                   " the console's transform, which also pays its tables in every call.")
        out.append("")
        out += say(f"**pocketfft.** A call costs {self.over('u', p, '', 2, 8)} µs even at N = 2 to"
                   " 8 (its plan-cache lookup and its scratch):"
                   f" {self.pocketfft_groups(self.ahead_from(p, fftw))}.")
        out.append("")
        fftw_errors = errspan(*self.extremes("v", fftw, "", 2))
        pocketfft_errors = errspan(*self.extremes("v", p, "", 2))
        longest, slowest = self.length(self.longest), self.slowest()
        out += say(f"**Accuracy.** FFTW ({fftw_errors}) and pocketfft ({pocketfft_errors}) stay at"
                   " double rounding at every N. The others grow with N: at 1024 and at"
                   f" {longest}, the kept-table variant {self.err1(k, 1024)} and"
                   f" {self.err1(k, self.longest)}, OpenCV {self.err1(o, 1024)} and"
                   f" {self.err1(o, self.longest)}, `FastDCT` {self.err1(f, 1024)} and"
                   f" {self.err1(f, self.longest)}; `SlowDCT` reaches {self.err1(SLOW, slowest)} at"
                   f" {self.length(slowest)}. The kept-table variant is"
                   f" {self.over('e', f, k, 2, 32)}× more accurate than `FastDCT` up to N = 32,"
                   f" {self.over('e', f, k, 64, 128)}× at 64 and 128,"
                   f" {self.over('e', f, k, 256, 4096)}× from 256 to 4096,"
                   f" {self.over('e', f, k, 8192, 262144)}× from 8192 to 2¹⁸,"
                   f" {self.at('e', f, k, 524288)}× at 2¹⁹ and {self.at('e', f, k, 1048576)}× at"
                   " 2²⁰. FFTW's errors follow its plans, the same in every run that takes them from"
                   " one wisdom file; the others' are the same bits in every run. Why `FastDCT`'s"
                   " error grows: [accuracy.md](accuracy.md#why-fastdcts-error-grows-with-n).")
        return out

    def choice(self):
        """The list "Which DCT-II to use", its figures from the rows."""
        fftw, p, o = FFTW, POCKETFFT, OPENCV
        fastest = self.fastest_to(fftw, o, p)
        ahead, slow = self.ahead_from(p, fftw), self.slow_lengths("and")
        lo, hi = self.extremes("u", "FFTW_Planning", "", 2)
        planning = duration(lo / 1e6) + "–" + duration(hi / 1e6)
        fastest_text = "" if fastest is None else (
            "the fastest of the three libraries "
            + ("at every N" if fastest == self.longest else "up to N = " + self.length(fastest))
            + ", and ")
        out = say(f"**FFTW** (GPL-2+, or a commercial licence from MIT): {fastest_text}accurate to"
                  f" {self.extremes('v', fftw, '', 2)[1]:.1e} at every N; but only with a plan made"
                  f" once and kept: `FFTW_MEASURE` planning costs {planning} per length here,"
                  f" {self.over('t', 'FFTW_Planning', fftw, 2)} calls' worth, so it pays where one"
                  " length is transformed many times."
                  + (f" Its short lengths {slow} are slower than 8." if slow else ""), "- ", "  ")
        start = 64 if ahead is None else ahead
        faster = f"{self.over('t', p, fftw, start)}× its time from N = {self.length(start)} up"
        out += say(f"**pocketfft** (BSD-3-Clause; scipy.fft's engine): as accurate as FFTW, and"
                   f" {faster} with no planning step (its plan is made at a length's first call"
                   " and cached); at short lengths its fixed per-call cost dominates"
                   f" ({self.over('t', p, fftw, 2, 32)}× FFTW's time up to 32). The choice where"
                   " GPL does not fit, or where many lengths are used once or twice.", "- ", "  ")
        out += say("**OpenCV** `cv::dct` (Apache-2.0 from 4.5 on; Debian's copyright file also"
                   " lists the parts still under BSD-3-Clause): worth it only where OpenCV is"
                   f" linked already: {self.over('t', o, fftw, 16)}× FFTW's time from N = 16 up"
                   f" and {self.at('t', o, fftw, 8)}× at 8; it keeps nothing between calls, and its"
                   f" error grows with N to {self.err1(o, self.longest)} at"
                   f" {self.length(self.longest)}.", "- ", "  ")
        out += say("This program's **`FastDCT`** recomputes its table in every call, as the"
                   f" console's benchmark requires: {self.over('t', FAST, fftw, 16)}× FFTW's time"
                   f" from N = 16 up ({self.at('t', FAST, fftw, 8)}× at 8), and an error reaching"
                   f" {self.err1(FAST, self.longest)} at {self.length(self.longest)}. Keeping the"
                   " table (the kept-table row) makes it"
                   + (" the fastest here at every N," if self.kept_fastest() else "")
                   + f" {self.over('t', KEPT, fftw, 2)}× FFTW's time, at an error of up to"
                   f" {self.extremes('v', KEPT, '', 2)[1]:.1e}: where that error is acceptable and"
                   " the licence must be this program's own.", "- ", "  ")
        return out

    def accuracy(self):
        """The list of the accuracy page: each error at the ends of its lengths and at 1024,
        below the run it is from."""
        self.caret = True
        self.machine()
        context, longest, slowest = self.report.context, self.length(self.longest), self.slowest()
        out = say(f"From the run there, on {self.host()}, built by {context['compiler']} with"
                  f" {context['c_library']} at commit `{context['source_commit']}`:")
        out.append("")
        out += say(f"`SlowDCT` grows from {self.err1(SLOW, 2)} at N = 2 to"
                   f" {self.err1(SLOW, slowest)} at {self.length(slowest)} (it is measured up to"
                   f" {self.length(slowest)}).", "- ", "  ")
        out += say(f"`FastDCT` grows from {self.err1(FAST, 2)} at N = 2 to {self.err1(FAST, 1024)}"
                   f" at 1024 and {self.err1(FAST, self.longest)} at {longest}.", "- ", "  ")
        out += say("The kept-table variant, the same butterflies with exact table entries, stays"
                   f" at {self.err1(KEPT, 1024)} at 1024 and {self.err1(KEPT, self.longest)} at"
                   f" {longest}.", "- ", "  ")
        fftw_errors = "%.1e to %.1e" % self.extremes("v", FFTW, "", 2)
        pocketfft_errors = "%.1e to %.1e" % self.extremes("v", POCKETFFT, "", 2)
        out += say(f"FFTW ({fftw_errors}) and pocketfft ({pocketfft_errors}) stay at double"
                   f" rounding at every N; OpenCV grows to {self.err1(OPENCV, 1024)} at 1024 and"
                   f" {self.err1(OPENCV, self.longest)} at {longest}.", "- ", "  ")
        return out


def block(report, name, path):
    """The lines of block NAME ("all": timing, error and once); Missing where the data lack
    its figures."""
    figures = Figures(report, path)
    if name == "all":
        return figures.timing() + [""] + figures.errors() + [""] + figures.once()
    if name == "machine":
        return [figures.machine()]
    return getattr(figures, {"error": "errors"}.get(name, name))()


def main(argv):
    """The command: .ci/scaling_table [DATA] [NAME], the block on standard output; argv without
    the program's name. A usage error (an unknown NAME among them) has status 2, data that
    cannot be read or lack the block's figures 1."""
    parser = argparse.ArgumentParser(
        prog=".ci/scaling_table", allow_abbrev=False,
        description="Prints, as markdown, what the scaling report and the accuracy page say of"
        " dct_scaling's data (Google Benchmark's JSON): the blocks the docs hold between"
        " markers.")
    parser.add_argument("data", nargs="?", default=scaling_data.PATH, metavar="DATA",
                        help="dct_scaling's report file (default: %(default)s)")
    parser.add_argument("name", nargs="?", default="all", metavar="NAME",
                        help=f"the block: {', '.join(NAMES)}; all (the default) prints timing,"
                        " error and once")
    arguments = parser.parse_args(argv)
    if arguments.name not in NAMES + ("all",):
        parser.error(f"unknown table: {arguments.name} ({', '.join(NAMES[:-1])} or {NAMES[-1]})")
    report = scaling_data.load(arguments.data)
    if report is None:
        return 1
    try:
        lines = block(report, arguments.name, arguments.data)
    except Missing as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("utf-8"))
    return 0
