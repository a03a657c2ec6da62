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
            ("test files are not checked, and includes of them are not counted",
             {"Low/Tests/A_Test.cpp": '#include "High/C.h"\n', "High/Tests/Support.h": "// S\n",
              "Low/D.cpp": '#include "High/Tests/Support.h"\n'}, "", []),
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

    def test_readme_table_must_name_every_folder_and_only_folders(self):
        readme = ("# T\n## Layout\n| rank | folder | holds |\n|---|---|---|\n"
                  "| 1 | `Low`, `Low/Deep` | low things, `Not_A_Folder` |\n| 2 | `Mid`, `Gone` | mid |\n"
                  "| 3 | `High/Service` | a file, named |\n## Next\n| 9 | `Elsewhere` | another table |\n")
        with tempfile.TemporaryDirectory() as top:
            root = os.path.join(top, "Code")
            for path in ("Low/Deep/A.h", "Low/Tests/Data/T.h", "Mid/B.h", "High/Service.h", "High/Part/P.h"):
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                open(os.path.join(root, path), "w").close()
            with open(os.path.join(top, "README.md"), "w", encoding="utf-8") as f:
                f.write(readme)
            problems = check_layers.check_readme(root, os.path.join(top, "README.md"))
            problems = [p.replace(os.path.join(top, "README.md"), "README.md") for p in problems]
            self.assertEqual(problems, [
                "README.md: the layout table does not name the folder High",
                "README.md: the layout table does not name the folder High/Part",
                "README.md: the layout table names Gone, which is not a folder of the code",
            ])


if __name__ == "__main__":
    unittest.main()
