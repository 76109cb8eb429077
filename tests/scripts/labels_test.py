"""Tests of the ctest labels on the real build: each label marks what tests/CMakeLists.txt and
docs/development.md say it marks, since CI's configurations choose their tests by them.

The build is DCT_BUILD_DIR, listed with `ctest --show-only=json-v1`. Its tests are one per
GoogleTest case (native builds) or one per test program (cross builds); both are read here.
"""

import json
import os
import re
import subprocess
import unittest

SOURCE_DIR = os.environ.get("DCT_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
BUILD_DIR = os.environ.get("DCT_BUILD_DIR", "")

# Every label a test may carry: those dct_test gives, fuzz/CMakeLists.txt's and
# tests/scripts/CMakeLists.txt's.
DCT_TEST_LABELS = {"program", "bits", "long", "longest", "emulated", "valgrind"}
DOCUMENTED_LABELS = DCT_TEST_LABELS | {"fuzz", "scripts"}

# dct_test's keywords, as its cmake_parse_arguments call names them.
OPTIONS = {"LONGEST"}
ONE_VALUE = {"SOURCE", "LONG_CASES", "TEST_PREFIX"}
MULTI_VALUE = {"SOURCES", "LINKS", "STARTS", "LABELS"}

CALL = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\s*\(")


def line_end(text, i):
    """Where the line that holds index i ends: a comment runs to there."""
    end = text.find("\n", i)
    return len(text) if end < 0 else end


def cmake_calls(text):
    """The command calls of a CMake file as (name, arguments), arguments unquoted and joined
    across lines; comments dropped. Enough for the plain calls tests/CMakeLists.txt makes."""
    calls = []
    i = 0
    while i < len(text):
        if text[i] == "#":
            i = line_end(text, i)
            continue
        match = CALL.match(text, i)
        if not match or (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            i += 1
            continue
        name = match.group(0).rstrip("( \t\n")
        arguments, i = call_arguments(text, match.end())
        calls.append((name.lower(), arguments))
    return calls


def call_arguments(text, i):
    """The arguments from just after a call's "(" to its ")", and the index after it."""
    arguments = []
    depth = 0
    while i < len(text):
        char = text[i]
        if char == "#":
            i = line_end(text, i)
        elif char == '"':
            end = i + 1
            while text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            arguments.append(text[i + 1:end].replace('\\"', '"'))
            i = end + 1
            continue
        elif char == "(":
            depth += 1
        elif char == ")":
            if depth == 0:
                return arguments, i + 1
            depth -= 1
        elif not char.isspace():
            end = i
            while end < len(text) and not text[end].isspace() and text[end] not in '()"#':
                end += 1
            arguments.append(text[i:end])
            i = end
            continue
        i += 1
    raise ValueError("a call without its closing parenthesis")


def expand(argument, variables):
    """An argument with its ${VAR} references replaced; an unknown variable is empty."""
    return re.sub(r"\$\{([^}]*)\}", lambda m: variables.get(m.group(1), ""), argument)


def parse_dct_test(arguments):
    """One dct_test call's declaration, read as its cmake_parse_arguments reads it."""
    declaration = {"name": arguments[0], "LONGEST": False}
    declaration.update({key: [] for key in MULTI_VALUE})
    declaration.update({key: "" for key in ONE_VALUE})
    current = None
    for argument in arguments[1:]:
        if argument in OPTIONS:
            declaration[argument] = True
            current = None
        elif argument in ONE_VALUE or argument in MULTI_VALUE:
            current = argument
        elif current in ONE_VALUE:
            declaration[current] = argument
            current = None
        elif current in MULTI_VALUE:
            declaration[current].append(argument)
    return declaration


def declarations(text):
    """The test programs tests/CMakeLists.txt declares, by name: each dct_test call with the
    variables set before it expanded. Function bodies are skipped: their set() calls are
    local."""
    found = {}
    variables = {}
    in_function = False
    for name, arguments in cmake_calls(text):
        if name == "function":
            in_function = True
        elif name == "endfunction":
            in_function = False
        elif in_function:
            continue
        elif name == "set" and arguments:
            variables[arguments[0]] = ";".join(expand(a, variables) for a in arguments[1:])
        elif name == "dct_test":
            expanded = []
            for argument in arguments:
                value = expand(argument, variables)
                expanded += [part for part in value.split(";") if part] if value else []
            declaration = parse_dct_test(expanded)
            found[declaration["name"]] = declaration
    return found


def project_programs(text):
    """The programs whose tests dct_test labels program: cmake/test_programs.cmake's
    dct_programs."""
    for name, arguments in cmake_calls(text):
        if name == "set" and arguments and arguments[0] == "dct_programs":
            return set(arguments[1:])
    raise AssertionError("cmake/test_programs.cmake sets no dct_programs")


def starts_a_program(declaration, programs):
    return bool(programs & set(declaration["STARTS"]))


def source_of(declaration, programs):
    """The program's own source, relative to tests/, as dct_test chooses it."""
    if declaration["SOURCE"]:
        return declaration["SOURCE"]
    folder = "program/" if starts_a_program(declaration, programs) else ""
    return folder + declaration["name"] + ".cpp"


def base_labels(declaration, programs):
    """The labels of a program's tests that are not among its long cases."""
    labels = set(declaration["LABELS"])
    if starts_a_program(declaration, programs):
        labels.add("program")
    if "longest" in labels:
        labels.add("long")
    return labels


def long_labels(declaration, programs):
    """The labels of its LONG_CASES cases."""
    return base_labels(declaration, programs) | {
        "long", "longest" if declaration["LONGEST"] else "long"}


def filter_matches(filter_text, name):
    """Whether a GoogleTest positive filter (patterns joined by ':', * and ?) names a case."""
    for pattern in filter_text.split(":"):
        expression = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c)
                             for c in pattern)
        if re.fullmatch(expression, name):
            return True
    return False


def program_name(path):
    """A command's program as a target's name: the file's name without .exe."""
    base = os.path.basename(path)
    return base[:-len(".exe")] if base.endswith(".exe") else base


def gtest_filter(command):
    """The --gtest_filter a test's command passes, or None."""
    for argument in command:
        if argument.startswith("--gtest_filter="):
            return argument[len("--gtest_filter="):]
    return None


def program_run(command, names):
    """The declared program a command runs (after any emulator, before GoogleTest's
    options), or None."""
    programs = [program_name(a) for a in command if not a.startswith("-")
                and program_name(a) in names]
    return programs[-1] if programs else None


def cache_value(build_dir, name):
    """A CMake cache entry of the build, or "" when it has none."""
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].rstrip("\n")
    return ""


