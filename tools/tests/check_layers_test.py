#!/usr/bin/env python3
"""Tests of check_layers.py over a small code tree: which includes pass, which are refused and why."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layers  # noqa: E402

LAYERS = """\
# rank layer library folder
1 low   Low   Low/
2 mid   Mid   Mid/
3 high  High  High/
2 mid   Mid   High/Service/
"""


class Check_Layers_Test(unittest.TestCase):
    def run_check(self, files, exceptions=""):
        """Writes files (path -> text) under a fresh code root and answers the check's lines."""
        with tempfile.TemporaryDirectory() as top:
            root = os.path.join(top, "Code")
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            layers = os.path.join(top, "layers.txt")
            with open(layers, "w", encoding="utf-8") as f:
                f.write(LAYERS)
            listed = os.path.join(top, "exceptions.txt")
            with open(listed, "w", encoding="utf-8") as f:
                f.write(exceptions)
            problems = check_layers.check(root, layers, listed)
            return [p.replace(listed, "exceptions.txt") for p in problems]

    def test_cases(self):
        base = {"Low/A.h": "// A\n", "Mid/B.h": "// B\n", "High/C.h": "// C\n", "High/Service/S.h": "// S\n"}
        cases = [
            ("downward and sideways includes pass",
             {"High/C.cpp": '#include "Mid/B.h"\n#include "Low/A.h"\n#include "High/C.h"\n'}, "", []),
            ("an upward include is refused with its line and both ranks",
             {"Low/A.cpp": '// A\n#include "Low/A.h"\n#include "High/C.h"\n'}, "",
             ["Low/A.cpp:3: includes High/C.h (rank 3) from rank 1"]),
            ("an include beside the file resolves there",
             {"Mid/B.cpp": '#include "../High/C.h"\n'}, "",
             ["Mid/B.cpp:1: includes High/C.h (rank 3) from rank 2"]),
            ("a folder row outranks the row of the folder around it",
             {"Mid/B.cpp": '#include "High/Service/S.h"\n'}, "", []),
            ("a listed exception passes",
             {"Low/A.cpp": '#include "High/C.h"\n'}, "# low layers reach up\nLow/A.cpp -> High/C.h\n", []),
            ("an exception that no longer occurs is refused",
             {}, "# other\nMid/B.cpp -> High/C.h\n",
             ["exceptions.txt:2: Mid/B.cpp -> High/C.h no longer occurs: remove the line"]),
            ("test files are not checked, and may include test files",
             {"Low/Tests/A_Test.cpp": '#include "High/C.h"\n#include "High/Tests/Support.h"\n',
              "High/Tests/Support.h": "// S\n"}, "", []),
            ("production code that includes a test file is refused, in its own folder too",
             {"High/Tests/Support.h": "// S\n", "Low/Tests/Helper.h": "// H\n",
              "Low/D.cpp": '#include "High/Tests/Support.h"\n#include "Tests/Helper.h"\n'}, "",
             ["Low/D.cpp:1: includes the test file High/Tests/Support.h: production code must not use test code "
              "(move what both need out of Tests/)",
              "Low/D.cpp:2: includes the test file Low/Tests/Helper.h: production code must not use test code "
              "(move what both need out of Tests/)"]),
            ("an upward include in angle brackets is refused",
             {"Low/A.cpp": '#include <vector>\n#include <High/C.h>\n'}, "",
             ["Low/A.cpp:2: includes High/C.h (rank 3) from rank 1"]),
            ("an include through a macro is refused",
             {"Low/A.cpp": '#define TARGET "High/C.h"\n#  include TARGET\n'}, "",
             ["Low/A.cpp:2: includes through a macro, which the layer check cannot follow: name the file in quotes"]),
            ("fragments of every source suffix are checked and ranked",
             {"Low/Table.inc": '#include "High/C.h"\n', "Low/Rows.def": '#include "High/C.h"\n',
              "Mid/B.cc": '#include "High/Part.ipp"\n', "High/Part.ipp": "// P\n"}, "",
             ["Low/Rows.def:1: includes High/C.h (rank 3) from rank 1",
              "Low/Table.inc:1: includes High/C.h (rank 3) from rank 1",
              "Mid/B.cc:1: includes High/Part.ipp (rank 3) from rank 2"]),
            ("includes outside the code root are not counted",
             {"Low/A.cpp": '#include "Engine/Thing.h"\n#include <vector>\n'}, "", []),
            ("a file no layer matches is refused",
             {"Elsewhere/E.cpp": "// E\n"}, "", ["Elsewhere/E.cpp: no layer in the layers file matches this file"]),
        ]
        for what, files, exceptions, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.run_check({**base, **files}, exceptions), expected)

    def test_malformed_exception_lines_are_refused(self):
        with self.assertRaises(check_layers.Layer_Error):
            self.run_check({"Low/A.h": "// A\n"}, "Low/A.h High/C.h\n")

    def test_layer_rows_must_name_a_library_and_a_folder(self):
        for row in ("2 mid Mid/\n", "2 mid Mid High/Service\n", "mid 2 Mid Mid/\n"):
            with self.subTest(row), tempfile.TemporaryDirectory() as top:
                layers = os.path.join(top, "layers.txt")
                with open(layers, "w", encoding="utf-8") as f:
                    f.write(row)
                with self.assertRaises(check_layers.Layer_Error):
                    check_layers.read_layers(layers)

    def test_seed_lists_each_upward_include_once_under_its_family(self):
        with tempfile.TemporaryDirectory() as top:
            root = os.path.join(top, "Code")
            files = {"Events/E.cpp": '#include "Network/N.h"\n#include "Network/N.h"\n', "Network/N.h": "// N\n"}
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            layers = os.path.join(top, "layers.txt")
            with open(layers, "w", encoding="utf-8") as f:
                f.write("3 events Events Events/\n4 network Network Network/\n")
            self.assertEqual(check_layers.seed(root, layers),
                             ["# events reach network", "Events/E.cpp -> Network/N.h", ""])

    def test_layout_table_must_name_every_folder_in_its_rank_and_library(self):
        page = ("# T\n| rank | folder | library | holds |\n|---|---|---|---|\n"
                "| 1 | `Low`, `Low/Deep` | Low | low things, `Not_A_Folder` |\n| 2 | `Mid`, `Gone` | Mid | mid |\n"
                "| 2 | `High` | High | the high folder in the wrong rank |\n"
                "| 2 | `High/Service` | High | the service in the wrong library |\n"
                "\nText.\n\n| 9 | `Elsewhere` | X | another table |\n")
        with tempfile.TemporaryDirectory() as top:
            root = os.path.join(top, "Code")
            for path in ("Low/Deep/A.h", "Low/Tests/Data/T.h", "Mid/B.h", "High/Service/S.h", "High/Part/P.h"):
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                open(os.path.join(root, path), "w").close()
            layers = os.path.join(top, "layers.txt")
            with open(layers, "w", encoding="utf-8") as f:
                f.write(LAYERS)
            with open(os.path.join(top, "layout.md"), "w", encoding="utf-8") as f:
                f.write(page)
            problems = check_layers.check_readme(root, os.path.join(top, "layout.md"), layers)
            problems = [p.replace(os.path.join(top, "layout.md"), "layout.md").replace(layers, "layers.txt")
                        for p in problems]
            self.assertEqual(problems, [
                "layout.md: the layout table does not name the folder High/Part",
                "layout.md: the layout table names Gone, which is not a folder of the code",
                "layout.md:6: High is rank 3 in High in layers.txt, not rank 2 in High",
                "layout.md:7: High/Service is rank 2 in Mid in layers.txt, not rank 2 in High",
            ])


if __name__ == "__main__":
    unittest.main()
