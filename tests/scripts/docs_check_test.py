"""Tests of the docs check (.ci/docs, its logic in .ci/checks/docs.py): a small docs tree that
passes, each fault the check promises to catch planted in it in turn, the entry script's
status and --update, and the real tree."""

import contextlib
import io
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SOURCE = os.environ.get("DCT_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, ".ci"))

from checks import docs  # noqa: E402  (the path must be set first)

# The version the fake drawing tool claims, as gnuplot names itself in the pictures it draws.
DRAWER = "5.4 patchlevel 4"

# A tree that passes: generated blocks, a table, code that may say TODO, links with anchors, a
# picture, and dct_report calls at three depths. tools/ holds the fake generator and drawer.
FIXTURE = {
    "README.md": """# Fixture

A fixture tree, version 1.2.3. Optional: Widget, Gadget, Bench kit and Python 3.
A `TODO` in a code span and a `<!-- comment -->` there are code, not placeholders.

```sh
echo FIXME in a code block, and | a bar
```

<!-- table: runs -->

| N | runs |
|---|---|
| 1 | runs row |

<!-- end -->

See [the limits](docs/guide.md#memory-limits), [the guide](docs/guide.md), [the top](#fixture)
and [the web](https://example.org/page#part).

![The picture](docs/scaling.svg)
""",
    "docs/guide.md": """# Guide

## Memory limits

| Limit | Value |
|---:|:---|
| soft | 1 |
| hard | 2 |

<!-- table: platforms -->

| N | platforms |
|---|---|
| 1 | platforms row |

<!-- end -->

Back to the [README](../README.md#fixture).
""",
    "docs/development.md": """# Development

## Layout

```
README.md             what it is
CMakeLists.txt        the build
tools/                the fake generator and drawer:
  table.py            the tables
  draw.py             the picture
tests/                the tests:
  CMakeLists.txt      their build
tests/scripts/        the scripts' tests:
  CMakeLists.txt      their build
bench/                the bench:
  CMakeLists.txt      its build
notes/                the notes
docs/                 these pages, the data and the picture:
  *.md                the pages
  *.txt               the counts
  *.svg               the picture
""" + f"  {os.path.basename(docs.DATA):20}the data\n" + """```

## What CI runs

| Step | What it runs |
|---|---|
| `docs` | the check |
| `build` | the build |
""",
    "CMakeLists.txt": 'project(dct_benchmark VERSION 1.2.3 LANGUAGES CXX)\n'
                      'dct_report(Widget "${W}" "on" "off")\n',
    "tests/CMakeLists.txt": 'if(G)\n  dct_report("Gadget" "${G}" "on" "off")\nendif()\n',
    "bench/CMakeLists.txt": 'dct_report( "Bench kit" "${B}" "on" "off")\n',
    "tests/scripts/CMakeLists.txt": 'dct_report("Python 3" "${P}" "on" "off")\n',
    docs.DATA: "name,ns_per_call\nSlow/4,10\n",
    "docs/platforms-summary.txt": "machine fixture\n",
    "notes/plan.txt": "a plan\n",
    "docs/scaling.svg": f"<svg>\n<desc>Produced by GNUPLOT {DRAWER} </desc>\n"
                        "name,ns_per_call\nSlow/4,10\n</svg>\n",
    "tools/table.py": """import sys
name = sys.argv[1]
if name == "broken":
    sys.exit("no such table")
print(f"| N | {name} |\\n|---|---|\\n| 1 | {name} row |")
""",
    "tools/draw.py": f"""import sys
with open(sys.argv[1]) as csv, open(sys.argv[2], "w") as out:
    out.write("<svg>\\n<desc>Produced by GNUPLOT {DRAWER} </desc>\\n" + csv.read() + "</svg>\\n")
""",
}

# What the entry script needs at the commands' own paths: wrappers around the fakes.
ENTRY_FILES = {
    docs.SCALING_TABLE: '#!/bin/sh\nexec python3 tools/table.py "$2"\n',
    docs.PLATFORMS_TABLE: "#!/bin/sh\nexec python3 tools/table.py platforms\n",
    docs.RUN: "#!/bin/sh\nprintf 'docs\\nbuild\\n'\n",
    docs.SCALING_PLOT: '#!/bin/sh\nexec python3 tools/draw.py "$1" "$2"\n',
}
ENTRY_LAYOUT = ".ci/docs              the check\n.ci/checks/*.py       its logic\n" + "".join(
    f"{path}\n                      a command the check runs\n" for path in ENTRY_FILES)


def fake_generate(name):
    """The fixture's table command, in place of .ci/scaling_table and .ci/platforms_table."""
    return [sys.executable, "tools/table.py", name]


def fake_steps(root):
    """The fixture's CI steps, in place of .ci/run --list."""
    return ["docs", "build"]


def fake_draw(csv, out):
    """The fixture's drawing command, in place of .ci/scaling_plot."""
    return [sys.executable, "tools/draw.py", csv, out]


def edit(path, old, new):
    """A planting: replace old (which must be there) by new in one file of the fixture."""
    def plant(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise AssertionError(f"{old!r} not in the fixture's {path}")
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))
    return plant


