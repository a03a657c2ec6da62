#!/usr/bin/env python3
"""Checks, from a build's own dependency records (ninja -t deps), that every object read the headers
of the libraries the build makes from source (ENet, Lua) from the build's own copies, never from a
copy installed on the machine (/usr/include/enet/, /usr/include/lua5.1/ ...): such a copy can have
another layout than the library the program links, and it hides a missing include path on the
machine that has it while a new machine cannot build.

  check_header_sources.py --build DIR [--ninja NINJA] [--ours FOLDER ...] --own LIBRARY=FOLDER [--own ...]

Each --own names a folder holding one of LIBRARY's own headers; each --ours a folder of the
project's own headers whose names are like a library's (libs/Platform/Online/enet/), never a copy
of it. Nothing else is spared, the source and build folders included: the unpatched ENet that the
set-up fetches into the source tree (.deps/enet) is just such a copy. Exits 1 naming every object
and header read from elsewhere, and also when the records show no object reading a library's own
headers (the check would then see nothing)."""

import argparse
import os
import re
import subprocess
import sys

# The headers of each library built from source, by the end of their paths.
LIBRARY_HEADERS = {
    "ENet": [re.compile(r"(^|/)enet/[^/]+\.h$")],
    "Lua": [
        re.compile(r"(^|/)(lua|luaconf|lualib|lauxlib)\.(h|hpp)$"),
        re.compile(r"(^|/)lua5\.\d+-deb-multiarch\.h$"),
        re.compile(r"(^|/)lua5\.\d+/[^/]+\.(h|hpp)$"),
    ],
}


def read_records(ninja, build):
    """The dependency records: object -> headers it read, each an absolute real path."""
    done = subprocess.run([ninja, "-C", build, "-t", "deps"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"check_header_sources: '{ninja} -C {build} -t deps' failed:\n{done.stderr}")
    records = {}
    current = None
    real = {}  # the same headers come again and again
    for line in done.stdout.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            # "<object>: #deps <n>, deps mtime <t> (VALID)"
            current = line.split(": #deps", 1)[0]
            records[current] = []
        elif current is not None:
            path = line.strip()
            if path not in real:
                real[path] = os.path.realpath(path if os.path.isabs(path) else os.path.join(build, path))
            records[current].append(real[path])
    return records


def is_under(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def check(records, own, ours=()):
    """Lines naming each header read from a copy not the build's own, and each library whose own
    headers no object read."""
    problems = []
    seen_own = {library: 0 for library in own}
    for obj in sorted(records):
        for header in records[obj]:
            for library, patterns in LIBRARY_HEADERS.items():
                if not any(pattern.search(header) for pattern in patterns):
                    continue
                if any(is_under(header, folder) for folder in own.get(library, [])):
                    seen_own[library] = seen_own.get(library, 0) + 1
                elif not any(is_under(header, folder) for folder in ours):
                    problems.append(f"{obj}: read {library}'s header {header}, not the build's own copy "
                                    f"({', '.join(own.get(library, [])) or 'none named'})")
    for library, count in sorted(seen_own.items()):
        if count == 0:
            problems.append(f"no object's record shows {library}'s own headers "
                            f"({', '.join(own[library])}): the records cannot be checked")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--ninja", default="ninja")
    parser.add_argument("--ours", action="append", default=[], metavar="FOLDER")
    parser.add_argument("--own", action="append", default=[], metavar="LIBRARY=FOLDER")
    args = parser.parse_args()
    own = {}
    for item in args.own:
        library, _, folder = item.partition("=")
        if library not in LIBRARY_HEADERS or not folder:
            parser.error(f"--own {item}: expected one of {', '.join(LIBRARY_HEADERS)}=FOLDER")
        own.setdefault(library, []).append(os.path.realpath(folder))
    records = read_records(args.ninja, args.build)
    problems = check(records, own, [os.path.realpath(folder) for folder in args.ours])
    for line in problems:
        print(f"check_header_sources: {line}")
    if problems:
        return 1
    print(f"check_header_sources: {len(records)} objects read the headers of "
          f"{', '.join(sorted(own))} only from the build's own copies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
