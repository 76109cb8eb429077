"""What ctest's JSON listing (`ctest --show-only=json-v1`) says about a build's tests.

.ci/platforms reads one listing of a build to know which tests a configuration's labels leave
out, which programs the tests it runs need built, and which emulator its tests run under;
labels_test reads the real build's to check its labels.
"""

import json
import os
import re
import subprocess
from dataclasses import dataclass, field


@dataclass
class Test:
    name: str
    command: list = field(default_factory=list)
    labels: list = field(default_factory=list)
    # The CMake files and commands the test was added from, innermost first, as (file,
    # command or None); none for a test gtest_discover_tests found.
    backtrace: list = field(default_factory=list)
    # ctest's TIMEOUT for the test, in seconds; None when it has none of its own.
    timeout: float = None


def backtrace(graph, index):
    """The steps of a listing's backtrace graph from node index up to the top."""
    steps = []
    while index is not None:
        node = graph["nodes"][index]
        command = graph["commands"][node["command"]] if "command" in node else None
        steps.append((os.path.realpath(graph["files"][node["file"]]), command))
        index = node.get("parent")
    return steps


def parse(text):
    """The tests of a listing's text, in ctest's order.

    A test whose program is not there yet (not built) has no command in the listing.
    """
    listing = json.loads(text)
    graph = listing.get("backtraceGraph", {})
    tests = []
    for entry in listing.get("tests", []):
        labels = []
        timeout = None
        for prop in entry.get("properties", []):
            if prop.get("name") == "LABELS":
                labels = list(prop.get("value", []))
            if prop.get("name") == "TIMEOUT":
                timeout = float(prop.get("value"))
        tests.append(Test(entry["name"], list(entry.get("command", [])), labels,
                          backtrace(graph, entry.get("backtrace")), timeout))
    return tests


def read(build_dir, *options, ctest="ctest"):
    """The tests ctest knows in a build directory, those the selection options (-L, -LE ...)
    pick; ctest names the program, the build's own where its cache is at hand."""
    done = subprocess.run([ctest, "--test-dir", build_dir, "-N", *options, "--show-only=json-v1"],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise ValueError(f"{ctest} cannot list the tests of {build_dir}: {done.stderr.strip()}")
    return parse(done.stdout)


def label_regex(labels):
    """The -L/-LE regex that matches exactly the labels named: "^(a|b)$"."""
    return "^(" + "|".join(labels) + ")$"


def matches(test, regex):
    """Whether ctest's -L REGEX picks the test: one of its labels matches the regex."""
    return any(re.search(regex, label) for label in test.labels)


def run(tests, exclude_regex=None):
    """The tests `ctest -LE REGEX` runs (all when there is no regex)."""
    if not exclude_regex:
        return list(tests)
    return [t for t in tests if not matches(t, exclude_regex)]


def program_name(word):
    """A program's file name as its target is named: no folder, no .exe."""
    name = os.path.basename(word)
    return name[:-len(".exe")] if name.endswith(".exe") else name


def test_program(test):
    """The test program a test runs: the first word of its command named *_test (past any
    emulator or process runner), or None."""
    for word in test.command:
        if re.search(r"_test(\.exe)?$", word):
            return program_name(word)
    return None


def left_out(tests, regex):
    """What `ctest -L REGEX` picks, for the summary: one entry per test program, with the
    count of its cases when they are ctest tests of their own, and one per other test,
    sorted and joined by ", "; "nothing" when it picks none.

    A GoogleTest case is named Suite.Case and counts under its program; a test that runs a
    program whole is named on its own.
    """
    counts = {}
    for test in tests:
        if not matches(test, regex):
            continue
        program = test_program(test)
        key = program if "." in test.name and program else test.name
        counts[key] = counts.get(key, 0) + 1
    entries = sorted(k + (f" ({n} tests)" if n > 1 else "") for k, n in counts.items())
    return ", ".join(entries) if entries else "nothing"


def programs_to_build(tests, build_dir, exclude_regex):
    """The targets of the programs the tests `ctest -LE REGEX` runs start, in the order first
    met, so that a configuration that leaves tests out builds those alone.

    Empty (build everything) when the tests are not all known before the build: a program
    whose GoogleTest cases are found by running it once built lists a *_NOT_BUILT test until
    then. A test whose command is not in the build directory (a program built with another
    test's, run by its file) is passed over.
    """
    chosen = run(tests, exclude_regex)
    if any(t.name.endswith("_NOT_BUILT") for t in chosen):
        return []
    prefix = os.path.abspath(build_dir) + os.sep
    names = []
    for test in chosen:
        for word in test.command:
            if word.startswith(prefix):
                name = program_name(word)
                if name not in names:
                    names.append(name)
                break
    return names


def emulator(tests):
    """The words a build's tests run its programs through (qemu, wine; none natively): what
    precedes the process runner (run_program_test) in the first command that starts it."""
    for test in tests:
        for i, word in enumerate(test.command):
            if re.search(r"/run_program_test(\.exe)?$", word):
                return test.command[:i]
    return []


def command_files(tests):
    """The files the tests' commands start, for a build nothing here runs: the first word of
    each command (its program, or the process runner), sorted."""
    return sorted({t.command[0] for t in tests if t.command})
