#!/usr/bin/env python3
"""tools/apt_sources.sh picks out one release's deb entries from apt's files, as the set-up copies
them for deb-src and the new-root check makes its root from them: on sources of a scratch folder with
entries of the release, of its updates, of another release, switched off, of source type only, in
comments and in a file to be skipped."""

import os
import subprocess
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SCRIPT = os.path.realpath(os.path.join(TOOLS, "apt_sources.sh"))

DEBIAN_SOURCES = """\
Types: deb deb-src
# a snapshot once
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Enabled: no

Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://mirror.example/debian
Suites: trixie
Components: main
"""

SOURCES_LIST = """\
# deb http://mirror.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian.gpg] http://mirror.example/debian bookworm main
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian-security bookworm-security main
deb http://mirror.example/debian trixie main
deb http://mirror.example/debian bookwormish main
"""


class Apt_Sources_Test(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "sources.list.d"))
        self.write("sources.list.d/debian.sources", DEBIAN_SOURCES)
        self.write("sources.list", SOURCES_LIST)
        # Our own copy, which the set-up leaves out of what it copies.
        self.write("sources.list.d/ours.sources", "Types: deb\nURIs: http://ours.example\nSuites: bookworm\n")
        self.write("sources.list.d/ours.list", "deb http://ours.example bookworm main\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_function(self, *args):
        result = subprocess.run(["bash", "-c", '. "$0"; "$@"', SCRIPT, *args], capture_output=True, text=True,
                                env=dict(os.environ, APT_SOURCES_DIR=self.root), check=True)
        return result.stdout

    def test_stanzas_of_the_release_and_its_updates_switched_on_and_of_type_deb(self):
        skip = os.path.join(self.root, "sources.list.d", "ours.sources")
        self.assertEqual(
            "Types: deb\n# a snapshot once\nURIs: http://mirror.example/debian\n"
            "Suites: bookworm bookworm-updates\nComponents: main\n\n",
            self.run_function("apt_deb_stanzas", "bookworm", skip))
        # Another release's are its own.
        self.assertIn("Suites: trixie", self.run_function("apt_deb_stanzas", "trixie"))

    def test_a_file_named_to_skip_is_left_out_and_any_other_read(self):
        self.assertIn("http://ours.example", self.run_function("apt_deb_stanzas", "bookworm"))
        self.assertIn("http://ours.example", self.run_function("apt_deb_lines", "bookworm"))
        skip = os.path.join(self.root, "sources.list.d", "ours.list")
        self.assertNotIn("http://ours.example", self.run_function("apt_deb_lines", "bookworm", skip))

    def test_one_line_entries_of_the_release_as_they_stand(self):
        skip = os.path.join(self.root, "sources.list.d", "ours.list")
        self.assertEqual(
            "deb [arch=amd64 signed-by=/usr/share/keyrings/debian.gpg] http://mirror.example/debian bookworm main\n"
            "deb http://mirror.example/debian-security bookworm-security main\n",
            self.run_function("apt_deb_lines", "bookworm", skip))

    def test_no_sources_give_nothing(self):
        empty = tempfile.TemporaryDirectory()
        self.addCleanup(empty.cleanup)
        self.root = empty.name
        self.assertEqual("", self.run_function("apt_deb_stanzas", "bookworm"))
        self.assertEqual("", self.run_function("apt_deb_lines", "bookworm"))


if __name__ == "__main__":
    unittest.main()
