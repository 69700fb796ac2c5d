"""The manual page: clean under groff's warnings, rendered by man, naming
every message the program really prints, and holding the figures of the
tables' provenance file, which must agree with the translation files."""

import json
import os
import re
import shutil
import subprocess
import sys
import unittest

import symbol_nodes
from halvetor_support.program import (PROGRAM, SOURCE_DIR, clean_environment, command, run,
                                      spelling)
from halvetor_support.runner import main
from halvetor_support.sandbox import real_temp_dir

MANUAL = os.path.join(SOURCE_DIR, "doc", "halvetor.1")
LIBRARY_MANUAL = os.path.join(SOURCE_DIR, "doc", "halvetor.3")
PROGRAM_PREFIX = spelling(PROGRAM) + ": "


def rendered_text():
    """The manual as plain text, with every run of white space made one blank
    (so that line breaks of the layout do not matter)."""
    done = run(["groff", "-man", "-Tascii", "-P-cbou", MANUAL])
    assert done.returncode == 0, done.stderr
    return " ".join(done.stdout.decode("ascii").replace("-\n", "-").split())


class ManualPage(unittest.TestCase):

    def test_groff_finds_nothing_to_warn_about(self):
        done = run(["groff", "-ww", "-man", "-z", MANUAL])
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_man_renders_it(self):
        done = run(["man", "-l", MANUAL], env=clean_environment(MANWIDTH="80",
                                                                         MANPAGER="cat",
                                                                         PAGER="cat"))
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        text = done.stdout.decode()
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "TRANSLATION FILES", "ENVIRONMENT",
                        "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES"):
            with self.subTest(section):
                self.assertRegex(text, re.compile("^" + section + "$", re.M))


    def test_see_also_names_the_library_the_page_and_the_completion(self):
        text = rendered_text()
        see_also = text.split(" SEE ALSO ", 1)[1]
        for name in ("halvetor(3)", "/usr/share/halvetor/halvetor.html",
                     "/usr/share/bash-completion/completions/halvetor", "iconv(1)"):
            with self.subTest(name):
                self.assertIn(name, see_also)

    def test_no_blank_stands_before_a_comma_or_a_full_stop(self):
        # A blank kept inside a bold word ("on\ ") reads as nothing at all.
        self.assertEqual(re.findall(r"\S+ [,.;:](?!\S)", rendered_text()), [])


