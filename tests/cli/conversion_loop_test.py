"""The conversion loop through the real program: which bytes start a pair,
what every pair becomes, what a lead byte before a line end becomes, JIS
EUC's half-width katakana and JIS X 0212 characters, and the text-stream
rules of the input and the output."""

import random
import subprocess
import unittest

from halvetor_support.codings import (BIG5_SUBSTITUTE, GB_SUBSTITUTE, IBM_SUBSTITUTE,
                                      JIS_SUBSTITUTE, big5_entry,
                                      numbered_record, numbered_table, row_94_entry)
from halvetor_support.program import UNDER_WINE, skip_on_windows, stream_buffer_size
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

# The six table routes: words, the file, the entry number of a source pair
# (None outside the source grid) and the target's substitute.
TABLE_ROUTES = [
    ("-gb", "-big", "halvetgb.cod", row_94_entry, BIG5_SUBSTITUTE),
    ("-gb", "-jis", "halvetgj.cod", row_94_entry, JIS_SUBSTITUTE),
    ("-big", "-gb", "halvetbg.cod", big5_entry, GB_SUBSTITUTE),
    ("-big", "-jis", "halvetbj.cod", big5_entry, JIS_SUBSTITUTE),
    ("-jis", "-gb", "halvetjg.cod", row_94_entry, GB_SUBSTITUTE),
    ("-jis", "-big", "halvetjb.cod", row_94_entry, BIG5_SUBSTITUTE),
]

FULL = numbered_table(15999)

# Bytes that the input stream itself acts on, and the line feed, which no
# lead byte takes as its second byte.
CR, EOF_MARK, LF = 0x0D, 0x1A, 0x0A

# JIS EUC's single shifts: a half-width katakana, a JIS X 0212 character.
SS2, SS3 = 0x8E, 0x8F

# Every route, table or arithmetic: words, the table it needs (or None), its
# first lead byte and its target's substitute.
EVERY_ROUTE = [(s, t, table, 0xA0, substitute) for s, t, table, _, substitute in TABLE_ROUTES] + [
    ("-gb", "-ibm", "halvetgb.cod", 0xA0, IBM_SUBSTITUTE),
    ("-big", "-ibm", None, 0xA0, IBM_SUBSTITUTE),
    ("-ibm", "-big", None, 0x89, BIG5_SUBSTITUTE),
    ("-ibm", "-gb", "halvetbg.cod", 0x89, GB_SUBSTITUTE)]


def single_bytes(below, source):
    skipped = (CR, EOF_MARK, LF) + ((SS2, SS3) if source == "-jis" else ())
    return bytes(b for b in range(below) if b not in skipped)


def every_pair():
    """Every lead byte 0xA0 to 0xFF with every byte the stream hands on after
    it as its second byte (a carriage return would be dropped, 0x1A would
    end the input, a line feed ends the character)."""
    return [(lead, trail) for lead in range(0xA0, 0x100) for trail in range(0x100)
            if trail not in (CR, EOF_MARK, LF)]


class Pairs(unittest.TestCase):
    def test_every_pair_of_every_table_route(self):
        # Entry n of the full numbered table is numbered_record(n); a pair
        # outside the source grid (lead 0xA0 or 0xFF, a trail byte outside
        # the grid) has no equivalent.
        pairs = every_pair()
        data = b"".join(bytes(p) for p in pairs)
        for source, target, table, entry, substitute in TABLE_ROUTES:
            with self.subTest(route=(source, target)), Sandbox({table: FULL}) as box:
                result = box.convert(source, target, data)
                self.assertEqual((result.status, result.stderr), (0, b""))
                expected = [substitute if entry(*p) is None else numbered_record(entry(*p))
                            for p in pairs]
                written = [result.stdout[i:i + 2] for i in range(0, len(result.stdout), 2)]
                self.assertEqual(len(written), len(pairs))
                for pair, want, got in zip(pairs, expected, written):
                    if want != got:
                        self.fail("pair %02X %02X gave %r, not %r" % (pair + (got, want)))

    def test_single_bytes_are_copied(self):
        # 0x00 to 0x9F in the Chinese and Japanese codings, 0x00 to 0x88 in
        # IBM 555 text; 0x8E and 0x8F too, but in JIS EUC text, where they
        # are single shifts (below).
        for source, target, table, first_lead, _ in EVERY_ROUTE:
            data = single_bytes(first_lead, source)
            with self.subTest(route=(source, target)), \
                    Sandbox({table: FULL} if table else {}) as box:
                result = box.convert(source, target, data)
                self.assertEqual((result.status, result.stdout, result.stderr), (0, data, b""))

    def test_a_lead_byte_before_a_line_end_keeps_the_line(self):
        # Lines cut in the middle of a character, as a file wrapped by byte
        # count has them: every lead byte of every route before a line feed
        # and before CR LF gives the substitute and the line end; the line
        # after it is whole.
        for source, target, table, first_lead, substitute in EVERY_ROUTE:
            leads = range(first_lead, 0x100)
            data = b"".join(bytes((lead,)) + ending + b"x"
                            for lead in leads for ending in (b"\n", b"\r\n"))
            with self.subTest(route=(source, target)), \
                    Sandbox({table: FULL} if table else {}) as box:
                result = box.convert(source, target, data)
                self.assertEqual((result.status, result.stderr), (0, b""))
                self.assertEqual(result.stdout, (substitute + b"\r\nx") * (2 * len(leads)))

    def test_a_result_holding_a_line_feed_is_written_as_text(self):
        # The only record is "A" and a line feed.
        with Sandbox({"halvetgb.cod": b"A\n\n"}) as box:
            result = box.convert("-gb", "-big", b"\xa1\xa1x\xa1\xa1")
            self.assertEqual((result.status, result.stdout), (0, b"A\r\nxA\r\n"))


