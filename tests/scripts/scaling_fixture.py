"""A fixture of dct_scaling's report for the tests of the scripts that read it: its
contents as Python values, and its file as the report writes it.

The times are multiples of N (of N² for the direct sum), each row's factor its own, so every
ratio is the same at every length and each figure is distinct within its length: a figure in
another column, or of another length, shows as a wrong cell. A case changes a few rows at
chosen lengths (planted()) and reads what changes.
"""

import json

ALL = [2 ** k for k in range(1, 21)]

# Each timing row's ns per call at N: a factor times N, the direct sum 2 N² up to 4096 and
# FFTW's planning up to 65536, as the report measures them.
FACTORS = {"FastDCT": 20, "PlainFastDCT": 40, "FastDCT_TableAlone": 12, "FastDCT_StagesAlone": 6,
           "FastDCT_ScratchAlone": 2, "KeptTable": 3, "FFTW_REDFT10": 10, "OpenCV_dct": 30,
           "pocketfft_dct": 14, "KeptTable_Setup": 48}
# Each method's relative error at N: a factor times N, or the same at every N.
ERROR_FACTORS = {"SlowDCT": 5e-17, "FastDCT": 1e-16, "KeptTable": 1e-17, "OpenCV_dct": 3e-17}
FLAT_ERRORS = {"FFTW_REDFT10": 2.5e-16, "pocketfft_dct": 3e-16}

CONTEXT = {"build_type": "Release", "c_library": "glibc 9.99", "compiler": "GNU 99.1.0",
           "fastdct_path": "AVX2", "fftw": "fftw-3.9.9", "opencv": "9.8.7",
           "pocketfft": "the copy in pythran 0.0.1", "processor": "Test CPU (family 1, model 2)",
           "source_commit": "abc1234"}
HOST = "a 16-core Test CPU (family 1, model 2) at 3.0 GHz"


def fixture(lengths=ALL, **changes):
    """A report's contents: the context above the rows, the rows' ns per call and errors."""
    times, errors = {}, {}
    for n in lengths:
        if n <= 4096:
            times["SlowDCT", n] = 2 * n * n
        if n <= 65536:
            times["FFTW_Planning", n] = 1000 * n
        times.update({(row, n): factor * n for row, factor in FACTORS.items()})
        errors.update({(m, n): factor * n for m, factor in ERROR_FACTORS.items()
                       if m != "SlowDCT" or n <= 4096})
        errors.update({(m, n): error for m, error in FLAT_ERRORS.items()})
    report = {"date": "2030-01-02", "cores": 16, "mhz": 3000, "load": "1.25",
              "caches": [(1, "Data", 48, 16), (1, "Instruction", 32, 16), (2, "Unified", 2048, 16),
                         (3, "Unified", 16384, 2), (4, "Unified", 65536, 1)],
              "context": dict(CONTEXT), "repetitions": 3, "empty": 0.25,
              "times": times, "errors": errors}
    report.update(changes)
    return report


def planted(report, rows=(), errors=()):
    """The report with some rows' ns per call (or errors) multiplied: (row, {N: factor})."""
    report = dict(report, times=dict(report["times"]), errors=dict(report["errors"]))
    for kind, plants in (("times", rows), ("errors", errors)):
        for row, factors in plants:
            for n, factor in factors.items():
                report[kind][row, n] *= factor
    return report


NAN = float("nan")


def rows_of(name, repetitions, ns, error, cv):
    """A row's entries: with repetitions, its mean (a figure the docs must not take), median,
    standard deviation and coefficient of variation, the last as cv says: "ratio" as Google
    Benchmark's JSON writes it, "time" as its CSV prints it, "time as a ratio" that figure
    under the ratio's unit."""
    def entry(aggregate, real_time, counter, value_error, unit="time"):
        row = {"name": name + (f"_{aggregate}" if aggregate else ""), "run_name": name,
               "run_type": "aggregate" if aggregate else "iteration",
               "repetitions": repetitions, "threads": 1}
        if aggregate:
            row.update({"aggregate_name": aggregate, "aggregate_unit": unit})
        else:
            row["repetition_index"] = 0
        row.update({"iterations": repetitions if aggregate else 1000, "real_time": real_time,
                    "cpu_time": real_time, "time_unit": "ns", "ns_per_NlogN": NAN,
                    "ns_per_call": counter, "per_fftw": NAN, "rel_l2_error": value_error,
                    "speed": NAN})
        return row
    if repetitions <= 1:
        return [entry(None, ns, ns, error)]
    ratio = 1 / 30  # the standard deviation's ns / 10 over the mean's 3 ns
    spread = {"ratio": (ratio, "percentage"), "time": (ratio * 1e9 / repetitions, "time"),
              "time as a ratio": (ratio * 1e9 / repetitions, "percentage")}[cv]
    return [entry("mean", ns * 3, ns * 3, error * 3), entry("median", ns, ns, error),
            entry("stddev", ns / 10, ns / 10, error / 10),
            entry("cv", spread[0], NAN, 0.1, spread[1])]


def report_file(report, cv="ratio"):
    """The report's file as Google Benchmark's JSON writes it (cv: as rows_of() says)."""
    cores = report["cores"]
    context = {"date": report["date"] + "T03:04:05+00:00", "host_name": "fixture",
               "executable": "build/bench/dct_scaling"}
    if cores:
        context.update({"num_cpus": cores, "mhz_per_cpu": report["mhz"]})
    context["cpu_scaling_enabled"] = False
    context["caches"] = [{"type": kind, "level": level, "size": kib * 1024,
                          "num_sharing": cores // count if cores else 1}
                         for level, kind, kib, count in report["caches"]]
    if report["load"]:
        context["load_avg"] = [float(report["load"]), 0.5, 0.25]
    context["library_build_type"] = "release"
    context.update(report["context"])
    reps, rows = report["repetitions"], []
    if report["empty"] is not None:
        rows += rows_of("EmptyLoop/real_time", reps, report["empty"], NAN, cv)
    for (row, n), ns in report["times"].items():
        rows += rows_of(f"{row}/{n}/real_time", reps, ns, NAN, cv)
    for (method, n), error in report["errors"].items():
        rows += rows_of(f"Accuracy/{method}/{n}/iterations:1", reps, 1000, error, cv)
    return json.dumps({"context": context, "benchmarks": rows}, indent=2) + "\n"