class ManualMessages(unittest.TestCase):
    """Each case provokes a message; the manual must hold its text, with the
    names in it written as the manual's placeholders."""

    def setUp(self):
        self.dir = real_temp_dir(self)
        self.manual = rendered_text()

    def messages(self, command_line, env=None, stdin=b""):
        done = run(command_line, stdin, env=env or clean_environment(), cwd=self.dir)
        return done.returncode, (done.stdout + done.stderr).decode("ascii")

    def assert_documented(self, output, replacements=()):
        for old, new in replacements:
            output = output.replace(old, new)
        # Messages are text: every line feed goes out as CR LF.
        self.assertTrue(output.endswith("\r\n"), repr(output))
        self.assertNotIn("\n", output.replace("\r\n", ""), repr(output))
        for line in output.split("\r\n"):
            if not line:
                continue
            with self.subTest(line):
                wanted = " ".join(line.split())
                self.assertTrue(wanted in self.manual, "the manual lacks: " + wanted)

    def test_messages_of_the_command_line(self):
        with open(os.path.join(self.dir, "in.txt"), "wb") as f:
            f.write(b"text\n")
        with open(os.path.join(self.dir, "early.txt"), "wb") as f:
            f.write(b"ab\x1acd")
        missing_dir_output = os.path.join(self.dir, "no such dir", "out.txt")
        cases = (
            ("version", ["-version"], 0, ()),
            ("help", ["-help"], 0, ()),
            ("wrong count", [], 1, ()),
            ("missing input", ["-gb", "absent.txt", "-big", "-"], 1, (("absent.txt", "name"),)),
            ("output dir missing", ["-gb", "in.txt", "-big", missing_dir_output], 1,
             ((missing_dir_output, "name"),)),
            ("same file", ["-gb", "in.txt", "-big", "in.txt"], 1, (("in.txt", "name"),)),
            ("unknown pair", ["-gb", "in.txt", "-gb", "out.txt"], 0, ()),
            ("full disk", ["-big", "in.txt", "-ibm", "/dev/full"], 1, (("/dev/full", "name"),)),
            ("input ended early", ["-big", "early.txt", "-ibm", "-"], 0,
             (("ab", ""), ("offset 2;", "offset offset;"), (" 2 more", " count more"))),
        )
        for name, arguments, status, replacements in cases:
            with self.subTest(name):
                returncode, output = self.messages(command(PROGRAM, arguments))
                self.assertEqual(returncode, status, output)
                self.assertTrue(output)
                self.assert_documented(output.replace(PROGRAM_PREFIX, ""), replacements)

    def test_read_failure_on_standard_input(self):
        # A directory as standard input opens but cannot be read.
        fd = os.open(self.dir, os.O_RDONLY)
        try:
            done = subprocess.run(command(PROGRAM, ["-big", "-", "-ibm", "-"]), stdin=fd,
                                          stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE,
                                          env=clean_environment(), timeout=60)
        finally:
            os.close(fd)
        self.assertEqual(done.returncode, 1)
        self.assert_documented(done.stderr.decode().replace(PROGRAM_PREFIX, ""),
                               (('"-"', '"name"'),))

    def test_missing_translation_file(self):
        lone = os.path.join(self.dir, "halvetor")
        shutil.copy(PROGRAM, lone)
        returncode, output = self.messages(command(lone, ["-gb", "-", "-jis", "-"]))
        self.assertEqual(returncode, 1)
        self.assert_documented(output.replace(spelling(lone) + ": ", ""),
                               ((os.path.join(self.dir, "halvetgj.cod"), "path"),))

    def test_translation_file_as_output(self):
        # A copy of the program beside a table of its own, so that the
        # build's tables are never at stake.
        lone = os.path.join(self.dir, "halvetor")
        shutil.copy(PROGRAM, lone)
        with open(os.path.join(self.dir, "halvetgb.cod"), "wb") as f:
            f.write(b"\xa4\x40\n")
        returncode, output = self.messages(command(lone, ["-big", "-", "-ibm", "halvetgb.cod"]))
        self.assertEqual(returncode, 1)
        self.assert_documented(output.replace(spelling(lone) + ": ", ""),
                               (("halvetgb.cod", "name"),))

    def test_messages_of_the_words(self):
        # A copy of the program with a table and a broken word file of its own.
        lone = os.path.join(self.dir, "halvetor")
        shutil.copy(PROGRAM, lone)
        with open(os.path.join(self.dir, "halvetgb.cod"), "wb") as f:
            f.write(b"\xa4\x40\n")
        with open(os.path.join(self.dir, "halvetgb.wrd"), "wb") as f:
            f.write(b"\xb0\xa1\t\xa4\x40\n")
        words_on = clean_environment(HALVWORDS="on")
        cases = (
            ("wrong switch", ["-version"], clean_environment(HALVWORDS="yes"), ()),
            ("missing word file", ["-gb", "-", "-jis", "-"], words_on,
             ((os.path.join(self.dir, "halvetgj.wrd"), "path"),)),
            ("broken word file", ["-gb", "-", "-big", "-"], words_on,
             ((os.path.join(self.dir, "halvetgb.wrd"), "path"), ("line 1", "line number"),
              ("word too short", "reason"))),
            ("word file as output", ["-big", "-", "-ibm", "halvetgb.wrd"], None,
             (("halvetgb.wrd", "name"),)),
        )
        with open(os.path.join(self.dir, "halvetgj.cod"), "wb") as f:
            f.write(b"\xa4\x40\n")
        for name, arguments, env, replacements in cases:
            with self.subTest(name):
                returncode, output = self.messages(command(lone, arguments), env=env)
                self.assertEqual(returncode, 1, output)
                self.assert_documented(output.replace(spelling(lone) + ": ", ""), replacements)

    def test_wrong_substitute_setting(self):
        returncode, output = self.messages(
            command(PROGRAM, ["-version"]), env=clean_environment(HALVMISSDEF="black_box",
                                                                 HALVGB2312="x"))
        self.assertEqual(returncode, 1)
        self.assert_documented(output.replace(PROGRAM_PREFIX, ""),
                               (('"HALVGB2312"', '"variable"'),))


def man_warnings(page):
    """What man says of a page with its warnings on, as lintian asks it."""
    return run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
               env=clean_environment(MANWIDTH="80"))


