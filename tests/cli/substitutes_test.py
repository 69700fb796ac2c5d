"""The substitute of each coding as the environment chooses it, seen in the
converted text, and the message for a wrong setting."""

import unittest

from halvetor_support.program import UNDER_WINE
from halvetor_support.runner import main
from halvetor_support.sandbox import Sandbox

# One conversion per target coding, in the coding order JIS EUC, Big5,
# GB 2312, IBM 555. The input pair A0 A1 lies outside every source grid, so
# each writes its target's substitute; the empty tables are never consulted.
TARGETS = [("-gb", "-jis"), ("-gb", "-big"), ("-big", "-gb"), ("-big", "-ibm")]
TABLES = {"halvetgj.cod": b"", "halvetgb.cod": b"", "halvetbg.cod": b""}
NO_EQUIVALENT = b"\xa0\xa1"

FAT_EQUAL = [b"\xa2\xae", b"!~", b"\xa1\xfe", b'".']
BLACK_BOX = [b"\xa2\xa3", b"\xa1\xbd", b"\xa1\xf6", b"\xff\xff"]
SQUARE_BOX = [b"\xa2\xa2", b"\xa1\xbc", b"\xa1\xf5", b"\xff\xff"]

# The environment, and the four substitutes (JIS EUC, Big5, GB 2312,
# IBM 555) that follow from it.
SETTINGS = [
    ({}, FAT_EQUAL),
    ({"HALVMISSDEF": "fat_equal"}, FAT_EQUAL),
    ({"HALVMISSDEF": "black_box"}, BLACK_BOX),
    ({"HALVMISSDEF": "square_box"}, SQUARE_BOX),
    ({"HALVMISSDEF": "square_box", "HALVGB2312": "**"},
     [b"\xa2\xa2", b"\xa1\xbc", b"**", b"\xff\xff"]),
    ({"HALVBIG5": "fat_equal"}, FAT_EQUAL),
    ({"HALVMISSDEF": "black_box", "HALVJISEUC": "fat_equal"},
     [b"\xa2\xae", b"\xa1\xbd", b"\xa1\xf6", b"\xff\xff"]),
    ({"HALVMISSDEF": "ab"}, [b"ab"] * 4),
    ({"HALVMISSDEF": b"\xb0\xa1"}, [b"\xb0\xa1"] * 4),
    ({"HALVJISEUC": "square_box", "HALVBIG5": "black_box", "HALVGB2312": "12",
      "HALVIBM555": "fat_equal"},
     [b"\xa2\xa2", b"\xa1\xbd", b"12", b'".']),
    # A wrong common value is never resolved when every coding has its own.
    ({"HALVMISSDEF": "wrong", "HALVJISEUC": "ab", "HALVBIG5": "cd", "HALVGB2312": "ef",
      "HALVIBM555": "gh"}, [b"ab", b"cd", b"ef", b"gh"]),
    # Two bytes are taken as they are, blanks and line feeds too; a line
    # feed goes out as the text stream writes it.
    ({"HALVIBM555": "  ", "HALVBIG5": "x\n"}, [FAT_EQUAL[0], b"x\r\n", FAT_EQUAL[2], b"  "]),
]

# The environment, and the coding variable the message names.
WRONG_SETTINGS = [
    ({"HALVMISSDEF": "wrong"}, "HALVJISEUC"),
    ({"HALVMISSDEF": "wrong", "HALVJISEUC": "fat_equal"}, "HALVBIG5"),
    ({"HALVMISSDEF": "wrong", "HALVJISEUC": "ab", "HALVBIG5": "ab"}, "HALVGB2312"),
    ({"HALVIBM555": "wrong"}, "HALVIBM555"),
    ({"HALVBIG5": "bad", "HALVGB2312": "bad"}, "HALVBIG5"),
    ({"HALVMISSDEF": "ab", "HALVGB2312": "Black_box"}, "HALVGB2312"),
    ({"HALVJISEUC": "FAT_EQUAL"}, "HALVJISEUC"),
    ({"HALVJISEUC": "fat_equal "}, "HALVJISEUC"),
    ({"HALVJISEUC": " fat_equal"}, "HALVJISEUC"),
    ({"HALVJISEUC": "fat_equa"}, "HALVJISEUC"),
    ({"HALVJISEUC": "square"}, "HALVJISEUC"),
    ({"HALVJISEUC": "a"}, "HALVJISEUC"),
    ({"HALVJISEUC": "abc"}, "HALVJISEUC"),
    ({"HALVMISSDEF": ""}, "HALVJISEUC"),
    ({"HALVIBM555": ""}, "HALVIBM555"),
    ({"HALVBIG5": b"\xa1"}, "HALVBIG5"),
    ({"HALVBIG5": b"\xa1\xa1\xa1"}, "HALVBIG5"),
]


