"""Tests of the ctest labels on the real build: each label marks what cmake/test_programs.cmake
and docs/development.md say it marks, since CI's configurations choose their tests by them;
and each test's timeout is the one its call declares.

The build is DCT_BUILD_DIR. What its test programs declared, the labels and each LABEL_tests
target, CMake writes there as test_declarations.json (cmake/test_programs.cmake); what they
made is ctest's listing (`ctest --show-only=json-v1`), one test per GoogleTest case (native
builds) or one per test program (cross builds). The rules are checked on the second against
the first.
"""

import json
import os
import re
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True
SOURCE_DIR = os.path.abspath(os.environ.get("DCT_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD_DIR = os.environ.get("DCT_BUILD_DIR", "")
sys.path.insert(0, os.path.join(SOURCE_DIR, ".ci"))

from checks import listing, platforms  # noqa: E402  (the path must be set first)

DECLARATIONS = "test_declarations.json"
# Where each label is spelled once, and where the others are checked against it: the place a
# failure names.
SOURCE_OF_LABELS = "cmake/test_programs.cmake (dct_test_labels, dct_labels)"


def starts_a_program(declaration, programs):
    return bool(programs & set(declaration["starts"]))


def base_labels(declaration, programs):
    """The labels of a program's tests that are not among its long cases: those its call gives,
    program when it starts one of the project's programs, long with longest."""
    labels = set(declaration["labels"])
    if starts_a_program(declaration, programs):
        labels.add("program")
    if "longest" in labels:
        labels.add("long")
    return labels


def long_labels(declaration, programs):
    """The labels of its LONG_CASES cases: long too, and longest with LONGEST."""
    return base_labels(declaration, programs) | {
        "long", "longest" if declaration["longest"] else "long"}


def filter_matches(filter_text, name):
    """Whether a GoogleTest positive filter (patterns joined by ':', * and ?) names a case."""
    for pattern in filter_text.split(":"):
        expression = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c)
                             for c in pattern)
        if re.fullmatch(expression, name):
            return True
    return False


def gtest_filter(command):
    """The --gtest_filter a test's command passes, or None."""
    for argument in command:
        if argument.startswith("--gtest_filter="):
            return argument[len("--gtest_filter="):]
    return None


def program_run(command, names):
    """The declared program a command runs (after any emulator, before GoogleTest's
    options), or None."""
    programs = [listing.program_name(a) for a in command if not a.startswith("-")
                and listing.program_name(a) in names]
    return programs[-1] if programs else None


def cache_value(build_dir, name):
    """A CMake cache entry of the build, or "" when it has none."""
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].rstrip("\n")
    return ""


def ctest_listing(*options):
    """ctest's listing of the build, with any selection options; the build's own ctest, as
    the cache names it."""
    return listing.read(BUILD_DIR, *options, ctest=cache_value(BUILD_DIR, "CMAKE_CTEST_COMMAND")
                        or "ctest")


def made_by_dct_test(test):
    """Whether dct_test added the test: its add_test ran inside a dct_test call, or
    gtest_discover_tests found it (those have no backtrace, and run one case)."""
    if test.backtrace:
        return any(command == "dct_test" for _, command in test.backtrace)
    return gtest_filter(test.command) is not None


def defined_in(test):
    """The CMake file whose add_test added the test, or None for a discovered one."""
    return test.backtrace[0][0] if test.backtrace else None


def named_as_declared(test, declaration, filter_text, long_case):
    """Whether a test's name is the one dct_test gives: the program's (with _long for its
    long cases) or, for a discovered case, TEST_PREFIX and the case's, where a
    parameterised case's index may stand replaced by its parameter's value."""
    name = test.name.split("  # ")[0]
    if test.backtrace:
        return name == declaration["name"] + ("_long" if long_case else "")
    # A disabled case is filtered by its DISABLED_ name and listed without it.
    case = declaration["test_prefix"] + filter_text.replace("DISABLED_", "")
    indexed = re.fullmatch(r"(.*/)[0-9]+", case)
    return name == case or bool(indexed and name.startswith(indexed.group(1)))


def documented_labels(text):
    """The labels the table of docs/development.md's "Test programs and their labels"
    names, in its order."""
    section = text.split("## Test programs and their labels", 1)[1].split("\n## ", 1)[0]
    return [line.split("|")[1].strip().strip("`") for line in section.split("\n")
            if line.startswith("| `")]


