"""The fresh counts of .ci/platforms against the recorded ones (docs/platforms-summary.txt).

On every machine a run fails when a configuration's scope or its machine-independent counts
differ from the recorded ones: what it runs and leaves out, its ctest tests, its GoogleTest
cases (passed and skipped together), its program's differing FastDCT, ramp and other lines,
its line ends, and a compiled-only build's programs. What belongs to the machine is shown, not
failed, when the counts were recorded on another machine: the skips (tests that need root or
free memory), the direct sum's differing lines, residues and largest difference (they follow
the maths library's cos, which glibc picks by processor), and the address-space lines. On the
recording machine the direct sum's counts are compared too; skips and address space are shown.
"""

from dataclasses import dataclass

from checks.summary import ADDRESS_SPACE, COMMIT, LEFT_OUT, OUTPUT, PROGRAMS, RUN, TESTS, words

# What each kind of count is called when the run prints it.
COMPARED = "what each runs and leaves out (run, left_out), ctest's tests (ctest), " \
    "GoogleTest's cases passed and skipped together, FastDCT's, the ramp's and other lines " \
    "(fast, ramp, other), line ends (ends), programs built (programs)"
DIRECT_SUM = "the direct sum's lines, residues and largest difference " \
    "(slow, slow_residues, largest)"
SKIPS = "skips (ctest_skipped, cases_skipped) and address_space"
OUTPUT_FIXED = ("ramp", "fast", "other")
OUTPUT_MACHINE = ("slow", "slow_residues", "largest")


@dataclass
class Difference:
    name: str
    what: str
    recorded: str
    now: str
    fails: bool


SCOPE = "what it runs and leaves out"


def _scope(summary, name):
    return [f"{line.key} {line.value}" for line in summary.of(name, RUN, LEFT_OUT)]


def _one(summary, name, key):
    """A configuration's fields of its one line of a key, or None without one."""
    lines = summary.of(name, key)
    return lines[0].fields() if lines else None


def _outputs(summary, name):
    """A configuration's output lines by what they are of: "N=256", ..., "ends"."""
    found = {}
    for line in summary.of(name, OUTPUT):
        values = line.fields()
        found["ends" if "ends" in values else "N=" + values.get("N", "")] = values
    return found


def _text(values):
    """Fields as the summary writes them, "none" for a line not there."""
    return "none" if values is None else words(values)


def _tests(name, recorded, fresh):
    """The differences of the tests line: totals fail, skips are shown."""
    if recorded is None or fresh is None:
        if recorded != fresh:
            return [Difference(name, TESTS, _text(recorded), _text(fresh), True)]
        return []
    found = []
    if recorded.get("ctest") != fresh.get("ctest"):
        found.append(Difference(name, "ctest", recorded.get("ctest"), fresh.get("ctest"), True))

    def cases(v):
        return int(v.get("cases_passed", 0)) + int(v.get("cases_skipped", 0))
    if cases(recorded) != cases(fresh):
        found.append(Difference(name, "cases_passed+cases_skipped", str(cases(recorded)),
                                str(cases(fresh)), True))
    for key in ("ctest_skipped", "cases_skipped"):
        if recorded.get(key) != fresh.get(key):
            found.append(Difference(name, key, recorded.get(key), fresh.get(key), False))
    return found


def _output(name, recorded, fresh, same_machine):
    """The differences of the output lines: the direct sum's fail only on the same machine."""
    found = []
    for of in sorted(set(recorded) | set(fresh)):
        was, now = recorded.get(of), fresh.get(of)
        if was is None or now is None:
            found.append(Difference(name, f"output {of}", _text(was), _text(now), True))
            continue
        for key in ("ends",) + OUTPUT_FIXED + OUTPUT_MACHINE:
            if was.get(key) != now.get(key):
                fails = key not in OUTPUT_MACHINE or same_machine
                found.append(Difference(name, f"{key} at {of}" if key != "ends" else key,
                                        was.get(key), now.get(key), fails))
    return found


def compare(recorded, fresh, names):
    """Every difference of the configurations named that the fresh summary counted."""
    same_machine = recorded.machine == fresh.machine
    found = []
    for name in names:
        if not fresh.of(name):
            continue
        if not [line for line in recorded.of(name) if line.key != COMMIT]:
            found.append(Difference(name, "its counts", "none", "counted", True))
            continue
        was, now = _scope(recorded, name), _scope(fresh, name)
        if was != now:
            found.append(Difference(name, SCOPE, "\n".join(was) or "none",
                                    "\n".join(now) or "none", True))
        found += _tests(name, _one(recorded, name, TESTS), _one(fresh, name, TESTS))
        found += _output(name, _outputs(recorded, name), _outputs(fresh, name), same_machine)
        was, now = _one(recorded, name, PROGRAMS), _one(fresh, name, PROGRAMS)
        if was != now:
            found.append(Difference(name, PROGRAMS, _text(was), _text(now), True))
        was = [l.value for l in recorded.of(name, ADDRESS_SPACE)]
        now = [l.value for l in fresh.of(name, ADDRESS_SPACE)]
        if was != now:
            found.append(Difference(name, ADDRESS_SPACE, "; ".join(was) or "none",
                                    "; ".join(now) or "none", False))
    return found


def heading(recorded, fresh, path):
    """What the comparison compares and what it only shows, and the machines."""
    if recorded.machine == fresh.machine:
        return [f"counts compared with {path}, recorded on this machine ({fresh.machine})",
                f"  compared: {COMPARED}, {DIRECT_SUM}",
                f"  machine-dependent, shown: {SKIPS}"]
    return [f"counts compared with {path}, recorded on another machine",
            f"  recorded on: {recorded.machine}",
            f"  this run on: {fresh.machine}",
            f"  compared: {COMPARED}",
            f"  machine-dependent, shown: {SKIPS}, {DIRECT_SUM}"]


def _described(d):
    """A difference in words: one line for a count, whole lines one under the other for the
    scope, so that the label or test that changed shows."""
    if d.what != SCOPE:
        return f"{d.name}: {d.what}: recorded {d.recorded}, now {d.now}"
    return "\n".join([f"{d.name}: {d.what}:"] +
                     [f"  recorded: {text}" for text in d.recorded.split("\n")] +
                     [f"  now:      {text}" for text in d.now.split("\n")])


def report(differences, path):
    """The differences as the run prints them: (lines for stdout, lines for stderr)."""
    shown, failed = [], []
    for d in differences:
        if d.fails:
            failed.append(f"{_described(d)} (differs from {path}; "
                          f".ci/platforms --update {d.name} records the new counts)")
        else:
            shown.append(f"{_described(d)} (machine-dependent, shown)")
    return shown, failed