R1, R2 = numbered_record(1), numbered_record(2)  # GB 2312 A1 A1 and A1 A2
SUB = BIG5_SUBSTITUTE

# GB 2312 to Big5 with the full numbered table: input, output.
STREAM_CASES = [
    ("empty input", b"", b""),
    ("0x9F is copied", b"\x9f\x9f", b"\x9f\x9f"),
    ("0xA0 starts a pair", b"\xa0\xa1\xa1\xa1", SUB + R1),
    ("0xFF starts a pair", b"\xff\xa1\xa1\xa2", SUB + R2),
    ("0xFE FE is the last entry", b"\xfe\xfe", numbered_record(8836)),
    ("trail below 0xA0 is taken, not copied", b"\xb0\x41x", SUB + b"x"),
    ("single shift then a pair", b"\x8e\xa1\xa1\x8f\xa1\xa2", b"\x8e" + R1 + b"\x8f" + R2),
    ("carriage returns dropped", b"a\r\rb\r", b"ab"),
    ("line feed written as CR LF", b"a\nb\n\n", b"a\r\nb\r\n\r\n"),
    ("CR LF stays CR LF", b"a\r\nb\r\n", b"a\r\nb\r\n"),
    ("0x1A ends the input", b"ab\x1acd\n\xa1\xa1", b"ab"),
    ("0x1A first", b"\x1a\xa1\xa1", b""),
    ("lead byte before a line end", b"\xb0\nx\n", SUB + b"\r\nx\r\n"),
    ("lead byte before CR LF", b"\xb0\r\nx", SUB + b"\r\nx"),
    ("lead byte, CRs, a line end", b"\xa1\xa1\xb0\r\r\n\na", R1 + SUB + b"\r\n\r\na"),
    ("lead byte before a line end at the end", b"\xb0\n", SUB + b"\r\n"),
    ("CR between lead and trail", b"\xa1\r\xa1\xa1\r\r\xa2", R1 + R2),
    ("lead byte at the end", b"ab\xb0", b"ab" + SUB),
    ("lead byte before 0x1A", b"\xb0\x1axyz", SUB),
    ("lead byte before a last CR", b"\xa1\r", SUB),
    ("lead byte, CR, 0x1A", b"\xa1\r\x1a\xa1", SUB),
    ("0xFF at the end", b"\xff", SUB),
]
# What a file of those cases draws: a 0x1A with other bytes behind it.
ENDED_EARLY = {
    name: "Input ended at a byte 0x1A at offset %s; %s more bytes were not read\n" % place
    for name, place in [("0x1A ends the input", (2, 5)), ("0x1A first", (0, 2)),
                        ("lead byte before 0x1A", (1, 3)), ("lead byte, CR, 0x1A", (2, 1))]
}