def ctest_listing(*options):
    """ctest's JSON listing of the build, with any selection options; the build's own
    ctest, as the cache names it."""
    ctest = cache_value(BUILD_DIR, "CMAKE_CTEST_COMMAND") or "ctest"
    done = subprocess.run([ctest, "--test-dir", BUILD_DIR, "-N", *options,
                           "--show-only=json-v1"], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"ctest failed: {done.stderr}")
    return json.loads(done.stdout)


def command_of(test):
    """A listed test's command; none for the placeholder of a program not built yet."""
    return test.get("command", [])


def labels_of(test):
    """A listed test's labels, as a set."""
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            return set(prop["value"])
    return set()


def backtrace(listing, test):
    """The files and commands a listed test was added from, innermost first."""
    graph = listing["backtraceGraph"]
    index = test.get("backtrace")
    steps = []
    while index is not None:
        node = graph["nodes"][index]
        command = graph["commands"][node["command"]] if "command" in node else None
        steps.append((os.path.realpath(graph["files"][node["file"]]), command))
        index = node.get("parent")
    return steps


def made_by_dct_test(listing, test):
    """Whether dct_test added the test: its add_test ran inside a dct_test call, or
    gtest_discover_tests found it (those have no backtrace, and run one case)."""
    steps = backtrace(listing, test)
    if steps:
        return any(command == "dct_test" for _, command in steps)
    return gtest_filter(command_of(test)) is not None


def defined_in(listing, test):
    """The CMake file whose add_test added the test, or None for a discovered one."""
    steps = backtrace(listing, test)
    return steps[0][0] if steps else None


def named_as_declared(test, declaration, filter_text, long_case):
    """Whether a test's name is the one dct_test gives: the program's (with _long for its
    long cases) or, for a discovered case, TEST_PREFIX and the case's, where a
    parameterised case's index may stand replaced by its parameter's value."""
    name = test["name"].split("  # ")[0]
    if test.get("backtrace") is not None:
        return name == declaration["name"] + ("_long" if long_case else "")
    # A disabled case is filtered by its DISABLED_ name and listed without it.
    case = declaration["TEST_PREFIX"] + filter_text.replace("DISABLED_", "")
    indexed = re.fullmatch(r"(.*/)[0-9]+", case)
    return name == case or bool(indexed and name.startswith(indexed.group(1)))


def documented_labels(text):
    """The labels the table of docs/development.md's "Test programs and their labels"
    names."""
    section = text.split("## Test programs and their labels", 1)[1].split("\n## ", 1)[0]
    return {line.split("|")[1].strip().strip("`") for line in section.split("\n")
            if line.startswith("| `")}