class LibraryManualPage(unittest.TestCase):
    """halvetor(3): clean for groff and man, and naming every function of
    the interface and every error number of the header; its example
    compiles as C99 without a warning."""

    @classmethod
    def setUpClass(cls):
        with open(LIBRARY_MANUAL, encoding="utf-8") as f:
            cls.page = f.read()
        with open(os.path.join(SOURCE_DIR, "include", "halvetor.h"), encoding="utf-8") as f:
            cls.header = f.read()
        cls.functions = sorted(symbol_nodes.exported())

    def section(self, name):
        found = re.search(r"^\.SH %s\n(.*?)(?=^\.SH |\Z)" % re.escape(name), self.page, re.M | re.S)
        self.assertTrue(found, "no section " + name)
        return found.group(1)

    def test_groff_and_man_find_nothing_to_warn_about(self):
        done = run(["groff", "-ww", "-man", "-z", LIBRARY_MANUAL])
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        done = man_warnings(LIBRARY_MANUAL)
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        done = run(["man", "-l", LIBRARY_MANUAL],
                   env=clean_environment(MANWIDTH="80", MANPAGER="cat", PAGER="cat"))
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        headings = re.findall(r"^([A-Z][A-Z ]+)$", done.stdout.decode(), re.M)
        self.assertEqual(headings, ["NAME", "LIBRARY", "SYNOPSIS", "DESCRIPTION", "RETURN VALUE",
                                    "ERRORS", "NOTES", "FILES", "EXAMPLES", "SEE ALSO"])

    def test_every_function_is_named_declared_and_described(self):
        names = re.split(r",\s*", self.section("NAME").split("\\-", 1)[0].strip())
        self.assertEqual(sorted(names), sorted(self.functions))
        synopsis, description = self.section("SYNOPSIS"), self.section("DESCRIPTION")
        for function in self.functions:
            with self.subTest(function):
                self.assertRegex(synopsis, r"\b%s\(" % function)
                self.assertIn(".BR %s ()" % function, description)
                # Declared so in the header.
                self.assertRegex(self.header, r"\b%s\(" % function)

    def test_every_error_number_of_the_header_is_explained(self):
        errors = re.findall(r"^#define (HALVETOR_ERROR_\w+) ", self.header, re.M)
        self.assertTrue(errors)
        explained = re.findall(r"^\.TP\n\.B (HALVETOR_ERROR_\w+)$", self.section("ERRORS"), re.M)
        self.assertEqual(explained, errors)

    def test_synopsis_declares_each_function_as_the_header_does(self):
        header = {name: declaration for name, (declaration, _) in header_functions(self.header).items()}
        self.assertEqual(sorted(header), self.functions)
        self.assertEqual(synopsis_declarations(self.section("SYNOPSIS")), header)

    def test_synopsis_gives_the_version_macros_of_the_header(self):
        synopsis = self.section("SYNOPSIS").replace("\\(dq", '"')
        for name, value in re.findall(r"^#define (HALVETOR_VERSION\w*) (\S+)$", self.header, re.M):
            with self.subTest(name):
                if name == "HALVETOR_VERSION_NUMBER":
                    parts = dict(re.findall(r"^#define HALVETOR_VERSION_(\w+) (\d+)$", self.header,
                                            re.M))
                    value = str(int(parts["MAJOR"]) * 10000 + int(parts["MINOR"]) * 100 +
                                int(parts["PATCH"]))
                self.assertIn(".B #define %s %s\n" % (name, value), synopsis)

    def test_each_function_gives_the_errors_the_header_lists(self):
        listed = self.section("RETURN VALUE")
        manual = {}
        for name, body in re.findall(r"^\.TP\n\.BR (halvetor_\w+) \(\)\n(.*?)(?=^\.TP|^\.ad)",
                                     listed, re.M | re.S):
            manual[name] = re.findall(r"HALVETOR_ERROR_\w+", body)
        header = {}
        for name, (declaration, comment) in header_functions(self.header).items():
            if declaration.startswith("int "):
                errors = re.search(r"Errors:(.*)", comment, re.S)
                self.assertTrue(errors, name + ": no \"Errors:\" in the header")
                header[name] = re.findall(r"HALVETOR_ERROR_\w+", errors.group(1))
        self.assertEqual(manual, header)

    def test_every_detail_the_library_gives_is_in_the_header_and_the_manual(self):
        with open(os.path.join(SOURCE_DIR, "src", "library", "halvetor.cpp"), encoding="utf-8") as f:
            library = f.read()
        with open(os.path.join(SOURCE_DIR, "src", "conversion", "words", "word_table.cpp"),
                  encoding="utf-8") as f:
            reasons = re.findall(r'_reason = "([^"]+)";', f.read())
        # The detail's first words, as the library writes them.
        starts = re.findall(r'HALVETOR_ERROR_FILE, "([^"\\]+)', library)
        starts += re.findall(r'text_string where\("([^"\\]+)', library)
        self.assertEqual(len(starts), 4, starts)
        self.assertEqual(len(reasons), 6, reasons)
        detail = header_functions(self.header)["halvetor_error_detail"][1]
        detail = " ".join(detail.replace("*", " ").split())
        manual = self.section("DESCRIPTION").replace("\\fI", "").replace("\\fP", "")
        manual = " ".join(re.sub(r"^\.\w+ ?", "", manual, flags=re.M).replace('"', " ").split())
        for text in [start.strip() for start in starts] + reasons:
            with self.subTest(text):
                self.assertIn(text, detail)
                self.assertIn(" ".join(text.replace('"', " ").split()), manual)

    def test_example_compiles_as_c99_without_warnings(self):
        compiler = shutil.which("cc")
        if not compiler:
            self.skipTest("no C compiler (cc)")
        example = re.search(r"^\.EX\n(.*?)^\.EE$", self.page, re.M | re.S).group(1)
        for escape, character in (("\\(aq", "'"), ("\\(dq", '"'), ("\\-", "-"), ("\\e", "\\")):
            example = example.replace(escape, character)
        source = os.path.join(real_temp_dir(self), "example.c")
        with open(source, "w", encoding="utf-8") as f:
            f.write(example)
        done = run([compiler, "-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                    "-fsyntax-only", "-I", os.path.join(SOURCE_DIR, "include"), source])
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))


