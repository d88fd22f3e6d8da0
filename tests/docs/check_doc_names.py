#!/usr/bin/env python3
"""Checks that every file and code name the developer documents give in backticks or links exists in the sources.

Usage: check_doc_names.py SOURCE_DIR [DOCUMENT...]
       (default documents: README.md python/README.md DEVELOPING.md bench/README.md)

Why it is shaped so: the documents name files and functions as they were
when written, and nothing fails when a later change renames or removes
them; a reader then looks for a name that no longer exists. So the check
finds the names the way a reader meets them, from the text itself, not from
a list that could fall behind, and looks each one up in the tree a clone
holds (tracked files, and new files that are not ignored):
- a path, in backticks or as a link's target, is something with a slash or
  the ending of a code file or document; it must be a file or folder of the
  tree, relative to the top, to the document, or as the end of a longer
  path (`windows/README.txt` under packaging/). Paths of build folders
  (build/, build-*/) and virtual environments, absolute and home paths, URLs
  and patterns with a placeholder are about a machine, not the sources, and are left alone;
- a code name, in backticks, is a C++, Python or JavaScript name by its
  shape: camelCase or CamelCase with a hump (`forEachReportedBand`,
  `RunReport`), snake_case (`read_spectrum`, `grid_ends_early`) or a
  CORVALEN_ setting, alone, qualified (`corvalen.convert`) or with a call
  (`np.loadtxt(path, skiprows=2)`). Its last part must occur as a whole
  word in a source file (code, build and script files, not documents, and
  not this check's own folder, whose tests name missing names on purpose).
Code blocks are commands and sessions, and are not read.
"""
import os
import re
import subprocess
import sys

DOCUMENTS = ["README.md", "python/README.md", "DEVELOPING.md", "bench/README.md"]

# The endings of the tree's code and documents, which a name without a slash
# with one of them is taken to be. A bare data file's name (.txt, .png) is
# often one that a run makes or a package holds (an example's output, the
# zip's LICENSE.txt), so only a path with a slash is looked up for those.
FILE_ENDING = re.compile(r"\.(h|cpp|c|py|pyi|js|json|cmake|sh|md|html|css|toml|gnuplot)$")
# Files searched for code names: the code, build and script files.
SOURCE_ENDING = re.compile(r"\.(h|cpp|c|py|pyi|js|cmake|sh|html|css|toml)$")
SOURCE_NAMES = {"CMakeLists.txt", "run"}

# A code name: parts joined by '.' or '::', then an optional call.
PART = r"[A-Za-z_][A-Za-z0-9_]*"
CODE = re.compile(rf"^(?P<name>{PART}(?:(?:\.|::){PART})*)(?P<call>\(.*\))?$")
CAMEL = re.compile(r"^_?[a-z][a-z0-9]*[A-Z][A-Za-z0-9]*$|^[A-Z][a-z0-9]+[A-Z][A-Za-z0-9]*$")
SNAKE = re.compile(r"^_?[a-z][a-z0-9]*(_[a-z0-9]+)+$")
SETTING = re.compile(r"^CORVALEN_[A-Z0-9_]+$")

