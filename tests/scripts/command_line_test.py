"""Tests of the CI scripts' command lines (.ci/run, .ci/platforms, .ci/platforms_table,
.ci/docs, .ci/scaling_table, .ci/scaling_plot): --help prints the usage with status 0; a word the script does not take is a usage
error, status 2, that names the valid choices, and nothing is installed, built or run first.

.ci/run runs from a copy in a fixture tree, whose .ci/install and steps' commands only leave a
mark, so that what ran shows; the others run where they are, their builds' prefix in a
temporary directory that must stay empty.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SOURCE = os.path.abspath(os.environ.get("DCT_SOURCE_DIR") or
                         os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, ".ci"))

from checks import platforms, scaling_table  # noqa: E402  (the path must be set first)

CONFIGURATIONS = " ".join(platforms.ALL)
BLOCKS = ", ".join(scaling_table.NAMES[:-1]) + " or " + scaling_table.NAMES[-1]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o755)


def mark(name):
    """A command that only appends its name to the fixture's marks file."""
    return f"#!/bin/sh\necho {name} >> \"$(dirname \"$0\")/../marks\"\n"


class RunTest(unittest.TestCase):
    """.ci/run from a copy whose install and docs step leave marks."""

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        os.makedirs(os.path.join(self.root, ".ci"))
        shutil.copy2(os.path.join(SOURCE, ".ci", "run"), os.path.join(self.root, ".ci", "run"))
        write(os.path.join(self.root, ".ci", "install"), mark("install"))
        write(os.path.join(self.root, ".ci", "docs"), mark("docs"))

    def run_script(self, *argv):
        """The run, and the marks of what it ran, in order."""
        marks = os.path.join(self.root, "marks")
        if os.path.exists(marks):
            os.remove(marks)
        done = subprocess.run([os.path.join(self.root, ".ci", "run"), *argv],
                              capture_output=True, text=True)
        if not os.path.exists(marks):
            return done, []
        with open(marks, encoding="utf-8") as f:
            return done, f.read().split()

    def test_list_and_help(self):
        listed, ran = self.run_script("--list")
        self.assertEqual((listed.returncode, listed.stderr, ran), (0, "", []))
        steps = listed.stdout.split()
        self.assertEqual(steps[0], "docs")
        shown, ran = self.run_script("--help")
        self.assertEqual((shown.returncode, shown.stderr, ran), (0, "", []))
        self.assertTrue(shown.stdout.startswith("usage: .ci/run [STEP...]"), shown.stdout)
        self.assertIn("steps: " + " ".join(steps) + "\n", shown.stdout)

    def test_usage_errors_run_nothing(self):
        steps = self.run_script("--list")[0].stdout.split()
        cases = [
            (["platfroms"], "no step named 'platfroms' (the steps: " + " ".join(steps) + ")"),
            # A wrong word after a right one: the right one does not run either.
            (["docs", "platfroms"], "no step named 'platfroms'"),
            (["--lst"], "no step named '--lst'"),
            (["--list", "docs"], "--list takes no other argument"),
        ]
        for argv, message in cases:
            with self.subTest(argv=argv):
                done, ran = self.run_script(*argv)
                self.assertEqual((done.returncode, done.stdout, ran), (2, "", []), done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn("usage: .ci/run", done.stderr)

    def test_a_step_named_runs_after_the_install(self):
        done, ran = self.run_script("docs")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(ran, ["install", "docs"])
        self.assertIn("=== docs: ", done.stdout)


class PythonScriptsTest(unittest.TestCase):
    """.ci/platforms, .ci/platforms_table, .ci/docs and the scaling report's generators where
    they are."""

    # (script, arguments, status, what standard output holds, what standard error holds)
    CASES = [
        ("platforms", ["--help"], 0, "usage: .ci/platforms", ""),
        ("platforms", ["--help"], 0, "configurations:\n  gcc11 ", ""),
        ("platforms", ["platfroms"], 2, "",
         f"no configuration named platfroms; the configurations: {CONFIGURATIONS}"),
        ("platforms", ["nofma", "--updat"], 2, "", "unrecognized arguments: --updat"),
        ("platforms_table", ["--help"], 0, "usage: .ci/platforms_table", ""),
        ("platforms_table", ["a.txt", "b.txt"], 2, "", "unrecognized arguments: b.txt"),
        ("platforms_table", ["--bogus"], 2, "", "unrecognized arguments: --bogus"),
        # A summary it cannot read is no usage error.
        ("platforms_table", ["no-such-summary.txt"], 1, "", "cannot read no-such-summary.txt"),
        ("docs", ["--help"], 0, "usage: .ci/docs [-h] [--update]", ""),
        ("docs", ["--updat"], 2, "", "unrecognized arguments: --updat"),
        ("docs", ["docs/"], 2, "", "unrecognized arguments: docs/"),
        ("scaling_table", ["--help"], 0, "usage: .ci/scaling_table [-h] [DATA] [NAME]", ""),
        ("scaling_table", ["data.json", "timings"], 2, "", f"unknown table: timings ({BLOCKS})"),
        ("scaling_table", ["data.json", "timing", "more"], 2, "", "unrecognized arguments: more"),
        ("scaling_table", ["--bogus"], 2, "", "unrecognized arguments: --bogus"),
        # Data it cannot read are no usage error.
        ("scaling_table", ["no-such-data.json"], 1, "", "cannot read no-such-data.json"),
        ("scaling_plot", ["--help"], 0, "usage: .ci/scaling_plot [-h] [DATA] [PICTURE]", ""),
        ("scaling_plot", ["data.json", "out.svg", "more"], 2, "", "unrecognized arguments: more"),
        ("scaling_plot", ["--bogus"], 2, "", "unrecognized arguments: --bogus"),
    ]

    def test_cases(self):
        for script, argv, status, out, err in self.CASES:
            with self.subTest(script=script, argv=argv), tempfile.TemporaryDirectory() as tmp:
                env = dict(os.environ, DCT_CI_PREFIX=os.path.join(tmp, "ci-"),
                           DCT_CI_DEFAULT_BUILD=os.path.join(tmp, "build"))
                done = subprocess.run([os.path.join(SOURCE, ".ci", script), *argv], env=env,
                                      cwd=tmp, capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertIn(out, done.stdout)
                self.assertIn(err, done.stderr)
                if status == 2:
                    self.assertIn(f"usage: .ci/{script}", done.stderr)
                # Nothing configured, built or counted.
                self.assertEqual(os.listdir(tmp), [])
                self.assertFalse(os.path.exists(os.path.join(SOURCE, "build-ci---help")))

    def test_help_lists_every_configuration(self):
        done = subprocess.run([os.path.join(SOURCE, ".ci", "platforms"), "--help"],
                              capture_output=True, text=True)
        for config in platforms.CONFIGURATIONS:
            self.assertIn(f"  {config.name} ", done.stdout)
            self.assertIn(config.what, done.stdout)


if __name__ == "__main__":
    unittest.main()