def append(path, text):
    """A planting: text added at the end of one file of the fixture."""
    return lambda root: write(root, path, read(root, path) + text)


def write(root, path, text, executable=False):
    """A file of the fixture, its folders made as needed."""
    os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)
    if executable:
        os.chmod(os.path.join(root, path), 0o755)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def git(root, *args):
    """Git at the fixture's root, quietly: only its failure matters."""
    subprocess.run(["git", *args], cwd=root, check=True, capture_output=True)


# Each planted fault: its name, how it is planted, and what a fault line must then say.
FAULTS = [
    ("a stale generated block", edit("README.md", "| 1 | runs row |", "| 1 | old row |"),
     "docs: README.md: its tables differ"),
    ("a marker without its end", edit("docs/guide.md", "row |\n\n<!-- end -->", "row |\n"),
     "docs: docs/guide.md: its tables cannot be made: a table marker without its <!-- end -->"),
    ("a generator that fails", append("docs/guide.md", "\n<!-- table: broken -->\n<!-- end -->\n"),
     "docs: docs/guide.md: its tables cannot be made: "
     + " ".join(fake_generate("broken")) + " failed"),
    ("a placeholder comment", append("docs/guide.md", "\nMore <!-- to come -->.\n"),
     "docs: docs/guide.md: line 20: a placeholder comment"),
    ("a TODO", append("docs/guide.md", "\nTODO: the rest.\n"),
     "docs/guide.md: line 20: a placeholder"),
    ("a FIXME", append("README.md", "\nThis (FIXME) is wrong.\n"),
     "README.md: line 23: a placeholder"),
    ("a TBD", append("README.md", "\nThe date is TBD.\n"), "README.md: line 23: a placeholder"),
    ("an XXX", append("README.md", "\nXXX\n"), "README.md: line 23: a placeholder"),
    ("a link to a missing file", append("README.md", "\n[gone](docs/gone.md)\n"),
     "docs: README.md: a link to docs/gone.md: no file docs/gone.md"),
    ("a link to a missing anchor", append("README.md", "\n[there](docs/guide.md#nowhere)\n"),
     "docs: README.md: a link to docs/guide.md#nowhere: no heading #nowhere in docs/guide.md"),
    ("a link to a prefix of an anchor", append("README.md", "\n[part](docs/guide.md#memory)\n"),
     "docs: README.md: a link to docs/guide.md#memory: no heading #memory in docs/guide.md"),
    ("a link to a missing anchor of its own page", append("docs/guide.md", "\n[up](#guid)\n"),
     "docs: docs/guide.md: a link to #guid: no heading #guid in docs/guide.md"),
    ("a table cut by a blank line", edit("docs/guide.md", "| soft | 1 |\n", "| soft | 1 |\n\n"),
     "docs: docs/guide.md: line 9: a table row with no header and delimiter row"),
    ("a table whose second row is no delimiter row",
     edit("docs/guide.md", "|---:|:---|", "| --- | x |"),
     "docs: docs/guide.md: line 5: a table row with no header and delimiter row"),
    ("a dependency of the root CMakeLists",
     append("CMakeLists.txt", 'dct_report(Sprocket "${S}")\n'),
     "docs: README.md: it does not name Sprocket, an optional dependency CMake reports on"
     " (CMakeLists.txt)"),
    ("a dependency of tests/", append("tests/CMakeLists.txt", '  dct_report("Flux unit" "${F}")\n'),
     "it does not name Flux unit, an optional dependency CMake reports on (tests/CMakeLists.txt)"),
    ("a dependency of bench/", append("bench/CMakeLists.txt", "dct_report(Gizmo ${G} on off)\n"),
     "it does not name Gizmo, an optional dependency CMake reports on (bench/CMakeLists.txt)"),
    ("a dependency of tests/scripts/",
     append("tests/scripts/CMakeLists.txt", '    dct_report( "Deep part" "${D}")\n'),
     "it does not name Deep part, an optional dependency CMake reports on"
     " (tests/scripts/CMakeLists.txt)"),
    ("a stale picture", append(docs.DATA, "Fast/4,1\n"),
     f"docs: docs/scaling.svg: it differs from what {docs.SCALING_PLOT} draws"),
    ("another version in the README", edit("README.md", "version 1.2.3", "version 1.2.4"),
     "docs: README.md: it names version 1.2.4, CMakeLists.txt 1.2.3"),
    # The first mention right, a later one not: each mention is compared, not the first alone.
    ("another version after the right one", append("README.md", "\nSince Version 1.3.0.\n"),
     "docs: README.md: it names version 1.3.0, CMakeLists.txt 1.2.3"),
    ("no project version", edit("CMakeLists.txt", "VERSION 1.2.3 ", ""),
     "docs: CMakeLists.txt: no project(dct_benchmark VERSION ...)"),
    ("a tracked file not named", lambda root: write(root, "NOTES.md", "notes\n"),
     "docs: docs/development.md: its layout: NOTES.md is not named"),
    ("a source file named by its folder alone", lambda root: write(root, "notes/make.sh", "\n"),
     "its layout: notes/make.sh is not named"),
    ("a Python module named by its folder alone",
     lambda root: write(root, "notes/make.py", "\n"), "its layout: notes/make.py is not named"),
    ("an executable named by its folder alone",
     lambda root: write(root, "notes/make", "\n", executable=True),
     "its layout: notes/make is not named"),
    ("a file of a folder whose files are named one by one",
     lambda root: write(root, "tests/notes.txt", "\n"), "its layout: tests/notes.txt is not named"),
    ("a named file that does not exist",
     edit("docs/development.md", "docs/  ", "ghost.txt             gone\ndocs/  "),
     "docs: docs/development.md: its layout: ghost.txt names no file of the tree"),
    ("a CI step the table lacks", edit("docs/development.md", "| `build` | the build |\n", ""),
     "docs: docs/development.md: its table of CI steps names docs, .ci/run --list docs build"),
    ("a CI step the runner lacks",
     edit("docs/development.md", "| `build` |", "| `lint` | the lint |\n| `build` |"),
     "its table of CI steps names docs lint build, .ci/run --list docs build"),
    ("the CI steps in another order",
     edit("docs/development.md", "| `docs` | the check |\n| `build` | the build |\n",
          "| `build` | the build |\n| `docs` | the check |\n"),
     "its table of CI steps names build docs, .ci/run --list docs build"),
    ("a name indented under no folder",
     edit("docs/development.md", "CMakeLists.txt        the build\n",
          "CMakeLists.txt        the build\n  stray.txt           lost\n"),
     "its layout: stray.txt: indented under no folder"),
]


