"""Tests of .ci/platforms and its modules in .ci/checks/: each builds a fixture (a tiny CMake
project's ctest listing, a verbose ctest log, a program's output, a pair of summaries, a build
whose test fails) and checks what the script makes of it.

    python3 tests/scripts/platforms_test.py   (DCT_SOURCE_DIR names the source tree)
"""

import contextlib
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
SOURCE = os.environ.get("DCT_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SOURCE = os.path.abspath(SOURCE)
sys.path.insert(0, os.path.join(SOURCE, ".ci"))

from checks import ctest_log, listing, output, platforms, summary  # noqa: E402

SCRIPT = os.path.join(SOURCE, ".ci", "platforms")


def write(path, text, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    if executable:
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def configure(source, build):
    subprocess.run(["cmake", "-S", source, "-B", build], check=True, stdout=subprocess.DEVNULL)


# A project whose tests have the shapes the real one's have: a program run whole (a_test,
# long), one program's GoogleTest cases as ctest tests of their own (Suite.*, valgrind), a
# program run under an emulator through the process runner (program), a program whose cases
# are found once it is built (d_test_NOT_BUILT, longest), and a command outside the build.
LISTED = """\
cmake_minimum_required(VERSION 3.16)
project(listed NONE)
enable_testing()
set(b ${CMAKE_BINARY_DIR})
add_test(NAME a_test COMMAND ${b}/a_test)
set_tests_properties(a_test PROPERTIES LABELS "long;bits")
foreach(case One Two Three)
  add_test(NAME Suite.${case} COMMAND ${b}/b_test --gtest_filter=Suite.${case})
  set_tests_properties(Suite.${case} PROPERTIES LABELS valgrind)
endforeach()
add_test(NAME c_test COMMAND ${b}/c_test)
set_tests_properties(c_test PROPERTIES LABELS longest)
add_test(NAME d_test_NOT_BUILT COMMAND ${b}/d_test)
set_tests_properties(d_test_NOT_BUILT PROPERTIES LABELS longest)
add_test(NAME program COMMAND ${EMULATOR} ${b}/run_program_test ${b}/dct_benchmark)
set_tests_properties(program PROPERTIES LABELS "program;long")
add_test(NAME plain COMMAND sh -c "exit 0")
function(add_in_function name)
  add_test(NAME ${name} COMMAND sh -c "exit 0")
endfunction()
add_in_function(made_in_function)
"""


class ListingTest(unittest.TestCase):
    """ctest's real JSON listing of a configured fixture project, read with the json module."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        source, cls.build = os.path.join(cls.tmp, "src"), os.path.join(cls.tmp, "build")
        cls.emulator = os.path.join(cls.tmp, "tools", "qemu-fixture")
        write(os.path.join(source, "CMakeLists.txt"), LISTED)
        write(cls.emulator, "#!/bin/sh\nexec \"$@\"\n", executable=True)
        subprocess.run(["cmake", "-S", source, "-B", cls.build, f"-DEMULATOR={cls.emulator}"],
                       check=True, stdout=subprocess.DEVNULL)
        # ctest lists a command only once its program is there.
        for program in ("a_test", "b_test", "c_test", "d_test", "run_program_test",
                        "dct_benchmark"):
            write(os.path.join(cls.build, program), "#!/bin/sh\n", executable=True)
        cls.tests = listing.read(cls.build)
        cls.lists_file = os.path.realpath(os.path.join(source, "CMakeLists.txt"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_reads_names_labels_and_commands(self):
        by_name = {t.name: t for t in self.tests}
        self.assertEqual(len(self.tests), 9)
        self.assertEqual(sorted(by_name["a_test"].labels), ["bits", "long"])
        self.assertEqual(by_name["Suite.Two"].command[1:], ["--gtest_filter=Suite.Two"])
        self.assertEqual(by_name["plain"].labels, [])

    def test_reads_where_each_test_was_added(self):
        by_name = {t.name: t for t in self.tests}
        self.assertEqual(by_name["plain"].backtrace, [(self.lists_file, "add_test"),
                                                      (self.lists_file, None)])
        self.assertEqual(by_name["made_in_function"].backtrace,
                         [(self.lists_file, "add_test"), (self.lists_file, "add_in_function"),
                          (self.lists_file, None)])

    def test_selection_options(self):
        self.assertEqual([t.name for t in listing.read(self.build, "-L", "^longest$")],
                         ["c_test", "d_test_NOT_BUILT"])

    def test_left_out(self):
        cases = [
            (["valgrind"], "b_test (3 tests)"),
            (["long"], "a_test, program"),
            (["valgrind", "long"], "a_test, b_test (3 tests), program"),
            (["longest"], "c_test, d_test_NOT_BUILT"),
            (["fuzz"], "nothing"),
            # A label is matched whole: "long" is not "longest".
            (["longes"], "nothing"),
        ]
        for labels, expected in cases:
            with self.subTest(labels=labels):
                self.assertEqual(listing.left_out(self.tests, listing.label_regex(labels)),
                                 expected)

    def test_programs_to_build(self):
        cases = [
            # The programs of the tests run, in order, the emulator and sh outside the build.
            (["long"], []),  # d_test_NOT_BUILT runs: its cases are not known before the build
            (["long", "longest"], ["b_test"]),
            (["valgrind", "longest"], ["a_test", "run_program_test"]),
            (["longest"], ["a_test", "b_test", "run_program_test"]),
        ]
        for labels, expected in cases:
            with self.subTest(labels=labels):
                self.assertEqual(listing.programs_to_build(self.tests, self.build,
                                                           listing.label_regex(labels)),
                                 expected)

    def test_emulator_words(self):
        self.assertEqual(listing.emulator(self.tests), [self.emulator])
        native = [t for t in self.tests if t.name != "program"]
        self.assertEqual(listing.emulator(native), [])


# ctest -V -j: two tests' lines side by side, each prefixed with its number.
VERBOSE_LOG = """\
test 1
      Start  1: Suite.One
test 2
      Start  2: Suite.Two
1: [ RUN      ] Suite.One
2: [ RUN      ] Suite.Two
1: b.cpp:3: Skipped
2: b.cpp:3: Skipped
1: needs root
2: needs root
1: [  PASSED  ] 0 tests.
1: [  SKIPPED ] 1 test, listed below:
2: [  PASSED  ] 0 tests.
2: [  SKIPPED ] 1 test, listed below:
 1/4 Test  #1: Suite.One ........................   Passed    0.01 sec
 2/4 Test  #2: Suite.Two ........................   Passed    0.01 sec
test 3
      Start  3: c_test
3: [ RUN      ] A.Runs
3: [       OK ] A.Runs (0 ms)
3: [ RUN      ] A.NeedsMemory
3: c.cpp:9: Skipped
3: not enough free memory
3: [  PASSED  ] 1 test.
3: [  SKIPPED ] 1 test, listed below:
test 4
      Start  4: address_space_test
4: 32-bit address space of 4 GiB: N = 2^26 accepted
4: [  PASSED  ] 2 tests.

100% tests passed, 0 tests failed out of 4

Label Time Summary:
long    =   0.10 sec*proc (2 tests)

The following tests did not run:
\t  1 - Suite.One (Skipped)
\t  2 - Suite.Two (Skipped)
"""


class CtestLogTest(unittest.TestCase):
    def test_counts(self):
        self.assertEqual(ctest_log.summary_lines("i686", VERBOSE_LOG), [
            "i686 address_space address_space_test: 4 GiB: N = 2^26 accepted",
            "i686 tests ctest=4 ctest_skipped=2 cases_passed=3 cases_skipped=3"])

    def test_skip_reasons_by_test_number(self):
        self.assertEqual(ctest_log.skip_lines(VERBOSE_LOG), [
            "skipped: Suite.One and 1 more: needs root",
            "skipped: A.NeedsMemory: not enough free memory"])


N = 4
REFERENCE = """\
Linear Array:
0
1
2
3
Start computing
6
-2.5
0
-0.25
Time of computing: 1 ms
Start computing
6
-2.5
0
-0.25
Time of computing: 1 ms
Bye
"""
# One ramp line, two of the direct sum's (one a residue: k = 2), one of FastDCT's, one other
# and one extra line differ; the times differ and do not count; every line ends in CR LF.
PRINTED = """\
Linear Array:
0
1
2.0
3
Start computing
6
-2.4
1e-17
-0.25
Time of computing: 7 ms
Start computing
6
-2.5
0
-0.26
Time of computing: 3 ms
Bye!
extra
""".replace("\n", "\r\n")


class OutputTest(unittest.TestCase):
    def test_differing_lines_by_part(self):
        self.assertEqual(output.summary_line("mingw", output.compare(REFERENCE, PRINTED, N)),
                         "mingw output N=4 ramp=1 slow=2 slow_residues=1 fast=1 other=2 "
                         "largest=1.7e-02")

    def test_identical_output(self):
        self.assertEqual(output.summary_line("gcc11", output.compare(REFERENCE, REFERENCE, N)),
                         "gcc11 output N=4 ramp=0 slow=0 slow_residues=0 fast=0 other=0 "
                         "largest=0.0e+00")

    def test_line_ends(self):
        self.assertEqual(output.ends(PRINTED), "CRLF")
        self.assertEqual(output.ends(REFERENCE), "LF")


RECORDED_ON = "AMD EPYC (family 25, model 17), AVX-512"
OTHER = "Some CPU (family 6, model 85), no AVX-512"
RECORDED = textwrap.dedent("""\
    gcc11 run every test
    gcc11 tests ctest=285 ctest_skipped=12 cases_passed=280 cases_skipped=17
    gcc11 output N=256 ramp=0 slow=0 slow_residues=0 fast=0 other=0 largest=0.0e+00
    gcc11 output ends=LF
    gcc11 commit 2a06f2d
    i686 run every test but those labelled long
    i686 left_out bench_variants_test, dct_test
    i686 address_space address_space_test: 4 GiB: N = 2^26 accepted
    i686 tests ctest=24 ctest_skipped=0 cases_passed=150 cases_skipped=15
    i686 output N=256 ramp=0 slow=3 slow_residues=3 fast=0 other=0 largest=4.3e-18
    i686 output ends=LF
    i686 commit 2a06f2d
    macos_arm64 programs built=26 tests=25
    macos_arm64 commit 2a06f2d
    """)
NAMES = ["gcc11", "i686", "macos_arm64"]


class ComparisonTest(unittest.TestCase):
    """Planted differences between a recorded summary and a fresh one, through the script's
    own check (the files it reads and what it prints)."""

    # (what, recorded on another machine, recorded text, its fresh replacement, fails)
    CASES = [
        ("nothing changed", True, "", "", False),
        ("nothing changed", False, "", "", False),
        ("a configuration leaves out another label", True,
         "i686 run every test but those labelled long\ni686 left_out bench_variants_test, dct_test",
         "i686 run every test but those labelled long or longest\n"
         "i686 left_out bench_variants_test, dct_test, golden_bits_test", True),
        ("a configuration now leaves out tests it ran", True,
         "gcc11 run every test", "gcc11 run every test but those labelled long\n"
         "gcc11 left_out dct_test", True),
        ("its labels leave out other tests", True,
         "left_out bench_variants_test, dct_test", "left_out bench_variants_test", True),
        ("a ctest total", True, "ctest=285", "ctest=190", True),
        ("GoogleTest's cases in all", True, "cases_passed=280", "cases_passed=180", True),
        ("a case skipped instead of passed", True, "cases_passed=280 cases_skipped=17",
         "cases_passed=279 cases_skipped=18", False),
        ("FastDCT's lines", True, "N=256 ramp=0 slow=3 slow_residues=3 fast=0",
         "N=256 ramp=0 slow=3 slow_residues=3 fast=2", True),
        ("the ramp's lines", True, "N=256 ramp=0 slow=0", "N=256 ramp=1 slow=0", True),
        ("other lines", True, "slow_residues=0 fast=0 other=0", "slow_residues=0 fast=0 other=4",
         True),
        ("line ends", True, "gcc11 output ends=LF", "gcc11 output ends=CRLF", True),
        ("an output line lost", True,
         "gcc11 output N=256 ramp=0 slow=0 slow_residues=0 fast=0 other=0 largest=0.0e+00\n", "",
         True),
        ("programs built", True, "built=26 tests=25", "built=20 tests=19", True),
        ("the direct sum's residues elsewhere", True, "slow=3 slow_residues=3",
         "slow=3 slow_residues=2", False),
        ("the direct sum's lines elsewhere", True, "slow=3 slow_residues=3 fast=0 other=0 "
         "largest=4.3e-18", "slow=9 slow_residues=9 fast=0 other=0 largest=2.9e-16", False),
        ("skips elsewhere", True, "ctest_skipped=12", "ctest_skipped=3", False),
        ("the address space elsewhere", True, "N = 2^26 accepted", "N = 2^26 refused", False),
        ("the direct sum's lines here", False, "slow=3 slow_residues=3",
         "slow=4 slow_residues=3", True),
        ("the direct sum's residues here", False, "slow=3 slow_residues=3",
         "slow=3 slow_residues=2", True),
        ("the largest difference here", False, "largest=4.3e-18", "largest=8.6e-18", True),
        ("skips here", False, "ctest_skipped=12", "ctest_skipped=3", False),
        ("a ctest total here", False, "ctest=285", "ctest=290", True),
    ]

    def check(self, elsewhere, old, new, recorded_text=RECORDED):
        """Runs the script's check on the fixture, the fresh counts the recorded ones with old
        replaced by new: (passed, stdout, stderr)."""
        with tempfile.TemporaryDirectory() as tmp:
            ctx = platforms.Context(jobs="1", prefix=os.path.join(tmp, "ci-"), default_build="",
                                    recorded=os.path.join(tmp, "recorded.txt"))
            write(ctx.recorded, f"machine {RECORDED_ON}\n" + recorded_text)
            fresh = summary.parse(RECORDED.replace(old, new) if old else RECORDED)
            for name in fresh.names():
                write(os.path.join(ctx.dir_of(name), "ci-summary.txt"),
                      "".join(line.text() + "\n" for line in fresh.of(name)))
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                passed = platforms.check_summary(ctx, NAMES, OTHER if elsewhere else RECORDED_ON)
            return passed, out.getvalue(), err.getvalue()

    def test_planted_differences(self):
        for what, elsewhere, old, new, fails in self.CASES:
            with self.subTest(what=what, elsewhere=elsewhere):
                self.assertIn(old, RECORDED)
                passed, out, err = self.check(elsewhere, old, new)
                self.assertEqual(passed, not fails, out + err)
                if old and not fails:
                    self.assertIn("machine-dependent, shown", out)

    def test_a_configuration_never_recorded_fails(self):
        unrecorded = RECORDED.replace("macos_arm64 programs built=26 tests=25\n", "")
        for elsewhere in (True, False):
            with self.subTest(elsewhere=elsewhere):
                passed, _, err = self.check(elsewhere, "", "", recorded_text=unrecorded)
                self.assertFalse(passed)
                self.assertIn("macos_arm64: its counts", err)

    def test_names_the_machines_and_what_it_compared(self):
        _, out, _ = self.check(True, "", "")
        self.assertIn(f"recorded on: {RECORDED_ON}", out)
        self.assertIn(f"this run on: {OTHER}", out)
        self.assertIn("compared: what each runs and leaves out", out)
        self.assertIn("machine-dependent, shown: skips", out)
        _, out, _ = self.check(False, "", "")
        self.assertIn(f"recorded on this machine ({RECORDED_ON})", out)

    def test_a_failure_says_what_differs(self):
        _, _, err = self.check(True, "ctest=285", "ctest=190")
        self.assertIn("gcc11: ctest: recorded 285, now 190", err)


class SummaryTest(unittest.TestCase):
    """The counts' file: every key a writer uses is one the file declares, read back as
    written; a line of another key is refused."""

    def test_written_lines_read_back(self):
        lines = ctest_log.summary_lines("i686", VERBOSE_LOG) + [
            output.summary_line("i686", output.compare(REFERENCE, PRINTED, N)),
            output.summary_line("i686", {"ends": "CRLF"})]
        text = "machine M\n" + "".join(line + "\n" for line in lines)
        parsed = summary.parse(text)
        self.assertEqual(summary.format_summary(parsed), text)
        self.assertEqual([line.key for line in parsed.lines],
                         [summary.ADDRESS_SPACE, summary.TESTS, summary.OUTPUT, summary.OUTPUT])
        self.assertEqual(parsed.lines[-1].fields(), {"ends": "CRLF"})

    def test_an_unknown_key_is_refused(self):
        with self.assertRaisesRegex(ValueError, "not a key of the summary .*summary.py"):
            summary.parse("machine M\ngcc11 tset ctest=1\n")


class ConfigurationsTest(unittest.TestCase):
    """The table of configurations: each row names what its kind of build needs, in the tree.
    (A row whose counts are not recorded yet fails the platforms run's comparison, which says
    how to record them: this test runs inside that run's configurations, and must pass there
    for the counts to be recorded.)"""

    def test_each_row_is_whole(self):
        with open(os.path.join(SOURCE, "CMakePresets.json"), encoding="utf-8") as f:
            presets = {p["name"] for p in json.load(f)["configurePresets"]}
        for config in platforms.CONFIGURATIONS:
            with self.subTest(config.name):
                where = f"{config.name}: its row in .ci/checks/platforms.py's CONFIGURATIONS"
                self.assertIn(config.build, platforms.RUNNERS, where)
                self.assertTrue(config.what, where)
                if config.build in ("cross", "mingw"):
                    self.assertIn(config.name, presets,
                                  f"{config.name}: no configure preset of its name in"
                                  " CMakePresets.json, which its build takes")
                if config.build == "cross":
                    self.assertTrue(config.triple and config.qemu, where)
                if config.build == "zig":
                    self.assertTrue(os.path.isfile(os.path.join(SOURCE, config.toolchain)),
                                    f"{where}: no toolchain file {config.toolchain}")
        self.assertEqual(len(platforms.ALL), len(set(platforms.ALL)), "a name given twice")


# /proc/cpuinfo as x86-64, 32-bit ARM and ARM64 Linux write it, cut to a few lines of each
# processor; two processors on the x86-64 machines.
def cpuinfo(lines, processors=1):
    """The text of that many processors, each numbered and the same lines."""
    return "\n".join(f"processor\t: {i}\n{lines}" for i in range(processors))


EPYC = cpuinfo("""\
vendor_id\t: AuthenticAMD
cpu family\t: 25
model\t\t: 17
model name\t: AMD EPYC 9354P 32-Core Processor
stepping\t: 1
flags\t\t: fpu sse2 avx2 fma avx512f avx512dq avx512ifma avx512_bf16
""", 2)
CORE = cpuinfo("""\
vendor_id\t: GenuineIntel
cpu family\t: 6
model\t\t: 158
model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz
flags\t\t: fpu sse2 avx avx2 fma
""", 2)
ARMV7 = cpuinfo("""\
model name\t: ARMv7 Processor rev 4 (v7l)
BogoMIPS\t: 38.40
Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 lpae
CPU implementer\t: 0x41
CPU part\t: 0xd03
""")
ARM64 = cpuinfo("""\
BogoMIPS\t: 50.00
Features\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp asimdhp cpuid
CPU implementer\t: 0x41
CPU architecture: 8
CPU part\t: 0xd0c
""")


class MachineTest(unittest.TestCase):
    """The machine line of a summary, from /proc/cpuinfo's text: the processor's name, its
    family and model, and whether it has AVX-512, FastDCT's widest path."""

    CASES = [
        ("x86-64 with AVX-512", EPYC,
         "AMD EPYC 9354P 32-Core Processor (family 25, model 17), AVX-512"),
        ("x86-64 without", CORE,
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz (family 6, model 158), no AVX-512"),
        ("a name and no family", ARMV7, "ARMv7 Processor rev 4 (v7l), no AVX-512"),
        ("neither name nor family", ARM64, "unknown, no AVX-512"),
        ("nothing readable", "", "unknown, no AVX-512"),
    ]

    def test_machine_line(self):
        for what, cpuinfo, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(platforms.machine(cpuinfo), expected)

    def test_read_from_the_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "cpuinfo")
            write(path, CORE)
            self.assertEqual(platforms.this_machine(path), platforms.machine(CORE))
            self.assertEqual(platforms.this_machine(os.path.join(tmp, "none")),
                             "unknown, no AVX-512")


def fake_build(tmp, failing):
    """A configured build standing for the default one: a test (failing or not), a test
    labelled valgrind, and a dct_benchmark that prints a fixed answer."""
    source, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
    exit_status = 1 if failing else 0
    write(os.path.join(source, "CMakeLists.txt"), textwrap.dedent(f"""\
        cmake_minimum_required(VERSION 3.16)
        project(fake NONE)
        enable_testing()
        add_test(NAME the_test COMMAND sh -c "exit {exit_status}")
        add_test(NAME memcheck_test COMMAND sh -c "exit 0")
        set_tests_properties(memcheck_test PROPERTIES LABELS valgrind)
        """))
    configure(source, build)
    write(os.path.join(build, "dct_benchmark"), "#!/bin/sh\ncat > /dev/null\necho Bye\n",
          executable=True)
    return build


class ScriptTest(unittest.TestCase):
    """.ci/platforms itself, its nofma configuration run over a fixture default build."""

    def run_script(self, tmp, build, *args, recorded=None):
        env = dict(os.environ, DCT_CI_JOBS="2", DCT_CI_PREFIX=os.path.join(tmp, "ci-"),
                   DCT_CI_DEFAULT_BUILD=build,
                   DCT_CI_RECORDED_SUMMARY=recorded or os.path.join(tmp, "recorded.txt"),
                   PYTHONDONTWRITEBYTECODE="1")
        return subprocess.run([sys.executable, SCRIPT, *args], env=env, capture_output=True,
                              text=True)

    def test_failing_tests_fail_the_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            done = self.run_script(tmp, fake_build(tmp, failing=True), "nofma",
                                   recorded=os.path.join(SOURCE, "docs", "platforms-summary.txt"))
            self.assertNotEqual(done.returncode, 0, done.stdout)
            self.assertIn("failed: nofma", done.stderr)
            self.assertIn("== nofma", done.stdout)

    def test_recorded_counts_pass_and_a_new_left_out_fails_elsewhere(self):
        with tempfile.TemporaryDirectory() as tmp:
            build = fake_build(tmp, failing=False)
            recorded = os.path.join(tmp, "recorded.txt")
            done = self.run_script(tmp, build, "--update", "nofma")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("left out: memcheck_test", done.stdout)
            done = self.run_script(tmp, build, "nofma")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            # Recorded on another machine, with a label fewer left out.
            text = summary.read(recorded)
            text.machine = OTHER
            for line in text.of("nofma", "left_out"):
                line.value = "nothing"
            write(recorded, summary.format_summary(text))
            done = self.run_script(tmp, build, "nofma")
            self.assertNotEqual(done.returncode, 0, done.stdout)
            self.assertIn("nofma: what it runs and leaves out", done.stderr)
            self.assertIn("failed: counts", done.stderr)


class MachOTest(unittest.TestCase):
    """A build for macOS, which nothing here runs: its programs' headers are checked."""

    def check(self, tmp, header):
        source, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        write(os.path.join(source, "CMakeLists.txt"), textwrap.dedent("""\
            cmake_minimum_required(VERSION 3.16)
            project(mac NONE)
            enable_testing()
            add_test(NAME a_test COMMAND ${CMAKE_BINARY_DIR}/a_test)
            add_test(NAME b_test COMMAND ${CMAKE_BINARY_DIR}/b_test --gtest_filter=*Long*)
            """))
        configure(source, build)
        for program in ("a_test", "b_test", "dct_benchmark"):
            path = os.path.join(build, program)
            with open(path, "wb") as f:
                f.write(bytes.fromhex(header) + b"\0" * 8)
            os.chmod(path, 0o755)
        ctx = platforms.Context(jobs="1", prefix=os.path.join(tmp, "ci-"), default_build="")
        os.makedirs(ctx.dir_of("macos_arm64"))
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            passed = platforms.check_programs(ctx, "macos_arm64", build, "0c000001")
        return passed, out.getvalue(), err.getvalue()

    def test_programs_for_the_processor(self):
        with tempfile.TemporaryDirectory() as tmp:
            passed, out, _ = self.check(tmp, "cffaedfe0c000001")
            self.assertTrue(passed)
            self.assertIn("compiled and linked 3 programs here (2 of them test programs)", out)
            with open(os.path.join(tmp, "ci-macos_arm64", "ci-summary.txt")) as f:
                self.assertEqual(f.read(), "macos_arm64 programs built=3 tests=2\n")

    def test_a_program_for_another_processor_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            passed, _, err = self.check(tmp, "cffaedfe07000001")
            self.assertFalse(passed)
            self.assertIn("is not a Mach-O program for macos_arm64", err)


if __name__ == "__main__":
    unittest.main()
