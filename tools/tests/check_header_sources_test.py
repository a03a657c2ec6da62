#!/usr/bin/env python3
"""Tests of check_header_sources.py over a stand-in ninja that prints chosen dependency records."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_header_sources.py")

OWN_ENET = "{build}/enet-src/include/enet/enet.h"
OWN_LUA = "{top}/deps/lua5.1/src/lua.h"


class Check_Header_Sources_Test(unittest.TestCase):
    def setUp(self):
        self.top_holder = tempfile.TemporaryDirectory()
        self.top = os.path.realpath(self.top_holder.name)
        self.source = os.path.join(self.top, "tree")
        self.build = os.path.join(self.source, "build")
        os.makedirs(self.build)
        self.records = os.path.join(self.top, "records.txt")
        self.ninja = os.path.join(self.top, "ninja")
        with open(self.ninja, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\n[ -n "$NINJA_FAILS" ] && { echo "ninja: no deps log" >&2; exit 1; }\n'
                    f'cat "{self.records}"\n')
        os.chmod(self.ninja, stat.S_IRWXU)

    def tearDown(self):
        self.top_holder.cleanup()

    def run_check(self, objects, env=None):
        """objects: object -> headers it read ({build} and {top} filled in). Runs the check."""
        lines = []
        for obj, headers in objects.items():
            lines.append(f"{obj}: #deps {len(headers)}, deps mtime 1 (VALID)")
            lines += ["    " + h.format(build=self.build, top=self.top) for h in headers]
            lines.append("")
        with open(self.records, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        done = subprocess.run(
            [sys.executable, SCRIPT, "--build", self.build, "--ninja", self.ninja,
             "--ours", f"{self.source}/libs/Platform/Online/enet",
             "--own", f"ENet={self.build}/enet-src/include", "--own", f"Lua={self.top}/deps/lua5.1/src",
             "--own", f"Lua={self.build}/lua51"],
            capture_output=True, text=True, env=dict(os.environ, **(env or {})))
        return done.returncode, done.stdout + done.stderr

    def test_a_header_from_a_machine_copy_fails_naming_the_object_and_the_header(self):
        own = {"own.o": [OWN_ENET, OWN_LUA]}
        rows = [
            ("ENet's installed header", "/usr/include/enet/enet.h"),
            ("ENet's header under /usr/local", "/usr/local/include/enet/protocol.h"),
            ("Lua's installed header", "/usr/include/lua5.1/lua.h"),
            ("Lua's installed configuration", "/usr/include/lua5.1/luaconf.h"),
            ("Lua's header of another release", "/usr/include/lua5.3/lauxlib.h"),
            ("Lua's multiarch header", "/usr/include/x86_64-linux-gnu/lua5.1-deb-multiarch.h"),
            ("Lua's bare header", "/usr/include/lua.hpp"),
            # Inside the source and build folders, yet no own copy: the unpatched ENet the set-up
            # fetches (an ENetHost without our send hook) and a stray copy in the build folder.
            ("ENet as fetched, unpatched", "{top}/tree/.deps/enet/include/enet/enet.h"),
            ("ENet copied into the build folder", "{build}/other/include/enet/enet.h"),
            ("Lua as fetched into the source tree", "{top}/tree/.deps/lua5.1/src/lua.h"),
            ("a header beside our own ENet folder", "{top}/tree/libs/Platform/Online/enet-old/enet/enet.h"),
        ]
        for what, header in rows:
            with self.subTest(what):
                status, output = self.run_check(dict(own, **{"Game/Online_Test.cpp.o": ["/usr/include/stdio.h", header]}))
                self.assertEqual(1, status, output)
                self.assertIn("Game/Online_Test.cpp.o: read", output)
                self.assertIn(header.format(build=self.build, top=self.top), output)
                self.assertNotIn("own.o", output)

    def test_own_copies_and_the_projects_own_headers_pass(self):
        status, output = self.run_check({
            # Relative records are the build folder's; the project's own "enet" folder is no copy.
            "a.o": ["enet-src/include/enet/../enet/enet.h", "/usr/include/stdio.h"],
            "b.o": [OWN_LUA, "{build}/lua51/lua5.1-deb-multiarch.h", "/usr/include/SDL2/SDL.h"],
            "c.o": ["{top}/tree/libs/Platform/Online/enet/Online_Backend.h", OWN_ENET],
        })
        self.assertEqual(0, status, output)
        self.assertIn("3 objects", output)

    def test_records_that_show_no_own_header_of_a_library_fail(self):
        status, output = self.run_check({"a.o": [OWN_ENET, "/usr/include/stdio.h"]})
        self.assertEqual(1, status, output)
        self.assertIn("no object's record shows Lua's own headers", output)
        status, output = self.run_check({})
        self.assertEqual(1, status, output)
        self.assertIn("ENet's own headers", output)

    def test_a_failing_ninja_fails_the_check(self):
        status, output = self.run_check({"a.o": [OWN_ENET, OWN_LUA]}, env={"NINJA_FAILS": "1"})
        self.assertNotEqual(0, status, output)
        self.assertIn("no deps log", output)


if __name__ == "__main__":
    unittest.main()
