#!/usr/bin/env python3
"""The missing-text check over small trees of code and data: what counts as a use, and what fails."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check_texts.py')

IDS = textwrap.dedent('''\
    // names
    const char* const g_string_id_names[5] = {
        "alpha", nullptr, "beta_1", "beta_2", "gamma",
    };
    ''')


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding='utf-8') as f:
        f.write(textwrap.dedent(text))


def stream(entries_by_language):
    lines = []
    for language, entries in entries_by_language.items():
        lines.append('block strings_%s RAWD' % language)
        lines += ['  text_entry "%s" "%s text"' % (name, name) for name in entries]
    return '\n'.join(lines) + '\n'


class Check_Texts_Test(unittest.TestCase):
    def run_check(self, code_files, data_files, entries, languages=2, table_ids=None):
        with tempfile.TemporaryDirectory() as root:
            write(root, 'Code/Ids.cpp', IDS)
            for path, text in code_files.items():
                write(root, 'Code/' + path, text)
            for path, text in data_files.items():
                write(root, 'Data/' + path, text)
            write(root, 'Data/stream.txt', stream(entries))
            more = []
            if table_ids is not None:
                write(root, 'table_ids.txt', table_ids)
                more = ['--table-ids', root + '/table_ids.txt']
            done = subprocess.run([sys.executable, CHECK, '--code', root + '/Code', '--data', root + '/Data',
                                   '--stream', root + '/Data/stream.txt', '--ids', root + '/Code/Ids.cpp',
                                   '--languages', str(languages)] + more, capture_output=True, text=True)
            return done.returncode, done.stderr

    def test_uses_in_code_and_data_need_a_text_in_every_language(self):
        cases = [
            # (what, code, data, entries, expected status, expected in the errors)
            ('a literal in code', {'A.cpp': 'Text("alpha");'}, {}, {'en': ['alpha'], 'de': []}, 1,
             'text "alpha" is missing from strings_de'),
            ('present in both', {'A.cpp': 'Text("alpha");'}, {}, {'en': ['alpha'], 'de': ['alpha']}, 0, ''),
            ('a Lua look-up', {}, {'s.lua': 'x = LOCALIZATION_get_string_id("gamma")'},
             {'en': ['gamma'], 'de': []}, 1, 's.lua:1: text "gamma"'),
            ('a name pattern builds every matching id', {'A.cpp': 'snprintf(n, 9, "beta_%d", i);'}, {},
             {'en': ['beta_1', 'beta_2'], 'de': ['beta_1']}, 1, 'text "beta_2" is missing from strings_de'),
            ('a controls label by number', {'C.cpp': '{0, 4, "CONTROL_JUMP", 0},'}, {},
             {'en': ['gamma'], 'de': []}, 1, 'text "gamma"'),
            ('a level name by number', {}, {'w.lua': 'define_level("levels.a", grp, 2, "sky")'},
             {'en': ['beta_1'], 'de': []}, 1, 'text "beta_1"'),
            ('a literal that names no id is no use', {'A.cpp': 'Log("delta");'}, {}, {'en': [], 'de': []}, 0, ''),
            ('tests do not count', {'Tests/T.cpp': 'Text("alpha");'}, {}, {'en': [], 'de': []}, 0, ''),
        ]
        for what, code, data, entries, status, expected in cases:
            with self.subTest(what):
                got, errors = self.run_check(code, data, entries)
                self.assertEqual(status, got, errors)
                self.assertIn(expected, errors)

    def test_the_code_tables_ids_need_a_text_in_every_language(self):
        cases = [
            # (what, table lines, entries, expected status, expected in the errors)
            ('an id a table shows, missing in one language', '3 button prompts\n',
             {'en': ['beta_2'], 'de': []}, 1, 'the button prompts table (id 3): text "beta_2" is missing from strings_de'),
            ('found by number though no source names it', '4 levels\n0 levels\n',
             {'en': ['alpha', 'gamma'], 'de': ['alpha', 'gamma']}, 0, ''),
            ('an id without a name', '1 constants\n', {'en': [], 'de': []}, 1,
             'the constants table shows text id 1, which has no name'),
            ('an id past the table', '5 constants\n', {'en': [], 'de': []}, 1, 'shows text id 5'),
            ('a line that is no id', 'x constants\n', {'en': [], 'de': []}, 1, 'not an id: x constants'),
        ]
        for what, lines, entries, status, expected in cases:
            with self.subTest(what):
                got, errors = self.run_check({}, {}, entries, table_ids=lines)
                self.assertEqual(status, got, errors)
                self.assertIn(expected, errors)

    def test_a_language_block_too_few_is_an_error(self):
        status, errors = self.run_check({}, {}, {'en': []}, languages=2)
        self.assertEqual(1, status)
        self.assertIn('1 language blocks, 2 expected', errors)

    def test_the_game_data_is_complete(self):
        top = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'Game')
        done = subprocess.run([sys.executable, CHECK, '--code', top + '/Code', '--data', top + '/Data',
                               '--stream', top + '/Data/stream.txt',
                               '--ids', top + '/Code/System/Localization/Localization_Id_Names.cpp'],
                              capture_output=True, text=True)
        self.assertEqual(0, done.returncode, done.stderr)


if __name__ == '__main__':
    unittest.main()
