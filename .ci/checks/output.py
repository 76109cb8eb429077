"""How a configuration's program output differs from the default build's, line by line.

The program prints, for a size N, the ramp it transforms ("Linear Array:" then N lines), then
each transform's coefficients ("Start computing" then N lines): the direct sum (SlowDCT)
first, FastDCT after it, with their times. The times differ from run to run and are passed
over; every other differing line is counted by the part it belongs to.
"""

import re

from checks import summary
from checks.text import lines_of

_NUMBER = re.compile(r"^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")
_TIME = "Time of computing: "


def number(text):
    """A line's value: its leading number, 0 when it has none (as the program prints no
    other)."""
    m = _NUMBER.match(text)
    return float(m.group(0)) if m else 0.0


def lines_without_cr(text):
    """The text's lines, a CR before each line end dropped (Windows' programs print CRLF)."""
    return [line[:-1] if line.endswith("\r") else line for line in lines_of(text)]


def ends(text):
    """"CRLF" when any line of the text ends with CR LF, else "LF"."""
    return "CRLF" if any(line.endswith("\r") for line in lines_of(text)) else "LF"


def parts(reference, n):
    """Each reference line's part ("ramp", "slow", "fast") and its index k in that part, for
    the N lines after each heading; lines not listed are "other"."""
    kind, part, k, phases = {}, "other", 0, 0
    for i, line in enumerate(reference):
        if k < n and part in ("ramp", "slow", "fast"):
            kind[i] = (part, k)
            k += 1
        elif line == "Linear Array:":
            part, k = "ramp", 0
        elif line == "Start computing":
            part, k = ("slow" if phases == 0 else "fast"), 0
            phases += 1
        else:
            part = "other"
    return kind


def compare(reference_text, printed_text, n):
    """The differing lines of each part, how many of the direct sum's are its rounding
    residues (the even k >= 2, whose exact value is 0), and the largest difference of a
    transform's coefficient over that transform's largest coefficient."""
    reference, printed = lines_without_cr(reference_text), lines_without_cr(printed_text)
    kind = parts(reference, n)
    largest = {"slow": 0.0, "fast": 0.0}
    for i, (part, _) in kind.items():
        if part in largest:
            largest[part] = max(largest[part], abs(number(reference[i])))
    differ = {"ramp": 0, "slow": 0, "fast": 0, "other": 0}
    residues, worst = 0, 0.0
    for i in range(max(len(reference), len(printed))):
        want = reference[i] if i < len(reference) else ""
        got = printed[i] if i < len(printed) else ""
        if want == got or want.startswith(_TIME):
            continue
        part, k = kind.get(i, ("other", 0))
        differ[part] += 1
        if part == "slow" and k >= 2 and k % 2 == 0:
            residues += 1
        if part in largest and largest[part] > 0:
            worst = max(worst, abs(number(want) - number(got)) / largest[part])
    return {"N": n, "ramp": differ["ramp"], "slow": differ["slow"], "slow_residues": residues,
            "fast": differ["fast"], "other": differ["other"], "largest": f"{worst:.1e}"}


def summary_line(name, counts):
    """The summary's output line for one N."""
    return summary.Line(name, summary.OUTPUT, summary.words(counts)).text()
