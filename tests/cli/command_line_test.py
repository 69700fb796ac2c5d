"""The argument cases, the opening of input and output, the dispatch to the
converters, and the messages and exit statuses of each, through the real
program."""

import os
import unittest

from halvetor_support.codings import BIG5_SUBSTITUTE, TABLE_FILES, numbered_record, numbered_table
from halvetor_support.program import FILE_NAME, skip_on_windows, skip_under_emulator
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

USAGE = (
    "Wrong number of arguments.\n"
    "\n"
    "Usage:\n"
    "    halvetor -version   Gives you the current version.\n"
    "\n"
    "    halvetor <coding1> infile <coding2> outfile\n"
    "                   Converts from one coding to another.\n"
    "                   Infile and outfile can be either a\n"
    "                   filename or \"-\", meaning stdin or\n"
    "                   stdout.  The codings are \"-jis\",\n"
    "                   \"-ibm\", \"-gb\", and \"-big\".\n"
    "\n")

UNKNOWN_PAIR = "Unknown coding scheme(s)\n"


class OneArgument(unittest.TestCase):
    def test_version_line(self):
        with Sandbox() as box:
            result = box.run("-version")
            self.assertEqual(result.stdout, box.message("Halvetor Version 0.11\n"))
            self.assertEqual(result.stderr, b"")
            self.assertEqual(result.status, 0)

    def test_help_text_has_no_prefix(self):
        with Sandbox() as box:
            result = box.run("-help")
            self.assertEqual(result.stdout, b"There is no help so far!\r\n")
            self.assertEqual(result.stderr, b"")
            self.assertEqual(result.status, 0)

    def test_other_single_arguments_write_nothing(self):
        for argument in ["-VERSION", "-Help", "-vers", "-version ", "-helpx", "-", "", "-gb",
                         "file.txt"]:
            with self.subTest(argument=argument), Sandbox() as box:
                result = box.run(argument)
                self.assertEqual((result.status, result.stdout, result.stderr), (0, b"", b""))
                self.assertEqual(sorted(os.listdir(box.dir)), [FILE_NAME])


class WrongNumberOfArguments(unittest.TestCase):
    def test_usage_text_on_standard_error(self):
        for args in [[], ["-version", "x"], ["-help", "-help"], ["-gb", "in", "-big"],
                     ["-gb", "in", "-big", "out", "extra"], ["a", "b", "c", "d", "e", "f"]]:
            with self.subTest(args=args), Sandbox() as box:
                box.write("in", b"text\n")
                result = box.run(*args)
                self.assertEqual(result.stderr, box.message(USAGE))
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 1)
                self.assertFalse(box.exists("out"))

    def test_usage_text_is_exactly_four_hundred_characters(self):
        # The text alone, before the format's own line feed.
        self.assertEqual(len(USAGE) - 1, 400)


