"""dct_scaling's report file, read: the run's context and each row's figure.

The docs' tables and prose (scaling_table.py) and the picture (scaling_plot.py) are made from
what read() returns, so both take a row the same way: the median of a row run with
repetitions (its mean, standard deviation and coefficient of variation are not figures of the
docs), or the row itself in a run without them; where a row comes twice, the later counts.
"""

import re

PATH = "docs/scaling.csv"

# The rows that are parts of a method or what one pays once per length, not methods of their
# own: they have columns of their own where the tables show them, and no line in the picture.
PARTS = ("FFTW_Planning", "KeptTable_Setup", "FastDCT_TableAlone", "FastDCT_StagesAlone",
         "FastDCT_ScratchAlone")


class Report:
    """What a report file says. Strings are as the docs print them; the rows' figures are
    numbers, each keyed by (row, N), in the order the file gives them."""

    def __init__(self):
        self.date = ""          # the run's day, YYYY-MM-DD
        self.cores = ""         # how many processors the run saw
        self.ghz = ""           # their clock in GHz, to one decimal
        self.caches = []        # (name as "L1d" or "L2", size as "32 KiB" or "1 MiB", count)
        self.load = ""          # the one-minute load average at the run's start
        self.context = {}       # dct_scaling's own context: processor, compiler, commit, ...
        self.repetitions = ""   # how many repetitions each median is of ("" without them)
        self.empty = None       # the empty loop's ns per iteration
        self.times = {}         # (row, N): µs per call
        self.errors = {}        # (method, N): relative L2 error
        self.names = []         # the rows' methods and parts, in the order they first come

    def add_name(self, name):
        if name not in self.names:
            self.names.append(name)


class Unreadable(Exception):
    """The file is not a report this module reads; the message says why."""


def size_text(kib):
    """A cache's size in KiB as the docs write it: whole MiB as MiB."""
    if kib % 1024:
        return f"{kib} KiB"
    return f"{kib // 1024} MiB"


def take_row(report, name, field):
    """One row of the file: its name without the aggregate's and the timing's suffixes, its
    figure under (row, N) and its name among the methods. A row of no length (the empty loop)
    is in no table."""
    if re.search(r"_(mean|stddev|cv)$", name):
        return
    if name.endswith("_median"):
        report.repetitions = field("iterations")
    name = re.sub(r"/(real_time|iterations:1)$", "", re.sub(r"_median$", "", name))
    parts = name.split("/")
    length = parts[-1]
    if parts[0] == "EmptyLoop":
        report.empty = float(field("ns_per_call"))
    if not re.fullmatch(r"[0-9]+", length):
        return
    if parts[0] == "Accuracy":
        report.add_name(parts[1])
        report.errors[(parts[1], int(length))] = float(field("rel_l2_error"))
    else:
        report.add_name(parts[0])
        report.times[(parts[0], int(length))] = float(field("ns_per_call")) / 1000


def parse(text):
    """A Report from the text of Google Benchmark's CSV: the context lines above the header,
    then one line per row."""
    report, columns = Report(), None
    for line in text.split("\n"):
        if columns is None:
            if not report.date and re.match(r"[0-9]{4}-[0-9]{2}-[0-9]{2}T", line):
                report.date = line[:10]
            elif re.match(r"Run on \([0-9]+ X [0-9.]+ MHz CPU s?\)", line):
                word = re.split(r"[( ]", line)
                report.cores, report.ghz = word[3], f"{float(word[5]) / 1000:.1f}"
            elif re.fullmatch(r"  L[0-9] (Data|Unified) [0-9]+ KiB \(x[0-9]+\)", line):
                word = line.split()
                report.caches.append((word[0] + ("d" if word[1] == "Data" else ""),
                                      size_text(int(word[2])), int(word[4][2:-1])))
            elif line.startswith("Load Average: "):
                report.load = line.split(",")[0][len("Load Average: "):]
            elif re.match(r"[a-z_]+: ", line):
                key, value = line.split(": ", 1)
                report.context[key] = value
        if line.startswith("name,"):
            columns = {title.strip('"'): i for i, title in enumerate(line.split(","))}
            continue
        if columns is None or not line:
            continue
        fields = line.split(",")

        def field(title):
            i = columns.get(title)
            return fields[i] if i is not None and i < len(fields) else ""
        try:
            take_row(report, fields[0].strip('"'), field)
        except ValueError:
            raise Unreadable(f"a row with no number where one is due: {line}") from None
    if columns is None:
        raise Unreadable("no header line (name,...): not Google Benchmark's CSV")
    return report


def read(path):
    """The Report of a file; OSError where it cannot be read, Unreadable where it is no
    report."""
    with open(path, encoding="utf-8") as f:
        return parse(f.read())
