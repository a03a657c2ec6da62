#!/usr/bin/env python3
"""Tests of cmake/Game_Layers.cmake in CMake's script mode: which library each source of a small
tree lands in, and which layers files are refused."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_options  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = {"cmake": "cmake"}

# Reads the layers file and prints "library: source ..." for every library, bottom to top.
SCRIPT = """\
cmake_minimum_required(VERSION 3.25)
include("{module}")
tessery_read_layers("{layers}" libraries)
file(GLOB_RECURSE sources "{code}/*.cpp")
list(SORT sources)
tessery_place_layer_sources("{code}" sources)
foreach(library IN LISTS libraries)
  set(names "")
  foreach(source IN LISTS TESSERY_LAYER_SOURCES_${{library}})
    file(RELATIVE_PATH name "{code}" "${{source}}")
    list(APPEND names "${{name}}")
  endforeach()
  list(JOIN names " " names)
  message(STATUS "${{library}}: ${{names}}")
endforeach()
"""

LAYERS = """\
# rank layer library folder
1 low     Low_Lib     Low/
2 world   World_Lib   Game/World/
2 world   World_Lib   Game/Entities/
3 kinds   Kinds_Lib   Game/Entities/Player/
4 session Session_Lib Game/
"""


class Game_Layers_Test(unittest.TestCase):
    def run_script(self, layers, sources):
        """Answers (exit status, the lines printed) for the layers file over a tree of sources."""
        with tempfile.TemporaryDirectory() as top:
            code = os.path.join(top, "Code")
            for source in sources:
                os.makedirs(os.path.dirname(os.path.join(code, source)), exist_ok=True)
                open(os.path.join(code, source), "w").close()
            layers_path = os.path.join(top, "layers.txt")
            with open(layers_path, "w", encoding="utf-8") as f:
                f.write(layers)
            script = os.path.join(top, "script.cmake")
            with open(script, "w", encoding="utf-8") as f:
                f.write(SCRIPT.format(module=os.path.join(TOP, "cmake", "Game_Layers.cmake"), layers=layers_path,
                                      code=code))
            done = subprocess.run([TOOLS["cmake"], "-P", script], capture_output=True, text=True)
            output = (done.stdout + done.stderr).replace(layers_path, "layers.txt")
            lines = [line.strip().removeprefix("-- ") for line in output.splitlines() if line.strip()]
            return done.returncode, lines

    def test_each_source_goes_to_the_library_of_its_longest_folder(self):
        status, lines = self.run_script(LAYERS, ["Low/A.cpp", "Game/World/W.cpp", "Game/Entities/Core/E.cpp",
                                                 "Game/Entities/Player/P.cpp", "Game/G.cpp"])
        self.assertEqual(status, 0, lines)
        self.assertEqual(lines, ["Low_Lib: Low/A.cpp", "World_Lib: Game/Entities/Core/E.cpp Game/World/W.cpp",
                                 "Kinds_Lib: Game/Entities/Player/P.cpp", "Session_Lib: Game/G.cpp"])

    def test_what_would_not_link_downward_is_refused(self):
        cases = [
            ("a source no folder holds", LAYERS, ["Elsewhere/X.cpp"], "Elsewhere/X.cpp: no folder row"),
            ("a row that names a file", "1 low Low_Lib Low/A\n", [], "expected 'rank layer library folder/'"),
            ("a row without a library", "1 low Low/\n", [], "expected 'rank layer library folder/'"),
            ("ranks that go down", "2 mid Mid_Lib Mid/\n1 low Low_Lib Low/\n", [], "comes after rank 2"),
            ("a library's rows apart", "1 low Low_Lib Low/\n2 mid Mid_Lib Mid/\n3 more Low_Lib More/\n", [],
             "the rows of Low_Lib are not together"),
        ]
        for what, layers, sources, message in cases:
            with self.subTest(what):
                status, lines = self.run_script(layers, sources)
                self.assertNotEqual(status, 0, lines)
                self.assertIn(message, "\n".join(lines))


if __name__ == "__main__":
    test_options.main(TOOLS)
