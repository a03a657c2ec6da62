#!/usr/bin/env python3
"""The font-coverage check over small glyph pages and language blocks: which characters it asks of
the font, and what it names when one is missing."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check_glyphs.py')


def page(drawn, count=256):
    """A glyph page of count entries whose codes in drawn (offsets in the page) have an advance."""
    entries = []
    for code in range(count):
        advance = 0.5 if code in drawn else -1.0
        entries.append(struct.pack('<9f', 0, 0, 0, 0, 0, 0, 0, 0, advance) + bytes(8))
    return b''.join(entries)


# Page 0: space to "~" and the Latin-1 letters; page 1 (when given): only "œ" (0x153).
PAGE_0 = page(set(range(32, 127)) | set(range(160, 256)))
PAGE_1 = page({0x53}, 0x80)


class Check_Glyphs_Test(unittest.TestCase):
    def run_check(self, blocks, pages):
        with tempfile.TemporaryDirectory() as root:
            lines = []
            for block, texts in blocks.items():
                lines.append('block %s RAWD' % block)
                lines += ['  text_entry "%s" "%s"' % item for item in texts]
            lines.append('block other RAWD')
            lines.append('  text_entry "not_a_text" "\u2026"')
            with open(os.path.join(root, 'stream.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(lines) + '\n')
            args = []
            for number, data in pages.items():
                path = os.path.join(root, 'page%d.bin' % number)
                with open(path, 'wb') as f:
                    f.write(data)
                args += ['--font-page', '%d=%s' % (number, path)]
            done = subprocess.run([sys.executable, CHECK, '--stream', os.path.join(root, 'stream.txt')] + args,
                                  capture_output=True, text=True)
            return done.returncode, done.stderr

    def test_every_character_of_the_language_blocks_must_be_drawn(self):
        both = {0: PAGE_0, 1: PAGE_1}
        cases = [
            # (what, blocks, pages, status, expected in the errors)
            ('plain and Latin-1 letters', {'strings_de': [('a', 'Grüße, Tür')]}, {0: PAGE_0}, 0, ''),
            ('escapes are read as the packer reads them',
             {'strings_en': [('a', 'one\\ntwo\\t\\"three\\"\\x41')]}, {0: PAGE_0}, 0, ''),
            ('a letter of the second page without it', {'strings_fr': [('heart', 'C\u0153ur')]}, {0: PAGE_0}, 1,
             'strings_fr text "heart" has "\u0153" (U+0153), which the menu font does not draw'),
            ('the same letter with the second page', {'strings_fr': [('heart', 'C\u0153ur')]}, both, 0, ''),
            ('a byte escape that makes the letter', {'strings_fr': [('heart', 'C\\xC5\\x93ur')]}, {0: PAGE_0}, 1,
             '(U+0153)'),
            ('a character of no page', {'strings_it': [('dots', 'Ricordi\u2026')]}, both, 1,
             'strings_it text "dots" has "\u2026" (U+2026)'),
            ('a control character', {'strings_es': [('bell', 'a\\x07b')]}, both, 1, '(U+0007)'),
        ]
        for what, blocks, pages, status, expected in cases:
            with self.subTest(what):
                code, errors = self.run_check(blocks, pages)
                self.assertEqual(status, code, errors)
                self.assertIn(expected, errors)

    def test_each_missing_character_is_named_once_per_text_with_its_line(self):
        code, errors = self.run_check({'strings_en': [('fine', 'ok'), ('bad', '\u2026 and \u2026 and \u20ac')]},
                                      {0: PAGE_0})
        self.assertEqual(1, code)
        lines = errors.strip().split('\n')
        self.assertEqual(2, len(lines), errors)
        self.assertIn('stream.txt:3: strings_en text "bad"', lines[0])
        self.assertIn('(U+2026)', lines[0])
        self.assertIn('(U+20AC)', lines[1])


if __name__ == '__main__':
    unittest.main()