def commented_labels(text):
    """The labels dct_test's comment in cmake/test_programs.cmake lists under LABELS, in its
    order."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("# LABELS"))
    labels = []
    for line in lines[start + 1:]:
        match = re.match(r"#\s{10,}([a-z]+)\s{2,}\S", line)
        if not match:
            break
        labels.append(match.group(1))
    return labels


def make_targets(build_dir):
    """The targets a Makefile build's help lists, or None for another generator."""
    if cache_value(build_dir, "CMAKE_GENERATOR") != "Unix Makefiles":
        return None
    cmake = cache_value(build_dir, "CMAKE_COMMAND") or "cmake"
    done = subprocess.run([cmake, "--build", build_dir, "--target", "help"],
                          capture_output=True, text=True, check=True)
    return {line[4:].split()[0] for line in done.stdout.split("\n") if line.startswith("... ")}


def read(*parts):
    """A file of the source tree, by its path's parts."""
    with open(os.path.join(SOURCE_DIR, *parts), encoding="utf-8") as f:
        return f.read()


@unittest.skipUnless(BUILD_DIR and os.path.exists(os.path.join(BUILD_DIR, "CTestTestfile.cmake")),
                     "DCT_BUILD_DIR names no configured build (no CTestTestfile.cmake)")
class LabelsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tests = ctest_listing()
        with open(os.path.join(BUILD_DIR, DECLARATIONS), encoding="utf-8") as f:
            cls.written = json.load(f)
        cls.declared = {d["name"]: d for d in cls.written["tests"]}
        cls.programs = set(cls.written["programs"])
        cls.dct_test_labels = set(cls.written["dct_test_labels"])
        cls.labels = set(cls.written["labels"])

    def dct_tests(self):
        """The tests dct_test made, each with its declaration; a test whose program no call
        declares fails here."""
        made = []
        for test in self.tests:
            if not made_by_dct_test(test):
                continue
            program = program_run(test.command, self.declared)
            self.assertIsNotNone(program, f"{test.name}: no declared program in {test.command}")
            made.append((test, self.declared[program]))
        return made

    def test_every_program_built(self):
        """Every test has a command: a program not built yet leaves a placeholder in place
        of its cases, whose labels this test would then not see."""
        placeholders = [t.name for t in self.tests if not t.command]
        self.assertEqual(placeholders, [], "build the tests before listing them")

    def test_longest_is_long(self):
        """What -LE long leaves out includes every longest test."""
        longest = [t for t in self.tests if "longest" in t.labels]
        self.assertTrue(longest, "no test is labelled longest")
        with self.subTest("ctest -LE '^long$'"):
            left = ctest_listing("-LE", "^long$")
            self.assertEqual([t.name for t in left if "longest" in t.labels], [])
            self.assertEqual(len(left), len([t for t in self.tests if "long" not in t.labels]))
        with self.subTest("each longest test"):
            self.assertEqual([t.name for t in longest if "long" not in t.labels], [])

    def test_labels_are_the_declarations(self):
        """Each test dct_test made carries exactly the labels its call gives, its long cases
        those of LONG_CASES, and is named as TEST_PREFIX says."""
        made = self.dct_tests()
        self.assertTrue(made, "no test made by dct_test in the build")
        for test, declaration in made:
            filter_text = gtest_filter(test.command)
            positive = filter_text is not None and not filter_text.startswith("-")
            long_case = bool(declaration["long_cases"]) and positive and (
                filter_text == declaration["long_cases"]
                or filter_matches(declaration["long_cases"], filter_text))
            want = (long_labels(declaration, self.programs) if long_case
                    else base_labels(declaration, self.programs))
            self.assertEqual(set(test.labels), want,
                             f"{test.name}: its labels are not those of its dct_test call "
                             "(cmake/test_programs.cmake's dct_test gives them)")
            self.assertTrue(named_as_declared(test, declaration, filter_text, long_case),
                            f"{test.name}: {test.command}")

    def test_only_declared_labels(self):
        """No test carries a label outside the declared ones, and each other place that names
        the labels names the same: the development doc's table, dct_test's comment, the
        labels .ci/platforms' configurations leave out."""
        for test in self.tests:
            self.assertLessEqual(set(test.labels), self.labels,
                                 f"{test.name}: a label not in {SOURCE_OF_LABELS}")
        self.assertEqual(documented_labels(read("docs", "development.md")),
                         self.written["labels"],
                         f"docs/development.md's table of labels against {SOURCE_OF_LABELS}")
        self.assertEqual(commented_labels(read("cmake", "test_programs.cmake")),
                         self.written["dct_test_labels"],
                         f"dct_test's comment on LABELS against {SOURCE_OF_LABELS}")
        for config in platforms.CONFIGURATIONS:
            self.assertLessEqual(set(config.skip_labels), self.dct_test_labels,
                                 f"{config.name}'s labels in .ci/checks/platforms.py against"
                                 f" {SOURCE_OF_LABELS}")
        for declaration in self.declared.values():
            self.assertLessEqual(long_labels(declaration, self.programs), self.dct_test_labels,
                                 declaration["name"])

    def test_program_marks_the_programs_of_tests_program(self):
        """program marks exactly the tests that run a program whose source is in
        tests/program/, and every source there is a declared program's: of a call this build
        made, or of one tests/CMakeLists.txt makes only where what it needs is found."""
        in_folder = {name for name, d in self.declared.items()
                     if d["source"].startswith("tests/program/")}
        for test in self.tests:
            program = program_run(test.command, self.declared)
            self.assertEqual("program" in test.labels, program in in_folder,
                             f"{test.name} runs {program}")
        sources = {d["source"] for d in self.declared.values()}
        called = set(re.findall(r"^\s*dct_test\((\w+)", read("tests", "CMakeLists.txt"), re.M))
        for file in sorted(os.listdir(os.path.join(SOURCE_DIR, "tests", "program"))):
            if file.endswith(".cpp") and "tests/program/" + file not in sources:
                self.assertIn(file[:-len(".cpp")], called,
                              f"tests/program/{file}: no dct_test call in tests/CMakeLists.txt"
                              " builds it")

    def test_timeouts_are_the_declarations(self):
        """Each test dct_test made has the ctest timeout its call gives (TIMEOUT), and none
        where the call gives none: the program, compiled with the same number, gives up what
        it waits for before ctest would end it."""
        made = self.dct_tests()
        self.assertTrue(any(d["timeout"] for _, d in made), "no dct_test call gives a TIMEOUT")
        for test, declaration in made:
            self.assertEqual(test.timeout, declaration["timeout"],
                             f"{test.name}: its ctest timeout is not its dct_test call's"
                             " TIMEOUT (set it there, tests/CMakeLists.txt, not apart)")

    def test_fuzz_and_scripts_labels(self):
        """fuzz marks exactly fuzz/CMakeLists.txt's tests, scripts tests/scripts/'s."""
        files = {"fuzz": os.path.realpath(os.path.join(SOURCE_DIR, "fuzz", "CMakeLists.txt")),
                 "scripts": os.path.realpath(os.path.join(SOURCE_DIR, "tests", "scripts",
                                                          "CMakeLists.txt"))}
        self.assertEqual(set(files), self.labels - self.dct_test_labels,
                         f"the labels not dct_test's in {SOURCE_OF_LABELS}")
        for test in self.tests:
            for label, file in files.items():
                from_file = defined_in(test) == file
                self.assertEqual(label in test.labels, from_file, test.name)
                if from_file:
                    self.assertEqual(test.labels, [label], test.name)

    def test_label_targets_build_their_programs(self):
        """Each LABEL_tests target builds exactly the test programs of the tests labelled LABEL
        (as CMake holds its dependencies, in the build's test_declarations.json): a target that
        builds nothing, or not a program of a long case, fails here."""
        targets = self.written["targets"]
        given = {}
        for test in self.tests:
            program = program_run(test.command, self.declared)
            for label in set(test.labels) & self.dct_test_labels:
                given.setdefault(label, set())
                if program is not None:
                    given[label].add(program)
        self.assertTrue(given)
        for label in sorted(given):
            with self.subTest(label):
                self.assertEqual(set(targets.get(label, [])), given[label],
                                 f"{label}_tests does not build the programs of the tests labelled"
                                 f" {label}: cmake/test_programs.cmake's dct_label_targets adds"
                                 " them (dct_test calls it; a test labelled outside dct_test,"
                                 " tests/CMakeLists.txt calls it beside)")

    def test_label_targets(self):
        """Each label dct_test gives names a target, LABEL_tests, that builds its programs."""
        targets = make_targets(BUILD_DIR)
        if targets is None:
            self.skipTest("the targets are listed here for a Makefile build only")
        given = set()
        for test, _ in self.dct_tests():
            given |= set(test.labels)
        self.assertTrue(given)
        for label in sorted(given):
            self.assertIn(f"{label}_tests", targets)


if __name__ == "__main__":
    unittest.main()
