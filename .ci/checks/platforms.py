"""The configurations of .ci/platforms and its run: each configuration's configure, build,
tests and program output, counted into a summary and compared with the recorded one.

Every path is relative to the source tree, where the entry script runs.
"""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import time
from dataclasses import dataclass, field, replace

from checks import comparison, ctest_log, listing, output, summary

RECORDED = summary.PATH
SIZES = (256, 1024, 4096)
# valgrind's memcheck runs in the default build; the other compilers' builds leave it out, for
# the time CI has.
NO_VALGRIND = ["-DDCT_VALGRIND=OFF"]


@dataclass
class Context:
    """What the environment sets for a run: DCT_CI_JOBS, DCT_CI_PREFIX, DCT_CI_DEFAULT_BUILD,
    DCT_CI_RECORDED_SUMMARY (the summary compared with, docs/platforms-summary.txt)."""
    jobs: str
    prefix: str
    default_build: str
    recorded: str = RECORDED
    update: bool = False
    generator: list = field(default_factory=list)

    @classmethod
    def from_environment(cls, environ):
        return cls(jobs=environ.get("DCT_CI_JOBS") or str(os.cpu_count() or 1),
                   prefix=environ.get("DCT_CI_PREFIX") or "build-ci-",
                   default_build=environ.get("DCT_CI_DEFAULT_BUILD") or "build",
                   recorded=environ.get("DCT_CI_RECORDED_SUMMARY") or RECORDED,
                   generator=["-G", "Ninja"] if shutil.which("ninja") else [])

    def dir_of(self, name):
        """A configuration's own directory: its build, logs and counts."""
        return self.prefix + name


@dataclass
class Configuration:
    """One configuration, a row of CONFIGURATIONS: what it is and how it builds and runs."""
    name: str
    what: str                 # what it is, as .ci/platforms --help lists it
    # How it is built, one of RUNNERS: "here" (this machine's compilers), "reuse" (the
    # default build's tests run again), "cross" (a Linux cross compiler, tests under
    # qemu-user), "mingw" (tests under Wine), "zig" (a zig toolchain file).
    build: str = "here"
    cmake_args: list = field(default_factory=list)
    skip_labels: list = field(default_factory=list)  # the labels of the tests it leaves out
    run_with: dict = field(default_factory=dict)     # its tests' and program's environment
    triple: str = ""          # cross: the cross compiler's triple, g++-TRIPLE its package
    qemu: str = ""            # cross: qemu-user's name of the processor, qemu-NAME
    toolchain: str = ""       # zig: its toolchain file
    mach_o: str = ""          # for macOS: the CPU-type bytes its programs must have

    @property
    def reuse(self):
        """Whether it runs the default build's tests again instead of building."""
        return self.build == "reuse"


def say(text="", err=False):
    """A line of the run's report, flushed so that it keeps its place among the tools'."""
    print(text, file=sys.stderr if err else sys.stdout, flush=True)


def environment(extra):
    env = dict(os.environ)
    env.update(extra)
    return env


def run_to(log, command, extra_env=None, stdin=None):
    """A command with its output in a log file: whether it succeeded."""
    with open(log, "w", encoding="utf-8") as f:
        return subprocess.run(command, stdout=f, stderr=subprocess.STDOUT, stdin=stdin,
                              env=environment(extra_env or {})).returncode == 0


def quiet(command, extra_env=None):
    """A command whose output is of no interest unless the command fails: whether it succeeded."""
    done = subprocess.run(command, stdout=subprocess.DEVNULL, env=environment(extra_env or {}))
    return done.returncode == 0


def note(ctx, name, key, text, value=None):
    """Says one thing a configuration ran or printed and records it for the summary."""
    say(f"  {text}")
    with open(os.path.join(ctx.dir_of(name), "ci-summary.txt"), "a", encoding="utf-8") as f:
        f.write(f"{name} {key} {text if value is None else value}\n")


def record(ctx, name, lines):
    with open(os.path.join(ctx.dir_of(name), "ci-summary.txt"), "a", encoding="utf-8") as f:
        f.writelines(line + "\n" for line in lines)


def read_text(path):
    """A file's text byte for byte (Latin-1), whatever the program printed."""
    with open(path, encoding="latin-1", newline="") as f:
        return f.read()


def configure_lines(log_text):
    """CMake's lines on what it found, turned off or left out, as the run shows them."""
    pattern = re.compile(r"^-- .*(found|: off|not used|left out|not built)")
    return ["  " + line[3:] for line in log_text.splitlines() if pattern.search(line)]


