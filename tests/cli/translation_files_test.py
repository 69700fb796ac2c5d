"""How translation files are read, seen through the conversions that use
them: every entry a crafted file fills, leaves at -1 -1 (written FF FF) or
leaves at 0 0 (written 00 00)."""

import os
import unittest

from halvetor_support.codings import (BIG5_SUBSTITUTE, big5_codes, numbered_record, numbered_table,
                                      row_94_codes)
from halvetor_support.program import skip_on_windows
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

GB_CODES = row_94_codes()
UNFILLED = b"\x00\x00"
PAST_LAST_RECORD = b"\xff\xff"

# A translation file, and what GB 2312 to Big5 writes for entries 1, 2, ...
LOADER_CASES = [
    ("records with line ends", b"AB\nCD\n", [b"AB", b"CD", PAST_LAST_RECORD, UNFILLED]),
    ("last line end missing", b"AB\nCD", [b"AB", b"CD", UNFILLED, UNFILLED]),
    ("cut after a record's first byte", b"AB\nC", [b"AB", b"C\xff", UNFILLED]),
    ("cut after a record's second byte", b"AB\nCD\nEF",
     [b"AB", b"CD", b"EF", UNFILLED]),
    ("empty file", b"", [PAST_LAST_RECORD, UNFILLED, UNFILLED]),
    ("CR LF line ends", b"AB\r\nCD\r\n", [b"AB", b"CD", PAST_LAST_RECORD, UNFILLED]),
    ("carriage returns dropped anywhere", b"\rA\rB\r\r\nCD\n\r",
     [b"AB", b"CD", PAST_LAST_RECORD, UNFILLED]),
    ("0x1A ends the file after a record", b"AB\n\x1aCD\nEF\n",
     [b"AB", PAST_LAST_RECORD, UNFILLED]),
    ("0x1A ends the file inside a record", b"AB\nC\x1aD\nEF\n", [b"AB", b"C\xff", UNFILLED]),
    ("0x1A as the first byte", b"\x1aAB\n", [PAST_LAST_RECORD, UNFILLED]),
    ("0xFF is a byte, not the end", b"\xff\xa1\nC\xff\n\xff\xff\xff",
     [b"\xff\xa1", b"C\xff", b"\xff\xff", PAST_LAST_RECORD, UNFILLED]),
    ("any third byte separates", b"ABxCD\xa1EF", [b"AB", b"CD", b"EF", UNFILLED]),
    ("a space record has no equivalent", b" Z\n  \nCD\n",
     [BIG5_SUBSTITUTE, BIG5_SUBSTITUTE, b"CD", PAST_LAST_RECORD]),
    ("0 0 is no mark", b"\x00\x00\n", [b"\x00\x00", PAST_LAST_RECORD]),
]


def convert_entries(box, count, source="-gb", target="-big", codes=GB_CODES):
    """Converts the codes of entries 1 to count; the two bytes written for each."""
    result = box.convert(source, target, b"".join(codes[:count]))
    assert (result.status, result.stderr) == (0, b""), result
    written = result.stdout
    assert len(written) == 2 * count, result
    return [written[i:i + 2] for i in range(0, len(written), 2)]


class TranslationFiles(unittest.TestCase):
    def test_loader_cases(self):
        for name, content, expected in LOADER_CASES:
            with self.subTest(name), Sandbox({"halvetgb.cod": content}) as box:
                self.assertEqual(convert_entries(box, len(expected)), expected)

    def test_last_entries_of_full_files(self):
        # GB 2312 FE FE is entry 8,836 and Big5 FE FE entry 14,758, the last
        # of each grid; a full file ending with its line end leaves nothing
        # unfilled before them.
        for source, target, table, codes in [("-gb", "-big", "halvetgb.cod", GB_CODES),
                                             ("-big", "-gb", "halvetbg.cod", big5_codes())]:
            with self.subTest(source=source), Sandbox({table: numbered_table(len(codes))}) as box:
                written = convert_entries(box, len(codes), source, target, codes)
                self.assertEqual(written, [numbered_record(n) for n in range(1, len(codes) + 1)])

    def test_oversize_file_fills_the_table_and_no_more(self):
        # More records than the table holds: the reading stops at the last
        # entry, without a message, and the conversion runs.
        with Sandbox({"halvetbg.cod": numbered_table(40000)}) as box:
            codes = big5_codes()
            written = convert_entries(box, len(codes), "-big", "-gb", codes)
            self.assertEqual(written, [numbered_record(n) for n in range(1, len(codes) + 1)])

    def test_file_that_never_ends(self):
        # A table path that never ends: the reading stops at the last entry.
        with Sandbox() as box:
            os.symlink("/dev/zero", box.path("halvetgb.cod"))
            self.assertEqual(convert_entries(box, 3), [UNFILLED] * 3)
            result = box.convert("-gb", "-big", GB_CODES[-1])
            self.assertEqual((result.status, result.stdout), (0, UNFILLED))

    def test_file_that_cannot_be_read_cannot_be_opened(self):
        # A directory opens for reading on Linux; only reading it fails.
        # Nor does a symlink that leads nowhere.
        for make in ["directory", "dangling symlink"]:
            with self.subTest(make), Sandbox() as box:
                if make == "directory":
                    os.mkdir(box.path("halvetgb.cod"))
                else:
                    os.symlink(box.path("nowhere"), box.path("halvetgb.cod"))
                box.write("in", b"\xa1\xa1")
                result = box.run("-gb", "in", "-big", "out")
                self.assertEqual(result.stderr, box.message(
                    'Couldn\'t open translation file: "%s"\n' % box.table_path("halvetgb.cod")))
                self.assertEqual((result.status, result.stdout), (1, b""))
                self.assertFalse(box.exists("out"))

    @skip_on_windows("file names are the same in any case there")
    def test_table_file_names_are_case_exact(self):
        with Sandbox({"HALVETGB.COD": b"AB\n", "halvetgb.cod.bak": b"AB\n"}) as box:
            result = box.convert("-gb", "-big", b"\xa1\xa1")
            self.assertEqual(result.status, 1)
            self.assertEqual(result.stderr, box.message(
                'Couldn\'t open translation file: "%s"\n' % box.table_path("halvetgb.cod")))


if __name__ == "__main__":
    main()