class OpeningInputAndOutput(unittest.TestCase):
    def test_missing_input_touches_no_output(self):
        # Whatever the coding words: the input is opened before they count.
        for words in [("-gb", "-big"), ("-gb", "-gb"), ("-xx", "-yy"), ("-big", "-ibm")]:
            with self.subTest(words=words), Sandbox() as box:
                box.write("out", b"keep")
                result = box.run(words[0], "missing.txt", words[1], "out")
                self.assertEqual(result.stderr,
                                 box.message('Couldn\'t open input file: "missing.txt"\n'))
                self.assertEqual(result.status, 1)
                self.assertEqual(box.read("out"), b"keep")
                result = box.run(words[0], "missing.txt", words[1], "new")
                self.assertEqual(result.status, 1)
                self.assertFalse(box.exists("new"))

    def test_input_that_is_a_directory_cannot_be_opened(self):
        with Sandbox() as box:
            os.mkdir(box.path("folder"))
            result = box.run("-big", "folder", "-ibm", "out")
            self.assertEqual(result.stderr, box.message('Couldn\'t open input file: "folder"\n'))
            self.assertEqual((result.status, result.stdout), (1, b""))
            self.assertFalse(box.exists("out"))

    def test_output_that_cannot_be_opened(self):
        # Unwritable for root too: a missing directory, a path through a
        # regular file, a directory.
        for output in ["no/such/dir/out", "in/out", "."]:
            with self.subTest(output=output), Sandbox() as box:
                box.write("in", b"\xa4\x40\n")
                result = box.run("-big", "in", "-ibm", output)
                self.assertEqual(result.stderr,
                                 box.message('Couldn\'t open output file: "%s"\n' % output))
                self.assertEqual((result.status, result.stdout), (1, b""))
                self.assertEqual(box.read("in"), b"\xa4\x40\n")

    def test_file_and_standard_stream_arguments(self):
        # Big5 A4 40 is IBM 555 8C 40, with no translation file.
        data, converted = b"a\xa4\x40\n", b"a\x8c\x40\r\n"
        with Sandbox() as box:
            box.write("in", data)
            self.assertEqual(box.run("-big", "in", "-ibm", "out").status, 0)
            self.assertEqual(box.read("out"), converted)
            result = box.run("-big", "in", "-ibm", "-")
            self.assertEqual((result.status, result.stdout, result.stderr), (0, converted, b""))
            result = box.run("-big", "-", "-ibm", "out2", stdin=data)
            self.assertEqual((result.status, result.stdout, result.stderr), (0, b"", b""))
            self.assertEqual(box.read("out2"), converted)
            result = box.run("-big", "-", "-ibm", "-", stdin=box.path("in"))
            self.assertEqual((result.status, result.stdout), (0, converted))

    def test_only_a_lone_hyphen_is_a_standard_stream(self):
        with Sandbox() as box:
            box.write("--", b"\xa4\x40")
            result = box.run("-big", "--", "-ibm", "-x", stdin=b"ignored")
            self.assertEqual((result.status, result.stdout, result.stderr), (0, b"", b""))
            self.assertEqual(box.read("-x"), b"\x8c\x40")

    def test_existing_output_is_cut_to_the_new_text(self):
        with Sandbox() as box:
            box.write("in", b"ab")
            box.write("out", b"a much longer old content\n" * 100)
            self.assertEqual(box.run("-big", "in", "-ibm", "out").status, 0)
            self.assertEqual(box.read("out"), b"ab")


class WhatEndsARunFirst(unittest.TestCase):
    def test_checks_come_in_order_and_before_the_output_is_opened(self):
        # The input, the coding words, the translation file, the files the
        # output must not be, then the output: a run that cannot convert
        # leaves an existing output as it was. "in" is the input; only
        # halvetbg.cod lies beside the program.
        table_missing = 'Couldn\'t open translation file: "%s"\n'
        cases = [
            # words, input, output, message, status
            (("-gb", "-big"), "missing", "out", 'Couldn\'t open input file: "missing"\n', 1),
            (("-gb", "-big"), "in", "no/such/dir/out", table_missing, 1),
            (("-gb", "-big"), "in", "in", table_missing, 1),
            (("-gb", "-big"), "in", "out", table_missing, 1),
            (("-big", "-gb"), "in", "in", 'Input and output are the same file: "in"\n', 1),
            (("-big", "-gb"), "in", "no/such/dir/out",
             'Couldn\'t open output file: "no/such/dir/out"\n', 1),
            (("-xx", "-yy"), "in", "in", 'Input and output are the same file: "in"\n', 1),
            (("-xx", "-yy"), "in", "halvetbg.cod",
             'Output would overwrite a translation file: "halvetbg.cod"\n', 1),
        ]
        for words, input_arg, output_arg, message, status in cases:
            with self.subTest(words=words, input=input_arg, output=output_arg), \
                    Sandbox({"halvetbg.cod": b"AB\n"}) as box:
                box.write("in", b"\xa1\xa1\n")
                box.write("out", b"kept")
                if "%s" in message:
                    message = message % box.table_path("halvetgb.cod")
                result = box.run(words[0], input_arg, words[1], output_arg)
                self.assertEqual((result.stderr, result.status), (box.message(message), status))
                self.assertEqual((box.read("in"), box.read("out"), box.read("halvetbg.cod")),
                                 (b"\xa1\xa1\n", b"kept", b"AB\n"))


