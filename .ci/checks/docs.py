"""The docs check: the README and docs/ still say what the project's scripts and files say.

  - every block between "<!-- table: NAME -->" and "<!-- end -->" is exactly what its command
    prints (table_command): .ci/platforms_table for the counts .ci/platforms recorded in
    docs/platforms-summary.txt when NAME is platforms, else .ci/scaling_table's block NAME of
    dct_scaling's data (NAME one of scaling_table.NAMES), whichever blocks the pages hold;
  - every table is whole: its header and delimiter rows first, no row cut off from them by a
    blank line, which would render it as text;
  - no placeholder is left: no HTML comment but those markers, no TODO, TBD, FIXME or XXX
    outside code;
  - docs/scaling.svg is what .ci/scaling_plot draws from dct_scaling's data, where the
    gnuplot that drew it is installed (another version draws other bytes: then it says so);
  - every version the README names is the one project() gives in CMakeLists.txt;
  - the table of CI steps in docs/development.md names the steps `.ci/run --list` names, in
    their order;
  - every optional dependency a dct_report call of any CMakeLists.txt reports on is named in
    the README;
  - every relative link in the README and docs/ leads to a file that exists, and to a heading
    of it where it names one;
  - the layout in docs/development.md names every file git tracks, or would (a new file it does
    not ignore), and nothing else (layout_faults).
The commands that make the tables and the picture, the drawing tool's version and the list
of tracked files are parameters of faults(), so that tests can run it on a fixture tree.
"""

import argparse
import difflib
import fnmatch
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

from checks import scaling_data, summary
from checks.text import lines_of

DATA = scaling_data.PATH
SUMMARY = summary.PATH
PICTURE = "docs/scaling.svg"
# The scripts the check runs at the root: those that make the generated blocks and the
# picture, and the CI runner whose list of steps the development doc's table must give.
SCALING_TABLE = ".ci/scaling_table"
PLATFORMS_TABLE = ".ci/platforms_table"
SCALING_PLOT = ".ci/scaling_plot"
RUN = ".ci/run"
AGREEMENT = ("docs: tables, picture, version, CI steps, dependencies, links and layout agree;"
             " tables whole, no placeholder")


def table_command(name):
    """The command, run at the root, that prints the generated block NAME."""
    if name == "platforms":
        return [PLATFORMS_TABLE, SUMMARY]
    return [SCALING_TABLE, DATA, name]


def ci_steps(root):
    """The steps .ci/run runs, as its --list names them; None where it cannot say."""
    try:
        run = subprocess.run([os.path.join(root, RUN), "--list"], cwd=root, capture_output=True,
                             text=True)
    except OSError:
        return None
    return run.stdout.split() if run.returncode == 0 else None


def draw_command(data, out):
    """The command, run at the root, that draws the picture of DATA into OUT."""
    return [SCALING_PLOT, data, out]


def gnuplot_version():
    """The installed gnuplot's version as its pictures name it, None where none is installed."""
    if shutil.which("gnuplot") is None:
        return None
    out = subprocess.run(["gnuplot", "--version"], capture_output=True, text=True).stdout
    return out.strip().removeprefix("gnuplot ")


def git_listing(root):
    """(mode, path) of each file git tracks at root, and of each new file it does not ignore
    (not yet added, its mode from the file system): the layout must name a file before it is
    committed. None where root is no git checkout."""
    if shutil.which("git") is None:
        return None
    inside = subprocess.run(["git", "rev-parse", "--is-inside-work-tree"], cwd=root,
                            capture_output=True, text=True)
    if inside.returncode != 0 or inside.stdout.strip() != "true":
        return None
    out = subprocess.run(["git", "ls-files", "-s", "-z"], cwd=root, check=True,
                         capture_output=True, text=True).stdout
    records = [record.split("\t", 1) for record in out.split("\0") if record]
    found = [(info.split()[0], path) for info, path in records]
    new = subprocess.run(["git", "ls-files", "--others", "--exclude-standard", "-z"], cwd=root,
                         check=True, capture_output=True, text=True).stdout
    for path in sorted(p for p in new.split("\0") if p):
        executable = os.stat(os.path.join(root, path)).st_mode & stat.S_IXUSR
        found.append(("100755" if executable else "100644", path))
    return found


