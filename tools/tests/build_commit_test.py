#!/usr/bin/env python3
"""cmake/Build_Commit.cmake over trees whose commit cannot be read says why: a repository git refuses
to read ("dubious ownership", a clone owned by another user; git's own test switch stands in for
the other owner) is named as such, and only a tree with no repository at all as an unpacked archive.

    build_commit_test.py [--cmake CMAKE]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_options  # noqa: E402

SCRIPT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                                       "Build_Commit.cmake"))
OPTIONS = {"cmake": "cmake"}


@unittest.skipIf(shutil.which("git") is None, "no git on this machine")
class Build_Commit_Test(unittest.TestCase):
    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.top = os.path.realpath(self.holder.name)

    def tearDown(self):
        self.holder.cleanup()

    def repository(self, name):
        tree = os.path.join(self.top, name)
        os.makedirs(os.path.join(tree, "Game"))
        with open(os.path.join(tree, "Game", "Game.cpp"), "w", encoding="utf-8") as f:
            f.write("int main() {}\n")
        for arguments in (["init", "-q"], ["add", "-A"],
                          ["-c", "user.name=Test", "-c", "user.email=test@example.org", "-c", "commit.gpgsign=false",
                           "commit", "-q", "-m", "first"]):
            subprocess.run(["git", "-C", tree] + arguments, check=True, capture_output=True)
        return tree

    def named(self, tree, **env):
        """The commit the header names and what the build said."""
        out = os.path.join(self.top, "out", "commit.h")
        if os.path.exists(out):
            os.remove(out)
        done = subprocess.run([OPTIONS["cmake"], f"-DSOURCE_DIR={tree}", f"-DOUT={out}", "-P", SCRIPT],
                              capture_output=True, text=True, env=dict(os.environ, **env))
        self.assertEqual(0, done.returncode, done.stderr)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        return text.split('TESSERY_BUILD_COMMIT "', 1)[1].split('"', 1)[0], done.stdout + done.stderr

    def test_the_build_says_why_a_tree_names_no_commit(self):
        refused = self.repository("refused")
        os.makedirs(os.path.join(refused, "unpacked"))
        plain = os.path.join(self.top, "plain")
        os.makedirs(plain)
        other_owner = {"GIT_TEST_ASSUME_DIFFERENT_OWNER": "1"}
        rows = [
            # tree, environment, what the build must say, what it must not
            ("a repository of another owner", refused, other_owner,
             f"git refuses to read the repository at {refused} (\"dubious ownership\"", "unpacked archive"),
            ("a folder inside a repository of another owner", os.path.join(refused, "unpacked"), other_owner,
             f"git refuses to read the repository at {refused} (", "unpacked archive"),
            ("an unpacked archive", plain, {}, f"{plain} has no git history of its own (an unpacked archive?)",
             "refuses"),
        ]
        for what, tree, env, said, unsaid in rows:
            with self.subTest(what):
                commit, output = self.named(tree, **env)
                self.assertEqual("no-git-history", commit)
                self.assertIn(said, output)
                self.assertNotIn(unsaid, output)
        # The same repository, read by its owner, names its commit.
        head = subprocess.run(["git", "-C", refused, "rev-parse", "HEAD"], check=True, capture_output=True,
                              text=True).stdout.strip()
        self.assertEqual((head, ""), self.named(refused))


if __name__ == "__main__":
    test_options.main(OPTIONS)
