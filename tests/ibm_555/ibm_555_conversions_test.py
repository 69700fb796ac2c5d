"""The four conversions into and out of IBM 555, over whole grids, through
the real program."""

import random
import unittest

from halvetor_support.codings import (BIG5_SUBSTITUTE, GB_SUBSTITUTE, IBM_SUBSTITUTE, big5_codes,
                                      big5_entry, ibm_555_code, numbered_record, numbered_table,
                                      row_94_codes, table_file)
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

BIG5_CODES = big5_codes()
GB_CODES = row_94_codes()

# Big5 entry n and IBM 555 entry m are one character when m = n up to 408
# and m = n + 93 above; IBM 555 entries 409 to 501 stand for none.
MAPPED_IBM_ENTRIES = list(range(1, 409)) + list(range(502, 14852))
IBM_FOR_BIG5 = {code: ibm_555_code(n if n <= 408 else n + 93)
                for n, code in enumerate(BIG5_CODES, 1)}
BIG5_FOR_IBM = {ibm: big5 for big5, ibm in IBM_FOR_BIG5.items()}

CR, EOF_MARK, LF = 0x0D, 0x1A, 0x0A


def pairs(first_lead):
    """Every lead byte from first_lead with every byte the input stream hands
    on after it as its second byte (a line feed ends the character)."""
    return [bytes((lead, trail)) for lead in range(first_lead, 0x100) for trail in range(0x100)
            if trail not in (CR, EOF_MARK, LF)]


def split_pairs(data):
    return [data[i:i + 2] for i in range(0, len(data), 2)]