def read(root, path):
    """A file's text as it is, line ends included; empty where there is no such file."""
    try:
        with open(os.path.join(root, path), encoding="utf-8", newline="") as f:
            return f.read()
    except (FileNotFoundError, IsADirectoryError):
        return ""


def pages(root):
    """The pages checked: the README and docs/*.md."""
    folder = os.path.join(root, "docs")
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    return ["README.md"] + [f"docs/{name}" for name in names if name.endswith(".md")]


def regenerate(text, root, generate):
    """The page with each marked block replaced by its command's output, a blank line either
    side, and None; or None and why the blocks cannot be made."""
    out, skipping = [], False
    for line in lines_of(text):
        marker = re.fullmatch(r"<!-- table: ([a-z]+) -->", line)
        if marker:
            command = generate(marker.group(1))
            run = subprocess.run(command, cwd=root, stdout=subprocess.PIPE, encoding="utf-8")
            if run.returncode != 0:
                return None, f"{' '.join(command)} failed"
            out += [line, ""] + lines_of(run.stdout) + [""]
            skipping = True
        elif skipping and line == "<!-- end -->":
            skipping = False
        if not skipping and not marker:
            out.append(line)
    if skipping:
        return None, "a table marker without its <!-- end -->"
    return "".join(line + "\n" for line in out), None


def table_faults(root, update, generate, note):
    """Each page whose generated blocks are not what their commands print now."""
    faults = []
    for page in pages(root):
        text = read(root, page)
        new, why = regenerate(text, root, generate)
        if new is None:
            faults.append(f"{page}: its tables cannot be made: {why}")
        elif new != text and update:
            with open(os.path.join(root, page), "w", encoding="utf-8", newline="") as f:
                f.write(new)
            note(f"docs: {page}: tables rewritten from {DATA} and {SUMMARY}")
        elif new != text:
            diff = difflib.unified_diff(lines_of(text), lines_of(new), page, "regenerated",
                                        lineterm="")
            faults.append("\n".join([f"{page}: its tables differ from what {SCALING_TABLE}"
                                     f" and {PLATFORMS_TABLE} print for {DATA} and {SUMMARY}"
                                     " (.ci/docs --update rewrites them):"] + list(diff)[:40]))
    return faults


def page_faults(text):
    """Outside code blocks and code spans: a table row whose rows do not open with a header and
    a delimiter row (as the rows after a blank line inside a table), and a placeholder."""
    faults, fenced, row, opened = [], False, 0, 0
    cut = "a table row with no header and delimiter row above it (a blank line cuts a table in two)"
    for number, line in enumerate(lines_of(text), 1):
        if re.match(r" *```", line):
            fenced = not fenced
            faults += [f"line {opened}: {cut}"] if row == 1 else []
            row = 0
            continue
        if fenced:
            continue
        if line.startswith("|"):
            row += 1
            opened = number if row == 1 else opened
        else:
            faults += [f"line {opened}: {cut}"] if row == 1 else []
            row = 0
        if row == 2 and not re.fullmatch(r"\|( *:?-+:? *\|)+ *", line):
            faults.append(f"line {opened}: {cut}")
        prose = re.sub(r"`[^`]*`", "", line)
        if "<!--" in prose and not re.fullmatch(r"<!-- (table: [a-z]+|end) -->", line):
            faults.append(f"line {number}: a placeholder comment: {line}")
        if re.search(r"(^|[^A-Za-z])(TODO|TBD|FIXME|XXX)([^A-Za-z]|$)", prose):
            faults.append(f"line {number}: a placeholder: {line}")
    if row == 1:
        faults.append(f"line {opened}: {cut}")
    return faults


def picture_faults(root, update, draw, version, note):
    """The picture against a fresh drawing, where the drawing tool is installed; a picture drawn
    by another version of it is only noted, its bytes being that version's."""
    installed = version()
    if installed is None:
        note(f"docs: gnuplot not installed, {PICTURE} not checked")
        return []
    picture = read(root, PICTURE)
    drawn_by = re.search(r"^<desc>Produced by GNUPLOT (.*) </desc>$", picture, re.M)
    drawn_by = drawn_by.group(1) if drawn_by else ""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "scaling.svg")
        if subprocess.run(draw(DATA, out), cwd=root, stdout=subprocess.DEVNULL).returncode != 0:
            return [f"{PICTURE}: {SCALING_PLOT} cannot draw it from {DATA}"]
        fresh = read(work, "scaling.svg")
        if fresh == picture:
            return []
        if update:
            shutil.copyfile(out, os.path.join(root, PICTURE))
            note(f"docs: {PICTURE} redrawn from {DATA}")
            return []
    if drawn_by != installed:
        note(f"docs: {PICTURE} was drawn by gnuplot {drawn_by}, this is {installed}: not compared")
        return []
    return [f"{PICTURE}: it differs from what {SCALING_PLOT} draws from {DATA}"
            " (.ci/docs --update redraws it)"]


