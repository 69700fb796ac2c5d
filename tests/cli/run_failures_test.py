"""Runs that cannot finish their work: output that cannot be written, input
that cannot be read, and output that names the input or a translation file."""

import os
import resource
import signal
import unittest

from halvetor_support.codings import TABLE_FILES
from halvetor_support.program import (skip_on_windows, skip_standard_identity_under_wine,
                                      skip_under_emulator, without_leak_checks)
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

FULL_DEVICE = "/dev/full"
LONG_TEXT = b"\xa4\x40 some text\n" * 200000  # many output buffers


class WriteErrors(unittest.TestCase):
    def test_output_that_cannot_be_written(self):
        # The output argument as the message names it, and how it is given.
        for data in [b"ab", LONG_TEXT]:
            for argument, stdout in [(FULL_DEVICE, None), ("-", FULL_DEVICE)]:
                with self.subTest(size=len(data), output=argument), Sandbox() as box:
                    result = box.run("-big", "-", "-ibm", argument, stdin=data, stdout=stdout)
                    self.assertEqual(result.stderr, box.message(
                        'Couldn\'t write output file: "%s"\n' % argument))
                    self.assertEqual(result.status, 1)

    def test_closed_pipe_is_a_write_error(self):
        # Windows has no SIGPIPE: a pipe whose reader has gone fails the write,
        # as on a POSIX host where the signal is ignored. One message, status
        # 1, whether the first write or a later one meets the closed pipe.
        for data in [b"ab", LONG_TEXT]:
            with self.subTest(size=len(data)), Sandbox() as box:
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    result = box.run("-big", "-", "-ibm", "-", stdin=data, stdout=write_end,
                                     before_exec=lambda: signal.signal(signal.SIGPIPE,
                                                                       signal.SIG_IGN))
                finally:
                    os.close(write_end)
                self.assertEqual(result.stderr, box.message(
                    'Couldn\'t write output file: "-"\n'))
                self.assertEqual(result.status, 1)

    def test_version_and_help_into_a_full_device(self):
        for argument in ["-version", "-help"]:
            with self.subTest(argument), Sandbox() as box:
                result = box.run(argument, stdout=FULL_DEVICE)
                self.assertEqual(result.stderr, box.message('Couldn\'t write output file: "-"\n'))
                self.assertEqual(result.status, 1)

    def test_nothing_to_write_is_no_write_error(self):
        # An empty conversion and an unknown pair write no byte to the output.
        with Sandbox() as box:
            result = box.run("-big", "-", "-ibm", FULL_DEVICE, stdin=b"")
            self.assertEqual((result.status, result.stderr), (0, b""))
            result = box.run("-gb", "-", "-gb", "-", stdin=b"ab", stdout=FULL_DEVICE)
            self.assertEqual(result.stderr, box.message("Unknown coding scheme(s)\n"))
            self.assertEqual(result.status, 0)


class ReadErrors(unittest.TestCase):
    def test_standard_input_that_is_a_directory(self):
        with Sandbox({"halvetgb.cod": b"AB\n"}) as box:
            for words in [("-gb", "-big"), ("-big", "-ibm")]:
                with self.subTest(words=words):
                    result = box.run(words[0], "-", words[1], "out", stdin=box.dir)
                    self.assertEqual(result.stderr,
                                     box.message('Couldn\'t read input file: "-"\n'))
                    self.assertEqual((result.status, result.stdout), (1, b""))
                    self.assertEqual(box.read("out"), b"")
                    result = box.run(words[0], "-", words[1], "-", stdin=box.dir)
                    self.assertEqual(result.stderr,
                                     box.message('Couldn\'t read input file: "-"\n'))
                    self.assertEqual((result.status, result.stdout), (1, b""))

    def test_unread_directory_input_is_no_error(self):
        # An unknown pair never reads its input.
        with Sandbox() as box:
            result = box.run("-gb", "-", "-gb", "-", stdin=box.dir)
            self.assertEqual(result.stderr, box.message("Unknown coding scheme(s)\n"))
            self.assertEqual((result.status, result.stdout), (0, b""))


