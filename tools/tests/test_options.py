"""Runs a test script's tests after taking its "--name value" options (the programs CTest hands it)."""

import argparse
import sys
import unittest


def main(options):
    """Fills options (name -> default) from the command line, then runs the __main__ module's tests
    with the arguments left over."""
    parser = argparse.ArgumentParser()
    for name, default in options.items():
        parser.add_argument("--" + name, default=default)
    args, rest = parser.parse_known_args()
    options.update(vars(args))
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest)
