"""The conversion loop through the real program: which bytes start a pair,
what every pair becomes, and the text-stream rules of the input and the
output."""

import random
import unittest

from halvetor_support.codings import (BIG5_SUBSTITUTE, GB_SUBSTITUTE, JIS_SUBSTITUTE, big5_entry,
                                      numbered_record, numbered_table, row_94_entry)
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

# Bytes that the input stream itself acts on.
CR, EOF_MARK = 0x0D, 0x1A


def single_bytes(below):
    return bytes(b for b in range(below) if b not in (CR, EOF_MARK, 0x0A))


def every_pair():
    """Every lead byte 0xA0 to 0xFF with every byte the stream hands on after
    it (a carriage return would be dropped and 0x1A would end the input)."""
    return [(lead, trail) for lead in range(0xA0, 0x100) for trail in range(0x100)
            if trail not in (CR, EOF_MARK)]


class Pairs(unittest.TestCase):
    def test_every_pair_of_every_table_route(self):
        # Entry n of the full numbered table is numbered_record(n); a pair
        # outside the source grid (lead 0xA0 or 0xFF, a trail byte outside
        # the grid, a line feed) has no equivalent.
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
        # 0x00 to 0x9F in the Chinese and Japanese codings, the single-shift
        # bytes 0x8E and 0x8F included; 0x00 to 0x88 in IBM 555 text.
        routes = [(s, t, table) for s, t, table, _, _ in TABLE_ROUTES] + [
            ("-big", "-ibm", None), ("-gb", "-ibm", "halvetgb.cod"),
            ("-ibm", "-big", None), ("-ibm", "-gb", "halvetbg.cod")]
        for source, target, table in routes:
            below = 0x89 if source == "-ibm" else 0xA0
            data = single_bytes(below)
            with self.subTest(route=(source, target)), \
                    Sandbox({table: FULL} if table else {}) as box:
                result = box.convert(source, target, data)
                self.assertEqual((result.status, result.stdout, result.stderr), (0, data, b""))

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
    ("lead byte before a line end", b"\xb0\nx\n", SUB + b"x\r\n"),
    ("lead byte before CR LF", b"\xb0\r\nx", SUB + b"x"),
    ("CR between lead and trail", b"\xa1\r\xa1\xa1\r\r\xa2", R1 + R2),
    ("lead byte at the end", b"ab\xb0", b"ab" + SUB),
    ("lead byte before 0x1A", b"\xb0\x1axyz", SUB),
    ("lead byte before a last CR", b"\xa1\r", SUB),
    ("lead byte, CR, 0x1A", b"\xa1\r\x1a\xa1", SUB),
    ("0xFF at the end", b"\xff", SUB),
]


class StreamRules(unittest.TestCase):
    def test_stream_cases_from_a_pipe_and_from_a_file(self):
        for name, data, expected in STREAM_CASES:
            with self.subTest(name), Sandbox({"halvetgb.cod": FULL}) as box:
                result = box.convert("-gb", "-big", data)
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (0, expected, b""))
                box.write("in", data)
                result = box.run("-gb", "in", "-big", "out")
                self.assertEqual((result.status, result.stderr), (0, b""))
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
                if i + 1 == len(text):
                    out += SUB
                    break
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


if __name__ == "__main__":
    main()