class ClosedStandardStreams(unittest.TestCase):
    def test_closed_descriptors(self):
        # (closed descriptor, arguments, status, message on standard error or
        # None where standard error is the closed one, output file content or
        # None for no file). A closed standard stream cannot be read or
        # written; a file opened meanwhile never takes its place.
        read_error = 'Couldn\'t read input file: "-"\n'
        write_error = 'Couldn\'t write output file: "-"\n'
        cases = [
            (1, ["-version"], 1, write_error, None),
            (1, ["-help"], 1, write_error, None),
            (1, ["-big", "in", "-ibm", "-"], 1, write_error, None),
            (1, ["-big", "in", "-ibm", "out"], 0, "", b"\x8c\x40"),
            (0, ["-big", "-", "-ibm", "out"], 1, read_error, b""),
            (0, ["-big", "in", "-ibm", "out"], 0, "", b"\x8c\x40"),
            (2, ["-big", "in", "-ibm", "out"], 0, None, b"\x8c\x40"),
            (2, ["-big", "missing", "-ibm", "out"], 1, None, None),
            (2, ["-big", "in", "-ibm", FULL_DEVICE], 1, None, None),
        ]
        for fd, args, status, message, output in cases:
            with self.subTest(closed=fd, args=args), Sandbox() as box:
                box.write("in", b"\xa4\x40")
                result = box.run(*args, stdin=None, closed=(fd,))
                self.assertEqual(result.status, status)
                if message is not None:
                    self.assertEqual(result.stderr, box.message(message) if message else b"")
                if output is None:
                    self.assertFalse(box.exists("out"))
                else:
                    self.assertEqual(box.read("out"), output)


TEXT = b"\xa4\x40 text that must survive\n"


class OutputNamingTheInput(unittest.TestCase):
    def test_same_file_is_refused_before_anything_is_cut(self):
        # (input argument, standard input, output argument, standard output
        # appended to); "f" is the input file, "hard" a hard link to it and
        # "soft" a symlink to it. Whether the pair converts through a table,
        # by arithmetic or not at all: the refusal comes before the output
        # is opened.
        cases = [("f", None, "f", None), ("f", None, "./f", None), ("./f", None, "f", None),
                 ("f", None, "hard", None), ("f", None, "soft", None),
                 ("soft", None, "hard", None), ("f", None, "-", "f"),
                 ("-", "f", "f", None), ("-", "f", "-", "f"), ("-", "hard", "soft", None)]
        for words in [("-big", "-ibm"), ("-gb", "-big"), ("-xx", "-yy")]:
            for input_arg, stdin, output_arg, stdout in cases:
                case = (words, input_arg, stdin, output_arg, stdout)
                with self.subTest(case=case), Sandbox({"halvetgb.cod": b"AB\n"}) as box:
                    skip_standard_identity_under_wine(self, input_arg, output_arg)
                    box.write("f", TEXT)
                    os.link(box.path("f"), box.path("hard"))
                    os.symlink("f", box.path("soft"))
                    result = box.run(words[0], input_arg, words[1], output_arg,
                                     stdin=box.path(stdin) if stdin else None,
                                     stdout=box.path(stdout) if stdout else None)
                    self.assertEqual(result.stderr, box.message(
                        'Input and output are the same file: "%s"\n' % output_arg))
                    self.assertEqual(result.status, 1)
                    self.assertEqual(box.read("f"), TEXT)

    def test_missing_input_comes_first(self):
        with Sandbox() as box:
            result = box.run("-big", "nothing", "-ibm", "nothing")
            self.assertEqual(result.stderr,
                             box.message('Couldn\'t open input file: "nothing"\n'))
            self.assertEqual(result.status, 1)

    def test_other_files_are_not_the_same(self):
        # A copy with the same text, and devices, which are no regular files.
        with Sandbox() as box:
            box.write("f", TEXT)
            box.write("copy", TEXT)
            result = box.run("-big", "f", "-ibm", "copy")
            self.assertEqual((result.status, result.stderr), (0, b""))
            self.assertEqual(box.read("copy"), b"\x8c\x40 text that must survive\r\n")
            result = box.run("-big", os.devnull, "-ibm", os.devnull)
            self.assertEqual((result.status, result.stderr), (0, b""))
            result = box.run("-big", "-", "-ibm", "-", stdin=None, stdout=os.devnull)
            self.assertEqual((result.status, result.stderr), (0, b""))