def setting_error(box, variable):
    return box.message(
        'Your environment variables "HALVMISSDEF" or "%s" are\n'
        "not correct.\n" % variable) + (
        b"Either they should contain one of the following strings:\r\n"
        b'"fat_equal"\r\n'
        b'"black_box"\r\n'
        b'"square_box"\r\n'
        b"Or be a two byte code for a characters\r\n")


def skip_bytes_that_wine_cannot_pass(test, env):
    """Wine turns the environment into UTF-16 by the locale's UTF-8, and the
    program reads it back as UTF-8: bytes from 0x80 that are no UTF-8 text
    cannot reach it (nor can a Windows user type them as a setting)."""
    for value in env.values():
        if UNDER_WINE and isinstance(value, bytes) and max(value, default=0) >= 0x80:
            test.skipTest("under Wine: a setting of bytes from 0x80 that are no UTF-8")


class Substitutes(unittest.TestCase):
    def test_settings_choose_each_codings_substitute(self):
        for env, expected in SETTINGS:
            with self.subTest(env=env), Sandbox(TABLES) as box:
                skip_bytes_that_wine_cannot_pass(self, env)
                written = []
                for source, target in TARGETS:
                    result = box.convert(source, target, b"<" + NO_EQUIVALENT + b">", env=env)
                    self.assertEqual((result.status, result.stderr), (0, b""), (source, target))
                    written.append(result.stdout)
                self.assertEqual(written, [b"<" + s + b">" for s in expected])

    def test_variable_names_match_only_exactly(self):
        for name in ["halvmissdef", "HALVMISSDEF ", "HALVBIG", "HALVBIG55", "HALVGB"]:
            with self.subTest(name=name), Sandbox(TABLES) as box:
                if UNDER_WINE and name == "halvmissdef":
                    self.skipTest("on Windows: environment variable names are the same in any case")
                result = box.convert("-gb", "-big", NO_EQUIVALENT, env={name: "wrong"})
                self.assertEqual((result.status, result.stdout, result.stderr),
                                 (0, FAT_EQUAL[1], b""))

    def test_wrong_setting_names_the_first_failing_coding(self):
        for env, variable in WRONG_SETTINGS:
            with self.subTest(env=env), Sandbox(TABLES) as box:
                skip_bytes_that_wine_cannot_pass(self, env)
                result = box.convert("-gb", "-big", NO_EQUIVALENT, env=env)
                self.assertEqual(result.stderr, setting_error(box, variable))
                self.assertEqual((result.status, result.stdout), (1, b""))

    def test_wrong_setting_ends_every_kind_of_run(self):
        # The substitutes are set up before the arguments are looked at, so
        # nothing else happens: no version line, no usage, no file opened.
        env = {"HALVMISSDEF": "wrong"}
        for args in [["-version"], ["-help"], ["nothing"], [], ["-gb", "in"],
                     ["-gb", "in", "-big", "out"], ["-gb", "missing", "-big", "out"],
                     ["-gb", "in", "-gb", "out"], ["-big", "in", "-ibm", "out"]]:
            with self.subTest(args=args), Sandbox() as box:
                box.write("in", b"\xa1\xa1")
                result = box.run(*args, env=env)
                self.assertEqual(result.stderr, setting_error(box, "HALVJISEUC"))
                self.assertEqual((result.status, result.stdout), (1, b""))
                self.assertFalse(box.exists("out"))


if __name__ == "__main__":
    main()
