#!/usr/bin/env python3
"""Checks that the README and the pages under docs/ name what exists: the scripts and programs they
tell a reader to run (each parsed, or asked for --help, where that is cheap), the environment
variables, program options and test labels they mention, and the pages and files they link to.

    docs_commands_test.py [--pack <tessery_pack program>]
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_options  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = {"pack": ""}

SCRIPT = re.compile(r"(?<![\w/.-])(?:\./)?((?:tools|\.ci)/[\w./-]*\w)")
VARIABLE = re.compile(r"\bTESSERY_[A-Z0-9_]*[A-Z0-9]\b")
# Program options: "-name:" with a value, or "-two_words" without one (ctest's and the compiler's
# options are single letters or upper case).
OPTION = re.compile(r"(?<![\w-])(-[a-z][a-z_]*:|-[a-z]+(?:_[a-z]+)+\b)")
# A label a page runs the tests of: ctest -L <label> (a regular expression of one label).
LABEL = re.compile(r"-L\s+'?\^?([A-Za-z0-9_-]+)\$?'?")
LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")
SPAN = re.compile(r"`([^`]+)`")
# Where names the pages mention must be found.
SOURCE_PLACES = ("Game/Code", "Game/Data/Tests", "Game/Data/CMakeLists.txt", "Game/CMakeLists.txt", "libs", "tools",
                 "cmake", ".ci", "CMakeLists.txt", "CMakePresets.json")
SOURCE_SUFFIXES = (".cpp", ".h", ".sh", ".py", ".cmake", ".txt", ".json", "")


def pages():
    found = [os.path.join(TOP, "README.md")]
    docs = os.path.join(TOP, "docs")
    found += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return found


def commands(text):
    """The text of a page's code: its backquoted spans and its indented blocks."""
    parts = SPAN.findall(text)
    parts += [line.strip() for line in text.splitlines() if line.startswith("    ") and line.strip()]
    return parts


def source_text():
    """Every source, script and build file the pages may name things from, as one text."""
    chunks = []
    for place in SOURCE_PLACES:
        full = os.path.join(TOP, place)
        if os.path.isfile(full):
            walk = [(os.path.dirname(full), [], [os.path.basename(full)])]
        else:
            walk = os.walk(full)
        for folder, dirs, files in walk:
            dirs[:] = [d for d in dirs if d not in ("build", ".deps", "__pycache__")]
            for name in files:
                if os.path.splitext(name)[1] in SOURCE_SUFFIXES:
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        chunks.append(f.read())
    return "\n".join(chunks)


class Docs_Commands_Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = {}
        for page in pages():
            with open(page, encoding="utf-8") as f:
                cls.texts[os.path.relpath(page, TOP)] = f.read()
        cls.source = source_text()

    def scripts(self):
        found = {}
        for page, text in self.texts.items():
            for part in commands(text):
                for path in SCRIPT.findall(part):
                    found.setdefault(path, page)
        return found

    def test_every_script_and_folder_named_exists(self):
        for path, page in self.scripts().items():
            with self.subTest(path=path, page=page):
                self.assertTrue(os.path.exists(os.path.join(TOP, path)), f"{page} names {path}, which is missing")

    def test_every_script_run_parses_or_answers_help(self):
        for path, page in self.scripts().items():
            full = os.path.join(TOP, path)
            if not os.path.isfile(full):
                continue
            with self.subTest(path=path, page=page):
                if path.endswith(".py"):
                    done = subprocess.run([sys.executable, full, "--help"], capture_output=True, text=True)
                else:
                    with open(full, encoding="utf-8", errors="replace") as f:
                        if not f.readline().startswith("#!/usr/bin/env bash"):
                            continue
                    self.assertTrue(os.access(full, os.X_OK), f"{path} is not executable")
                    done = subprocess.run(["bash", "-n", full], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_the_packer_answers_help(self):
        if not PROGRAMS["pack"]:
            self.skipTest("no packer program given")
        self.assertTrue(any("tessery_pack --help" in text for text in self.texts.values()))
        done = subprocess.run([PROGRAMS["pack"], "--help"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.strip() or done.stderr.strip())

    def test_every_variable_and_program_option_named_is_read_somewhere(self):
        for page, text in self.texts.items():
            for name in sorted(set(VARIABLE.findall(text))):
                with self.subTest(name=name, page=page):
                    self.assertTrue(name in self.source, f"{page} names {name}, which nothing reads")
            for option in sorted({o for part in commands(text) for o in OPTION.findall(part)}):
                with self.subTest(option=option, page=page):
                    self.assertTrue('"' + option in self.source, f"{page} names the option {option}, which nothing reads")

    def test_every_test_label_named_is_given_to_a_test(self):
        labelled = []
        for folder, dirs, files in os.walk(TOP):
            dirs[:] = [d for d in dirs if d not in ("build", ".deps", ".git")]
            for name in files:
                if name == "CMakeLists.txt" or name.endswith(".cmake"):
                    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                        labelled += [line for line in f if "LABEL" in line]
        for page, text in self.texts.items():
            for label in sorted({l for part in commands(text) for l in LABEL.findall(part)}):
                with self.subTest(label=label, page=page):
                    pattern = re.compile(r"(?<![\w-])" + re.escape(label) + r"(?![\w-])")
                    self.assertTrue(any(pattern.search(line.split("LABEL", 1)[1]) for line in labelled),
                                    f"{page} runs the tests labelled {label}, which no test carries")

    def test_every_link_leads_to_a_file(self):
        for page, text in self.texts.items():
            for target in LINK.findall(text):
                if "://" in target:
                    continue
                with self.subTest(target=target, page=page):
                    full = os.path.normpath(os.path.join(TOP, os.path.dirname(page), target))
                    self.assertTrue(os.path.exists(full), f"{page} links to {target}, which is missing")

    def test_the_readme_opens_with_the_two_commands_and_the_keys(self):
        # A newcomer's first screen: the two commands, and the keys soon after.
        lines = self.texts["README.md"].splitlines()
        first = "\n".join(lines[:20])
        self.assertIn("./tools/run.sh", first)
        self.assertIn("./tools/test.sh", first)
        self.assertIn("## Keys and pad", "\n".join(lines[:30]))


if __name__ == "__main__":
    test_options.main(PROGRAMS)