class UnknownPairs(unittest.TestCase):
    def test_unknown_pair_leaves_an_empty_output_and_status_zero(self):
        pairs = [("-gb", "-gb"), ("-big", "-big"), ("-ibm", "-ibm"), ("-jis", "-jis"),
                 ("-jis", "-ibm"), ("-ibm", "-jis"), ("-GB", "-BIG"), ("-gb", "-Big"),
                 ("-gb ", "-big"), ("-gbx", "-big"), ("gb", "big"), ("-euc", "-big"),
                 ("-", "-"), ("", "")]
        for first, second in pairs:
            with self.subTest(pair=(first, second)), Sandbox() as box:
                box.write("in", b"\xa1\xa1text\n")
                box.write("out", b"old content")
                result = box.run(first, "in", second, "out")
                self.assertEqual(result.stderr, box.message(UNKNOWN_PAIR))
                self.assertEqual((result.status, result.stdout), (0, b""))
                self.assertEqual(box.read("out"), b"")
                result = box.run(first, "in", second, "fresh")
                self.assertEqual(box.read("fresh"), b"")
                self.assertEqual(box.read("in"), b"\xa1\xa1text\n")

    def test_unknown_pair_to_standard_output_writes_nothing_there(self):
        with Sandbox() as box:
            result = box.run("-ibm", "-", "-jis", "-", stdin=b"\x89\x40")
            self.assertEqual(result.stderr, box.message(UNKNOWN_PAIR))
            self.assertEqual((result.status, result.stdout), (0, b""))


# Every row of the converter table: the words, the translation file it
# loads (None for arithmetic alone), that file's content, an input and its
# converted text. Record n of a numbered table holds numbered_record(n).
NUMBERED = numbered_table(200)
ROWS = [
    ("-gb", "-big", "halvetgb.cod", NUMBERED, b"\xa1\xa2", numbered_record(2)),
    ("-gb", "-ibm", "halvetgb.cod", b"\xa1\x40\n\xa1\x41\n", b"\xa1\xa2", b"\x89\x41"),
    ("-gb", "-jis", "halvetgj.cod", NUMBERED, b"\xa1\xa2", numbered_record(2)),
    ("-big", "-gb", "halvetbg.cod", NUMBERED, b"\xa1\x41", numbered_record(2)),
    ("-big", "-ibm", None, None, b"\xa1\x41", b"\x89\x41"),
    ("-big", "-jis", "halvetbj.cod", NUMBERED, b"\xa1\x41", numbered_record(2)),
    ("-jis", "-gb", "halvetjg.cod", NUMBERED, b"\xa1\xa2", numbered_record(2)),
    ("-jis", "-big", "halvetjb.cod", NUMBERED, b"\xa1\xa2", numbered_record(2)),
    ("-ibm", "-big", None, None, b"\x89\x41", b"\xa1\x41"),
    ("-ibm", "-gb", "halvetbg.cod", NUMBERED, b"\x89\x41", numbered_record(2)),
]