class Fixture(unittest.TestCase):
    """A fixture tree in a temporary directory, tracked by git as the real tree is."""

    files = FIXTURE

    def setUp(self):
        if shutil.which("git") is None:
            self.skipTest("git is not installed: the fixture is a git checkout")
        self.root = self.fixture()

    def fixture(self):
        """A fresh copy of the fixture tree, removed when the test ends."""
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        for path, text in self.files.items():
            write(root, path, text, executable=text.startswith("#!"))
        git(root, "init", "-q")
        return root

    def check(self, *argv, version=DRAWER, add=True):
        """The check's status, standard output and standard error on the fixture as it is, its
        files added to git first unless add is false."""
        if add:
            git(self.root, "add", "-A")
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = docs.main(list(argv), self.root, generate=fake_generate, draw=fake_draw,
                               version=lambda: version, steps=fake_steps)
        return status, out.getvalue(), err.getvalue()


class PlantedFaults(Fixture):
    def test_the_fixture_passes(self):
        status, out, err = self.check()
        self.assertEqual((status, err), (0, ""))
        self.assertIn(docs.AGREEMENT, out)

    def test_each_fault_fails(self):
        for name, plant, expected in FAULTS:
            with self.subTest(name):
                self.root = self.fixture()
                plant(self.root)
                status, out, err = self.check()
                self.assertEqual(status, 1, err)
                self.assertIn(expected, err)
                self.assertNotIn(docs.AGREEMENT, out)

    def test_a_new_file_not_yet_added(self):
        """A file git does not track yet, nor ignores, must be named as a tracked one; an
        ignored one need not."""
        self.check()
        cases = [("NOTES.md", "notes\n", False, "its layout: NOTES.md is not named"),
                 ("notes/make", "\n", True, "its layout: notes/make is not named"),
                 ("notes/make.sh", "\n", False, "its layout: notes/make.sh is not named")]
        for path, text, executable, expected in cases:
            with self.subTest(path):
                write(self.root, path, text, executable)
                status, _, err = self.check(add=False)
                self.assertEqual(status, 1, err)
                self.assertIn(expected, err)
                os.remove(os.path.join(self.root, path))
        write(self.root, ".gitignore", "scratch/\n")
        write(self.root, "scratch/notes.txt", "\n")
        edit("docs/development.md", "README.md  ", ".gitignore            what git leaves\n"
             "README.md  ")(self.root)
        self.assertEqual(self.check(add=False)[0], 0)

    def test_a_picture_of_another_version_is_noted_only(self):
        append(docs.DATA, "Fast/4,1\n")(self.root)
        status, out, err = self.check(version="6.0 patchlevel 1")
        self.assertEqual((status, err), (0, ""))
        self.assertIn(f"was drawn by gnuplot {DRAWER}, this is 6.0 patchlevel 1: not compared", out)

    def test_no_drawing_tool_is_noted_only(self):
        append(docs.DATA, "Fast/4,1\n")(self.root)
        status, out, err = self.check(version=None)
        self.assertEqual((status, err), (0, ""))
        self.assertIn("gnuplot not installed, docs/scaling.svg not checked", out)

    def test_outside_a_checkout_the_cmakelists_on_disk_are_read(self):
        append("tests/scripts/CMakeLists.txt", 'dct_report("Deep part" "${D}")\n')(self.root)
        write(self.root, "build/sub/CMakeCache.txt", "\n")
        write(self.root, "build/sub/CMakeLists.txt", 'dct_report("Built part" "${B}")\n')
        notes = []
        found = docs.faults(self.root, generate=fake_generate, draw=fake_draw,
                            version=lambda: DRAWER, listing=lambda root: None, steps=fake_steps,
                            note=notes.append)
        self.assertEqual(found, ["README.md: it does not name Deep part, an optional dependency"
                                 " CMake reports on (tests/scripts/CMakeLists.txt)"])
        self.assertIn("docs: not a git checkout, the layout not checked against the tree", notes)

    def test_update_rewrites_the_blocks_and_the_picture(self):
        edit("docs/guide.md", "| 1 | platforms row |", "| 1 | old row |")(self.root)
        append(docs.DATA, "Fast/4,1\n")(self.root)
        status, out, err = self.check("--update")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("docs: docs/guide.md: tables rewritten", out)
        self.assertIn("docs: docs/scaling.svg redrawn", out)
        self.assertEqual(read(self.root, "docs/guide.md"), FIXTURE["docs/guide.md"])
        self.assertIn("Fast/4,1", read(self.root, "docs/scaling.svg"))
        self.assertEqual(self.check()[0], 0)