def version_faults(root):
    """Every "version x.y.z" of the README against project(dct_benchmark VERSION x.y.z ...)."""
    project = re.search(r"^project\(dct_benchmark VERSION ([0-9.]*) ", read(root, "CMakeLists.txt"),
                        re.M)
    if project is None:
        return ["CMakeLists.txt: no project(dct_benchmark VERSION ...)"]
    named = sorted(set(re.findall(r"[Vv]ersion ([0-9]+\.[0-9]+\.[0-9]+)", read(root, "README.md"))))
    if not named:
        return ["README.md: it names no version"]
    return [f"README.md: it names version {v}, CMakeLists.txt {project.group(1)}"
            for v in named if v != project.group(1)]


def step_table(text):
    """The names of the first column of docs/development.md's table whose header opens with
    "Step", in order, code spans unwrapped."""
    names, inside = [], False
    for line in lines_of(text):
        cells = [cell.strip() for cell in line.split("|")[1:-1]] if line.startswith("|") else []
        if cells and cells[0] == "Step":
            inside = True
        elif inside and not cells:
            break
        elif inside and not re.fullmatch(r":?-+:?", cells[0]):
            names.append(cells[0].strip("`"))
    return names


def step_faults(root, steps):
    """docs/development.md's table of CI steps must name the steps .ci/run runs, in its
    order."""
    run = steps(root)
    if run is None:
        return [f"{RUN}: {RUN} --list names no steps"]
    table = step_table(read(root, "docs/development.md"))
    if table != run:
        return [f"docs/development.md: its table of CI steps names {' '.join(table) or 'none'},"
                f" {RUN} --list {' '.join(run)} (all_steps in {RUN} is the list)"]
    return []


def cmake_lists(root, listing):
    """Every CMakeLists.txt of the tree: git's where it is a checkout, else those on disk
    outside build directories (those holding a CMakeCache.txt)."""
    if listing is not None:
        return [path for _, path in listing if os.path.basename(path) == "CMakeLists.txt"]
    found = []
    for folder, subfolders, files in os.walk(root):
        if "CMakeCache.txt" in files:
            subfolders[:] = []
        elif "CMakeLists.txt" in files:
            found.append(os.path.relpath(os.path.join(folder, "CMakeLists.txt"), root))
    return sorted(found)


def dependency_faults(root, listing):
    """Each optional dependency a dct_report call reports on (its first argument, quoted or
    not) must be in the README, under the name that call gives it."""
    readme, faults = read(root, "README.md"), []
    for path in cmake_lists(root, listing):
        for call in re.finditer(r'^\s*dct_report\(\s*(?:"([^"]*)"|([^\s)"]+))', read(root, path),
                                re.M):
            dependency = call.group(1) if call.group(1) is not None else call.group(2)
            if dependency not in readme:
                faults.append(f"README.md: it does not name {dependency}, an optional dependency"
                              f" CMake reports on ({path})")
    return faults


def anchors(text):
    """A markdown file's headings' anchors as GitHub makes them: lower case, punctuation
    dropped, spaces as hyphens."""
    found, fenced = set(), False
    for line in lines_of(text):
        fenced = not fenced if line.startswith("```") else fenced
        if not fenced and re.match(r"#+ ", line):
            heading = re.sub(r"^#+ ", "", line).lower()
            found.add(re.sub(r"[^a-z0-9 _-]", "", heading).replace(" ", "-"))
    return found