class StreamRules(unittest.TestCase):
    def test_stream_cases_from_a_pipe_and_from_a_file(self):
        for name, data, expected in STREAM_CASES:
            with self.subTest(name), Sandbox({"halvetgb.cod": FULL}) as box:
                result = box.convert("-gb", "-big", data)
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (0, expected, b""))
                box.write("in", data)
                result = box.run("-gb", "in", "-big", "out")
                self.assertEqual((result.status, result.stderr),
                                 (0, box.message(ENDED_EARLY[name]) if name in ENDED_EARLY
                                  else b""))
                self.assertEqual(box.read("out"), expected)

    def test_long_input_against_the_stream_rules(self):
        # Far more than one buffer, so pairs, carriage returns and line ends
        # fall on every kind of boundary; checked against the rules written
        # out here one byte at a time.
        rng = random.Random(2312)
        alphabet = [b"a", b" ", b"\n", b"\r", b"\r\n", b"\x9f", b"\xa0", b"\xa1", b"\xb0",
                    b"\xfe", b"\xff", b"\x41"]
        pieces = [rng.choice(alphabet) for _ in range(700000)]
        # Stretches of plain text, so the copy of whole runs is exercised.
        for i in range(0, len(pieces), 5000):
            pieces[i] = b"plain text " * rng.randrange(1, 400)
        data = b"".join(pieces)

        def expected_output(text):
            text = text.replace(b"\r", b"")
            out = bytearray()
            i = 0
            while i < len(text):
                lead = text[i]
                if lead < 0xA0:
                    out += b"\r\n" if lead == 0x0A else bytes((lead,))
                    i += 1
                    continue
                if i + 1 == len(text) or text[i + 1] == 0x0A:
                    out += SUB
                    i += 1
                    continue
                entry = row_94_entry(lead, text[i + 1])
                out += SUB if entry is None else numbered_record(entry)
                i += 2
            return bytes(out)

        for ending, tail in [("end of input", b""), ("0x1A", b"\x1a\xa1\xa1tail")]:
            with self.subTest(ending), Sandbox({"halvetgb.cod": FULL}) as box:
                want = expected_output(data)
                result = box.convert("-gb", "-big", data + tail)
                self.assertEqual((result.status, result.stderr), (0, b""))
                self.assertTrue(result.stdout == want, "output differs from the rules")
                box.write("in", data + tail)
                result = box.run("-gb", "in", "-big", "out")
                self.assertEqual(result.status, 0)
                self.assertTrue(box.read("out") == want, "output differs from the rules")


def jis(code):
    """What the full numbered table gives for the JIS X 0208 code (EUC bytes)."""
    return numbered_record(row_94_entry(code >> 8, code & 0xFF))


KA, GA, HA, PA, U, VU, A, DASH = (jis(c) for c in (0xA5AB, 0xA5AC, 0xA5CF, 0xA5D1, 0xA5A6,
                                                   0xA5F4, 0xA5A2, 0xA1BC))
MARK, SEMI_MARK, FULL_STOP = jis(0xA1AB), jis(0xA1AC), jis(0xA1A3)

# JIS EUC text beyond JIS X 0208 with the full numbered table: input, then
# the output with "S" where the target's substitute stands. 0x8E takes one
# half-width katakana (0xA1 to 0xDF), 0x8F up to two bytes of JIS X 0212
# (0xA1 to 0xFE each); any other byte after a shift ends it and is read on
# its own.
JIS_CASES = [
    ("half-width katakana", b"\x8e\xb6\x8e\xa1", KA + FULL_STOP),
    ("voiced mark joins", b"\x8e\xb6\x8e\xde", GA),
    ("semi-voiced mark joins", b"\x8e\xca\x8e\xdf", PA),
    ("voiced u", b"\x8e\xb3\x8e\xde", VU),
    ("voiced ha, then a mark alone", b"\x8e\xca\x8e\xde\x8e\xde", jis(0xA5D0) + MARK),
    ("mark that does not join stands alone", b"\x8e\xb1\x8e\xde\x8e\xb6\x8e\xdf",
     A + MARK + KA + SEMI_MARK),
    ("prolonged sound mark takes no mark", b"\x8e\xb0\x8e\xde", DASH + MARK),
    ("marks alone", b"\x8e\xde\x8e\xdf", MARK + SEMI_MARK),
    ("mark joins across dropped CRs", b"\x8e\xb6\r\x8e\r\xde", GA),
    ("a line end between katakana and mark", b"\x8e\xb6\n\x8e\xde", KA + b"\r\n" + MARK),
    ("katakana at the end", b"x\x8e\xb6", b"x" + KA),
    ("katakana then a shift at the end", b"\x8e\xb6\x8e", KA + b"S"),
    ("katakana then a shift before text", b"\x8e\xb6\x8eA", KA + b"SA"),
    ("katakana then a shift before a line end", b"\x8e\xb6\x8e\n", KA + b"S\r\n"),
    ("katakana then 0x1A", b"\x8e\xb6\x1a\x8e\xde", KA),
    ("shift before a line end", b"a\x8e\nb", b"aS\r\nb"),
    ("shift before CR LF", b"\x8e\r\nb", b"S\r\nb"),
    ("shift at the end", b"a\x8e", b"aS"),
    ("shift before 0x1A", b"\x8e\x1a\xb6", b"S"),
    ("shift before text", b"\x8eAB", b"SAB"),
    ("shift before a JIS X 0208 code", b"\x8e\xe0\xa1\xa1\xa1", b"S" + jis(0xE0A1) + jis(0xA1A1)),
    ("shift before a shift", b"\x8e\x8e\xb6", b"S" + KA),
    ("shift before 0xA0", b"\x8e\xa0\xa1", b"SS"),
    ("JIS X 0212 character", b"\x8f\xa2\xb7x\x8f\xfe\xfe", b"SxS"),
    ("JIS X 0212 cut by a line end", b"\x8f\xa2\nx\x8f\nx", b"S\r\nxS\r\nx"),
    ("JIS X 0212 cut by text", b"\x8f\xa2Ax\x8fAB", b"SAxSAB"),
    ("JIS X 0212 cut by the end", b"\x8f\xa2", b"S"),
    ("JIS X 0212 cut by 0xA0 and 0xFF", b"\x8f\xa0\xa1\x8f\xa1\xff\xa1", b"SSSS"),
    ("JIS X 0212 then a katakana", b"\x8f\xb0\xa1\x8e\xb6", b"S" + KA),
    ("JIS X 0212 cut by a shift", b"\x8f\xa1\x8e\xb6", b"S" + KA),
]

