#!/usr/bin/env python3
"""The README's commands, run as a user would type them: the iconv
pipelines both ways, the archive conversion with xargs and with GNU parallel
(on this machine: --sshlogin :), the package lists of its two commands
and of the Linux targets against what the test command installs, and its
table of test folders against the layers' own texts.

The built program's directory goes first in PATH, so that the commands find
it as `halvetor`."""

import os
import re
import shutil
import subprocess
import sys
import unittest

from halvetor_support.program import PROGRAM, SOURCE_DIR, clean_environment
from halvetor_support.runner import main
from halvetor_support.sandbox import real_temp_dir

EXAMPLES = os.path.join(SOURCE_DIR, "examples")
SAMPLES = ("tang_couplets", "east_gate")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def readme_section(heading):
    """The text of a README section, from its heading to the next of its level
    or above."""
    text = read(os.path.join(SOURCE_DIR, "README.md")).decode("utf-8")
    level = heading.split(" ", 1)[0]
    found = re.search(r"^%s\n(.*?)(?=^#{1,%d} |\Z)" % (re.escape(heading), len(level)),
                      text, re.M | re.S)
    assert found, "README.md has no section %r" % heading
    return found.group(1)


def sh_blocks(heading):
    """The ```sh blocks of a README section."""
    return re.findall(r"^```sh\n(.*?)^```$", readme_section(heading), re.M | re.S)


def environment(scratch):
    return clean_environment(
        PATH=os.path.dirname(PROGRAM) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        # GNU parallel keeps its state here instead of in the home directory.
        PARALLEL_HOME=os.path.join(scratch, ".parallel"))


def run_block(block, scratch):
    return subprocess.run(["sh", "-e", "-c", block], cwd=scratch, env=environment(scratch),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)


