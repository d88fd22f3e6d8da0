#!/usr/bin/env python3
"""Checks that every file of the example that an installed document names is installed beside it.

Usage: check_doc_references.py --source-examples DIR --root DIR DOCUMENT...

--root is the installed documents' folder (the package's doc folder, or the
unpacked zip's top folder), and each DOCUMENT a path below it. The example
folder is installed as root/examples.

Why it is shaped so: the documents are written in the source tree, where
every file they mention exists, and read where they were installed, where
only what the install rules copied does. So the check reads the installed
documents and looks for each name in the installed folder, and it finds the
names the way a reader meets them, not from a list that could fall behind:
- a picture or link target, relative to its document (what a Markdown viewer
  shows or opens);
- a path into the example folder, examples/NAME or examples\\NAME, relative
  to the root;
- the bare name of any file that the source's example folder holds, wherever
  a document mentions it: such a name means that file.
Paths into other source folders (tests/, bench/, ...) are about the sources
and are not looked for. A file made by running the example (its output) is
not in the source folder and not looked for either, unless a document
spells it as examples/NAME.
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
EXAMPLE_PATH = re.compile(r"(?<![\w.\\/-])examples[/\\]([\w.-]*[\w-])")


def source_example_names(folder: str) -> set:
    """The files of the source's example folder that a clone has: tracked, or at least not ignored."""
    try:
        listed = subprocess.run(["git", "-C", folder, "ls-files", "--cached", "--others", "--exclude-standard", "."],
                                check=True, capture_output=True, text=True).stdout.split()
        names = {os.path.basename(name) for name in listed if "/" not in name}
    except (OSError, subprocess.CalledProcessError):
        # Not a git checkout (an unpacked source archive): the folder, less
        # what its .gitignore names, such as the example's own output.
        ignore_file = os.path.join(folder, ".gitignore")
        patterns = []
        if os.path.exists(ignore_file):
            with open(ignore_file, encoding="utf-8") as f:
                patterns = [line.strip() for line in f if line.strip() and not line.startswith("#")]
        names = {name for name in os.listdir(folder)
                 if os.path.isfile(os.path.join(folder, name))
                 and not any(fnmatch.fnmatch(name, pattern) for pattern in patterns)}
    return {name for name in names if not name.startswith(".")}


def named_files(document: str, text: str, source_names: set) -> set:
    """The installed paths, relative to the root, of the example's files that the text names."""
    folder = os.path.dirname(document)
    named = set()
    for target in LINK.findall(text):
        if re.match(r"^[a-z][a-z0-9+.-]*:|^#", target):
            continue  # a URL or an anchor in the same document
        named.add(os.path.normpath(os.path.join(folder, target.split("#")[0])))
    for name in EXAMPLE_PATH.findall(text):
        named.add(os.path.join("examples", name))
    for name in source_names:
        if re.search(r"(?<![\w.-])" + re.escape(name) + r"(?![\w-])", text):
            named.add(os.path.join("examples", name))
    return named


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-examples", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()

    source_names = source_example_names(args.source_examples)
    if not source_names:
        print(f"no example files found in {args.source_examples}", file=sys.stderr)
        return 2
    missing = []
    checked = 0
    for document in args.documents:
        path = os.path.join(args.root, document)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in sorted(named_files(document, text, source_names)):
            checked += 1
            if not os.path.exists(os.path.join(args.root, name)):
                missing.append(f"{document} names {name}, which is not installed")
    for line in missing:
        print("FAIL:", line, file=sys.stderr)
    if missing:
        return 1
    print(f"{checked} names of example files in {', '.join(args.documents)}: all installed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