class Ibm555Conversions(unittest.TestCase):
    def convert(self, box, source, target, data, env=None):
        result = box.convert(source, target, data, env=env)
        self.assertEqual((result.status, result.stderr), (0, b""), (source, target))
        return result.stdout

    def assert_pairs(self, inputs, written, expected):
        self.assertEqual(len(written), 2 * len(inputs))
        for pair, got, want in zip(inputs, split_pairs(written), expected):
            if got != want:
                self.fail("%s gave %s, not %s" % (pair.hex(" "), got.hex(" "), want.hex(" ")))

    def test_every_big5_code_to_ibm_555_and_back(self):
        # No translation file lies beside the program: both ways are
        # arithmetic alone.
        with Sandbox() as box:
            data = b"".join(BIG5_CODES)
            ibm = self.convert(box, "-big", "-ibm", data)
            self.assert_pairs(BIG5_CODES, ibm, [IBM_FOR_BIG5[c] for c in BIG5_CODES])
            self.assertEqual(len(set(split_pairs(ibm))), len(BIG5_CODES))
            self.assertTrue(self.convert(box, "-ibm", "-big", ibm) == data)

    def test_every_mapped_ibm_555_code_to_big5_and_back(self):
        with Sandbox() as box:
            codes = [ibm_555_code(m) for m in MAPPED_IBM_ENTRIES]
            data = b"".join(codes)
            big5 = self.convert(box, "-ibm", "-big", data)
            self.assertEqual(sorted(split_pairs(big5)), sorted(BIG5_CODES))
            self.assertTrue(self.convert(box, "-big", "-ibm", big5) == data)

    def test_every_pair_out_of_ibm_555(self):
        # A code of the mapped grid goes to its Big5 code (and on, with the
        # numbered table, to that code's entry); entries 409 to 501 and pairs
        # outside the grid give the target's substitute.
        inputs = pairs(0x89)
        data = b"".join(inputs)
        with Sandbox({"halvetbg.cod": numbered_table(14758)}) as box:
            self.assert_pairs(inputs, self.convert(box, "-ibm", "-big", data),
                              [BIG5_FOR_IBM.get(p, BIG5_SUBSTITUTE) for p in inputs])
            self.assert_pairs(
                inputs, self.convert(box, "-ibm", "-gb", data),
                [numbered_record(big5_entry(*BIG5_FOR_IBM[p])) if p in BIG5_FOR_IBM
                 else GB_SUBSTITUTE for p in inputs])

    def test_every_pair_from_big5_into_ibm_555(self):
        inputs = pairs(0xA0)
        with Sandbox() as box:
            self.assert_pairs(inputs, self.convert(box, "-big", "-ibm", b"".join(inputs)),
                              [IBM_FOR_BIG5.get(p, IBM_SUBSTITUTE) for p in inputs])

    def test_ibm_555_text_bytes(self):
        # Input, and what IBM 555 to Big5 writes for it.
        cases = [
            (bytes(range(0x89)).replace(b"\r", b"").replace(b"\x1a", b"").replace(b"\n", b""),
             None),
            (b"\x88\x40\x89\x40", b"\x88\x40\xa1\x40"),
            (b"\x8b\x60\x8b\xbd\x8b\x5f\x8b\xbe", BIG5_SUBSTITUTE * 2 + b"\xa3\xbf\xa3\xc0"),
            (b"\xd7\xfb\xd7\xfc\xd8\x40\xff\x40", b"\xfe\xfe" + BIG5_SUBSTITUTE * 3),
            (b"\x89\nx", BIG5_SUBSTITUTE + b"\r\nx"),
            (b"\x89\r\n\x89\r\x40", BIG5_SUBSTITUTE + b"\r\n\xa1\x40"),
            (b"a\n\x89", b"a\r\n" + BIG5_SUBSTITUTE),
            (b"\x89\x1a\x40", BIG5_SUBSTITUTE),
            (b"", b""),
        ]
        with Sandbox() as box:
            for data, expected in cases:
                with self.subTest(data=data[:16]):
                    self.assertEqual(self.convert(box, "-ibm", "-big", data),
                                     data if expected is None else expected)

    def test_gb_2312_to_ibm_555_goes_through_the_big5_table(self):
        # Table value, and what the Big5 and the IBM 555 route write for it.
        # Only a code of the Big5 grid reaches the arithmetic; the rest of a
        # short table (0 0, then -1 -1) goes out unchanged on the Big5 route.
        cases = [
            (b"\xa1\x40", b"\xa1\x40", b"\x89\x40"),
            (b"\xfe\xfe", b"\xfe\xfe", b"\xd7\xfb"),
            (b"\xa3\xc0", b"\xa3\xc0", b"\x8b\xbe"),
            (b" x", BIG5_SUBSTITUTE, IBM_SUBSTITUTE),
            (b"\xa0\xfe", b"\xa0\xfe", IBM_SUBSTITUTE),
            (b"\xa1\xa0", b"\xa1\xa0", IBM_SUBSTITUTE),
            (b"\xa1\x3f", b"\xa1\x3f", IBM_SUBSTITUTE),
            (b"\xa1\x7f", b"\xa1\x7f", IBM_SUBSTITUTE),
            (b"\xa1\xff", b"\xa1\xff", IBM_SUBSTITUTE),
            (b"\xff\x40", b"\xff\x40", IBM_SUBSTITUTE),
            (b"\x41\x42", b"\x41\x42", IBM_SUBSTITUTE),
        ]
        table = table_file([value for value, _, _ in cases])
        count = len(cases)
        inputs = GB_CODES[:count + 2]
        big5 = [b for _, b, _ in cases] + [b"\xff\xff", b"\x00\x00"]
        ibm = [i for _, _, i in cases] + [IBM_SUBSTITUTE, IBM_SUBSTITUTE]
        with Sandbox({"halvetgb.cod": table}) as box:
            data = b"".join(inputs)
            self.assert_pairs(inputs, self.convert(box, "-gb", "-big", data), big5)
            self.assert_pairs(inputs, self.convert(box, "-gb", "-ibm", data), ibm)
            # Outside the GB 2312 grid, and cut off by the end of the input.
            self.assertEqual(self.convert(box, "-gb", "-ibm", b"\xa0\xa1\xa1\x40\xa1"),
                             IBM_SUBSTITUTE * 3)

    def test_ibm_555_to_gb_2312_goes_through_the_big5_table(self):
        # IBM 555 89 40 to 89 43 are Big5 entries 1 to 4: a no-equivalent
        # record, a code, and the -1 -1 and 0 0 entries behind a short table,
        # which go out as they are.
        with Sandbox({"halvetbg.cod": b" x\n\xb0\xa1\n"}) as box:
            written = self.convert(box, "-ibm", "-gb", b"\x89\x40\x89\x41\x89\x42\x89\x43")
            self.assertEqual(written, GB_SUBSTITUTE + b"\xb0\xa1\xff\xff\x00\x00")

    def test_gb_2312_round_trip_through_ibm_555_equals_through_big5(self):
        # Full crafted tables that hold only no-equivalent records and codes
        # of the target grids; with one substitute for every coding, GB 2312
        # to IBM 555 to GB 2312 must give what GB 2312 to Big5 to GB 2312 does.
        rng = random.Random(555)
        gb_to_big5 = [b" \xa1" if rng.random() < 0.2 else rng.choice(BIG5_CODES)
                      for _ in GB_CODES]
        big5_to_gb = [b" \xa1" if rng.random() < 0.2 else rng.choice(GB_CODES)
                      for _ in BIG5_CODES]
        tables = {"halvetgb.cod": table_file(gb_to_big5), "halvetbg.cod": table_file(big5_to_gb)}
        env = {"HALVMISSDEF": "##"}
        lines = [b"line %d: " % i + b"".join(GB_CODES[i:i + 40]) + b"\n"
                 for i in range(0, len(GB_CODES), 40)]
        data = b"".join(lines)
        with Sandbox(tables) as box:
            via_big5 = self.convert(box, "-gb", "-big", data, env)
            via_ibm = self.convert(box, "-gb", "-ibm", data, env)
            self.assertTrue(via_ibm == self.convert(box, "-big", "-ibm", via_big5, env),
                            "GB 2312 to IBM 555 is not GB 2312 to Big5 to IBM 555")
            back_via_big5 = self.convert(box, "-big", "-gb", via_big5, env)
            back_via_ibm = self.convert(box, "-ibm", "-gb", via_ibm, env)
            self.assertTrue(back_via_ibm == back_via_big5,
                            "the round trips through IBM 555 and Big5 differ")
            self.assertIn(b"##", back_via_ibm)

    def test_big5_to_ibm_555_empty_input_without_tables(self):
        with Sandbox() as box:
            result = box.run("-big", "-", "-ibm", "out", stdin=b"")
            self.assertEqual((result.status, result.stdout, result.stderr), (0, b"", b""))
            self.assertEqual(box.read("out"), b"")


if __name__ == "__main__":
    main()