SPAN = re.compile(r"`([^`]+)`")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def tree_files(root: str) -> list:
    """The files a clone of the working tree holds, relative to root."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                check=True, capture_output=True).stdout.split(b"\0")
        return [os.fsdecode(name) for name in listed if name and os.path.lexists(os.path.join(root, os.fsdecode(name)))]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for directory, subdirectories, files in os.walk(root):
            subdirectories[:] = [d for d in subdirectories
                                 if not (d.startswith(".") or d.startswith("build") or d == "node_modules")]
            found += [os.path.relpath(os.path.join(directory, name), root) for name in files]
        return found


def prose(text: str) -> str:
    """The text without its code blocks: fenced ones, and lines indented by four after a blank line."""
    kept = []
    fenced = False
    in_block = False
    previous_blank = True
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
            kept.append("")
            continue
        blank = not line.strip()
        in_block = (line.startswith("    ") and (previous_blank or in_block)) or (blank and in_block)
        kept.append("" if fenced or in_block else line)
        previous_blank = blank
    return "\n".join(kept)


def names_in(text: str):
    """(kind, name) for each path and code name the text gives, in order: kind is 'path' or 'code'."""
    text = prose(text)
    for target in LINK.findall(text):
        if not re.match(r"^[a-z][a-z0-9+.-]*:|^#", target):
            yield "path", target.split("#")[0]
    for span in SPAN.findall(text):
        span = " ".join(span.split())
        if is_path(span):
            yield "path", span
            continue
        code = CODE.match(span)
        if code:
            last = re.split(r"\.|::", code.group("name"))[-1]
            if CAMEL.match(last) or SETTING.match(last) or SNAKE.match(last):
                yield "code", span


def is_path(span: str) -> bool:
    if " " in span or "=" in span or span.startswith("-"):
        return False
    return "/" in span or FILE_ENDING.search(span) is not None or span == "CMakeLists.txt"


def about_a_machine(path: str) -> bool:
    """Build folders, installed or home paths, URLs and patterns, which the sources do not hold."""
    first = path.lstrip("./").split("/")[0]
    return (path.startswith(("/", "~", "$")) or ".venv" in path.split("/") or re.match(r"^[a-z][a-z0-9+.-]*:", path) is not None
            or first == "build" or first.startswith("build-") or re.search(r"[<>*{}$]|\.\.\.", path) is not None
            or re.fullmatch(r"\.?\.?/?", path) is not None)


class Tree:
    def __init__(self, root: str):
        self.root = root
        self.files = set(tree_files(root))
        self.folders = {os.path.dirname(name) for name in self.files}
        self.folders |= {folder.rsplit("/", i)[0] for folder in list(self.folders) for i in range(folder.count("/") + 1)}
        self.folders.discard("")
        # This check's own folder names missing names on purpose, in its tests.
        self.sources = [name for name in self.files
                        if (SOURCE_ENDING.search(name) or os.path.basename(name) in SOURCE_NAMES)
                        and not name.replace(os.sep, "/").startswith("tests/docs/")]
        self._words = None

    def has_path(self, path: str, document: str) -> bool:
        path = path.rstrip("/").replace("\\", "/")
        candidates = {os.path.normpath(path), os.path.normpath(os.path.join(os.path.dirname(document), path))}
        if any(c in self.files or c in self.folders for c in candidates):
            return True
        # The end of a longer path: a name given within its folder's own paragraph.
        tail = "/" + os.path.normpath(path)
        return any(name.endswith(tail) for name in self.files | self.folders)

    def has_word(self, word: str) -> bool:
        if self._words is None:
            self._words = set()
            for name in self.sources:
                try:
                    with open(os.path.join(self.root, name), encoding="utf-8", errors="replace") as f:
                        self._words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", f.read()))
                except OSError:
                    pass
        return word in self._words


def missing_names(tree: Tree, document: str, text: str) -> list:
    """The sentences for each name of the text that the tree does not hold."""
    missing = []
    for kind, name in names_in(text):
        if kind == "path":
            if not about_a_machine(name) and not tree.has_path(name, document):
                missing.append(f"{document} names `{name}`, which is no file or folder of the sources")
        else:
            last = re.split(r"\.|::", CODE.match(name).group("name"))[-1]
            if not tree.has_word(last):
                missing.append(f"{document} names `{name}`, but no source file holds {last}")
    return missing


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    documents = sys.argv[2:] or DOCUMENTS
    tree = Tree(root)
    missing = []
    counted = 0
    for document in documents:
        with open(os.path.join(root, document), encoding="utf-8") as f:
            text = f.read()
        counted += sum(1 for _ in names_in(text))
        missing += missing_names(tree, document, text)
    for line in missing:
        print("FAIL:", line, file=sys.stderr)
    if missing:
        return 1
    print(f"{counted} names of files and code in {', '.join(documents)}: all in the sources")
    return 0


if __name__ == "__main__":
    sys.exit(main())
