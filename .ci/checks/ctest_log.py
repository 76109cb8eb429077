"""What a verbose ctest log (`ctest -V`) says: the counts .ci/platforms records, and the
reasons GoogleTest gave for the cases it skipped.

With -j, ctest prefixes each line a test printed with the test's number ("12: ..."), so that
lines of tests run side by side can be told apart.
"""

import re

from checks import summary

_NUMBER = re.compile(r"^([0-9]+): ")


def _split(raw):
    """A log line as (the number of the test that printed it, or "", the line without it)."""
    m = _NUMBER.match(raw)
    return (m.group(1), raw[m.end():]) if m else ("", raw)


def skip_reasons(text):
    """GoogleTest's reasons for its skips, one entry per reason in the order first met: the
    reason, the first case that gave it and how many cases gave it.

    The reason is the line after "...: Skipped", and the case the last "[ RUN      ]" of the
    same ctest test.
    """
    running, waiting, reasons = {}, set(), {}
    for raw in text.splitlines():
        number, line = _split(raw)
        if line.startswith("[ RUN      ]"):
            words = line.split()
            running[number] = words[3] if len(words) > 3 else ""
        elif line.endswith(": Skipped"):
            waiting.add(number)
        elif number in waiting:
            waiting.discard(number)
            first, count = reasons.get(line, (running.get(number, ""), 0))
            reasons[line] = (first, count + 1)
    return [(reason, first, count) for reason, (first, count) in reasons.items()]


def skip_lines(text):
    """The skips as .ci/platforms prints them: "skipped: CASE [and N more]: REASON"."""
    lines = []
    for reason, first, count in skip_reasons(text):
        more = f" and {count - 1} more" if count > 1 else ""
        lines.append(f"skipped: {first}{more}: {reason}")
    return lines


def counts(text):
    """The summary's counts from the log: ctest's tests and those it skipped, GoogleTest's
    cases passed and skipped (a ctest test runs one case or a whole program), and what the
    32-bit address-space tests printed, as {"tests": {...}, "address_space": [...]}."""
    total = skipped = passed = cases_skipped = 0
    started, spaces = {}, set()
    for raw in text.splitlines():
        number, line = _split(raw)
        m = re.search(r"tests passed, [0-9]+ tests failed out of ([0-9]+)$", line)
        if m:
            total = int(m.group(1))
        if re.match(r"^\t *[0-9]+ - .*\(Skipped\)$", line):
            skipped += 1
        m = re.match(r"^\[  PASSED  \] ([0-9]+) tests?\.$", line)
        if m:
            passed += int(m.group(1))
        m = re.match(r"^\[  SKIPPED \] ([0-9]+) tests?, listed below:$", line)
        if m:
            cases_skipped += int(m.group(1))
        m = re.match(r"^ *Start +([0-9]+): (.*)$", raw)
        if m:
            started[m.group(1)] = m.group(2)
        prefix = "32-bit address space of "
        if number and line.startswith(prefix):
            spaces.add(f"{started.get(number, '')}: {line[len(prefix):]}")
    return {"tests": {"ctest": total, "ctest_skipped": skipped, "cases_passed": passed,
                      "cases_skipped": cases_skipped},
            "address_space": sorted(spaces)}


def summary_lines(name, text):
    """The summary's lines of a configuration's counts, sorted as the file keeps them."""
    found = counts(text)
    lines = [summary.Line(name, summary.TESTS, summary.words(found["tests"])).text()]
    lines += [summary.Line(name, summary.ADDRESS_SPACE, space).text()
              for space in found["address_space"]]
    return sorted(lines)
