#!/usr/bin/env python3
"""Every character of every text in the language blocks must be one the menu font draws.

The font is read from the glyph pages tessery_fontgen writes (--font-page PAGE=FILE: the entries of
codes PAGE x 256 and on, 44 bytes each, a negative advance marking a code without a glyph); the
texts are the text_entry lines of the stream description's strings_<language> blocks, decoded as
the packer reads them. The font writer would draw a character it lacks as "?", so the build stops
on one: exit status 1 with one line per text and character, 0 otherwise.
"""
import argparse
import struct
import sys

GLYPH_SIZE = 44
ADVANCE_AT = 32
# Whitespace the layout places without a glyph (0, tab and line feed); U+00A0 takes the space's.
NO_GLYPH_NEEDED = {0x00, 0x09, 0x0A}


def read_pages(specs):
    """The codes the font draws, from PAGE=FILE arguments."""
    drawn = set()
    for spec in specs:
        page_text, _, path = spec.partition('=')
        page = int(page_text, 0)
        data = open(path, 'rb').read()
        if len(data) % GLYPH_SIZE:
            raise ValueError('%s: %d bytes is no whole number of %d-byte glyphs' % (path, len(data), GLYPH_SIZE))
        for entry in range(len(data) // GLYPH_SIZE):
            (advance,) = struct.unpack_from('<f', data, entry * GLYPH_SIZE + ADVANCE_AT)
            if advance >= 0:
                drawn.add(page * 256 + entry)
    return drawn


def decode(token):
    """A quoted token's text as the packer keeps it: \\n, \\t, \\r, \\0 and \\xHH escapes; any other
    escaped character stands for itself."""
    out = bytearray()
    raw = token.encode('utf-8')
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            n = chr(raw[i + 1])
            if n == 'n':
                out.append(10)
            elif n == 't':
                out.append(9)
            elif n == 'r':
                out.append(13)
            elif n == '0':
                out.append(0)
            elif n == 'x' and i + 3 < len(raw):
                out.append(int(raw[i + 2:i + 4], 16))
                i += 2
            else:
                out.append(raw[i + 1])
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode('utf-8', errors='replace')


def read_texts(path):
    """(block, line number, text name, text) of every text_entry of the strings_* blocks."""
    texts = []
    current = None
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        words = line.split(None, 1)
        if not words:
            continue
        if words[0] in ('block', 'manifest', 'include'):
            current = None
            rest = words[1].split() if len(words) > 1 else []
            if words[0] == 'block' and rest and rest[0].startswith('strings_'):
                current = rest[0]
            continue
        if current is None or words[0] != 'text_entry':
            continue
        tokens = []
        i = line.find('"')
        while i >= 0:
            j = i + 1
            while j < len(line) and line[j] != '"':
                j += 2 if line[j] == '\\' else 1
            tokens.append(line[i + 1:j])
            i = line.find('"', j + 1)
        if len(tokens) >= 2:
            texts.append((current, number, tokens[0], decode(tokens[1])))
    return texts


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--stream', required=True, help='the stream description holding the language blocks')
    parser.add_argument('--font-page', action='append', required=True, metavar='PAGE=FILE',
                        help="a glyph page of the menu font (tessery_fontgen's output)")
    args = parser.parse_args(argv)

    drawn = read_pages(args.font_page)
    problems = []
    for block, number, name, text in read_texts(args.stream):
        lacking = sorted({ch for ch in text if ord(ch) not in drawn and ord(ch) not in NO_GLYPH_NEEDED})
        for ch in lacking:
            problems.append('%s:%d: %s text "%s" has "%s" (U+%04X), which the menu font does not draw' %
                            (args.stream, number, block, name, ch, ord(ch)))
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