class Dispatch(unittest.TestCase):
    def test_each_row_loads_its_own_file(self):
        # Only the row's own file lies beside the program; every other name
        # would be missing.
        for first, second, table, content, data, expected in ROWS:
            with self.subTest(row=(first, second)), Sandbox() as box:
                if table is not None:
                    box.write(table, content)
                result = box.run(first, "-", second, "-", stdin=b"x" + data + b"\n")
                self.assertEqual(result.stderr, b"")
                self.assertEqual((result.status, result.stdout),
                                 (0, b"x" + expected + b"\r\n"))

    def test_missing_translation_file_names_the_full_path(self):
        for first, second, table, _content, _data, _expected in ROWS:
            if table is None:
                continue
            with self.subTest(row=(first, second)), Sandbox() as box:
                # Every other table is present; the row's own is missing.
                for other in TABLE_FILES:
                    if other != table:
                        box.write(other, numbered_table(10))
                # Empty input: the table is still loaded first, before the
                # output is opened, so no output is made and none is cut.
                result = box.run(first, "-", second, "out", stdin=b"")
                self.assertEqual(result.stderr, box.message(
                    'Couldn\'t open translation file: "%s"\n' % box.table_path(table)))
                self.assertEqual(result.status, 1)
                self.assertFalse(box.exists("out"))
                box.write("out", b"kept")
                result = box.run(first, "-", second, "out", stdin=b"\xa1\xa1")
                self.assertEqual(result.status, 1)
                self.assertEqual(box.read("out"), b"kept")

    def test_rows_without_a_table_need_none(self):
        for first, second, table, _content, data, expected in ROWS:
            if table is not None:
                continue
            with self.subTest(row=(first, second)), Sandbox() as box:
                result = box.run(first, "-", second, "-", stdin=data)
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (0, expected, b""))
                result = box.run(first, "-", second, "out", stdin=b"")
                self.assertEqual((result.status, result.stderr), (0, b""))
                self.assertEqual(box.read("out"), b"")
                self.assertEqual(sorted(os.listdir(box.dir)), sorted([FILE_NAME, "out"]))

    @skip_on_windows("Wine names a program started through a symlink by the link")
    def test_tables_come_from_the_program_directory(self):
        # Not from the working directory, and through a symlink the program's
        # real path is the prefix and its real directory holds the tables.
        with Sandbox({"halvetgb.cod": b"\xa4\x40\n"}) as box, Sandbox() as elsewhere:
            elsewhere.write("halvetgb.cod", b"\xb0\xb0\n")
            os.symlink(box.program, elsewhere.path("linked"))
            result = box.run("-gb", "-", "-big", "-", stdin=b"\xa1\xa1",
                             program=elsewhere.path("linked"), cwd=elsewhere.dir)
            self.assertEqual((result.status, result.stdout), (0, b"\xa4\x40"))
            os.remove(box.path("halvetgb.cod"))
            result = box.run("-gb", "-", "-big", "-", stdin=b"\xa1\xa1",
                             program=elsewhere.path("linked"), cwd=elsewhere.dir)
            self.assertEqual(result.stderr, box.message(
                'Couldn\'t open translation file: "%s"\n' % box.path("halvetgb.cod")))
            self.assertEqual(result.status, 1)

    @skip_under_emulator("the emulator gives the program an argv[0] of its own")
    def test_prefix_is_the_program_file_whatever_argv0_says(self):
        with Sandbox() as box:
            for argv0 in ["halvetor", "", "/elsewhere/other-name"]:
                with self.subTest(argv0=argv0):
                    result = box.run("-version", argv0=argv0)
                    self.assertEqual(result.stdout, box.message("Halvetor Version 0.11\n"))
                    result = box.run("-gb", "missing", "-big", "out", argv0=argv0)
                    self.assertEqual(result.stderr,
                                     box.message('Couldn\'t open input file: "missing"\n'))

    def test_chinese_and_japanese_file_names(self):
        # Names are bytes on Linux and UTF-16 on Windows: either way the files
        # given are opened and created, and a message names them as typed.
        with Sandbox({"halvetgb.cod": b"\xa4\x40\n"}) as box:
            box.write("国.txt", b"\xa1\xa1\n")
            result = box.run("-gb", "国.txt", "-big", "國.txt")
            self.assertEqual((result.status, result.stderr), (0, b""))
            self.assertEqual(box.read("國.txt"), b"\xa4\x40\r\n")
            result = box.run("-big", "存在しない.txt", "-gb", "出力.txt")
            self.assertEqual(result.stderr, box.message(
                'Couldn\'t open input file: "存在しない.txt"\n'.encode()))
            self.assertEqual(result.status, 1)
            self.assertFalse(box.exists("出力.txt"))

    def test_relative_arguments_are_taken_from_the_working_directory(self):
        with Sandbox({"halvetgb.cod": b"\xa4\x40\n"}) as box, Sandbox() as work:
            work.write("in", b"\xa1\xa1\xa1\xa2")
            result = box.run("-gb", "in", "-big", "out", cwd=work.dir)
            self.assertEqual((result.status, result.stderr), (0, b""))
            self.assertEqual(work.read("out"), b"\xa4\x40\xff\xff")

    def test_substitute_of_the_target_coding(self):
        # A pair outside the source grid has no equivalent in any row.
        with Sandbox({"halvetgb.cod": b""}) as box:
            result = box.convert("-gb", "-big", b"\xa0\xa1")
            self.assertEqual((result.status, result.stdout), (0, BIG5_SUBSTITUTE))


if __name__ == "__main__":
    main()
