#!/usr/bin/env python3
"""check_layers.py: refuses #include lines that run from a lower layer of the game code to a higher one.

Every non-test file under the code root (sources, headers and included fragments of every suffix)
gets a rank from the layers file; an include of a file of a higher rank, in quotes or in angle
brackets, is an error unless the exceptions file lists it, and a listed exception that no longer
occurs is an error too, so the list only shrinks. An include through a macro, and an include of a
file under Tests/ from production code, are errors.

    check_layers.py [--root Game/Code] [--layers tools/layers.txt] [--exceptions tools/layer_exceptions.txt]
    check_layers.py --seed     prints today's upward includes in the exceptions file's format
    check_layers.py --readme docs/layout.md   also checks that the page's layout table names every folder
                                              in the rank and library the layers file gives it
"""

import argparse
import os
import re
import sys

# An include directive, and what it names: "path" (beside the file, then on the include path) or
# <path> (on the include path only). Anything else (a macro) names a file the check cannot see.
DIRECTIVE = re.compile(r'^\s*#\s*include(?:_next)?\b\s*(.*)$')
QUOTED = re.compile(r'"([^"]+)"')
BRACKETED = re.compile(r'<([^>]+)>')
# Every suffix a C or C++ source, header or included fragment goes by.
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".c", ".cc", ".cpp", ".cxx", ".c++", ".inl", ".inc", ".ipp",
                   ".tpp", ".tcc", ".def", ".x")

# The families the exceptions file groups its lines under, in the order they are written.
FAMILIES = (
    "gameplay reaches the game manager",
    "gameplay reaches presentation",
    "events reach network",
    "network reaches game and flash",
    "low layers reach up",
    "other",
)


class Layer_Error(Exception):
    """A layers or exceptions file that cannot be read as written."""


class Layer:
    def __init__(self, rank, name, library, pattern):
        self.rank = rank
        self.name = name
        self.library = library
        self.pattern = pattern


def read_layers(path):
    """The layers file: lines "rank name library folder/"; a folder takes everything under it, and
    the longest folder that holds a file decides its layer."""
    layers = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if len(words) != 4 or not words[0].isdigit() or not words[3].endswith("/"):
                raise Layer_Error(f"{path}:{number}: expected 'rank name library folder/', got '{line}'")
            layers.append(Layer(int(words[0]), words[1], words[2], words[3]))
    return layers


def layer_of(layers, relative):
    """The layer of a path relative to the code root, or None."""
    best = None
    for layer in layers:
        if relative.startswith(layer.pattern) and (best is None or len(layer.pattern) > len(best.pattern)):
            best = layer
    return best


def is_test(relative):
    return "/Tests/" in "/" + relative


def read_exceptions(path):
    """The exceptions file: lines "file -> included file" under "# family" comments. Answers a dict
    from (file, included) to its line number."""
    exceptions = {}
    if not os.path.exists(path):
        return exceptions
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            parts = [p.strip() for p in text.split("->")]
            if len(parts) != 2 or not parts[0] or not parts[1]:
                raise Layer_Error(f"{path}:{number}: expected 'file -> included file', got '{text}'")
            exceptions[(parts[0], parts[1])] = number
    return exceptions


def code_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/")


def resolve(root, relative, target, quoted=True):
    """The code-root path an include names (a quoted one beside the including file first, as the
    compiler looks; both from the code root, which is on the include path), or None when it lies
    outside the code root."""
    candidates = [os.path.normpath(target).replace(os.sep, "/")]
    if quoted:
        candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(relative), target)).replace(os.sep, "/"))
    for candidate in candidates:
        if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


class Upward:
    def __init__(self, file, line, included, from_layer, to_layer):
        self.file = file
        self.line = line
        self.included = included
        self.from_layer = from_layer
        self.to_layer = to_layer

    def message(self):
        return (f"{self.file}:{self.line}: includes {self.included} (rank {self.to_layer.rank}) "
                f"from rank {self.from_layer.rank}")


def included_path(text):
    """What an include directive's text names: (path, quoted), or None when it names no path in
    quotes or angle brackets (an include through a macro)."""
    for pattern, quoted in ((QUOTED, True), (BRACKETED, False)):
        match = pattern.match(text)
        if match:
            return match.group(1), quoted
    return None


def scan(root, layers):
    """Answers (upward includes, errors): errors name files without a rank, includes the check
    cannot follow and production files that include test code."""
    upward = []
    errors = []
    for relative in code_files(root):
        if is_test(relative):
            continue
        from_layer = layer_of(layers, relative)
        if from_layer is None:
            errors.append(f"{relative}: no layer in the layers file matches this file")
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = DIRECTIVE.match(line)
                if not match:
                    continue
                named = included_path(match.group(1))
                if named is None:
                    errors.append(f"{relative}:{number}: includes through a macro, which the layer check cannot "
                                  "follow: name the file in quotes")
                    continue
                included = resolve(root, relative, named[0], named[1])
                if included is None:
                    continue
                if is_test(included):
                    errors.append(f"{relative}:{number}: includes the test file {included}: production code "
                                  "must not use test code (move what both need out of Tests/)")
                    continue
                to_layer = layer_of(layers, included)
                if to_layer is None:
                    errors.append(f"{included}: no layer in the layers file matches this file")
                elif to_layer.rank > from_layer.rank:
                    upward.append(Upward(relative, number, included, from_layer, to_layer))
    return upward, errors