def normal_declaration(text):
    """A C declaration with its blanks made single and none inside its
    parentheses' edges, for comparing two spellings of it."""
    text = " ".join(text.split())
    return text.replace("( ", "(").replace(" )", ")").replace(" ,", ",")


def header_functions(header):
    """{function: (its declaration, the comment before it)} of the header,
    the HALVETOR_NODISCARD and HALVETOR_API markers left out."""
    functions = {}
    for comment, declaration in re.findall(r"/\*((?:(?!\*/).)*)\*/\s*((?:HALVETOR_NODISCARD )?"
                                           r"HALVETOR_API [^;]*;)", header, re.S):
        declaration = declaration.replace("HALVETOR_NODISCARD ", "").replace("HALVETOR_API ", "")
        name = re.search(r"(halvetor_\w+)\(", declaration).group(1)
        functions[name] = (normal_declaration(declaration), comment)
    return functions


def synopsis_declarations(synopsis):
    """{function: declaration} of the manual's synopsis: its .BI and .B
    lines joined as they print (the arguments of .BI, bold and italic in
    turn, run together; those of .B with blanks between)."""
    text = ""
    for line in synopsis.splitlines():
        if (line.startswith(".BI ") or line.startswith(".B ")) and "#" not in line:
            words = [quoted or bare
                     for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', line.split(" ", 1)[1])]
            text += ("".join(words) if line.startswith(".BI ") else " ".join(words)) + "\n"
    declarations = {}
    for declaration in re.findall(r"[^;#]*?\bhalvetor_\w+\([^;]*;", text):
        name = re.search(r"(halvetor_\w+)\(", declaration).group(1)
        declarations[name] = normal_declaration(declaration)
    return declarations


def source_codes(source):
    """The codes of a source coding in record order."""
    trails = list(range(0xA1, 0xFF))
    if source == "Big5":
        trails = list(range(0x40, 0x7F)) + trails
    return [bytes((lead, trail)) for lead in range(0xA1, 0xFF) for trail in trails]


def read_mapping(name, source):
    """{source code: target code} of a translation file in data/."""
    with open(os.path.join(SOURCE_DIR, "data", name), "rb") as f:
        blob = f.read()
    codes = source_codes(source)
    records = [blob[i:i + 3] for i in range(0, len(blob), 3)]
    assert len(records) == len(codes), name
    return {code: record[:2] for code, record in zip(codes, records) if record[0] != 0x20}


@unittest.skipUnless(os.path.exists(os.path.join(SOURCE_DIR, "data", "provenance.json")),
                     "data/provenance.json is not there yet: the manual's figures are not checked")
class ManualFigures(unittest.TestCase):

    def test_manual_holds_the_figures_of_the_provenance_file(self):
        done = run([sys.executable, os.path.join(os.path.dirname(__file__), "manual_figures.py"),
                    "--check"])
        self.assertEqual(done.returncode, 0, done.stderr.decode())

    def test_provenance_figures_agree_with_the_translation_files(self):
        with open(os.path.join(SOURCE_DIR, "data", "provenance.json"),
                  encoding="utf-8") as f:
            tables = json.load(f)["tables"]
        mappings = {name: read_mapping(name, table["source"]) for name, table in tables.items()}
        for name, table in tables.items():
            with self.subTest(name):
                there, back = mappings[name], mappings[table["round_trip_through"]]
                returned = sum(1 for source, target in there.items() if back.get(target) == source)
                self.assertEqual(
                    (len(source_codes(table["source"])), len(there), returned),
                    (table["records"], table["with_equivalent"]["total"],
                     table["round_trip"]["return"]))


if __name__ == "__main__":
    main()
