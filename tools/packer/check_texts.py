#!/usr/bin/env python3
"""Every text the game's code or data looks up must be in every language block of the stream.

The ids are read from the sources themselves, not from a kept list:
  - the ids the code's own tables can show (the button prompts, the tutorial popups, the controls'
    rows, the level groups, the texts asked for by a constant), as the game code's own
    tessery_text_ids writes them (--table-ids);
  - a string literal in the game code or in the data scripts and descriptions that is the name
    of a string id (the id table, Localization_Id_Names.cpp);
  - a literal name pattern such as "chapter_name_%d": every id name it can build;
  - a numbered id in the two places of the sources that give ids by number: the controls' label
    column ({action, id, "CONTROL_...") and the levels' text column of define_level in the data.
The language blocks are the stream description's blocks named strings_<language>.
Exit status 1, with one line per missing text, when one is missing; 0 otherwise.
"""
import argparse
import os
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
NAME_PATTERN = re.compile(r'[a-z0-9_]*%0?\d?d[a-z0-9_]*')
CONTROL_ROW = re.compile(r'\{\s*\d+\s*,\s*(\d+)\s*,\s*"CONTROL_')
DEFINE_LEVEL = re.compile(r'define_level\(\s*"[^"]*"\s*,\s*[^,]+,\s*(\d+)')


def read_id_names(path):
    text = open(path, encoding='utf-8').read()
    body = text.split('{', 1)[1]
    return [m.group(2) if m.group(1) != 'nullptr' else None
            for m in re.finditer(r'("([^"]+)"|nullptr)', body)]


def read_language_blocks(path):
    """{block name: {text name: line}} for the strings_* blocks of a stream description."""
    blocks = {}
    current = None
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        words = line.split()
        if not words:
            continue
        if words[0] in ('block', 'manifest', 'include'):
            current = None
            if words[0] == 'block' and len(words) > 1 and words[1].startswith('strings_'):
                current = blocks.setdefault(words[1], {})
            continue
        if current is not None and words[0] == 'text_entry':
            m = LITERAL.search(line)
            if m:
                current.setdefault(m.group(1), number)
    return blocks


def read_table_ids(path, names):
    """{text name: the table that shows it} from tessery_text_ids' lines, and the problems found."""
    used, problems = {}, []
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        words = line.split(None, 1)
        if not words:
            continue
        where = '%s:%d' % (path, number)
        try:
            index = int(words[0])
        except ValueError:
            problems.append('%s: not an id: %s' % (where, line.strip()))
            continue
        table = words[1].strip() if len(words) > 1 else '?'
        if not 0 <= index < len(names) or not names[index]:
            problems.append('%s: the %s table shows text id %d, which has no name' % (where, table, index))
            continue
        used.setdefault(names[index], 'the %s table (id %d)' % (table, index))
    return used, problems


def source_files(root, suffixes):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != 'Tests')
        for name in sorted(files):
            if name.endswith(suffixes):
                yield os.path.join(folder, name)


def find_used(code_root, data_root, names, id_table):
    """{text name: first place that uses it}"""
    known = {n for n in names if n}
    used = {}

    def use(name, where):
        used.setdefault(name, where)

    def scan(path, text):
        for number, line in enumerate(text.split('\n'), 1):
            if line.lstrip().startswith('text_entry'):
                continue
            where = '%s:%d' % (path, number)
            for m in LITERAL.finditer(line):
                s = m.group(1)
                if s in known:
                    use(s, where)
                elif '%' in s and NAME_PATTERN.fullmatch(s):
                    built = re.compile(re.sub(r'%0?\d?d', r'[0-9]+', s) + '$')
                    for n in sorted(known):
                        if built.match(n):
                            use(n, where + ' ("%s")' % s)
            for rx in (CONTROL_ROW, DEFINE_LEVEL):
                for m in rx.finditer(line):
                    index = int(m.group(1))
                    if 0 <= index < len(names) and names[index]:
                        use(names[index], where)

    for path in source_files(code_root, ('.cpp', '.h')):
        if os.path.realpath(path) != os.path.realpath(id_table):
            scan(path, open(path, encoding='utf-8', errors='replace').read())
    for path in source_files(data_root, ('.lua', '.txt')):
        scan(path, open(path, encoding='utf-8', errors='replace').read())
    return used


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--code', required=True, help='the game code folder (Game/Code)')
    parser.add_argument('--data', required=True, help='the game data folder (Game/Data)')
    parser.add_argument('--stream', required=True, help='the stream description holding the language blocks')
    parser.add_argument('--ids', required=True, help='the id name table (Localization_Id_Names.cpp)')
    parser.add_argument('--languages', type=int, default=5, help='language blocks expected')
    parser.add_argument('--table-ids', help="the code tables' text ids, as tessery_text_ids writes them")
    args = parser.parse_args(argv)

    names = read_id_names(args.ids)
    blocks = read_language_blocks(args.stream)
    problems = []
    if len(blocks) != args.languages:
        problems.append('%s: %d language blocks, %d expected (%s)' %
                        (args.stream, len(blocks), args.languages, ', '.join(sorted(blocks))))
    used = find_used(args.code, args.data, names, args.ids)
    if args.table_ids:
        table_used, table_problems = read_table_ids(args.table_ids, names)
        problems += table_problems
        for name, where in table_used.items():
            used.setdefault(name, where)
    for name in sorted(used):
        lacking = [b for b in sorted(blocks) if name not in blocks[b]]
        if lacking:
            problems.append('%s: text "%s" is missing from %s' % (used[name], name, ', '.join(lacking)))
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