def check(root, layers_path, exceptions_path):
    """The lines to print; the check passes when there are none."""
    layers = read_layers(layers_path)
    exceptions = read_exceptions(exceptions_path)
    upward, errors = scan(root, layers)
    problems = list(errors)
    seen = set()
    for edge in upward:
        key = (edge.file, edge.included)
        seen.add(key)
        if key not in exceptions:
            problems.append(edge.message())
    for key, number in sorted(exceptions.items(), key=lambda item: item[1]):
        if key not in seen:
            problems.append(f"{exceptions_path}:{number}: {key[0]} -> {key[1]} no longer occurs: "
                            "remove the line")
    return problems


def code_folders(root):
    """Every folder under the code root that is not a test folder, relative to it."""
    folders = set()
    for folder, dirs, _ in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "Tests")
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative != ".":
            folders.add(relative)
    return folders


LAYOUT_HEADER = re.compile(r"^\|\s*rank\s*\|\s*folder\s*\|\s*library\s*\|")


def layout_rows(page):
    """The rows of a page's layout table (the table whose header reads "| rank | folder | library |"):
    (line number, rank text, the backquoted names of the folder column, library)."""
    rows = []
    in_table = False
    with open(page, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if LAYOUT_HEADER.match(line):
                in_table = True
                continue
            if in_table and not line.startswith("|"):
                break
            cells = [cell.strip() for cell in line.split("|")]
            if in_table and len(cells) > 4 and not set(cells[1]) <= set("-: "):
                rows.append((number, cells[1], re.findall(r"`([^`]+)`", cells[2]), cells[3]))
    return rows


def check_readme(root, readme, layers_path=None):
    """The lines to print when a page's layout table and the code disagree: every code folder named,
    nothing named that is not a folder, and, given the layers file, each folder in the row of its
    rank and library there."""
    folders = code_folders(root)
    rows = layout_rows(readme)
    named = {folder for row in rows for folder in row[2]}
    problems = [f"{readme}: the layout table does not name the folder {f}" for f in sorted(folders - named)]
    problems += [f"{readme}: the layout table names {f}, which is not a folder of the code"
                 for f in sorted(named - folders)]
    if layers_path is not None:
        layers = read_layers(layers_path)
        for number, rank, names, library in rows:
            for folder in names:
                layer = layer_of(layers, folder + "/") if folder in folders else None
                if layer is not None and (str(layer.rank) != rank or layer.library != library):
                    problems.append(f"{readme}:{number}: {folder} is rank {layer.rank} in {layer.library} "
                                    f"in {layers_path}, not rank {rank} in {library}")
    return problems


def family_of(edge):
    """The family an upward include belongs to, from the names of its two layers."""
    source, target = edge.from_layer.name, edge.to_layer.name
    gameplay = ("world", "kinds", "session", "bindings")
    if source == "events" and target == "network":
        return "events reach network"
    if source == "network":
        return "network reaches game and flash"
    if source in ("util", "system", "events", "lua_support"):
        return "low layers reach up"
    if source in ("world", "kinds") and target in ("session", "bindings"):
        return "gameplay reaches the game manager"
    if source in gameplay + ("hud",) and target in ("hud", "flash", "views", "menu"):
        return "gameplay reaches presentation"
    return "other"


def seed(root, layers_path):
    """The exceptions file that accepts every upward include of today."""
    upward, errors = scan(root, read_layers(layers_path))
    if errors:
        raise Layer_Error("\n".join(errors))
    groups = {family: set() for family in FAMILIES}
    for edge in upward:
        groups[family_of(edge)].add(f"{edge.file} -> {edge.included}")
    lines = []
    for family in FAMILIES:
        if groups[family]:
            lines.append(f"# {family}")
            lines.extend(sorted(groups[family]))
            lines.append("")
    return lines


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(top, "Game", "Code"))
    parser.add_argument("--layers", default=os.path.join(here, "layers.txt"))
    parser.add_argument("--exceptions", default=os.path.join(here, "layer_exceptions.txt"))
    parser.add_argument("--seed", action="store_true", help="print today's upward includes as exceptions")
    parser.add_argument("--readme", help="a page whose layout table must name every code folder in its rank and library")
    args = parser.parse_args(argv)
    try:
        if args.seed:
            print("\n".join(seed(args.root, args.layers)))
            return 0
        problems = check(args.root, args.layers, args.exceptions)
        if args.readme:
            problems += check_readme(args.root, args.readme, args.layers)
    except Layer_Error as error:
        print(error, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} problem(s); see {args.layers} for the ranks", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