def commented_labels(text):
    """The labels dct_test's comment in cmake/test_programs.cmake lists under LABELS."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("# LABELS"))
    labels = set()
    for line in lines[start + 1:]:
        match = re.match(r"#\s{10,}([a-z]+)\s{2,}\S", line)
        if not match:
            break
        labels.add(match.group(1))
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
        cls.listing = ctest_listing()
        cls.tests = cls.listing["tests"]
        cls.declared = declarations(read("tests", "CMakeLists.txt"))
        cls.programs = project_programs(read("cmake", "test_programs.cmake"))

    def dct_tests(self):
        """The tests dct_test made, each with its declaration; a test whose program no call
        declares fails here, as the parse would have missed it."""
        made = []
        for test in self.tests:
            if not made_by_dct_test(self.listing, test):
                continue
            program = program_run(command_of(test), self.declared)
            self.assertIsNotNone(program, f"{test['name']}: no declared program in "
                                 f"{command_of(test)}")
            made.append((test, self.declared[program]))
        return made

    def test_every_program_built(self):
        """Every test has a command: a program not built yet leaves a placeholder in place
        of its cases, whose labels this test would then not see."""
        placeholders = [t["name"] for t in self.tests if not command_of(t)]
        self.assertEqual(placeholders, [], "build the tests before listing them")

    def test_longest_is_long(self):
        """What -LE long leaves out includes every longest test."""
        longest = [t for t in self.tests if "longest" in labels_of(t)]
        self.assertTrue(longest, "no test is labelled longest")
        with self.subTest("ctest -LE '^long$'"):
            left = ctest_listing("-LE", "^long$")["tests"]
            self.assertEqual([t["name"] for t in left if "longest" in labels_of(t)], [])
            self.assertEqual(len(left),
                             len([t for t in self.tests if "long" not in labels_of(t)]))
        with self.subTest("each longest test"):
            self.assertEqual([t["name"] for t in longest if "long" not in labels_of(t)], [])

    def test_labels_are_the_declarations(self):
        """Each test dct_test made carries exactly the labels its call gives, its long cases
        those of LONG_CASES, and is named as TEST_PREFIX says."""
        made = self.dct_tests()
        self.assertTrue(made, "no test made by dct_test in the build")
        for test, declaration in made:
            filter_text = gtest_filter(command_of(test))
            positive = filter_text is not None and not filter_text.startswith("-")
            long_case = bool(declaration["LONG_CASES"]) and positive and (
                filter_text == declaration["LONG_CASES"]
                or filter_matches(declaration["LONG_CASES"], filter_text))
            want = (long_labels(declaration, self.programs) if long_case
                    else base_labels(declaration, self.programs))
            self.assertEqual(labels_of(test), want, test["name"])
            self.assertTrue(named_as_declared(test, declaration, filter_text, long_case),
                            f"{test['name']}: {command_of(test)}")

    def test_only_documented_labels(self):
        """No test carries a label outside the documented set, and both tables list it."""
        for test in self.tests:
            self.assertLessEqual(labels_of(test), DOCUMENTED_LABELS, test["name"])
        self.assertEqual(documented_labels(read("docs", "development.md")), DOCUMENTED_LABELS)
        self.assertEqual(commented_labels(read("cmake", "test_programs.cmake")), DCT_TEST_LABELS)
        for declaration in self.declared.values():
            self.assertLessEqual(long_labels(declaration, self.programs), DCT_TEST_LABELS, declaration["name"])

    def test_program_marks_the_programs_of_tests_program(self):
        """program marks exactly the tests that run a program whose source is in
        tests/program/, and every source there is a declared program's."""
        in_folder = {name for name, d in self.declared.items()
                     if source_of(d, self.programs).startswith("program/")}
        for test in self.tests:
            program = program_run(command_of(test), self.declared)
            self.assertEqual("program" in labels_of(test), program in in_folder,
                             f"{test['name']} runs {program}")
        sources = {source_of(d, self.programs) for d in self.declared.values()}
        for file in os.listdir(os.path.join(SOURCE_DIR, "tests", "program")):
            if file.endswith(".cpp"):
                self.assertIn("program/" + file, sources)

    def test_fuzz_and_scripts_labels(self):
        """fuzz marks exactly fuzz/CMakeLists.txt's tests, scripts tests/scripts/'s."""
        files = {"fuzz": os.path.realpath(os.path.join(SOURCE_DIR, "fuzz", "CMakeLists.txt")),
                 "scripts": os.path.realpath(os.path.join(SOURCE_DIR, "tests", "scripts",
                                                          "CMakeLists.txt"))}
        for test in self.tests:
            for label, file in files.items():
                from_file = defined_in(self.listing, test) == file
                self.assertEqual(label in labels_of(test), from_file, test["name"])
                if from_file:
                    self.assertEqual(labels_of(test), {label}, test["name"])

    def test_label_targets_build_their_programs(self):
        """Each LABEL_tests target builds exactly the test programs of the tests labelled LABEL
        (as CMake holds its dependencies, in the build's test_declarations.json): a target that
        builds nothing, or not a program of a long case, fails here."""
        with open(os.path.join(BUILD_DIR, "test_declarations.json"), encoding="utf-8") as f:
            targets = json.load(f)["targets"]
        given = {}
        for test in self.tests:
            program = program_run(command_of(test), self.declared)
            for label in labels_of(test) & DCT_TEST_LABELS:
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
            given |= labels_of(test)
        self.assertTrue(given)
        for label in sorted(given):
            self.assertIn(f"{label}_tests", targets)


if __name__ == "__main__":
    unittest.main()