@skip_on_windows("the limit on open descriptors is a POSIX process limit")
@skip_under_emulator("the emulator's own descriptors count against the limit")
class DescriptorsRunningOut(unittest.TestCase):
    def test_each_file_says_it_could_not_be_opened_for_lack_of_descriptors(self):
        # The limit raised one by one from the three standard descriptors:
        # each file the run opens in its turn fails for lack of one, with
        # the reason, until the run succeeds. Word files are read and closed
        # before the output is opened. A sanitizer's runtime is a shared
        # library that the loader needs a descriptor to open: the lowest
        # limits, where the loader gives up with its status 127 before the
        # program starts, are passed over, and the input's message with them.
        too_many = ": too many open files"
        with Sandbox({"halvetgb.cod": b"\xb0\xda\n", "halvetgb.wrd": b""}) as box:
            box.write("in.txt", b"\xa1\xa1\n")
            opens = {
                "input": 'Couldn\'t open input file: "in.txt"%s\n' % too_many,
                "table": 'Couldn\'t open translation file: "%s"%s\n'
                         % (box.table_path("halvetgb.cod"), too_many),
                "words": 'Couldn\'t open word file "%s"%s\n'
                         % (box.table_path("halvetgb.wrd"), too_many),
                "output": 'Couldn\'t open output file: "out.txt"%s\n' % too_many,
            }
            for words, failing in [("off", ["input", "table", "output"]),
                                   ("on", ["input", "table", "words"])]:
                with self.subTest(words=words):
                    seen, passed_over = [], 0
                    for limit in range(3, 20):
                        result = box.run("-gb", "in.txt", "-big", "out.txt",
                                         env=dict(without_leak_checks(), HALVWORDS=words),
                                         before_exec=lambda limit=limit: resource.setrlimit(
                                             resource.RLIMIT_NOFILE, (limit, limit)))
                        if result.status == 0:
                            break
                        if not seen and result.status == 127:
                            passed_over += 1
                            continue
                        self.assertEqual(result.status, 1, result)
                        if result.stderr not in seen:
                            seen.append(result.stderr)
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    self.assertEqual(box.read("out.txt"), b"\xb0\xda\r\n")
                    expected = [box.message(opens[name]) for name in failing]
                    self.assertEqual(seen, expected[1:] if passed_over else expected)
                    os.remove(box.path("out.txt"))


# Each translation file with a text of its own, so that a swap shows too.
TABLES = {name: b"%c%c\n" % (0xB0 + i, 0xA1 + i) * 3 for i, name in enumerate(TABLE_FILES)}


class OutputNamingATranslationFile(unittest.TestCase):
    def test_translation_file_as_output_is_refused_before_it_is_cut(self):
        # (output argument, standard output appended to); "link" is a
        # symlink to the table. A table the conversion loads, one it does
        # not, words with no converter: the refusal comes before all that.
        cases = []
        for name in TABLE_FILES:
            cases += [(name, None), ("./" + name, None), ("-", name)]
        cases.append(("link", None))
        for words in [("-gb", "-big"), ("-big", "-ibm"), ("-xx", "-yy")]:
            for output_arg, stdout in cases:
                with self.subTest(words=words, output=output_arg, stdout=stdout), \
                        Sandbox(TABLES) as box:
                    skip_standard_identity_under_wine(self, output_arg)
                    box.write("in", TEXT)
                    os.symlink("halvetbj.cod", box.path("link"))
                    result = box.run(words[0], "in", words[1], output_arg,
                                     stdout=box.path(stdout) if stdout else None)
                    self.assertEqual(result.stderr, box.message(
                        'Output would overwrite a translation file: "%s"\n' % output_arg))
                    self.assertEqual(result.status, 1)
                    for name, content in TABLES.items():
                        self.assertEqual(box.read(name), content, name)

    def test_a_table_that_is_a_symlink_is_refused_as_output(self):
        # The program's files may be links to files kept elsewhere: the link
        # and its file are the table, by either name. Neither is the table
        # the run loads, so only the look at the directory's files finds
        # them.
        for name, kind in [("halvetbj.cod", "translation"), ("halvetjb.wrd", "word")]:
            with self.subTest(name), Sandbox(TABLES) as box:
                box.write("in", TEXT)
                os.mkdir(box.path("store"))
                box.write("store/kept", TABLES["halvetbj.cod"])
                if box.exists(name):
                    os.remove(box.path(name))
                os.symlink(os.path.join("store", "kept"), box.path(name))
                for output in (name, os.path.join("store", "kept")):
                    result = box.run("-gb", "in", "-big", output)
                    self.assertEqual((result.status, result.stderr), (1, box.message(
                        'Output would overwrite a %s file: "%s"\n' % (kind, output))), output)
                    self.assertEqual(box.read("store/kept"), TABLES["halvetbj.cod"])

    def test_files_of_the_same_names_elsewhere_are_written(self):
        # Only the tables beside the program count: a file of the same name
        # in another directory, or a copy of a table, is an output like any.
        with Sandbox(TABLES) as box:
            box.write("in", b"\xa4\x40\n")
            os.mkdir(box.path("elsewhere"))
            box.write("elsewhere/halvetbg.cod", TABLES["halvetbg.cod"])
            box.write("copy.cod", TABLES["halvetbg.cod"])
            for output in ("elsewhere/halvetbg.cod", "copy.cod"):
                with self.subTest(output):
                    result = box.run("-big", "in", "-ibm", output)
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    self.assertEqual(box.read(output), b"\x8c\x40\r\n")


if __name__ == "__main__":
    main()