def dos_text(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


class ScratchTest(unittest.TestCase):

    def setUp(self):
        self.scratch = real_temp_dir(self)


class IconvPipelines(ScratchTest):

    def test_utf8_into_a_coding_and_back(self):
        into_coding, back = sh_blocks("### With iconv: UTF-8 in and out")
        for sample in SAMPLES:
            with self.subTest(sample):
                shutil.copyfile(os.path.join(EXAMPLES, "utf-8", sample + ".traditional.txt"),
                                os.path.join(self.scratch, "notes.txt"))
                done = run_block(into_coding, self.scratch)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                # LF line ends, as the committed sample has them.
                self.assertEqual(read(os.path.join(self.scratch, "notes.gb")),
                                 read(os.path.join(EXAMPLES, sample + ".gb.txt")))
                done = run_block(back, self.scratch)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"same\n", b""))
                self.assertEqual(read(os.path.join(self.scratch, "notes.japanese.txt")),
                                 read(os.path.join(EXAMPLES, "utf-8", sample + ".japanese.txt")))

    def test_half_width_katakana_and_jis_x_0212_reach_iconv_whole(self):
        # iconv writes the half-width katakana with 0x8E and ～ é ß with
        # 0x8F; the README's pipeline reads them back from GB 2312.
        block, = sh_blocks("### Half-width katakana and JIS X 0212 in JIS EUC")
        done = run_block(block, self.scratch)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode("utf-8"), "ガイドブック 〓 caf〓 Stra〓e\n")

    def test_japanese_text_from_euc_jp_into_gb_2312_and_big5(self):
        # Every line of the text, each coding's output read to its end by
        # iconv (Big5's kana, in the ETEN rows, by Python's codec).
        text = "日本のテキスト、ﾊﾟｿｺﾝとｳﾞｧｲｵﾘﾝ。\n～ café Straße ｶﾞ\nおわり\n"
        expected = "日本のテキスト、パソコンとヴァイオリン。\n{0} caf{0} Stra{0}e ガ\nおわり\n"
        with open(os.path.join(self.scratch, "ja.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        euc = run_block("iconv -f UTF-8 -t EUC-JP ja.txt", self.scratch).stdout
        self.assertIn(b"\x8e", euc)
        self.assertIn(b"\x8f", euc)
        for target, iconv_name, substitute, reader in [
                ("-gb", "GB2312", "〓", None),
                ("-big", "BIG5", "!~", lambda data: data.decode("big5"))]:
            with self.subTest(target):
                converted = run_block("iconv -f UTF-8 -t EUC-JP ja.txt | halvetor -jis - %s -"
                                      % target, self.scratch)
                self.assertEqual((converted.returncode, converted.stderr), (0, b""))
                plain = converted.stdout.replace(b"\r\n", b"\n")
                with open(os.path.join(self.scratch, "converted"), "wb") as f:
                    f.write(plain)
                read_back = run_block("iconv -f %s -t UTF-8 converted" % iconv_name, self.scratch)
                self.assertEqual((read_back.returncode, read_back.stderr), (0, b""))
                shown = reader(plain) if reader else read_back.stdout.decode("utf-8")
                self.assertEqual(shown, expected.format(substitute))


class KanaInBig5(ScratchTest):
    """The README's reader of halvetor's Big5, run as written and then on
    every code of the tables' Big5: the kana, the ETEN rows and the codes
    where cp950 reads otherwise than big5."""

    # The punctuation that cp950 reads otherwise than big5 and the tables.
    CP950_DIFFERS = ("A145", "A14E", "A1C2", "A1E3", "A1F2", "A1F3", "A241", "A242", "A244",
                     "A246", "A247")

    def block(self):
        block, = sh_blocks("### Kana in Big5")
        return block

    def reader(self):
        """The Python program of the block's last command."""
        found = re.search(r"python3 -c '(.*)'$", self.block(), re.S)
        self.assertIsNotNone(found, "no python3 -c '...' in the README's block")
        return found.group(1)

    def read(self, data):
        done = subprocess.run([sys.executable, "-c", self.reader()], input=data,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        return done.stdout.decode("utf-8")

    def test_the_block_prints_its_kana_and_its_eten_code(self):
        done = run_block(self.block(), self.scratch)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode("utf-8"), "かな裏\r\n")

    def test_every_kana_of_jis_euc_comes_back_through_big5(self):
        # Every kana of JIS X 0208 that the ETEN rows hold (ヽ is not there).
        kana = "".join(chr(c) for c in range(0x3041, 0x3094)) + "ゝゞ" + \
               "".join(chr(c) for c in range(0x30A1, 0x30F7)) + "ヾ々"
        euc = kana.encode("euc_jp") + b"\n"
        done = subprocess.run([PROGRAM, "-jis", "-", "-big", "-"], input=euc, env=clean_environment(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(self.read(done.stdout), kana + "\r\n")

    def test_every_code_of_the_tables_big5_reads_as_the_tables_read_it(self):
        # The tables' Big5: what big5 reads, and F9D6..F9FE as cp950 reads them.
        codes, expected = [], []
        with open(os.path.join(SOURCE_DIR, "tools", "extracts", "codes-big5.txt"),
                  encoding="utf-8") as f:
            for line in f:
                if line.startswith("#"):
                    continue
                code, big5, cp950 = line.rstrip("\n").split("\t")
                reading = big5 if big5 != "-" else cp950 if "F9D6" <= code <= "F9FE" else "-"
                if reading != "-":
                    codes.append(code)
                    expected.append(chr(int(reading.rstrip("=")[2:], 16)))
        for code in self.CP950_DIFFERS + ("C6A1", "C6E7", "C7FC", "F9D6", "F9D8", "F9FE"):
            self.assertIn(code, codes)
        for code in self.CP950_DIFFERS:
            self.assertNotEqual(bytes.fromhex(code).decode("cp950"),
                                expected[codes.index(code)], code)
        data = b"".join(bytes.fromhex(code) + b"\n" for code in codes)
        read_back = self.read(data).split("\n")
        self.assertEqual(len(read_back), len(codes) + 1)
        wrong = [(code, got, want) for code, got, want in zip(codes, read_back, expected)
                 if got != want]
        self.assertEqual(wrong, [])


class ArchiveConversion(ScratchTest):
    """Both forms over an archive of the samples in GB 2312, in nested
    folders and under names with blanks, against the samples in Big5."""

    ARCHIVE = {
        "archive/tang.gb": "tang_couplets",
        "archive/east gate.gb": "east_gate",
        "archive/1998/letters/tang copy.gb": "tang_couplets",
        "archive/1998/east.gb": "east_gate",
    }

    def make_archive(self):
        for path, sample in self.ARCHIVE.items():
            target = os.path.join(self.scratch, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(EXAMPLES, sample + ".gb.txt"), target)

    def check_converted(self):
        found = sorted(os.path.relpath(os.path.join(folder, name), self.scratch)
                       for folder, _, names in os.walk(os.path.join(self.scratch, "archive"))
                       for name in names)
        self.assertEqual(found, sorted(list(self.ARCHIVE) + [p + ".big" for p in self.ARCHIVE]))
        for path, sample in self.ARCHIVE.items():
            with self.subTest(path):
                self.assertEqual(read(os.path.join(self.scratch, path)),
                                 read(os.path.join(EXAMPLES, sample + ".gb.txt")))
                self.assertEqual(read(os.path.join(self.scratch, path + ".big")),
                                 dos_text(read(os.path.join(EXAMPLES, sample + ".big.txt"))))

    def archive_block(self, tool):
        blocks = [b for b in sh_blocks("## Converting a whole archive") if tool + " " in b]
        self.assertEqual(len(blocks), 1, "one block with %s in the README's archive section" % tool)
        return blocks[0]

    def test_one_machine_with_xargs(self):
        self.make_archive()
        done = run_block(self.archive_block("xargs"), self.scratch)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.check_converted()

    def test_many_machines_with_gnu_parallel_here(self):
        if not shutil.which("parallel"):
            self.skipTest("GNU parallel is not installed (apt-get install parallel)")
        block = self.archive_block("parallel")
        # The same command with this machine as the only login.
        here, count = re.subn(r"--sshlogin \S+", "--sshlogin :", block)
        self.assertEqual(count, 1, block)
        self.make_archive()
        done = run_block(here, self.scratch)
        self.assertEqual(done.returncode, 0, done.stderr)
        # Run here, GNU parallel says only that there is nothing to copy.
        self.assertEqual(done.stderr.decode().replace(
            "parallel: Warning: --transferfile ignored as there are no remote --sshlogin.\n", ""),
            "")
        self.check_converted()


class LayerTable(unittest.TestCase):
    """The README's table of test folders says of each layer first what
    cmake/test_layers.cmake says it checks, the one text of that."""

    def test_each_layer_row_begins_with_the_layer_text(self):
        layers = read(os.path.join(SOURCE_DIR, "cmake", "test_layers.cmake")).decode("utf-8")
        table = re.search(r"^set\(halvetor_layer_checks\n(.*?)\)$", layers, re.M | re.S)
        self.assertTrue(table, "no halvetor_layer_checks in cmake/test_layers.cmake")
        checks = dict(re.findall(r'^ +"([a-z_0-9]+)\|([^"]*)"$', table.group(1), re.M))
        self.assertTrue(checks)
        rows = dict(re.findall(r"^\| `tests/([a-z_0-9]+)/` \| (.*) \|$",
                               readme_section("## Tests"), re.M))
        for label, text in checks.items():
            with self.subTest(label):
                self.assertIn(label, rows, "the README's table has no row for tests/%s/" % label)
                row = rows[label]
                self.assertTrue(row == text or row.startswith(text + "; "),
                                "tests/%s/: the README says %r, the layer %r" % (label, row, text))


class InstallLines(unittest.TestCase):
    """The README's apt-get lines name what the commands need."""

    def apt_lines(self):
        return [line.split("apt-get install ", 1)[1].split()
                for line in readme_section("## Two commands").splitlines()
                if "sudo apt-get install " in line]

    def test_test_command_line_is_what_it_requires(self):
        script = read(os.path.join(SOURCE_DIR, "tests", "run_all.sh")).decode()
        call = re.search(r"^ *require_packages \\\n(.*?)\n\n", script, re.M | re.S)
        self.assertTrue(call, "no require_packages call in tests/run_all.sh")
        required = re.findall(r"(\S+)=", call.group(1))
        build_line, test_line = self.apt_lines()
        self.assertEqual(test_line, required)
        self.assertLessEqual(set(build_line), set(required))

    def test_cross_line_is_what_the_linux_targets_need(self):
        script = read(os.path.join(SOURCE_DIR, "tests", "run_all.sh")).decode()
        needed = set()
        for target in ("aarch64", "s390x"):
            packages = re.search(r'^%s_packages="(.*?)"' % target, script, re.M | re.S)
            self.assertTrue(packages, "no %s_packages in tests/run_all.sh" % target)
            needed |= set(re.findall(r"(\S+)=", packages.group(1)))
        lines = [line.split("apt-get install ", 1)[1].split()
                 for line in readme_section("### Linux arm64 and s390x").splitlines()
                 if "sudo apt-get install " in line]
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual(sorted(lines[0]), sorted(needed))

    def test_web_line_is_what_the_web_page_needs_to_build(self):
        script = read(os.path.join(SOURCE_DIR, "tests", "run_all.sh")).decode()
        packages = re.search(r'^web_packages="(.*?)"', script, re.M | re.S)
        self.assertTrue(packages, "no web_packages in tests/run_all.sh")
        needed = set(re.findall(r"(\S+)=", packages.group(1)))
        lines = [line.split("apt-get install ", 1)[1].split()
                 for line in readme_section("## In a web browser").splitlines()
                 if "sudo apt-get install " in line]
        self.assertEqual(len(lines), 1, lines)
        # The browser's tests need the rest: node, npm, chromium and the fonts.
        self.assertEqual(needed - set(lines[0]), {"nodejs", "npm", "chromium", "fonts-wqy-zenhei"})
        self.assertLessEqual(set(lines[0]), needed)


if __name__ == "__main__":
    main()
