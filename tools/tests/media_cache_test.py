#!/usr/bin/env python3
"""Tests of media_cache.sh with a stand-in generator: when it runs, when its outputs are copied."""

import os
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "media_cache.sh")

# Writes "<text> <run number>" into each output named after it and counts its runs in a file;
# fails without writing when its text is "fail".
GENERATOR = """#!/bin/sh
count=$(cat "$COUNTER" 2>/dev/null || echo 0)
count=$((count + 1))
echo $count > "$COUNTER"
[ "$TEXT" = fail ] && exit 3
for out in "$@"; do echo "$TEXT $count" > "$out"; done
"""


class Media_Cache_Test(unittest.TestCase):
    def setUp(self):
        self.top_holder = tempfile.TemporaryDirectory()
        self.top = self.top_holder.name
        self.generator = os.path.join(self.top, "gen")
        self.write_generator(GENERATOR)
        self.counter = os.path.join(self.top, "runs")
        self.cache = os.path.join(self.top, "cache")

    def tearDown(self):
        self.top_holder.cleanup()

    def write_generator(self, text):
        with open(self.generator, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(self.generator, stat.S_IRWXU)

    def run_cached(self, tree, text="clip", cache=None):
        """Runs the generator through the cache into <tree>/a.ogv and <tree>/sub/b.ogg."""
        outputs = [os.path.join(self.top, tree, "a.ogv"), os.path.join(self.top, tree, "sub", "b.ogg")]
        for out in outputs:
            os.makedirs(os.path.dirname(out), exist_ok=True)
        env = dict(os.environ, COUNTER=self.counter, TEXT=text,
                   TESSERY_MEDIA_CACHE=cache if cache is not None else self.cache)
        done = subprocess.run([SCRIPT, self.generator, *outputs, "--", self.generator, *outputs],
                              env=env, capture_output=True, text=True)
        return done.returncode, [self.read(out) for out in outputs]

    def runs(self):
        return int(self.read(self.counter) or 0)

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def test_a_second_tree_copies_what_the_first_made(self):
        self.assertEqual(self.run_cached("first"), (0, ["clip 1", "clip 1"]))
        self.assertEqual(self.run_cached("second"), (0, ["clip 1", "clip 1"]))
        self.assertEqual(self.runs(), 1)

    def test_a_changed_generator_runs_again(self):
        self.run_cached("first")
        self.write_generator(GENERATOR + "# changed\n")
        self.assertEqual(self.run_cached("second"), (0, ["clip 2", "clip 2"]))
        self.assertEqual(self.runs(), 2)

    def test_a_failed_run_fails_and_stores_nothing(self):
        code, _ = self.run_cached("first", text="fail")
        self.assertNotEqual(code, 0)
        self.assertEqual(self.run_cached("second"), (0, ["clip 2", "clip 2"]))
        self.assertEqual(self.runs(), 2)

    def test_off_runs_every_time(self):
        self.run_cached("first", cache="off")
        self.assertEqual(self.run_cached("second", cache="off"), (0, ["clip 2", "clip 2"]))
        self.assertFalse(os.path.exists(self.cache))

    def test_an_unwritable_cache_still_builds(self):
        blocker = os.path.join(self.top, "blocker")
        with open(blocker, "w", encoding="utf-8") as f:
            f.write("a file where the cache folder would go")
        self.assertEqual(self.run_cached("first", cache=os.path.join(blocker, "cache")),
                         (0, ["clip 1", "clip 1"]))


if __name__ == "__main__":
    unittest.main()
