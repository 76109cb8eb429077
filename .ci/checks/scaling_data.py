"""dct_scaling's report file, read: the run's context and each row's figure.

The file is Google Benchmark's JSON (dct_scaling --benchmark_out=FILE
--benchmark_out_format=json), the format the library supports: every value in it is what it
says, a coefficient of variation a ratio ("aggregate_unit": "percentage"). Its CSV output, which
the library calls deprecated, prints that ratio as a time; such a file, or a JSON whose
coefficient of variation reads as a time or disagrees with its row's standard deviation over
its mean, is refused.

The docs' tables and prose (scaling_table.py) and the picture (scaling_plot.py) are made from
what read() returns, so both take a row the same way: the median of a row run with
repetitions (its mean, standard deviation and coefficient of variation are not figures of the
docs), or the row itself in a run without them; where a row comes twice, the later counts.
"""

import json
import math
import re
import sys

PATH = "docs/scaling.json"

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


# How far a coefficient of variation may be from its row's standard deviation over its mean:
# the three are rounded apart, each to the digits its writer gave it.
CV_AGREEMENT = 1e-3

HOW = "dct_scaling --benchmark_out=FILE --benchmark_out_format=json"


def check_spread(rows):
    """Each coefficient of variation a ratio that agrees with its row's standard deviation over
    its mean; Unreadable naming the first that is not."""
    by_name = {(row.get("run_name"), row.get("aggregate_name")): row for row in rows}
    for row in rows:
        if row.get("aggregate_name") != "cv":
            continue
        name, value = row.get("name", ""), row.get("real_time")
        if not isinstance(value, (int, float)):
            raise Unreadable(f"{name}: a coefficient of variation that is no number: {value!r}")
        if row.get("aggregate_unit") != "percentage":
            raise Unreadable(f"{name}: a coefficient of variation written as a time"
                             f" ({value:.6g} {row.get('time_unit', '')}, aggregate_unit"
                             f" {row.get('aggregate_unit')!r}), not a ratio: not the JSON of"
                             f" {HOW}")
        mean = by_name.get((row.get("run_name"), "mean"), {}).get("real_time")
        stddev = by_name.get((row.get("run_name"), "stddev"), {}).get("real_time")
        if mean and stddev is not None and not math.isnan(mean) and not math.isnan(stddev):
            if not math.isclose(value, stddev / mean, rel_tol=CV_AGREEMENT):
                raise Unreadable(f"{name}: a coefficient of variation of {value:.6g}, where its"
                                 f" standard deviation over its mean is {stddev / mean:.6g}")


def take_context(report, context):
    """The run's context: Google Benchmark's own keys and dct_scaling's."""
    report.date = str(context.get("date", ""))[:10]
    cpus, mhz = context.get("num_cpus"), context.get("mhz_per_cpu")
    if cpus and mhz:
        report.cores, report.ghz = str(cpus), f"{mhz / 1000:.1f}"
    for cache in context.get("caches", []):
        if cache.get("type") in ("Data", "Unified"):
            count = cpus // cache["num_sharing"] if cpus and cache.get("num_sharing") else 1
            report.caches.append((f"L{cache['level']}" + ("d" if cache["type"] == "Data" else ""),
                                  size_text(cache["size"] // 1024), count))
    if context.get("load_avg"):
        # As the console prints it.
        report.load = f"{context['load_avg'][0]:.2f}"
    report.context = {key: value for key, value in context.items() if isinstance(value, str)}


def take_row(report, row):
    """One row of the file: its name without the timing's suffix, its figure under (row, N)
    and its name among the methods. A row of no length (the empty loop) is in no table."""
    if row.get("run_type") == "aggregate":
        if row.get("aggregate_name") != "median":
            return
        report.repetitions = str(row.get("repetitions", ""))
    name = re.sub(r"/(real_time|iterations:1)$", "", row.get("run_name", row.get("name", "")))
    parts = name.split("/")
    length = parts[-1]
    if parts[0] == "EmptyLoop":
        report.empty = float(row["ns_per_call"])
    if not re.fullmatch(r"[0-9]+", length):
        return
    if parts[0] == "Accuracy":
        report.add_name(parts[1])
        report.errors[(parts[1], int(length))] = float(row["rel_l2_error"])
    else:
        report.add_name(parts[0])
        report.times[(parts[0], int(length))] = float(row["ns_per_call"]) / 1000


def parse(text):
    """A Report from the text of Google Benchmark's JSON: its context and its rows."""
    try:
        data = json.loads(text)
    except ValueError:
        data = None
    if not isinstance(data, dict) or not isinstance(data.get("context"), dict) \
            or not isinstance(data.get("benchmarks"), list):
        raise Unreadable(f"not the JSON of {HOW} (Google Benchmark's CSV prints a coefficient"
                         " of variation as a time, and is not read)")
    rows = data["benchmarks"]
    check_spread(rows)
    report = Report()
    take_context(report, data["context"])
    for row in rows:
        try:
            take_row(report, row)
        except (KeyError, TypeError, ValueError):
            raise Unreadable(f"{row.get('name')}: a row without the counter its kind needs"
                             " (ns_per_call or rel_l2_error)") from None
    return report


def read(path):
    """The Report of a file; OSError where it cannot be read, Unreadable where it is no
    report."""
    with open(path, encoding="utf-8") as f:
        return parse(f.read())


def load(path):
    """The report of the file at path for a command: None where it cannot be read, after saying
    why on standard error (its path where there is no such file, what is wrong in it else)."""
    try:
        return read(path)
    except OSError:
        print(f"cannot read {path}", file=sys.stderr)
    except Unreadable as error:
        print(f"{path}: {error}", file=sys.stderr)
    return None
