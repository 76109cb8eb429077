"""Text as the checks read it: split into lines at LF alone."""


def lines_of(text):
    """The lines of a text, split at LF alone, with no empty line after a last LF; a CR before
    an LF stays at the end of its line (a Windows program's output is told by it)."""
    lines = text.split("\n")
    return lines[:-1] if lines[-1] == "" else lines
