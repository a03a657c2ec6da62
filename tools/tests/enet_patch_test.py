#!/usr/bin/env python3
"""cmake/ENet.cmake applies our patch to ENet's source exactly or not at all: on a copy of the source
whose context line before a hunk changed (which patch's default fuzz would still accept), a scratch
project that includes it fails to configure, naming the patch; on the source as fetched it configures."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import test_options

OPTIONS = {"cmake": "cmake", "generator": "Ninja", "enet": ""}
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ENET_CMAKE = os.path.realpath(os.path.join(TOOLS, "..", "cmake", "ENet.cmake"))
PATCH = os.path.realpath(os.path.join(TOOLS, "..", "cmake", "ENet_Send_Hook.patch"))


def first_hunk_context():
    """The file and first context line of the patch's first hunk."""
    target = None
    with open(PATCH, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith("+++ b/"):
            target = line[len("+++ b/"):]
        elif line.startswith("@@") and target:
            context = lines[i + 1]
            assert context.startswith(" "), "the first hunk starts with a context line"
            return target, context[1:]
    raise AssertionError("no hunk in " + PATCH)


class ENet_Patch_Test(unittest.TestCase):
    def setUp(self):
        self.top_holder = tempfile.TemporaryDirectory()
        self.top = self.top_holder.name
        self.source = os.path.join(self.top, "enet")
        shutil.copytree(OPTIONS["enet"], self.source)
        with open(os.path.join(self.top, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(f'cmake_minimum_required(VERSION 3.25)\nproject(enet_patch C)\ninclude("{ENET_CMAKE}")\n')

    def tearDown(self):
        self.top_holder.cleanup()

    def configure(self):
        build = os.path.join(self.top, "build")
        shutil.rmtree(build, ignore_errors=True)
        done = subprocess.run([OPTIONS["cmake"], "-S", self.top, "-B", build, "-G", OPTIONS["generator"],
                               f"-DTESSERY_ENET_DIR={self.source}"], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_the_fetched_source_takes_the_patch(self):
        status, output = self.configure()
        self.assertEqual(0, status, output)

    def test_a_moved_context_line_is_refused(self):
        name, context = first_hunk_context()
        path = os.path.join(self.source, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(1, text.count(context + "\n"), f"{name} holds the hunk's context once")
        # The line still there, only changed: a fuzzy patch would take it.
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(context + "\n", context + " /* changed */\n"))
        fuzzy = subprocess.run(["patch", "-p1", "--dry-run", "--batch", "-i", PATCH], cwd=self.source,
                               capture_output=True, text=True)
        self.assertEqual(0, fuzzy.returncode, fuzzy.stdout + fuzzy.stderr)
        self.assertRegex(fuzzy.stdout, re.compile(r"with fuzz \d"))
        status, output = self.configure()
        self.assertNotEqual(0, status, output)
        # CMake wraps a long message where the paths put it: the words are looked for across breaks.
        self.assertIn("ENet_Send_Hook.patch does not apply", " ".join(output.split()))


if __name__ == "__main__":
    test_options.main(OPTIONS)
