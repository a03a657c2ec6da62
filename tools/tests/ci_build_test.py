#!/usr/bin/env python3
"""What a configured build holds, as CI runs it: every test it registers is guarded by a time-out of
at most 600 s, and every program it builds is run (by a test, by the build itself, or started by a
test), so that a preset spends no build time on programs its run never uses.

Options: --build <build folder> --ctest <ctest> --ninja <ninja> (CTest passes the build's own)."""

import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_options  # noqa: E402

OPTIONS = {"build": "", "ctest": "ctest", "ninja": "ninja"}

LONGEST_TIME_OUT = 600
# Programs built to be linked, never run: each layer linked whole (cmake/Layer_Link_Check.cmake).
LINK_CHECK = re.compile(r"_Link_Check$")
# The game program itself, which every build makes (the 32-bit build makes it for the machines
# that run it, not for its own tests).
THE_PROGRAM = "Tessery"


def run(*command):
    return subprocess.run(command, cwd=OPTIONS["build"], check=True, capture_output=True, text=True).stdout


def registered_tests():
    """The tests as `ctest --show-only=json-v1` lists them."""
    return json.loads(run(OPTIONS["ctest"], "--show-only=json-v1"))["tests"]


def test_text(test):
    """A test's command and environment, as one text."""
    parts = list(test.get("command", []))
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            parts.extend(prop["value"])
    return "\n".join(parts)


def build_commands():
    """Every command that building `all` runs."""
    return run(OPTIONS["ninja"], "-t", "commands", "all").splitlines()


def built_programs(commands):
    """The programs (build-folder paths) that building `all` links."""
    programs = set()
    for line in run(OPTIONS["ninja"], "-t", "targets", "all").splitlines():
        output, _, rule = line.rpartition(": ")
        if "EXECUTABLE_LINKER" in rule:
            programs.add(output)
    written = set()
    for command in commands:
        written.update(re.findall(r"\s-o\s+(\S+)", command))
    return sorted(programs & written)


def link_command_of(program, command):
    return re.search(r"\s-o\s+" + re.escape(program) + r"(\s|$)", command) is not None


class CI_Build_Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tests = registered_tests()

    def test_every_test_has_a_time_out_of_at_most_600_s(self):
        self.assertTrue(self.tests, "the build registers no test")
        for test in self.tests:
            with self.subTest(test=test["name"]):
                time_outs = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
                self.assertTrue(time_outs, "no TIMEOUT: it would get CTest's default of 1500 s")
                self.assertLessEqual(float(time_outs[0]), LONGEST_TIME_OUT)
                self.assertGreater(float(time_outs[0]), 0)

    def test_every_program_built_is_run(self):
        # The build's own commands: the tools it runs to make the data, and the paths of the
        # programs tests start, compiled into them.
        commands = build_commands()
        programs = built_programs(commands)
        self.assertTrue(programs, "building all links no program")
        tests = "\n".join(test_text(test) for test in self.tests)
        unused = []
        for program in programs:
            name = os.path.basename(program)
            if LINK_CHECK.search(name) or name == THE_PROGRAM:
                continue
            path = os.path.join(os.path.abspath(OPTIONS["build"]), program)
            if path in tests:
                continue
            if any(path in command and not link_command_of(program, command) for command in commands):
                continue
            unused.append(program)
        self.assertEqual(unused, [], "built but never run by this build or its tests")


if __name__ == "__main__":
    test_options.main(OPTIONS)