# What a file of those cases draws: a 0x1A with other bytes behind it.
JIS_ENDED_EARLY = {
    name: "Input ended at a byte 0x1A at offset %s; %s more bytes were not read\n" % place
    for name, place in [("katakana then 0x1A", (2, 2)), ("shift before 0x1A", (1, 1))]
}


class JisSingleShifts(unittest.TestCase):
    def test_jis_cases_from_a_pipe_and_from_a_file(self):
        for source, target, table, _, substitute in TABLE_ROUTES:
            if source != "-jis":
                continue
            for name, data, expected in JIS_CASES:
                want = expected.replace(b"S", substitute)
                with self.subTest(name, route=(source, target)), Sandbox({table: FULL}) as box:
                    result = box.convert(source, target, data)
                    self.assertEqual((result.status, result.stdout, result.stderr),
                                     (0, want, b""))
                    box.write("in", data)
                    result = box.run(source, "in", target, "out")
                    self.assertEqual((result.status, result.stderr),
                                     (0, box.message(JIS_ENDED_EARLY[name])
                                      if name in JIS_ENDED_EARLY else b""))
                    self.assertEqual(box.read("out"), want)

    def test_katakana_and_mark_on_each_side_of_a_buffer_end(self):
        # The mark that joins the katakana before it is looked for in the
        # next buffer when the first ends there; long plain text before and
        # between the pieces takes the block loop's fast paths.
        size = stream_buffer_size()
        for cut in range(size - 5, size + 1):
            data = b"a" * cut + b"\x8e\xb6\x8e\xde\x8e\xb6\n" + b"b" * 300
            with self.subTest(offset=cut), Sandbox({"halvetjg.cod": FULL}) as box:
                box.write("in", data)
                result = box.run("-jis", "in", "-gb", "out")
                self.assertEqual((result.status, result.stderr), (0, b""))
                self.assertTrue(box.read("out") == b"a" * cut + GA + KA + b"\r\n" + b"b" * 300)

    def test_other_sources_copy_the_shift_bytes(self):
        # 0x8E and 0x8F are single bytes of GB 2312 and Big5 text.
        for source, target, table in (("-gb", "-big", "halvetgb.cod"), ("-big", "-gb", "halvetbg.cod")):
            with self.subTest(route=(source, target)), Sandbox({table: FULL}) as box:
                result = box.convert(source, target, b"\x8e\x8f\x8e\n")
                self.assertEqual((result.status, result.stdout), (0, b"\x8e\x8f\x8e\r\n"))


BUFFER = stream_buffer_size()