class EntryScript(Fixture):
    """.ci/docs itself, run as CI runs it, from a copy in the fixture with its commands there."""

    files = dict(FIXTURE, **ENTRY_FILES)
    head, fence, tail = FIXTURE["docs/development.md"].rpartition("```\n")
    files["docs/development.md"] = head + ENTRY_LAYOUT + fence + tail

    def fixture(self):
        root = super().fixture()
        for path in (".ci/docs", ".ci/checks/__init__.py", ".ci/checks/docs.py",
                     ".ci/checks/summary.py", ".ci/checks/text.py",
                     ".ci/checks/scaling_data.py"):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, path), os.path.join(root, path))
        return root

    def run_entry(self, *argv):
        """The entry's run from another directory, without the variable that would keep it from
        writing bytecode: it must see to that itself."""
        git(self.root, "add", "-A")
        env = {k: v for k, v in os.environ.items() if k != "PYTHONDONTWRITEBYTECODE"}
        return subprocess.run([os.path.join(self.root, ".ci", "docs"), *argv], env=env,
                              cwd=tempfile.gettempdir(), capture_output=True, text=True)

    def test_a_clean_tree_passes(self):
        run = self.run_entry()
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertIn(docs.AGREEMENT, run.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.root, ".ci", "checks", "__pycache__")))

    def test_a_fault_fails_the_run(self):
        append("docs/guide.md", "\nTODO\n")(self.root)
        run = self.run_entry()
        self.assertEqual(run.returncode, 1)
        self.assertIn("docs: docs/guide.md: line 20: a placeholder: TODO", run.stderr)
        self.assertNotIn(docs.AGREEMENT, run.stdout)

    def test_update_then_the_next_run_passes(self):
        edit("README.md", "| 1 | runs row |", "| 1 | old row |")(self.root)
        self.assertEqual(self.run_entry().returncode, 1)
        run = self.run_entry("--update")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("docs: README.md: tables rewritten", run.stdout)
        self.assertEqual(read(self.root, "README.md"), FIXTURE["README.md"])
        run = self.run_entry()
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertIn(docs.AGREEMENT, run.stdout)

    def test_an_unknown_argument_is_refused(self):
        self.assertEqual(self.run_entry("--updat").returncode, 2)


class RealTree(unittest.TestCase):
    """The project's own README and docs/, with its own scripts."""

    @classmethod
    def setUpClass(cls):
        cls.notes = []
        cls.found = docs.faults(SOURCE, note=cls.notes.append)

    def test_it_agrees(self):
        self.assertEqual(self.found, [])

    def test_its_picture_was_compared(self):
        installed = docs.gnuplot_version()
        if installed is None:
            self.skipTest("gnuplot is not installed: the picture is not drawn")
        if f"Produced by GNUPLOT {installed} " not in read(SOURCE, docs.PICTURE):
            self.skipTest(f"gnuplot {installed} did not draw the picture: its bytes are not"
                          " compared")
        self.assertEqual([n for n in self.notes if docs.PICTURE in n], [])

    def test_its_layout_was_checked(self):
        if docs.git_listing(SOURCE) is None:
            self.skipTest("not a git checkout, or git is not installed: the layout is not checked")
        self.assertNotIn("docs: not a git checkout, the layout not checked against the tree",
                         self.notes)


if __name__ == "__main__":
    unittest.main()