def link_faults(root):
    """Relative links, [text](target#anchor) and ![text](target): the file must exist and hold
    the heading named, the whole anchor. Web addresses are not followed."""
    faults = []
    for page in pages(root):
        for link in re.findall(r"\]\(([^)\s]+)\)", read(root, page)):
            if re.match(r"[a-z]+:", link):
                continue
            target, _, anchor = link.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            if not os.path.exists(os.path.join(root, path)):
                faults.append(f"{page}: a link to {link}: no file {target}")
            elif anchor and anchor not in anchors(read(root, path)):
                faults.append(f"{page}: a link to {link}: no heading #{anchor} in {path}")
    return faults


def layout_entries(text):
    """The names of the first code block under "## Layout": a line that starts with a path names
    it (a file, a folder ending in "/", or a pattern with "*", as NAME.* for a header and its
    source); a line indented by two spaces names a path in the folder the last such line named
    ("?" before it where none did); longer indents carry the descriptions on."""
    entries, section, inside, folder = [], False, False, ""
    for line in lines_of(text):
        if line == "## Layout":
            section = True
        elif section and line.startswith("```"):
            if inside:
                break
            inside = True
        elif inside and re.match(r"[^ ]", line):
            entries.append(line.split()[0])
            folder = entries[-1] if entries[-1].endswith("/") else ""
        elif inside and re.match(r"  [^ ]", line):
            entries.append((folder or "?") + line.split()[0])
    return entries


def is_source(path, mode):
    """C++, CMake, a script (Python's too): what only its own name may name in the layout."""
    return bool(re.search(r"\.(cpp|h|cmake|sh|py|json|yml)$", path)) or mode == "100755" \
        or os.path.basename(path) == "CMakeLists.txt"


def layout_faults(text, listing):
    """Every file git tracks must be named and every name must name a file. A folder named with
    nothing indented under it names its files only when none is source: the pages of docs/ and
    the fuzz seeds may be named by their folder, a source file by its own name alone."""
    entries = layout_entries(text)
    if not entries:
        return ["it has no layout block"]
    faults = [f"{e[1:]}: indented under no folder" for e in entries if e.startswith("?")]
    entries = [e for e in entries if not e.startswith("?")]
    folders = [e for e in entries if e.endswith("/")]
    parents = {f for f in folders if any(e.startswith(f) and e != f for e in entries)}
    used = set()
    for mode, path in listing:
        named = False
        for entry in entries:
            if entry.endswith("/") and path.startswith(entry):
                used.add(entry)
                named = named or (entry not in parents and not is_source(path, mode))
            elif not entry.endswith("/") and fnmatch.fnmatchcase(path, entry):
                used.add(entry)
                named = True
        if not named:
            faults.append(f"{path} is not named")
    return faults + [f"{e} names no file of the tree" for e in entries if e not in used]


def faults(root, update=False, generate=table_command, draw=draw_command,
           version=gnuplot_version, listing=git_listing, steps=ci_steps, note=print):
    """Every fault of the docs under root, each "FILE: what is wrong"; with update, the tables
    and the picture are rewritten instead. Notes (what was rewritten or not checked) go to
    note."""
    found = table_faults(root, update, generate, note)
    for page in pages(root):
        found += [f"{page}: {fault}" for fault in page_faults(read(root, page))]
    found += picture_faults(root, update, draw, version, note)
    found += version_faults(root)
    found += step_faults(root, steps)
    tracked = listing(root)
    found += dependency_faults(root, tracked)
    found += link_faults(root)
    if tracked is None:
        note("docs: not a git checkout, the layout not checked against the tree")
    else:
        layout = layout_faults(read(root, "docs/development.md"), tracked)
        found += [f"docs/development.md: its layout: {fault}" for fault in layout]
    return found


def main(argv, root=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
         **commands):
    """.ci/docs [--update] on root (by default the tree this file is in): the faults on
    standard error, the agreement on standard output; 1 on any fault, 2 (SystemExit) on a
    usage error."""
    parser = argparse.ArgumentParser(
        prog=".ci/docs", allow_abbrev=False,
        description="Checks that the README and docs/ still say what the project's scripts and"
        " files say; .ci/checks/docs.py lists its rules.")
    parser.add_argument("--update", action="store_true",
                        help="rewrite the generated tables and redraw the picture instead of"
                        " failing on them")
    update = parser.parse_args(argv).update
    found = faults(root, update=update, **commands)
    for fault in found:
        print(f"docs: {fault}", file=sys.stderr)
    if found:
        return 1
    print(AGREEMENT)
    return 0
