"""A fixture of dct_scaling's report for the tests of the scripts that read it: its
contents as Python values, and its file as the report writes it.

The times are multiples of N (of N² for the direct sum), each row's factor its own, so every
ratio is the same at every length and each figure is distinct within its length: a figure in
another column, or of another length, shows as a wrong cell. A case changes a few rows at
chosen lengths (planted()) and reads what changes.
"""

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


CSV_HEADER = ('name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,'
              'label,error_occurred,error_message,"ns_per_NlogN","ns_per_call","per_fftw",'
              '"rel_l2_error","speed"')


def csv_rows(name, repetitions, ns, error):
    """A row's lines: with repetitions, its mean (a figure the docs must not take), median,
    standard deviation and coefficient of variation."""
    def line(suffix, value_ns, value_error):
        return (f'"{name}{suffix}",{repetitions},{value_ns},{value_ns},ns,,,,,,nan,{value_ns},'
                f'nan,{value_error},nan')
    if repetitions <= 1:
        return [line("", ns, error)]
    mean_error = "nan" if error == "nan" else error * 3
    return [line("_mean", ns * 3, mean_error), line("_median", ns, error),
            line("_stddev", ns / 10, error), line("_cv", 2e7, 0.1)]


def report_file(report):
    """The report's file as Google Benchmark's CSV writes it."""
    lines = [report["date"] + "T03:04:05+00:00", "Running build/bench/dct_scaling"]
    if report["cores"]:
        lines.append(f"Run on ({report['cores']} X {report['mhz']} MHz CPU s)")
    lines.append("CPU Caches:")
    lines += [f"  L{level} {kind} {kib} KiB (x{count})"
              for level, kind, kib, count in report["caches"]]
    if report["load"]:
        lines.append(f"Load Average: {report['load']}, 0.50, 0.25")
    lines += [f"{key}: {value}" for key, value in sorted(report["context"].items())]
    lines.append(CSV_HEADER)
    reps = report["repetitions"]
    if report["empty"] is not None:
        lines += csv_rows("EmptyLoop/real_time", reps, report["empty"], "nan")
    for (row, n), ns in report["times"].items():
        lines += csv_rows(f"{row}/{n}/real_time", reps, ns, "nan")
    for (method, n), error in report["errors"].items():
        lines += csv_rows(f"Accuracy/{method}/{n}/iterations:1", reps, 1000, error)
    return "\n".join(lines) + "\n"
