#!/usr/bin/env python3
"""Tests of the layer link checks (cmake/Layer_Link_Check.cmake) on a small CMake project of two
layer libraries: a function the low layer declares and calls but only the high layer defines fails
the low layer's check, even when nothing calls the low layer's caller."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_options  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
TOOLS = {"cmake": "cmake", "generator": "Ninja", "cxx": ""}

PROJECT = """\
cmake_minimum_required(VERSION 3.24)
project(Scratch_Layers CXX)
include("{check}")
add_library(Low STATIC low.cpp)
add_library(High STATIC high.cpp)
target_link_libraries(High PUBLIC Low)
tessery_add_layer_link_checks(Low High)
"""

HIGH = "int Low_Value();\nint High_Value() { return Low_Value() + 1; }\n"


class Layer_Link_Check_Test(unittest.TestCase):
    def build(self, low_source):
        """Configures and builds the project with low.cpp as given; answers (exit status, output)."""
        with tempfile.TemporaryDirectory() as top:
            source = os.path.join(top, "source")
            os.makedirs(source)
            files = {
                "CMakeLists.txt": PROJECT.format(check=os.path.join(TOP, "cmake", "Layer_Link_Check.cmake")),
                "low.cpp": low_source,
                "high.cpp": HIGH,
            }
            for name, text in files.items():
                with open(os.path.join(source, name), "w", encoding="utf-8") as f:
                    f.write(text)
            configure = [TOOLS["cmake"], "-S", source, "-B", os.path.join(top, "build"), "-G", TOOLS["generator"]]
            if TOOLS["cxx"]:
                configure.append("-DCMAKE_CXX_COMPILER=" + TOOLS["cxx"])
            done = subprocess.run(configure, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            done = subprocess.run([TOOLS["cmake"], "--build", os.path.join(top, "build"), "--", "-k", "0"],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr

    def test_a_function_declared_low_and_defined_high_fails_the_low_check(self):
        # Nothing calls Low_Twice: only linking the whole low library finds its missing function.
        status, output = self.build("int High_Value();\nint Low_Value() { return 1; }\n"
                                    "int Low_Twice() { return 2 * High_Value(); }\n")
        self.assertNotEqual(status, 0)
        self.assertIn("High_Value", output)
        self.assertIn("Low_Link_Check", output)

    def test_layers_that_call_only_downward_pass(self):
        status, output = self.build("int Low_Value() { return 1; }\n")
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    test_options.main(TOOLS)