def build_errors(log_text):
    """The build log's errors, each with the five lines after it, at most 60 lines."""
    lines, shown, until = log_text.splitlines(), [], -1
    for i, line in enumerate(lines):
        if re.search(r"error|FAILED", line):
            until = i + 5
        if i <= until:
            shown.append(line)
    return shown[:60]


def default_build_ready(ctx):
    """The default build, configured when it is not there yet, and built whole: the reference
    output may have configured it and built the program alone."""
    if not os.path.isfile(os.path.join(ctx.default_build, "CMakeCache.txt")):
        if not quiet(["cmake", "--preset", "default", "-B", ctx.default_build]):
            return False
    return quiet(["cmake", "--build", ctx.default_build, "-j", ctx.jobs])


def configure_and_build(ctx, config, build_dir, extra_env):
    """A configuration's own build: configured (what CMake found shown), then built, only the
    programs of the tests it runs when its labels leave some out."""
    configure_log = os.path.join(build_dir, "ci-configure.log")
    command = ["cmake", "-S", ".", "-B", build_dir] + ctx.generator + \
        ["-DCMAKE_BUILD_TYPE=Release", "-DDCT_WARNINGS_AS_ERRORS=ON"] + config.cmake_args
    if not run_to(configure_log, command, extra_env):
        say(read_text(configure_log).rstrip("\n"))
        return False
    for line in configure_lines(read_text(configure_log)):
        say(line)
    targets = []
    if config.skip_labels:
        targets = listing.programs_to_build(listing.read(build_dir), build_dir,
                                            listing.label_regex(config.skip_labels))
    if targets:
        targets = ["--target", "dct_benchmark"] + targets
    build_log = os.path.join(build_dir, "ci-build.log")
    if not run_to(build_log, ["cmake", "--build", build_dir, "-j", ctx.jobs] + targets,
                  extra_env):
        for line in build_errors(read_text(build_log)):
            say(line)
        return False
    return True


