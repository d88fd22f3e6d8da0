#!/usr/bin/env python3
"""Tests check_doc_names.py on a small tree of its own: what it must find missing, and what it must let pass.

Why it is shaped so: the check passes on the real documents as long as they
are right, which shows nothing about whether it would see a wrong name. So
a document that names one thing of each kind, some that the tree holds and
some that it does not, is checked against a tree made for it, and the names
reported must be exactly the missing ones.
"""
import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_doc_names  # noqa: E402

TREE = {
    "rebin/band_report.h": "long forEachReportedBand(const BandTable& bands);\n",
    "python/corvalen/__init__.py": "def read_spectrum(source, *, amplitude):\n    pass\n",
    "packaging/windows/README.txt": "Corvalen for Windows\n",
    "CMakeLists.txt": "option(CORVALEN_PYTHON \"The Python package\" OFF)\n",
    "NOTES.md": "`onlyInProse` is a word of a document, not of the sources.\n",
    "tests/docs/test_names.py": "CASES = ['holdsEnergy']\n",
}

# One line a case: the document's text, and whether the check must report it.
CASES = [
    ("`holdsEnergy`", True),                                  # gone, though this check's tests name it
    ("`forEachReportedBand`", False),
    ("`BandTable`", False),
    ("`lastRunTables()`", True),                              # with a call
    ("`corvalen.read_spectrum(path, header_lines=2)`", False),
    ("`corvalen.read_spectra(path)`", True),
    ("`grid_ends_early`", True),                              # snake_case alone
    ("`onlyInProse`", True),                                  # documents are not sources
    ("`CORVALEN_PYTHON`", False),
    ("`CORVALEN_NO_SUCH`", True),
    ("`rebin/band_report.h`", False),
    ("`rebin/band_reporter.h`", True),
    ("`rebin/`", False),
    ("`numtext/`", True),
    ("`windows/README.txt`", False),                          # the end of a longer path
    ("`plot.js`", True),                                      # a bare code file's name
    ("[the notes](NOTES.md)", False),
    ("[missing](MISSING.md)", True),
    ("[a site](https://example.org/a.md)", False),
    ("`build-bench/bench/corvalen_micro_bench`", False),      # a build folder
    ("`/usr/share/doc/corvalen/`", False),                    # installed
    ("`.venv/bin/python`", False),
    ("`machine_spectrum_10hz.txt`", False),                   # a data file that a run makes
    ("`qemu-<arch>`", False),                                 # a pattern
    ("`cmake --build build -j2`", False),                     # a command
    ("`inf`", False),                                         # a plain word
]


class CheckDocNamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        for name, text in TREE.items():
            path = pathlib.Path(cls.folder.name, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        cls.tree = check_doc_names.Tree(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_reports_exactly_the_missing_names(self):
        for text, missing in CASES:
            with self.subTest(text=text):
                reported = check_doc_names.missing_names(self.tree, "README.md", f"See {text} here.\n")
                self.assertEqual(len(reported), 1 if missing else 0, reported)

    def test_code_blocks_are_not_read(self):
        text = ("Run it:\n\n    python3 bench/nowhere.py `holdsEnergy`\n\n"
                "```\n`lastRunTables()` rebin/nowhere.h\n```\n\n"
                "- a list item whose second line is indented\n"
                "     past four spaces, `stillChecked`\n")
        reported = check_doc_names.missing_names(self.tree, "README.md", text)
        self.assertEqual(reported, ["README.md names `stillChecked`, but no source file holds stillChecked"])

    def test_a_path_relative_to_its_document(self):
        self.assertEqual(check_doc_names.missing_names(self.tree, "packaging/NOTES.md", "`windows/README.txt`"), [])
        self.assertEqual(len(check_doc_names.missing_names(self.tree, "packaging/NOTES.md", "[a](../MISSING.md)")), 1)


if __name__ == "__main__":
    unittest.main()