class InputEndedEarly(unittest.TestCase):
    """A 0x1A that ends a regular file before its last bytes: the text
    before it is converted as ever, status 0, and one line says where the
    input ended and how much was left; nothing where only 0x1A bytes follow
    (DOS files padded with them), and nothing for a pipe."""

    # The input, then the offset of the 0x1A and the count of bytes after
    # it, or None for no message. Past the first buffer, the bytes behind
    # the mark are looked at beyond the buffer too.
    CASES = [
        ("text after the mark", b"ab\x1acd", (2, 2)),
        ("mark last", b"ab\x1a", None),
        ("only marks after it", b"ab\x1a\x1a\x1a", None),
        ("marks, then text", b"ab\x1a\x1a\x1ax", (2, 3)),
        ("carriage returns before it count", b"a\r\r\nb\x1a\n", (5, 1)),
        ("a lead byte before it", b"\xb0\x1a\x1aa", (1, 2)),
        ("mark in the third buffer", b"a" * (2 * BUFFER + 7) + b"\x1a" + b"z" * 9,
         (2 * BUFFER + 7, 9)),
        ("marks beyond the buffer, then text", b"a" * 10 + b"\x1a" * (BUFFER + 4096) + b"z",
         (10, BUFFER + 4096)),
        ("marks to the end, beyond the buffer", b"a" * 10 + b"\x1a" * (2 * BUFFER + 5), None),
    ]

    def expected_message(self, box, place):
        if place is None:
            return b""
        return box.message("Input ended at a byte 0x1A at offset %d; %d more bytes were not "
                           "read\n" % place)

    def test_file_ended_early(self):
        for label, data, place in self.CASES:
            with self.subTest(label), Sandbox() as box:
                box.write("in", data)
                # The Big5 to IBM 555 route needs no table; a lead byte cut
                # off by the mark is the substitute.
                converted = data[:data.index(b"\x1a")].replace(b"\r", b"")
                converted = converted.replace(b"\xb0", IBM_SUBSTITUTE).replace(b"\n", b"\r\n")
                result = box.run("-big", "in", "-ibm", "out")
                self.assertEqual((result.stderr, result.status),
                                 (self.expected_message(box, place), 0))
                self.assertEqual(box.read("out"), converted)
                if not UNDER_WINE:
                    # A file a Linux parent hands over as standard input is
                    # no disk file to a Windows program.
                    result = box.run("-big", "-", "-ibm", "-", stdin=box.path("in"))
                    self.assertEqual((result.stderr, result.status, result.stdout),
                                     (self.expected_message(box, place), 0, converted))
                result = box.convert("-big", "-ibm", data)
                self.assertEqual((result.stderr, result.status, result.stdout),
                                 (b"", 0, converted))

    @skip_on_windows("a Linux parent's file position does not reach a Windows program")
    def test_offset_counts_from_the_start_of_the_file(self):
        # Standard input handed over part-read: the offset is the mark's
        # place in the file, not in what the program read.
        with Sandbox() as box:
            box.write("in", b"0123456789ab\x1acd")
            with open(box.path("in"), "rb") as f:
                f.seek(4)
                result = box.run("-big", "-", "-ibm", "-", stdin=f)
            self.assertEqual(result.stdout, b"456789ab")
            self.assertEqual((result.stderr, result.status),
                             (self.expected_message(box, (12, 2)), 0))

    @skip_on_windows("the files of /proc are Linux's")
    def test_file_whose_size_says_nothing(self):
        # A file in /proc says size 0 whatever it holds: another process's
        # environment, here one variable and its terminating 0 byte. The
        # bytes behind the mark are read to tell, and counted.
        for label, value, place in [("text after the mark", b"ab\x1acd", (4, 3)),
                                    ("no mark", b"abcd", None)]:
            with self.subTest(label), Sandbox() as box, subprocess.Popen(
                    ["sleep", "60"], env={b"A": value}) as holder:
                try:
                    environment = "/proc/%d/environ" % holder.pid
                    converted = (b"A=" + value + b"\0").split(b"\x1a")[0]
                    result = box.run("-big", environment, "-ibm", "-")
                    self.assertEqual((result.stderr, result.status, result.stdout),
                                     (self.expected_message(box, place), 0, converted))
                    result = box.run("-big", "-", "-ibm", "-", stdin=environment)
                    self.assertEqual((result.stderr, result.status, result.stdout),
                                     (self.expected_message(box, place), 0, converted))
                finally:
                    holder.kill()

    def test_no_message_where_the_input_is_not_converted(self):
        # An unknown pair never reads its input.
        with Sandbox() as box:
            box.write("in", b"ab\x1acd")
            result = box.run("-big", "in", "-big", "out")
            self.assertEqual(result.stderr, box.message("Unknown coding scheme(s)\n"))


if __name__ == "__main__":
    main()