def test_dir(ctx, name, build_dir, exclude, extra_env):
    """ctest over a build, the tests the -LE regex names left out: its summary and the skips,
    or the failed tests again with their output; the counts recorded when it passed."""
    log = os.path.join(ctx.dir_of(name), "ci-test.log")
    skip = ["-LE", exclude] if exclude else []
    passed = run_to(log, ["ctest", "--test-dir", build_dir, "-j", ctx.jobs, "-V",
                          "--no-tests=error"] + skip, extra_env)
    text = read_text(log)
    if passed:
        lines = text.splitlines()
        start = next((i for i, l in enumerate(lines) if "tests passed, " in l), len(lines))
        for line in lines[start:]:
            if line:
                say("  " + line)
    else:
        again = subprocess.run(["ctest", "--test-dir", build_dir, "-j", ctx.jobs,
                                "--rerun-failed", "--output-on-failure"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               env=environment(extra_env), encoding="latin-1")
        for line in again.stdout.splitlines()[-300:]:
            say(line)
    for line in ctest_log.skip_lines(text):
        say("  " + line)
    if passed:
        record(ctx, name, ctest_log.summary_lines(name, text))
    return passed


def reference_output(ctx, n):
    """The default build's program output at N, made once per run."""
    path = os.path.join(ctx.prefix + "reference", f"{n}.txt")
    if os.path.isfile(path) and os.path.getsize(path) > 0:
        return read_text(path)
    program = os.path.join(ctx.default_build, "dct_benchmark")
    if not os.access(program, os.X_OK):
        if not (quiet(["cmake", "--preset", "default", "-B", ctx.default_build]) and
                quiet(["cmake", "--build", ctx.default_build, "-j", ctx.jobs,
                       "--target", "dct_benchmark"])):
            return None
    os.makedirs(ctx.prefix + "reference", exist_ok=True)
    with open(path, "wb") as f:
        subprocess.run([program], input=answers(n), stdout=f)
    return read_text(path)


def answers(n):
    """What the program is answered: the size N, one repetition, then Enter to the end."""
    return f"{n}\n1\n\n\n\n".encode()


def compare_output(ctx, name, command, extra_env):
    """The configuration's program output at each N against the default build's, recorded."""
    line_ends = "LF"
    for n in SIZES:
        reference = reference_output(ctx, n)
        if reference is None:
            return False
        path = os.path.join(ctx.dir_of(name), f"ci-output-{n}.txt")
        with open(path, "wb") as f:
            done = subprocess.run(command, input=answers(n), stdout=f,
                                  env=environment(extra_env))
        if done.returncode != 0:
            say(f"  the program did not run to its end at N = {n}", err=True)
            return False
        printed = read_text(path)
        if output.ends(printed) == "CRLF":
            line_ends = "CRLF"
        record(ctx, name, [output.summary_line(name, output.compare(reference, printed, n))])
    record(ctx, name, [output.summary_line(name, {"ends": line_ends})])
    say("  output at N = 256, 1024, 4096 compared with the default build's")
    return True


def build_and_test(ctx, config, extra_env=None):
    """Configures, builds and tests one configuration: says what it runs and leaves out, the
    tests' summary and skips, and how its program's output differs from the default build's,
    and records them for the summary. Whether all of it passed."""
    name = config.name
    extra_env = dict(extra_env or {}, **config.run_with)
    build_dir = ctx.default_build if config.reuse else ctx.dir_of(name)
    if config.reuse:
        words = " ".join(f"{k}={v}" for k, v in config.run_with.items())
        say(f"== {name} ({build_dir} again{', ' + words if words else ''})")
        if not default_build_ready(ctx):
            return False
    else:
        say(f"== {name}")
        if not configure_and_build(ctx, config, build_dir, extra_env):
            return False
    if config.mach_o:
        return check_programs(ctx, name, build_dir, config.mach_o)
    exclude = None
    if not config.skip_labels:
        note(ctx, name, summary.RUN, "run here: every test", "every test")
    else:
        exclude = listing.label_regex(config.skip_labels)
        scope = "every test but those labelled " + " or ".join(config.skip_labels)
        note(ctx, name, summary.RUN, f"run here: {scope}", scope)
        out = listing.left_out(listing.read(build_dir), exclude)
        note(ctx, name, summary.LEFT_OUT, f"left out: {out}", out)
    if not test_dir(ctx, name, build_dir, exclude, extra_env):
        return False
    program = os.path.join(build_dir, "dct_benchmark")
    if not os.path.isfile(program):
        program += ".exe"
    words = listing.emulator(listing.read(build_dir))
    return compare_output(ctx, name, words + [program], extra_env)


def is_mach_o(path, header):
    with open(path, "rb") as f:
        return f.read(8).hex() == header


def executables(build_dir):
    """The build's executable files, CMake's own folders aside."""
    for root, dirs, files in os.walk(build_dir):
        dirs[:] = sorted(d for d in dirs if d != "CMakeFiles")
        for name in sorted(files):
            path = os.path.join(root, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISREG(mode) and mode & stat.S_IXUSR:
                yield path


def check_programs(ctx, name, build_dir, cpu_type):
    """Every program a build for macOS made must be a 64-bit Mach-O executable for the
    processor (its first eight bytes: the magic number and the CPU type), the programs of the
    tests ctest knows among them."""
    header = "cffaedfe" + cpu_type
    programs = 0
    for path in executables(build_dir):
        if not is_mach_o(path, header):
            say(f"  {path} is not a Mach-O program for {name}", err=True)
            return False
        programs += 1
    tests = 0
    for path in listing.command_files(listing.read(build_dir)):
        if not os.path.isfile(path):
            say(f"  the test program {path} was not built", err=True)
            return False
        tests += 1
    if tests == 0:
        say(f"  no test programs in the {name} build", err=True)
        return False
    note(ctx, name, summary.PROGRAMS,
         f"compiled and linked {programs} programs here ({tests} of them test programs), not run",
         f"built={programs} tests={tests}")
    return True


def have_tools(name, tools):
    """Whether the tools (command, Debian package) are on the path; when one is not, the
    heading and one line saying what is missing."""
    missing = [f"{command} ({package})" for command, package in tools if not shutil.which(command)]
    if not missing:
        return True
    say(f"== {name}")
    say(f"  skipped: not installed: {' '.join(missing)}")
    return False


def linux_cross(ctx, config):
    """A Linux cross build with Debian's cross compiler and CMakePresets.json's preset of the
    configuration's name, its tests under qemu-user."""
    qemu = f"qemu-{config.qemu}"
    # Debian's qemu-user-static names its emulators qemu-NAME-static.
    if not shutil.which(qemu) and shutil.which(qemu + "-static"):
        qemu += "-static"
    if not have_tools(config.name, [(f"{config.triple}-g++", f"g++-{config.triple}"),
                                    (qemu, "qemu-user")]):
        return True
    return build_and_test(ctx, replace(config, cmake_args=["--preset", config.name] +
                                       config.cmake_args))


def mingw(ctx, config):
    """Wine keeps its own Windows installation, made on first use, in the build directory. A
    Windows program cannot open a pseudo-terminal: the default build's terminal_test runs the
    terminal cases on the Windows program under Wine."""
    build_dir = os.path.abspath(ctx.dir_of(config.name))
    driver = os.path.abspath(os.path.join(ctx.default_build, "tests", "terminal_test"))
    wine = {"WINEPREFIX": os.path.join(build_dir, "wineprefix"), "WINEDEBUG": "-all"}
    if not default_build_ready(ctx):
        return False
    log = os.path.join(ctx.dir_of(config.name), "ci-driver.log")
    if not run_to(log, ["cmake", "--build", ctx.default_build, "-j", ctx.jobs,
                        "--target", "terminal_test"]):
        for line in read_text(log).splitlines()[-30:]:
            say(line)
        return False
    return build_and_test(ctx, replace(config, cmake_args=[
        "--preset", config.name, f"-DDCT_NATIVE_TERMINAL_TEST={driver}"] + config.cmake_args),
        wine)


def zig_program():
    """The zig .ci/install puts where cmake/zig_package.cmake says, else one on the path."""
    text = subprocess.run(["cmake", "-P", "cmake/zig_package.cmake"], capture_output=True,
                          text=True).stdout
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if key == "installed" and os.access(value, os.X_OK) and os.path.isfile(value):
            return value
    return shutil.which("zig")


def with_zig(ctx, config):
    """A configuration built with its zig toolchain file; without a zig it is skipped, saying
    so."""
    zig = zig_program()
    if not zig:
        say(f"== {config.name}")
        say("  skipped: zig not found (.ci/install installs it with npm)")
        return True
    return build_and_test(ctx, replace(config, cmake_args=[
        "--toolchain", config.toolchain, f"-DDCT_ZIG={zig}"] + config.cmake_args))


# Every configuration, in the order they run: a new one is a row here (and, for a cross or
# zig build, its toolchain file in cmake/ and its preset), then its counts recorded with
# .ci/platforms --update NAME and the table that quotes them with .ci/docs --update.
CONFIGURATIONS = [
    Configuration("gcc11", "g++ 11", cmake_args=["-DCMAKE_CXX_COMPILER=g++-11"] + NO_VALGRIND),
    # The installed GoogleTest and Google Benchmark are built against libstdc++: GoogleTest is
    # built here from source, dct_scaling is left out.
    Configuration("libcxx", "clang++ with libc++ (GoogleTest built from source against it)",
                  cmake_args=["-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_C_COMPILER=clang",
                              "-DCMAKE_CXX_FLAGS=-stdlib=libc++",
                              "-DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++",
                              "-DDCT_GOOGLETEST_FROM_SOURCE=ON",
                              "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"] + NO_VALGRIND),
    # glibc picks its cos at load time; without FMA and AVX2 it takes the plain SSE2 code, whose
    # results must give the same bits and the same printed text but for the direct sum's
    # residues: the default build's tests run again, but for memcheck's and the emulated
    # processors'.
    Configuration("nofma", "the default build's tests again with glibc's cos chosen as on a CPU"
                  " without FMA", build="reuse", skip_labels=["valgrind", "emulated"],
                  run_with={"GLIBC_TUNABLES": "glibc.cpu.hwcaps=-FMA,-AVX2"}),
    # Under qemu's ARM64 emulator every test runs but those labelled longest (the benchmark's
    # variants, over two minutes there, and the portable build's copy of the direct sum's
    # recorded bits at N = 2048 and 4096, the same code as the copy it checks; every native
    # build runs both). Its 32-bit x86, 32-bit ARM and RISC-V emulators run double arithmetic
    # and cos several times slower again: there the tests labelled long are left out too, which
    # every native build and ARM64 run.
    Configuration("arm64", "Linux ARM64 cross build, tests under qemu-user", build="cross",
                  skip_labels=["longest"], triple="aarch64-linux-gnu", qemu="aarch64"),
    Configuration("i686", "Linux 32-bit x86 cross build (SSE2 arithmetic), tests under qemu-user",
                  build="cross", skip_labels=["long"], triple="i686-linux-gnu", qemu="i386"),
    Configuration("armhf", "Linux 32-bit ARM (hard float) cross build, tests under qemu-user",
                  build="cross", skip_labels=["long"], triple="arm-linux-gnueabihf", qemu="arm"),
    Configuration("riscv64", "Linux RISC-V 64 cross build, tests under qemu-user", build="cross",
                  skip_labels=["long"], triple="riscv64-linux-gnu", qemu="riscv64"),
    Configuration("mingw", "Windows x86-64 with MinGW-w64, linked statically, tests under Wine",
                  build="mingw"),
    # Static, so the tests run here as they are, one ctest test per case as natively.
    Configuration("musl", "Linux x86-64 with musl, zig's clang, linked statically, tests run"
                  " here", build="zig", toolchain="cmake/zig-x86_64-linux-musl.cmake",
                  cmake_args=["-DDCT_TEST_EACH_CASE=ON"]),
    Configuration("macos_arm64", "macOS arm64 with zig's clang: every program compiled and"
                  " linked, not run", build="zig", toolchain="cmake/zig-aarch64-macos.cmake",
                  mach_o="0c000001"),
    Configuration("macos_x86_64", "macOS x86-64 with zig's clang: every program compiled and"
                  " linked, not run", build="zig", toolchain="cmake/zig-x86_64-macos.cmake",
                  mach_o="07000001"),
]
BY_NAME = {config.name: config for config in CONFIGURATIONS}
ALL = [config.name for config in CONFIGURATIONS]
# How each kind of build runs, by the rows' build.
RUNNERS = {"here": build_and_test, "reuse": build_and_test, "cross": linux_cross,
           "mingw": mingw, "zig": with_zig}


def run_configuration(ctx, name):
    """One configuration by its name: whether it passed (a configuration this machine lacks
    the tools for passes, skipped)."""
    config = BY_NAME.get(name)
    if config is None:
        say(f"  no configuration named {name}", err=True)
        return False
    return RUNNERS[config.build](ctx, config)


def machine(cpuinfo):
    """The machine the counts were made on, as dct_scaling names it (the summary's machine line
    without "machine "): a count of skipped tests or of differing lines belongs to its
    processor and its instruction sets."""
    def first(key):
        m = re.search(rf"^{key}\s*: (.*)$", cpuinfo, re.MULTILINE)
        return m.group(1) if m else ""
    model, family, cpu_model = first("model name"), first("cpu family"), first("model")
    text = (model or "unknown") + (f" (family {family}, model {cpu_model})" if family else "")
    avx512 = "AVX-512" if re.search(r"\bavx512f\b", cpuinfo) else "no AVX-512"
    return f"{text}, {avx512}"


def this_machine(cpuinfo="/proc/cpuinfo"):
    """This machine's line, from the kernel's cpuinfo; "unknown" where it cannot be read."""
    try:
        with open(cpuinfo, encoding="utf-8", errors="replace") as f:
            return machine(f.read())
    except OSError:
        return machine("")


def counted(ctx, name):
    path = os.path.join(ctx.dir_of(name), "ci-summary.txt")
    return read_text(path) if os.path.isfile(path) else None


def record_update(ctx, names, fresh_machine):
    """--update: the fresh lines replace the recorded ones of the configurations counted."""
    done = [n for n in names if counted(ctx, n) is not None]
    if not done:
        say(f"nothing counted, nothing recorded in {ctx.recorded}")
        return True
    text = f"machine {fresh_machine}\n"
    old = summary.read(ctx.recorded) if os.path.isfile(ctx.recorded) else summary.Summary()
    for name in ALL:
        if name in done:
            text += counted(ctx, name)
        else:
            text += "".join(line.text() + "\n" for line in old.of(name))
    with open(ctx.recorded + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(ctx.recorded + ".new", ctx.recorded)
    say(f"recorded in {ctx.recorded}: {' '.join(done)}; .ci/docs --update rewrites the table "
        "that quotes it")
    return True


def check_summary(ctx, names, fresh_machine):
    """The fresh counts written beside the builds and compared with the recorded ones (or,
    with --update, recorded): whether they agree."""
    os.makedirs(ctx.prefix + "summary", exist_ok=True)
    fresh_path = os.path.join(ctx.prefix + "summary", "platforms-summary.txt")
    text = f"machine {fresh_machine}\n" + "".join(counted(ctx, n) or "" for n in names)
    with open(fresh_path, "w", encoding="utf-8") as f:
        f.write(text)
    if ctx.update:
        return record_update(ctx, names, fresh_machine)
    if not os.path.isfile(ctx.recorded):
        say(f"counts not compared: there is no {ctx.recorded} ({fresh_path} has this run's)",
            err=True)
        return False
    return compare_summaries(summary.read(ctx.recorded), summary.parse(text), names,
                             ctx.recorded)


def compare_summaries(recorded, fresh, names, path):
    """Prints what is compared and what only shown, then each difference: whether none of
    them fails."""
    for line in comparison.heading(recorded, fresh, path):
        say(line)
    differences = comparison.compare(recorded, fresh, names)
    differing = {d.name for d in differences}
    same = [n for n in names if fresh.of(n) and n not in differing]
    if same:
        say(f"as recorded: {' '.join(same)}")
    shown, failed = comparison.report(differences, path)
    for line in shown:
        say(line)
    for line in failed:
        say(line, err=True)
    return not failed


DESCRIPTION = """\
Builds and runs the whole suite on the other compilers and platforms this machine can run,
the configurations named (all of them by default), and compares what each ran and printed with
the counts recorded in docs/platforms-summary.txt."""
ENVIRONMENT = """\
Each configuration's build lives in build-ci-NAME (DCT_CI_PREFIX=build-ci- by default), nofma
reuses the default build and mingw its terminal_test (DCT_CI_DEFAULT_BUILD=build); DCT_CI_JOBS
sets the parallel jobs. Each runs every test but those whose ctest labels it leaves out
(cmake/test_programs.cmake says what each label means), and prints what it left out, ctest's
summary line, the tests GoogleTest skipped with their reasons, and its time. A configuration
whose compiler or emulator this machine lacks is skipped with one line saying which
(.ci/install installs them).
What each configuration ran and printed is counted (tests, programs, the lines its program
prints differently from the default build's) into ${DCT_CI_PREFIX}summary/, and compared with
the counts docs/platforms-summary.txt records (DCT_CI_RECORDED_SUMMARY names another file), on
any machine: .ci/checks/comparison.py says which counts fail the run and which belong to the
machine and are only shown when the file was recorded on another. --update records the new
counts in that file instead."""


def parser():
    """The command line's parser: its usage and --help, the configurations listed from
    CONFIGURATIONS."""
    width = max(len(name) for name in ALL)
    listed = "\n".join(f"  {c.name:<{width}}  {c.what}" for c in CONFIGURATIONS)
    made = argparse.ArgumentParser(
        prog=".ci/platforms", description=DESCRIPTION, allow_abbrev=False,
        epilog=f"configurations:\n{listed}\n\n{ENVIRONMENT}",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    made.add_argument("--update", action="store_true",
                      help="record the new counts in the summary instead of comparing them")
    made.add_argument("names", nargs="*", metavar="CONFIGURATION",
                      help="a configuration to run (all of them by default)")
    return made


def main(argv):
    """.ci/platforms [--update] [CONFIGURATION...]: the exit status; a usage error (status 2)
    before anything is built."""
    command_line = parser()
    arguments = command_line.parse_args(argv)
    unknown = [name for name in arguments.names if name not in BY_NAME]
    if unknown:
        command_line.error(f"no configuration named {' '.join(unknown)}; the configurations:"
                           f" {' '.join(ALL)}")
    ctx = Context.from_environment(os.environ)
    ctx.update = arguments.update
    names = arguments.names or list(ALL)
    commit = subprocess.run(["cmake", "-DSOURCE_DIR=.", "-P", "bench/source_commit.cmake"],
                            capture_output=True, text=True).stdout.strip()
    shutil.rmtree(ctx.prefix + "reference", ignore_errors=True)
    failed = []
    for name in names:
        start = time.monotonic()
        os.makedirs(ctx.dir_of(name), exist_ok=True)
        summary_path = os.path.join(ctx.dir_of(name), "ci-summary.txt")
        if os.path.exists(summary_path):
            os.remove(summary_path)
        try:
            passed = run_configuration(ctx, name)
        except (OSError, subprocess.SubprocessError, ValueError) as error:
            say(f"  {error}", err=True)
            passed = False
        if not passed:
            failed.append(name)
            if os.path.exists(summary_path):
                os.remove(summary_path)
        if os.path.exists(summary_path):
            record(ctx, name, [summary.Line(name, summary.COMMIT, commit).text()])
        say(f"  {name}: {int(time.monotonic() - start)} s")
    if not check_summary(ctx, names, this_machine()):
        failed.append("counts")
    if failed:
        say(f"failed: {' '.join(failed)}", err=True)
        return 1
    return 0
