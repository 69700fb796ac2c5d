/* The library's errors, settings, status and bound, one group of cases per
 * run.
 *
 * Usage: errors_test GROUP DATA SCRATCH
 *
 * DATA holds the shipped translation files and word files; SCRATCH is a
 * directory of the group's own for the files it makes. Most cases convert
 * GB 2312 to Big5 through a small table given from memory, whose first
 * three entries are A1A1 -> A4 40, A1A2 -> none, A1A3 -> A4 41, so that
 * every byte expected is known here. */
/* chdir and getcwd beside C99. */
#define _POSIX_C_SOURCE 200809L
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checks.h"
#include "halvetor.h"
#include "pairs.h"
#if defined(_WIN32)
#include <wchar.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

/* Runs one named group of cases against the library's public calls. main sets data_dir and
   scratch_dir, fills the list of pairs and then calls the group; the groups share nothing else.
   Most open a converter with open_small or from files, feed text through convert_text and
   finish_text, or whole_output for both, and compare the collected bytes with a literal or with a
   second converter. A failed check is printed and counted while the group goes on, so code after a
   failed open first asks whether there is a converter to use. */
static const char *data_dir;
static const char *scratch_dir;
/* Where a call must set the converter to NULL, it starts out as this. */
static char not_a_converter;
/* Only compared and overwritten: it is a non-null address that is no converter, so it must not be
   passed to a call as one. */
#define NOT_A_CONVERTER ((halvetor_converter *)&not_a_converter)

/* An entry takes three bytes: the two of the code and a line feed. The entry " x" says that the
   character has no equivalent. */
static const unsigned char small_table[] = "\xA4\x40\n x\n\xA4\x41\n";
/* Leaves out the literal's final zero, which would otherwise be read as part of the table. */
#define SMALL_TABLE_SIZE (sizeof small_table - 1)
/* The default substitute of Big5 ("fat_equal"). */
#define BIG5_SUBSTITUTE "!~"

/* On failure the error is already reported and the result may be NULL, so callers look before they
   use it. */
static halvetor_converter *open_small(void) {
    halvetor_converter *c = NULL;
    CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", small_table, SMALL_TABLE_SIZE, NULL, 0),
                 HALVETOR_OK, c, "the small table");
    return c;
}

/* A piece converted with room to spare, its output appended. */
static int convert_text(halvetor_converter *c, const char *text, size_t size, struct bytes *out) {
    /* Asked anew before each call, because the bound also covers what the converter still holds
       from earlier pieces. The extra byte below keeps malloc from being asked for 0. */
    size_t written = 0, bound = halvetor_output_bound(c, size);
    unsigned char *output = (unsigned char *)malloc(bound + 1);
    int result = halvetor_convert(c, (const unsigned char *)text, size, output, bound, &written);
    /* A refused piece adds nothing, so `out` holds only the output of calls that succeeded. */
    if (result == HALVETOR_OK) bytes_append(out, output, written);
    free(output);
    return result;
}

static int finish_text(halvetor_converter *c, struct bytes *out) {
    /* A bound for 0 bytes of input is what finish may need for the characters still held. */
    size_t written = 0, bound = halvetor_output_bound(c, 0);
    unsigned char *output = (unsigned char *)malloc(bound + 1);
    int result = halvetor_finish(c, output, bound, &written);
    if (result == HALVETOR_OK) bytes_append(out, output, written);
    free(output);
    return result;
}

static void check_bytes(const char *what, const struct bytes *got, const char *expected,
                        size_t expected_size) {
    report_difference(what, got->data, got->size, (const unsigned char *)expected, expected_size);
}

/* The whole output of a text given in one piece, then finished. */
static struct bytes whole_output(halvetor_converter *c, const char *text, size_t size) {
    struct bytes out = {NULL, 0, 0};
    /* Both steps are reported but neither stops the other. Afterwards the converter is finished
       and takes input again only after a reset. The caller frees the buffer returned. */
    CHECK_RESULT(convert_text(c, text, size, &out), HALVETOR_OK, c, "a piece");
    CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "finish");
    return out;
}

/* ---- unknown pairs ---- */

static void unknown_pairs(void) {
    /* A coding paired with itself, a pair of known codings that is not offered, and near misses:
       other case, no dash, a trailing space or line feed. The words must match exactly. */
    static const char *const words[][2] = {
        {"-gb", "-gb"},   {"-big", "-big"}, {"-jis", "-jis"}, {"-ibm", "-ibm"}, {"-ibm", "-jis"},
        {"-jis", "-ibm"}, {"-GB", "-big"},  {"gb", "-big"},   {"-gb ", "-big"}, {"-gb", "-big5"},
        {"-", "-big"},    {"", ""},         {"-jis", "-gb\n"},
    };
    size_t i;
    int p;
    for (i = 0; i < sizeof words / sizeof words[0]; ++i) {
        /* Starts as a non-null mark, so the check below proves that the call itself wrote NULL. */
        halvetor_converter *c = NOT_A_CONVERTER;
        CHECK_RESULT(halvetor_open(&c, words[i][0], words[i][1], data_dir),
                     HALVETOR_ERROR_UNKNOWN_PAIR, NULL, words[i][0]);
        CHECK(c == NULL, "open \"%s\" \"%s\": the converter is not NULL", words[i][0], words[i][1]);
        c = NOT_A_CONVERTER;
        CHECK_RESULT(halvetor_open_tables(&c, words[i][0], words[i][1], small_table,
                                          SMALL_TABLE_SIZE, NULL, 0),
                     HALVETOR_ERROR_UNKNOWN_PAIR, NULL, words[i][1]);
        CHECK(c == NULL, "open_tables \"%s\" \"%s\": the converter is not NULL", words[i][0],
              words[i][1]);
    }
    /* Every pair of the program opens, from the directory and from memory;
     * the two without tables take none, and words change nothing there. */
    for (p = 0; p < PAIR_COUNT; ++p) {
        halvetor_converter *c = NULL;
        CHECK_RESULT(halvetor_open(&c, pairs[p].from, pairs[p].to, data_dir), HALVETOR_OK, c,
                     pairs[p].from);
        CHECK(c != NULL, "%s %s: no converter", pairs[p].from, pairs[p].to);
        if (pairs[p].table == NULL) {
            /* Two-byte codes and single bytes around a line feed, with a lone 0xFF last so that
               the finish is compared too. */
            static const char text[] = "a\xA4\x40\xC9\x7E\xF9\xFE\n\x89\x40\xFF";
            struct bytes off, on;
            halvetor_converter *with_words = NULL;
            /* A null table of 0 bytes is accepted here, since this pair reads no table. */
            CHECK_RESULT(halvetor_open_tables(&with_words, pairs[p].from, pairs[p].to, NULL, 0,
                                              NULL, 0),
                         HALVETOR_OK, with_words, pairs[p].to);
            if (with_words != NULL) {
                CHECK_RESULT(halvetor_set_words(with_words, 1), HALVETOR_OK, with_words,
                             "words on a pair without words");
                off = whole_output(c, text, sizeof text - 1);
                /* `c` keeps its default setting while this one has the words on; the two outputs
                   must be equal. */
                on = whole_output(with_words, text, sizeof text - 1);
                report_difference("words on a pair without words", on.data, on.size, off.data,
                                  off.size);
                bytes_free(&off);
                bytes_free(&on);
            }
            /* Still NULL if the open failed; closing NULL is allowed, as null_arguments also
               tries. */
            halvetor_close(with_words);
        }
        halvetor_close(c);
    }
}

/* ---- files that cannot be read ---- */

/* Whether a detail is the text expected, the path's separator before the
 * file's name taken as either kind on Windows. */
static int detail_is(const char *detail, const char *expected) {
#if defined(_WIN32)
    size_t i;
    /* With equal lengths the two texts can be compared position by position, as a separator of
       either kind is one character. */
    if (strlen(detail) != strlen(expected)) return 0;
    for (i = 0; expected[i] != '\0'; ++i) {
        if (detail[i] == expected[i]) continue;
        if (!(expected[i] == '/' && (detail[i] == '\\' || detail[i] == '/'))) return 0;
    }
    return 1;
#else
    return strcmp(detail, expected) == 0;
#endif
}

static void check_detail(const halvetor_converter *c, const char *format, const char *path,
                         const char *what) {
    char expected[2048];
    const char *detail = halvetor_error_detail(c);
    /* `format` must hold exactly one %s, which takes the path. It is a variable, so the compiler
       cannot check it against the arguments. */
    snprintf(expected, sizeof expected, format, path);
    CHECK(detail != NULL && detail_is(detail, expected), "%s: the detail is \"%s\", expected \"%s\"",
          what, detail == NULL ? "(null)" : detail, expected);
}

static void copy_file(const char *from_dir, const char *to_dir, const char *name) {
    /* The target directory must exist already; a file of the same name is replaced. */
    char *from = path_join(from_dir, name), *to = path_join(to_dir, name);
    struct bytes b = read_file(from);
    write_file(to, b.data, b.size);
    bytes_free(&b);
    free(from);
    free(to);
}

/* The converter of the pair from the tables and words in `dir`, words on,
 * converts the text as the one from DATA does. */
static void same_as_data(const char *from, const char *to, const char *dir, const char *text,
                         size_t size, const char *what) {
    halvetor_converter *c = NULL, *shipped = NULL;
    CHECK_RESULT(halvetor_open(&c, from, to, dir), HALVETOR_OK, c, what);
    CHECK_RESULT(halvetor_open(&shipped, from, to, data_dir), HALVETOR_OK, shipped, what);
    if (c != NULL && shipped != NULL) {
        struct bytes got, expected;
        /* Words are turned on before the first piece, as the settings are closed after it. This is
           also where the word file in `dir` must be found. */
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_OK, c, what);
        CHECK_RESULT(halvetor_set_words(shipped, 1), HALVETOR_OK, shipped, what);
        got = whole_output(c, text, size);
        expected = whole_output(shipped, text, size);
        report_difference(what, got.data, got.size, expected.data, expected.size);
        bytes_free(&got);
        bytes_free(&expected);
    }
    /* Either may be NULL after a failed open, and both are closed whichever of them failed. */
    halvetor_close(c);
    halvetor_close(shipped);
}

/* The files halvetor_pair_files names for each pair are the ones it reads:
 * in a directory that holds those alone, the pair opens and its words turn
 * on, and it converts as from the shipped directory. Unknown words and
 * null ones name no files. */
static void pair_files(void) {
    /* Holds codes of both the GB 2312 grid (B0 A1, D6 D0) and Big5 (A4 40), so the same text has
       something to convert in different directions. */
    static const char text[] = "a\xB0\xA1\xA4\x40\xD6\xD0\n";
    static const char *const unknown[][2] = {{"-gb", "-gb"}, {"-ibm", "-jis"}, {"-GB", "-big"},
                                             {"", ""}};
    /* Non-null marks: a call that leaves them alone is told apart from one that sets NULL. */
    const char *table = "x", *words = "x";
    size_t i;
    int p;
    for (p = 0; p < PAIR_COUNT; ++p) {
        char name[32];
        char *dir;
        snprintf(name, sizeof name, "pair-%d", p);
        dir = path_join(scratch_dir, name);
        make_directory(dir);
        if (pairs[p].table != NULL) copy_file(data_dir, dir, pairs[p].table);
        if (pairs[p].words != NULL) copy_file(data_dir, dir, pairs[p].words);
        /* A pair has both files or neither, which lets other cases look at one of the two names
           alone. */
        CHECK((pairs[p].table == NULL) == (pairs[p].words == NULL), "%s %s: a table without words",
              pairs[p].from, pairs[p].to);
        same_as_data(pairs[p].from, pairs[p].to, dir, text, sizeof text - 1, name);
        free(dir);
    }
    /* Either name may be left out. */
    CHECK_RESULT(halvetor_pair_files("-jis", "-gb", NULL, &words), HALVETOR_OK, NULL, "no table");
    CHECK(words != NULL && strcmp(words, "halvetjg.wrd") == 0, "-jis -gb: words %s", words);
    CHECK_RESULT(halvetor_pair_files("-jis", "-gb", &table, NULL), HALVETOR_OK, NULL, "no words");
    CHECK(table != NULL && strcmp(table, "halvetjg.cod") == 0, "-jis -gb: table %s", table);
    for (i = 0; i < sizeof unknown / sizeof unknown[0]; ++i) {
        /* Set again for each pair, or the NULLs of the round before would pass the check by
           themselves. */
        table = words = "x";
        CHECK_RESULT(halvetor_pair_files(unknown[i][0], unknown[i][1], &table, &words),
                     HALVETOR_ERROR_UNKNOWN_PAIR, NULL, unknown[i][0]);
        CHECK(table == NULL && words == NULL, "\"%s\" \"%s\": files named", unknown[i][0],
              unknown[i][1]);
    }
    table = words = "x";
    CHECK_RESULT(halvetor_pair_files(NULL, "-gb", &table, &words), HALVETOR_ERROR_ARGUMENT, NULL,
                 "no first word");
    CHECK_RESULT(halvetor_pair_files("-gb", NULL, &table, &words), HALVETOR_ERROR_ARGUMENT, NULL,
                 "no second word");
    CHECK(table == NULL && words == NULL, "null words: files named");
}

/* Opens from `directory`, which holds halvetbg.cod alone, and turns the
 * words on: the word file is missing, by its path in `named_dir`. */
static void no_word_file(const char *from, const char *to, const char *directory,
                         const char *named_dir, const char *what) {
    halvetor_converter *c = NULL;
    /* `directory` may end in a separator while `named_dir` does not, so the path expected here has
       just one between folder and file. */
    char *path = path_join(named_dir, "halvetbg.wrd");
    /* The open succeeds although the word file is missing: that file is looked for only when words
       are turned on. */
    CHECK_RESULT(halvetor_open(&c, from, to, directory), HALVETOR_OK, c, what);
    if (c != NULL) {
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_ERROR_FILE, c, what);
        check_detail(c, "Couldn't open word file \"%s\"", path, what);
    }
    halvetor_close(c);
    free(path);
}

/* The two files the pair -gb -big reads; long_directory copies them and opens that pair. */
static const char *const long_directory_files[] = {"halvetgb.cod", "halvetgb.wrd"};
static const char long_directory_text[] = "a\xB0\xA1\xD6\xD0\xCE\xC4\n";

#if defined(_WIN32)
/* The path in UTF-16, in its long form \\?\..., which Windows takes as it
 * is, whatever its length. */
static void long_form(const char *path, wchar_t *wide, int room) {
    /* The prefix takes four units, so the path starts at wide + 4 and has room - 4 units left, its
       final zero included. */
    wcscpy(wide, L"\\\\?\\");
    CHECK(MultiByteToWideChar(CP_UTF8, 0, path, -1, wide + 4, room - 4) > 0, "%s: no UTF-16", path);
}

/* A folder whose path is MAX_PATH units or more, so that only its long form
 * opens it: its tables and words are read all the same, as the program
 * reads them. The folder and its files are made through their long form,
 * which takes only a full path: the current folder's, and the scratch
 * folder in it. */
static void long_directory(void) {
    wchar_t here[1024], wide[1400];
    char dir[1100];
    size_t length, below_scratch, i;
    CHECK(GetCurrentDirectoryW(1024, here) > 0, "no current folder");
    /* At most 600 of the 1100 bytes go to the current folder; the rest is for the scratch folder
       and the long names added below. */
    CHECK(WideCharToMultiByte(CP_UTF8, 0, here, -1, dir, 600, NULL, NULL) > 0, "no UTF-8");
    length = strlen(dir);
    snprintf(dir + length, sizeof dir - length, "\\%s", scratch_dir);
    /* The first character after the separator that follows the scratch folder. The folders above
       it exist already, so the loop that makes folders starts from here. */
    below_scratch = strlen(dir) + 1;
    strcat(dir, "\\long");
    for (i = 0; dir[i] != '\0'; ++i) {
        /* The long form is taken literally by Windows, which turns no forward slashes into
           backslashes there. */
        if (dir[i] == '/') dir[i] = '\\';
    }
    /* MAX_PATH is 260, so the loop runs until 300 characters are reached. A round adds a separator
       and 100 letters, so the path ends between 300 and 400. */
    while ((length = strlen(dir)) < MAX_PATH + 40) {
        dir[length] = '\\';
        memset(dir + length + 1, 'd', 100);
        dir[length + 101] = '\0';
    }
    /* Each folder of the path below the scratch folder, made in turn. */
    for (i = below_scratch; i <= strlen(dir); ++i) {
        if (dir[i] == '\\' || dir[i] == '\0') {
            const char kept = dir[i];
            /* The path is cut here for the moment, to make the folder down to this point; the
               character is put back before strlen measures the path again. */
            dir[i] = '\0';
            long_form(dir, wide, 1400);
            /* A folder left from an earlier run is accepted. */
            CHECK(CreateDirectoryW(wide, NULL) || GetLastError() == ERROR_ALREADY_EXISTS,
                  "cannot make %s", dir);
            dir[i] = kept;
        }
    }
    for (i = 0; i < 2; ++i) {
        char *path = path_join(data_dir, long_directory_files[i]);
        struct bytes file = read_file(path);
        char *copy = path_join(dir, long_directory_files[i]);
        FILE *out;
        long_form(copy, wide, 1400);
        for (wchar_t *unit = wide; *unit != L'\0'; ++unit) {
            /* path_join puts a forward slash before the file's name, which the long form would not
               take as a separator. */
            if (*unit == L'/') *unit = L'\\';
        }
        out = _wfopen(wide, L"wb");
        CHECK(out != NULL && fwrite(file.data, 1, file.size, out) == file.size && fclose(out) == 0,
              "cannot write %s", copy);
        bytes_free(&file);
        free(copy);
        free(path);
    }
    same_as_data("-gb", "-big", dir, long_directory_text, sizeof long_directory_text - 1,
                 "a folder of MAX_PATH units or more");
}
#else
/* A directory whose path is near the system's limit, so that the path of a
 * file in it is past it: its tables and words are read all the same, as the
 * program reads them (through a descriptor of the directory). The files are
 * written from inside it, where their names are short. */
static void long_directory(void) {
    char dir[4096], here[4096];
    size_t length, i;
    /* Remembered because the files are written from inside the long directory, while data_dir and
       scratch_dir may be relative to this one. */
    CHECK(getcwd(here, sizeof here) != NULL, "no current directory");
    snprintf(dir, sizeof dir, "%s/long", scratch_dir);
    make_directory(dir);
    /* Down to 4,090 characters, the path of each file in it past 4,095. */
    while ((length = strlen(dir)) < 4090) {
        /* A name has at most 200 characters, below the usual limit of 255 for one name. The last
           is shortened to end at exactly 4,090: from 4,000 it gets 4,090 - 4,000 - 1 = 89 letters
           after the separator. */
        size_t part = 4090 - length - 1 < 200 ? 4090 - length - 1 : 200;
        dir[length] = '/';
        memset(dir + length + 1, 'd', part);
        dir[length + 1 + part] = '\0';
        /* A directory is made before the next name is added, since mkdir needs the parent to
           exist. */
        make_directory(dir);
    }
    for (i = 0; i < 2; ++i) {
        char *path = path_join(data_dir, long_directory_files[i]);
        /* Read before the change of directory, which would break a relative data_dir. */
        struct bytes file = read_file(path);
        CHECK(chdir(dir) == 0, "cannot go into the long directory");
        write_file(long_directory_files[i], file.data, file.size);
        /* Back again before the next round reads from data_dir and before same_as_data opens both
           directories by their paths. */
        CHECK(chdir(here) == 0, "cannot come back from the long directory");
        bytes_free(&file);
        free(path);
    }
    /* With a separator and a name of 12 characters the file's path has 4,103, more than a single
       open by path takes. */
    same_as_data("-gb", "-big", dir, long_directory_text, sizeof long_directory_text - 1,
                 "a long directory");
}
#endif

static void unreadable_files(void) {
    /* This directory is never made; converter_at counts on the same name being absent. */
    char *missing = path_join(scratch_dir, "no-such-directory");
    char *directories = path_join(scratch_dir, "directories");
    char *table_only = path_join(scratch_dir, "table-only");
    char *path, *with_separator;
    halvetor_converter *c = NULL;
    size_t length;

    /* No directory: the converter comes back, with the path in its detail. */
    CHECK_RESULT(halvetor_open(&c, "-gb", "-big", missing), HALVETOR_ERROR_FILE, c, "no directory");
    CHECK(c != NULL, "no directory: no converter for the detail");
    path = path_join(missing, "halvetgb.cod");
    check_detail(c, "Couldn't open translation file: \"%s\"", path, "no directory");
    /* Such a converter converts nothing, and keeps telling why. */
    {
        unsigned char out[64];
        /* Not 0 at the start, so that the check shows the refused call set it. */
        size_t written = 7;
        CHECK_RESULT(halvetor_convert(c, (const unsigned char *)"a\xB0\xA1", 3, out, sizeof out,
                                      &written),
                     HALVETOR_ERROR_FILE, c, "converting after a failed open");
        CHECK(written == 0, "converting after a failed open: bytes written");
        CHECK_RESULT(halvetor_finish(c, out, sizeof out, &written), HALVETOR_ERROR_FILE, c,
                     "finishing after a failed open");
        /* Turning words off needs no file, yet the broken converter answers with the error of its
           open. */
        CHECK_RESULT(halvetor_set_words(c, 0), HALVETOR_ERROR_FILE, c, "a setting after a failed open");
        CHECK_RESULT(halvetor_reset(c), HALVETOR_ERROR_FILE, c, "a reset after a failed open");
        /* Asked again after four refused calls, none of which may replace the first detail. */
        check_detail(c, "Couldn't open translation file: \"%s\"", path, "no directory, later");
    }
    free(path);
    halvetor_close(c);

    /* A directory where the translation file and the word file should be. */
    make_directory(directories);
    path = path_join(directories, "halvetjb.cod");
    /* On some systems a directory can be opened for reading and fails only at the first read; the
       library must report that as a file it couldn't open as well. */
    make_directory(path);
    c = NULL;
    CHECK_RESULT(halvetor_open(&c, "-jis", "-big", directories), HALVETOR_ERROR_FILE, c,
                 "a directory for the table");
    check_detail(c, "Couldn't open translation file: \"%s\"", path, "a directory for the table");
    free(path);
    halvetor_close(c);
    /* The table is a real file this time, so the open succeeds and only turning on the words meets
       the directory. */
    copy_file(data_dir, directories, "halvetgj.cod");
    path = path_join(directories, "halvetgj.wrd");
    make_directory(path);
    c = NULL;
    CHECK_RESULT(halvetor_open(&c, "-gb", "-jis", directories), HALVETOR_OK, c,
                 "the table beside a directory for the words");
    if (c != NULL) {
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_ERROR_FILE, c, "a directory for the words");
        check_detail(c, "Couldn't open word file \"%s\"", path, "a directory for the words");
    }
    free(path);
    halvetor_close(c);

    /* The table without its word file: the words cannot be turned on. A
     * directory that ends in a separator gets no second one. */
    make_directory(table_only);
    copy_file(data_dir, table_only, "halvetbg.cod");
    /* The pair -ibm -gb names the same word file as -big -gb, so one directory serves both cases. */
    no_word_file("-ibm", "-gb", table_only, table_only, "no word file");
    length = strlen(table_only);
    /* One byte for the separator and one for the final zero. */
    with_separator = (char *)malloc(length + 2);
    memcpy(with_separator, table_only, length);
    strcpy(with_separator + length, "/");
    no_word_file("-big", "-gb", with_separator, table_only, "a directory ending in a separator");
    free(with_separator);

    /* The pairs without tables read nothing, and have no words to read. */
    c = NULL;
    /* The directory does not exist, and the open must not mind, because this pair has no file to
       look for. */
    CHECK_RESULT(halvetor_open(&c, "-big", "-ibm", missing), HALVETOR_OK, c,
                 "a pair without tables from no directory");
    if (c != NULL) CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_OK, c, "its words");
    halvetor_close(c);

    /* From memory without words, words cannot be turned on; the detail says why. */
    c = open_small();
    if (c != NULL) {
        const char *detail;
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_ERROR_FILE, c, "words never given");
        /* No file is involved, so only the presence of a detail is checked, not its wording. */
        detail = halvetor_error_detail(c);
        CHECK(detail != NULL && detail[0] != '\0', "words never given: no detail");
        /* The failed attempt leaves the converter usable: it is still open for settings and words
           can be set to off. */
        CHECK_RESULT(halvetor_set_words(c, 0), HALVETOR_OK, c, "words off");
    }
    halvetor_close(c);
    free(missing);
    free(directories);
    free(table_only);
    /* Runs as part of this group, as does pair_files: both are about which files an open finds and
       reads. */
    long_directory();
    pair_files();
}

/* ---- word files that break the format ---- */

/* Two GB 2312 characters, and their Big5 forms. */
#define GB_WORD "\xB0\xA1\xB0\xA2"
/* As long as GB_WORD, two characters. That is enough for a word, while a single character is
   refused as too short. */
#define BIG5_WORD "\xA4\x40\xA4\x41"
/* Repeats a string literal, which the compiler joins into one: sixteen characters make 32 bytes. A
   word of sixteen is accepted, as bound_of_a_held_run uses one; seventeen is one too many. */
#define SIXTEEN(x) x x x x x x x x x x x x x x x x
#define SEVENTEEN(x) SIXTEEN(x) x

struct word_file_case {
    const char *name;
    /* Measured with strlen, so it cannot hold a zero byte. */
    const char *content;
    long line;
    /* The end of the detail's text, compared word for word. */
    const char *reason;
};

/* One fault to a case. A sound line placed before the fault shows that the right line is named,
   and for "twice" that is the second of the two equal words. A literal is split where a letter
   follows a hex escape, since \xA1a would be read as one longer escape. */
static const struct word_file_case word_file_cases[] = {
    {"single byte", "\xB0\xA1" "a\t" BIG5_WORD "\n", 1, "single-byte character in a word"},
    {"single byte in the target", GB_WORD "\t\xA4\x40z\n", 1, "single-byte character in a word"},
    {"lengths", "# words\n\n" GB_WORD "\t\xA4\x40\n", 3, "words of different lengths"},
    {"off the grid", GB_WORD "\t" BIG5_WORD "\n\xB0\xA1\xB0\x41\t" BIG5_WORD "\n", 2,
     "code outside the grid"},
    {"cut in half", "\xB0\xA1\xB0\t" BIG5_WORD "\n", 1, "code outside the grid"},
    {"twice", "#\n" GB_WORD "\t" BIG5_WORD "\n" GB_WORD "\t\xA4\x42\xA4\x43\n", 3, "word given twice"},
    {"too long", SEVENTEEN("\xB0\xA1") "\t" SEVENTEEN("\xA4\x40") "\n", 1, "word too long"},
    {"too short", "\xB0\xA1\t\xA4\x40\n", 1, "word too short"},
    {"last line without line end", GB_WORD "\t" BIG5_WORD "\n\xB0\xA1\t\xA4\x40", 2, "word too short"},
};

/* A word file written into a directory of its own beside the shipped
 * table, and the same bytes given from memory: the same error, and the
 * same detail but for the path. */
static void word_file_faults(void) {
    size_t i;
    struct bytes table;
    char *table_path = path_join(data_dir, "halvetgb.cod");
    table = read_file(table_path);
    free(table_path);
    for (i = 0; i < sizeof word_file_cases / sizeof word_file_cases[0]; ++i) {
        const struct word_file_case *w = &word_file_cases[i];
        char name[64], format[256];
        char *dir, *path;
        halvetor_converter *c = NULL;
        snprintf(name, sizeof name, "words-%lu", (unsigned long)i);
        dir = path_join(scratch_dir, name);
        make_directory(dir);
        /* The shipped table stands beside the broken word file, so only the words can fail. */
        copy_file(data_dir, dir, "halvetgb.cod");
        path = path_join(dir, "halvetgb.wrd");
        write_file(path, w->content, strlen(w->content));
        snprintf(format, sizeof format, "Word file \"%%s\", line %ld: %s", w->line, w->reason);

        CHECK_RESULT(halvetor_open(&c, "-gb", "-big", dir), HALVETOR_OK, c, w->name);
        if (c != NULL) {
            /* From a directory the words are read only now, so the open has succeeded and the
               fault shows here. */
            CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_ERROR_FILE, c, w->name);
            check_detail(c, format, path, w->name);
        }
        halvetor_close(c);

        c = NULL;
        /* From memory the words are checked at once, so here the open itself fails, with the same
           error. */
        CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", table.data, table.size,
                                          (const unsigned char *)w->content, strlen(w->content)),
                     HALVETOR_ERROR_FILE, c, w->name);
        CHECK(c != NULL, "%s: from memory, no converter for the detail", w->name);
        /* Bytes from memory have no path, so the detail names the bare file. */
        check_detail(c, format, "halvetgb.wrd", w->name);
        halvetor_close(c);
        free(dir);
        free(path);
    }
    bytes_free(&table);
}

/* Word files that keep to the format in the file's ways (carriage returns,
 * a 0x1A that ends it), from the directory and from memory alike. */
static void word_files_read_as_files(void) {
    static const struct {
        const char *name;
        const char *content;
        size_t size;
    } files[] = {
        {"carriage returns", "# one word\r\n" GB_WORD "\t" BIG5_WORD "\r\n", 0},
        {"a carriage return inside a word", GB_WORD "\t\xA4\x40\r\xA4\x41\n", 0},
        {"ended by 0x1A", GB_WORD "\t" BIG5_WORD "\n\x1A" "broken\t\n", 0},
    };
    /* The word's characters lie past the small table's end: only the word
     * gives their Big5. */
    static const char text[] = "a" GB_WORD "b\xA1\xA3\xA1\xA2\n";
    /* The word becomes its Big5 form, A1 A3 is the small table's third entry A4 41, A1 A2 has no
       equivalent and gives the substitute, and the line feed comes out as CR LF. */
    const char *expected = "a" BIG5_WORD "b\xA4\x41" BIG5_SUBSTITUTE "\r\n";
    size_t i;
    for (i = 0; i < sizeof files / sizeof files[0]; ++i) {
        char name[64];
        char *dir, *path;
        halvetor_converter *from_dir = NULL, *from_memory = NULL;
        struct bytes out;
        snprintf(name, sizeof name, "sound-words-%lu", (unsigned long)i);
        dir = path_join(scratch_dir, name);
        make_directory(dir);
        path = path_join(dir, "halvetgb.cod");
        /* The small table goes under the file name the pair reads, so both converters have the
           same table and the same words. */
        write_file(path, small_table, SMALL_TABLE_SIZE);
        free(path);
        path = path_join(dir, "halvetgb.wrd");
        write_file(path, files[i].content, strlen(files[i].content));
        CHECK_RESULT(halvetor_open(&from_dir, "-gb", "-big", dir), HALVETOR_OK, from_dir,
                     files[i].name);
        CHECK_RESULT(halvetor_open_tables(&from_memory, "-gb", "-big", small_table,
                                          SMALL_TABLE_SIZE, (const unsigned char *)files[i].content,
                                          strlen(files[i].content)),
                     HALVETOR_OK, from_memory, files[i].name);
        if (from_dir != NULL && from_memory != NULL) {
            /* Both converters have read sound words, so turning them on must succeed whichever way
               they were given. */
            CHECK_RESULT(halvetor_set_words(from_dir, 1), HALVETOR_OK, from_dir, files[i].name);
            CHECK_RESULT(halvetor_set_words(from_memory, 1), HALVETOR_OK, from_memory,
                         files[i].name);
            /* The same literal is expected from both, which ties the file and the memory reading
               to each other as well. */
            out = whole_output(from_dir, text, sizeof text - 1);
            check_bytes(files[i].name, &out, expected, strlen(expected));
            bytes_free(&out);
            out = whole_output(from_memory, text, sizeof text - 1);
            check_bytes(files[i].name, &out, expected, strlen(expected));
            bytes_free(&out);
        }
        halvetor_close(from_dir);
        halvetor_close(from_memory);
        free(dir);
        free(path);
    }
}

/* Translation tables in the file's ways, from the directory and from
 * memory alike: carriage returns dropped, 0x1A ends it, short is fine. */
/* Each table read from a file and from memory: carriage returns dropped,
 * a 0x1A ends it; a table that stops short is no error, the byte where it
 * ends read as 0xFF and the records after as 00 00, as the program reads
 * such a file. */
static void tables_read_as_files(void) {
    static const struct {
        /* Measured with strlen, so no table here may hold a zero byte. The text converted asks for
           its first three entries. */
        const char *table;
        /* A table ending where an entry would begin gives FF FF for that entry; one ending after
           the lone byte A4 gives A4 FF. The entries after it give 00 00. A last entry that lacks
           only its line feed still counts, as "\xA4\x40" shows. */
        const char *expected;
        /* Kept beside the bytes because some results hold zeros, where strlen would stop. It is 8
           throughout: three two-byte results and CR LF. */
        size_t expected_size;
    } cases[] = {
        {"\xA4\x40\r\n x\r\n\xA4\x41\r\n", "\xA4\x40" BIG5_SUBSTITUTE "\xA4\x41\r\n", 8},
        {"\xA4\x40\n x\n\xA4\x41\n\x1A\xA4\x42\n", "\xA4\x40" BIG5_SUBSTITUTE "\xA4\x41\r\n", 8},
        {"\xA4\r\x40\n\r x\n\xA4\x41", "\xA4\x40" BIG5_SUBSTITUTE "\xA4\x41\r\n", 8},
        {"\xA4\x40\n", "\xA4\x40\xFF\xFF\0\0\r\n", 8},
        {"\xA4\x40", "\xA4\x40\0\0\0\0\r\n", 8},
        {"\xA4", "\xA4\xFF\0\0\0\0\r\n", 8},
        {"", "\xFF\xFF\0\0\0\0\r\n", 8},
    };
    static const char text[] = "\xA1\xA1\xA1\xA2\xA1\xA3\n";
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char name[64], what[64];
        char *dir, *path;
        /* from_null stays NULL except for the empty table, and is then passed over below. */
        halvetor_converter *from_dir = NULL, *from_memory = NULL, *from_null = NULL;
        struct bytes out;
        size_t size = strlen(cases[i].table);
        snprintf(name, sizeof name, "table-%lu", (unsigned long)i);
        snprintf(what, sizeof what, "table %lu", (unsigned long)i);
        dir = path_join(scratch_dir, name);
        make_directory(dir);
        path = path_join(dir, "halvetgb.cod");
        write_file(path, cases[i].table, size);
        CHECK_RESULT(halvetor_open(&from_dir, "-gb", "-big", dir), HALVETOR_OK, from_dir, what);
        CHECK_RESULT(halvetor_open_tables(&from_memory, "-gb", "-big",
                                          (const unsigned char *)cases[i].table, size, NULL, 0),
                     HALVETOR_OK, from_memory, what);
        /* No table at all is the empty one, for a pair that reads a table too. */
        if (size == 0) {
            /* A null table with size 0 must give the same bytes as an empty file. */
            CHECK_RESULT(halvetor_open_tables(&from_null, "-gb", "-big", NULL, 0, NULL, 0),
                         HALVETOR_OK, from_null, what);
        }
        if (from_dir != NULL) {
            out = whole_output(from_dir, text, sizeof text - 1);
            check_bytes(what, &out, cases[i].expected, cases[i].expected_size);
            bytes_free(&out);
        }
        if (from_memory != NULL) {
            out = whole_output(from_memory, text, sizeof text - 1);
            check_bytes(what, &out, cases[i].expected, cases[i].expected_size);
            bytes_free(&out);
        }
        if (from_null != NULL) {
            out = whole_output(from_null, text, sizeof text - 1);
            check_bytes("a null table", &out, cases[i].expected, cases[i].expected_size);
            bytes_free(&out);
        }
        halvetor_close(from_dir);
        halvetor_close(from_memory);
        halvetor_close(from_null);
        free(dir);
        free(path);
    }
}

static void word_files(void) {
    /* The faults come first, then the sound word files, then the tables; none of them uses what
       another left, as their directories have different names. */
    word_file_faults();
    word_files_read_as_files();
    tables_read_as_files();
}

/* ---- output too small ---- */

/* The first word of a word file, its source side. */
static struct bytes first_word(const char *name) {
    char *path = path_join(data_dir, name);
    struct bytes file = read_file(path), word = {NULL, 0, 0};
    size_t at = 0;
    free(path);
    while (at < file.size) {
        size_t end = at;
        while (end < file.size && file.data[end] != '\n') ++end;
        /* Passes over comments and empty lines. */
        if (file.data[at] != '#' && end > at) {
            size_t tab = at;
            while (tab < end && file.data[tab] != '\t') ++tab;
            /* The source side ends at the tab. If the file has no word the result stays empty, so
               callers look at its size first. */
            bytes_append(&word, file.data + at, tab - at);
            break;
        }
        at = end + 1;
    }
    bytes_free(&file);
    return word;
}

/* Feeds the same pieces to two converters of the same settings: the twin
 * with the bound's room, the other first with every smaller room (or, for
 * long outputs, a few), which must fail, write nothing past the room and
 * leave it as it was: its output in the end is the twin's, byte for byte. */
static void too_small_pieces(halvetor_converter *c, halvetor_converter *twin,
                             const struct bytes *pieces, size_t count, const char *what) {
    struct bytes got = {NULL, 0, 0}, expected = {NULL, 0, 0};
    size_t i;
    /* One round more than there are pieces: the last one is the finish, tried with too little room
       in the same way. */
    for (i = 0; i <= count; ++i) {
        int finish = i == count;
        const unsigned char *in = finish ? NULL : pieces[i].data;
        /* Taken from the twin, which stands at the same point as `c`, since the refused calls
           before must not have moved `c`. */
        size_t size = finish ? 0 : pieces[i].size, bound = halvetor_output_bound(twin, size);
        size_t need = 0, room, written;
        unsigned char *out = (unsigned char *)malloc(bound + 1), *mine = (unsigned char *)malloc(bound + 1);
        int result = finish ? halvetor_finish(twin, out, bound, &need)
                            : halvetor_convert(twin, in, size, out, bound, &need);
        CHECK_RESULT(result, HALVETOR_OK, twin, what);
        bytes_append(&expected, out, need);
        /* Up to a need of 64, every size below it is tried. Above that, a need of 96 tries 0 to 5,
           then steps of 12 (17, 29, ... 89), then 90 to 95 one by one, as the steps shrink again
           near the end. */
        for (room = 0; room < need; room += (need > 64 && room > 4 && room + 8 < need) ? need / 8 : 1) {
            /* The whole block is filled, with the byte past the bound, so the loop below can look
               at everything beyond the room. */
            memset(mine, 0xA5, bound + 1);
            /* Neither 0 nor a likely size, so the check shows that the refused call set it to 0. */
            written = 12345;
            result = finish ? halvetor_finish(c, mine, room, &written)
                            : halvetor_convert(c, in, size, mine, room, &written);
            CHECK(result == HALVETOR_ERROR_OUTPUT_TOO_SMALL,
                  "%s: piece %lu with %lu bytes of room for %lu: %s", what, (unsigned long)i,
                  (unsigned long)room, (unsigned long)need, error_name(result));
            CHECK(written == 0, "%s: piece %lu too small, yet the size is %lu", what,
                  (unsigned long)i, (unsigned long)written);
            {
                size_t k;
                /* The room itself is the call's to write in. */
                for (k = room; k <= bound; ++k) {
                    if (mine[k] != 0xA5) break;
                }
                /* k passes the bound only if no byte beyond the room was changed. */
                CHECK(k > bound, "%s: piece %lu too small, yet byte %lu past the room was written",
                      what, (unsigned long)i, (unsigned long)k);
            }
        }
        written = 12345;
        /* Exactly the need: one byte less was refused, and this must do. The piece is taken here
           for the first time, so the output shows whether a refusal had changed anything. */
        result = finish ? halvetor_finish(c, mine, need, &written)
                        : halvetor_convert(c, in, size, mine, need, &written);
        CHECK_RESULT(result, HALVETOR_OK, c, what);
        if (result == HALVETOR_OK) bytes_append(&got, mine, written);
        free(out);
        free(mine);
    }
    report_difference(what, got.data, got.size, expected.data, expected.size);
    bytes_free(&got);
    bytes_free(&expected);
}

static void output_too_small(void) {
    halvetor_converter *c, *twin;
    struct bytes pieces[6], word;
    size_t i;
    /* The lead byte that ends a piece meets different things: A1 joins the next A1 to give A4 40;
       the A1 at the end of the second piece meets a line feed and gives the substitute. The piece
       "" must write nothing, and the carriage returns are dropped. */
    static const char *const texts[] = {"a\xA1", "\xA1\xA1\xA2\n\xA1", "\n", "", "\r\rb\xA1\xA3\xA1",
                                        "\xA1"};
    for (i = 0; i < 6; ++i) {
        pieces[i].data = NULL;
        pieces[i].size = pieces[i].capacity = 0;
        bytes_append_text(&pieces[i], texts[i]);
    }
    /* The small table, a lead byte held at every cut and at the end. */
    c = open_small();
    twin = open_small();
    if (c != NULL && twin != NULL) {
        too_small_pieces(c, twin, pieces, 6, "the small table");
        /* Again with the widest substitute, after a reset. */
        CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "reset");
        CHECK_RESULT(halvetor_reset(twin), HALVETOR_OK, twin, "reset");
        /* Widest because a line feed is written as CR LF, so one substitute takes four bytes. */
        CHECK_RESULT(halvetor_set_substitute(c, "\n\n"), HALVETOR_OK, c, "two line feeds");
        CHECK_RESULT(halvetor_set_substitute(twin, "\n\n"), HALVETOR_OK, twin, "two line feeds");
        too_small_pieces(c, twin, pieces, 6, "two line feeds");
    }
    halvetor_close(c);
    halvetor_close(twin);
    for (i = 0; i < 6; ++i) bytes_free(&pieces[i]);

    /* A word cut between pieces, and a word's start held at the end, which
     * finish writes. */
    word = first_word("halvetgb.wrd");
    /* At least two characters, or taking off the last one below would leave no start of a word. */
    CHECK(word.size >= 4, "halvetgb.wrd: no word");
    c = twin = NULL;
    CHECK_RESULT(halvetor_open(&c, "-gb", "-big", data_dir), HALVETOR_OK, c, "words");
    CHECK_RESULT(halvetor_open(&twin, "-gb", "-big", data_dir), HALVETOR_OK, twin, "words");
    if (c != NULL && twin != NULL && word.size >= 4) {
        struct bytes text = {NULL, 0, 0};
        /* Both converters need the same settings, as the twin's output and bound stand for the
           other's. */
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_OK, c, "words on");
        CHECK_RESULT(halvetor_set_words(twin, 1), HALVETOR_OK, twin, "words on");
        for (i = 0; i < 3; ++i) {
            bytes_append_text(&text, "x ");
            bytes_append(&text, word.data, word.size);
        }
        bytes_append_text(&text, "\n");
        /* The word without its last character: the converter has to hold it in case the rest
           comes, and only finish settles it. */
        bytes_append(&text, word.data, word.size - 2);
        /* Cut inside the second word, and after the word's start at the end. */
        pieces[0].data = text.data;
        /* The first "x ", the first word, then three bytes more: the second "x " and one byte of
           the second word, so the cut falls inside a character as well as inside a word. */
        pieces[0].size = 2 + word.size + 3;
        pieces[1].data = text.data + pieces[0].size;
        pieces[1].size = text.size - pieces[0].size;
        too_small_pieces(c, twin, pieces, 2, "words");
        /* The two pieces point into this text and own nothing, so only the text is freed. */
        bytes_free(&text);
    }
    halvetor_close(c);
    halvetor_close(twin);
    bytes_free(&word);
}

/* ---- the end of the input, status and reset ---- */

static void check_status_is(const halvetor_converter *c, unsigned long long substitutes,
                            unsigned long long ended_at, const char *what) {
    /* Marks that none of the cases expect, so a value left unset fails the checks below. */
    unsigned long long got_substitutes = 12345, got_end = 12345;
    CHECK_RESULT(halvetor_status(c, &got_substitutes, &got_end), HALVETOR_OK, c, what);
    CHECK(got_substitutes == substitutes, "%s: %llu substitutes, expected %llu", what,
          got_substitutes, substitutes);
    CHECK(got_end == ended_at, "%s: ended at %llu, expected %llu", what, got_end, ended_at);
}

struct status_case {
    const char *name;
    const char *from;
    const char *to;
    /* At most four pieces, since the fifth place is needed for the NULL that ends them. */
    const char *pieces[5];
    /* Compared by strlen, so an expected text cannot hold a zero byte. */
    const char *expected;
    /* Counts substitutes, not input bytes: in "broken single shifts" 8F A1 A1 is three bytes and
       adds one, beside two shifts cut off by other characters and one at the end, 4 in all. */
    unsigned long long substitutes;
    /* The place of the 0x1A counted over all pieces, or ~0ULL where none came. "ab" followed by
       "c", 0x1A gives 3. What follows it is taken without an error and neither converted nor
       counted. */
    unsigned long long ended_at;
};

/* Texts whose substitutes and end are known; NULL ends the pieces, and a
 * piece of "" is a call with no input. */
static const struct status_case status_cases[] = {
    {"none", "-gb", "-big", {"a\xA1\xA1\n", NULL}, "a\xA4\x40\r\n", 0, ~0ULL},
    {"no equivalent", "-gb", "-big", {"\xA1\xA2\xA1\xA2", NULL}, BIG5_SUBSTITUTE BIG5_SUBSTITUTE, 2,
     ~0ULL},
    {"lead before a line feed", "-gb", "-big", {"\xA1\r\n", NULL}, BIG5_SUBSTITUTE "\r\n", 1, ~0ULL},
    {"lead at the end", "-gb", "-big", {"a", "\xA1", NULL}, "a" BIG5_SUBSTITUTE, 1, ~0ULL},
    {"0x1A first", "-gb", "-big", {"\x1A\xA1\xA2", "\xA1", NULL}, "", 0, 0},
    {"0x1A in a later piece", "-gb", "-big", {"ab", "c\x1A" "d\xA1\xA2", "\xA1\xA2\xA1", "", NULL},
     "abc", 0, 3},
    {"0x1A after a lead", "-gb", "-big", {"\xA1\xA1\xA1", "\x1A\xA1\xA2", NULL},
     "\xA4\x40" BIG5_SUBSTITUTE, 1, 3},
    {"broken single shifts", "-jis", "-gb", {"\x8E\n\x8E" "a\x8F\xA1\xA1\x8F", NULL},
     "\xA1\xFE\r\n\xA1\xFE" "a\xA1\xFE\xA1\xFE", 4, ~0ULL},
    {"katakana and its mark", "-jis", "-gb", {"\x8E\xB6", "\x8E", "\xDE", NULL}, "\xA5\xAC", 0, ~0ULL},
    {"a katakana's shift at the end", "-jis", "-gb", {"\x8E\xB6\x8E", NULL}, "\xA5\xAB\xA1\xFE", 1,
     ~0ULL},
};

static halvetor_converter *open_status_case(const struct status_case *s) {
    halvetor_converter *c = NULL;
    /* The -gb cases expect the small table's codes; the others use the shipped files. */
    if (strcmp(s->from, "-gb") == 0) return open_small();
    CHECK_RESULT(halvetor_open(&c, s->from, s->to, data_dir), HALVETOR_OK, c, s->name);
    return c;
}

static void end_of_input(void) {
    size_t i;
    for (i = 0; i < sizeof status_cases / sizeof status_cases[0]; ++i) {
        const struct status_case *s = &status_cases[i];
        halvetor_converter *c = open_status_case(s);
        struct bytes out = {NULL, 0, 0};
        int round, k;
        if (c == NULL) continue;
        for (round = 0; round < 2; ++round) {
            /* After a reset, the same again from nothing. */
            if (round == 1) CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "reset");
            /* Before any input there are no substitutes and no end. In the second round this also
               shows that the reset cleared what the first one counted. */
            check_status_is(c, 0, ~0ULL, s->name);
            /* Drops the first round's output but keeps the memory for the second. */
            out.size = 0;
            for (k = 0; s->pieces[k] != NULL; ++k) {
                CHECK_RESULT(convert_text(c, s->pieces[k], strlen(s->pieces[k]), &out), HALVETOR_OK,
                             c, s->name);
            }
            CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, s->name);
            check_bytes(s->name, &out, s->expected, strlen(s->expected));
            /* Asked after finish, because a lead byte held to the end becomes a substitute only
               there. */
            check_status_is(c, s->substitutes, s->ended_at, s->name);
            /* Finished: a second finish writes nothing; input is refused. */
            {
                size_t before = out.size;
                unsigned char byte = 'a';
                size_t written = 99;
                unsigned char room[16];
                CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "a second finish");
                CHECK(out.size == before, "%s: a second finish wrote %lu bytes", s->name,
                      (unsigned long)(out.size - before));
                CHECK_RESULT(halvetor_convert(c, &byte, 1, room, sizeof room, &written),
                             HALVETOR_ERROR_INPUT_AFTER_END, c, s->name);
                /* Even a call without input is refused once the converter is finished. */
                CHECK_RESULT(halvetor_convert(c, NULL, 0, room, sizeof room, &written),
                             HALVETOR_ERROR_INPUT_AFTER_END, c, s->name);
                /* The second finish and the refused pieces must not have changed the counts. */
                check_status_is(c, s->substitutes, s->ended_at, s->name);
            }
        }
        bytes_free(&out);
        halvetor_close(c);
    }

    /* A reset in the middle drops what the converter held: a lead byte, and
     * the end a 0x1A made. */
    {
        halvetor_converter *c = open_small();
        struct bytes out = {NULL, 0, 0};
        if (c != NULL) {
            CHECK_RESULT(convert_text(c, "a\xA1", 2, &out), HALVETOR_OK, c, "before a reset");
            CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "a reset with a lead byte held");
            out.size = 0;
            /* Had the A1 from before the reset stayed, it would pair with this A1 to give A4 40
               and leave the A3 over; only A4 41 shows that it was dropped. */
            CHECK_RESULT(convert_text(c, "\xA1\xA3", 2, &out), HALVETOR_OK, c, "after a reset");
            CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "after a reset");
            check_bytes("a reset with a lead byte held", &out, "\xA4\x41", 2);
            check_status_is(c, 0, ~0ULL, "a reset with a lead byte held");
            CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "reset");
            out.size = 0;
            /* The "b" lies after the 0x1A and is ignored, so `out` holds just "a". It is not
               emptied after this reset: with "cd" from the next piece the whole must be "acd". */
            CHECK_RESULT(convert_text(c, "a\x1A" "b", 3, &out), HALVETOR_OK, c, "an end");
            CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "a reset after an end");
            /* The end that the 0x1A made must be forgotten, or "cd" would be ignored as well. */
            check_status_is(c, 0, ~0ULL, "a reset after an end");
            CHECK_RESULT(convert_text(c, "cd", 2, &out), HALVETOR_OK, c, "after a reset");
            CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "after a reset");
            check_bytes("a reset after an end", &out, "acd", 3);
        }
        bytes_free(&out);
        halvetor_close(c);
    }
}

/* ---- settings ---- */

static void settings(void) {
    static const struct {
        /* Either one of the three names or any two bytes to be written as they are. */
        const char *value;
        /* Differs from two given bytes only where a line feed is written as CR LF. FF FF and A1 A2
           pass unchanged, so the bytes are not looked up in the table. */
        const char *written;
    } good[] = {
        {"fat_equal", BIG5_SUBSTITUTE}, {"black_box", "\xA1\xBD"}, {"square_box", "\xA1\xBC"},
        {"ab", "ab"},                   {"\n\n", "\r\n\r\n"},      {"\xFF\xFF", "\xFF\xFF"},
        {"\xA1\xA2", "\xA1\xA2"},
    };
    /* Neither a name nor two bytes long. Names are compared exactly: a capital letter, a trailing
       space or a line feed makes them wrong. */
    static const char *const bad[] = {"", "a", "abc", "fat", "Fat_equal", "black_box ", "\xA1",
                                      "square_box\n"};
    /* A1 A2 has no equivalent and brings out the substitute; A1 A1 gives A4 40 after it, so the
       text around the substitute is checked too. */
    static const char text[] = "\xA1\xA2\xA1\xA1";
    size_t i;
    struct bytes out;
    halvetor_converter *c;

    for (i = 0; i < sizeof good / sizeof good[0]; ++i) {
        /* The longest case is four bytes of substitute and two of A4 40, with the final zero. */
        char expected[16];
        c = open_small();
        if (c == NULL) continue;
        CHECK_RESULT(halvetor_set_substitute(c, good[i].value), HALVETOR_OK, c, good[i].written);
        out = whole_output(c, text, sizeof text - 1);
        snprintf(expected, sizeof expected, "%s\xA4\x40", good[i].written);
        check_bytes("a substitute", &out, expected, strlen(expected));
        bytes_free(&out);
        halvetor_close(c);
    }
    /* A wrong value changes nothing: the substitute set before it holds. */
    for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        c = open_small();
        if (c == NULL) continue;
        /* A value other than the default is set first. If a wrong value fell back to the default,
           the output would show "!~" and not A1 BD. */
        CHECK_RESULT(halvetor_set_substitute(c, "black_box"), HALVETOR_OK, c, "black_box");
        CHECK_RESULT(halvetor_set_substitute(c, bad[i]), HALVETOR_ERROR_SUBSTITUTE, c, bad[i]);
        out = whole_output(c, text, sizeof text - 1);
        check_bytes("after a wrong substitute", &out, "\xA1\xBD\xA4\x40", 4);
        bytes_free(&out);
        halvetor_close(c);
    }
    /* Each coding's own substitute of the same name. */
    {
        /* The same name gives different bytes by the target coding: black_box is A1 F6 towards GB
           2312, A2 A3 towards JIS and FF FF towards IBM. */
        static const struct {
            const char *from;
            const char *to;
            const char *value;
            const char *written;
        } targets[] = {
            {"-big", "-gb", "black_box", "\xA1\xF6"},  {"-big", "-jis", "black_box", "\xA2\xA3"},
            {"-big", "-ibm", "black_box", "\xFF\xFF"}, {"-big", "-ibm", "fat_equal", "\"."},
            {"-gb", "-jis", "square_box", "\xA2\xA2"},
        };
        for (i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
            c = NULL;
            CHECK_RESULT(halvetor_open(&c, targets[i].from, targets[i].to, data_dir), HALVETOR_OK, c,
                         targets[i].to);
            if (c == NULL) continue;
            CHECK_RESULT(halvetor_set_substitute(c, targets[i].value), HALVETOR_OK, c,
                         targets[i].value);
            /* A lead byte before a line feed has no equivalent in any pair. */
            out = whole_output(c, "\xA1\n", 2);
            {
                char expected[16];
                /* Two bytes of substitute, then the line feed as CR LF. */
                snprintf(expected, sizeof expected, "%.2s\r\n", targets[i].written);
                check_bytes(targets[i].to, &out, expected, strlen(expected));
            }
            bytes_free(&out);
            halvetor_close(c);
        }
    }

    /* A first piece refused for its room took nothing: the settings are
     * still open, and the piece is given again under them. */
    c = open_small();
    if (c != NULL) {
        unsigned char room[8];
        size_t written = 99;
        /* The substitute takes two bytes and there is room for one. If this call counted as the
           first piece, the setting below would come too late. */
        CHECK_RESULT(halvetor_convert(c, (const unsigned char *)"\xA1\xA2", 2, room, 1, &written),
                     HALVETOR_ERROR_OUTPUT_TOO_SMALL, c, "a first piece without room");
        CHECK_RESULT(halvetor_set_substitute(c, "black_box"), HALVETOR_OK, c,
                     "a substitute after a refused first piece");
        out = whole_output(c, "\xA1\xA2", 2);
        check_bytes("a substitute after a refused first piece", &out, "\xA1\xBD", 2);
        bytes_free(&out);
    }
    halvetor_close(c);

    /* After the first convert the settings are fixed, until a reset. */
    c = NULL;
    /* The shipped files are needed here, since the small table is opened without words and could
       not turn them on after the reset. */
    CHECK_RESULT(halvetor_open(&c, "-gb", "-big", data_dir), HALVETOR_OK, c, "words");
    if (c != NULL) {
        out.data = NULL;
        out.size = out.capacity = 0;
        /* Only 0 and 1 are accepted, and a refused value leaves the settings open. */
        CHECK_RESULT(halvetor_set_words(c, 2), HALVETOR_ERROR_ARGUMENT, c, "words 2");
        CHECK_RESULT(halvetor_set_words(c, -1), HALVETOR_ERROR_ARGUMENT, c, "words -1");
        CHECK_RESULT(halvetor_set_words(c, 0), HALVETOR_OK, c, "words off");
        /* One held lead byte is enough to close the settings, although nothing has been written
           yet. */
        CHECK_RESULT(convert_text(c, "\xA1", 1, &out), HALVETOR_OK, c, "a first piece");
        CHECK_RESULT(halvetor_set_substitute(c, "black_box"), HALVETOR_ERROR_TOO_LATE, c,
                     "a substitute after the first piece");
        /* The value is wrong too, but being too late is what must be reported. */
        CHECK_RESULT(halvetor_set_substitute(c, "bad value"), HALVETOR_ERROR_TOO_LATE, c,
                     "a wrong substitute after the first piece");
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_ERROR_TOO_LATE, c,
                     "words after the first piece");
        /* Words are already off, yet setting the same value again is refused like a change. */
        CHECK_RESULT(halvetor_set_words(c, 0), HALVETOR_ERROR_TOO_LATE, c,
                     "words off after the first piece");
        CHECK_RESULT(convert_text(c, "\n", 1, &out), HALVETOR_OK, c, "a second piece");
        CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "finish");
        /* Finish does not open the settings again; only a reset does. */
        CHECK_RESULT(halvetor_set_substitute(c, "black_box"), HALVETOR_ERROR_TOO_LATE, c,
                     "a substitute after finish");
        /* The default substitute, so none of the refused settings took hold. */
        check_bytes("settings refused", &out, BIG5_SUBSTITUTE "\r\n", 4);
        CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "reset");
        /* After the reset the same calls that came too late must succeed. */
        CHECK_RESULT(halvetor_set_substitute(c, "black_box"), HALVETOR_OK, c, "after a reset");
        CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_OK, c, "words after a reset");
        bytes_free(&out);
        out = whole_output(c, "\xA1\n", 2);
        check_bytes("settings after a reset", &out, "\xA1\xBD\r\n", 4);
        bytes_free(&out);
        /* A reset keeps the settings. */
        CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, "reset");
        out = whole_output(c, "\xA1\n", 2);
        check_bytes("settings kept by a reset", &out, "\xA1\xBD\r\n", 4);
        bytes_free(&out);
    }
    halvetor_close(c);
}

/* ---- null arguments ---- */

static void null_arguments(void) {
    halvetor_converter *c = NULL;
    unsigned char out[64];
    size_t written;
    unsigned long long substitutes;
    struct bytes result = {NULL, 0, 0};

    /* A mark again, so the checks below show that the converter is set to NULL even when another
       argument is refused. */
    c = NOT_A_CONVERTER;
    CHECK_RESULT(halvetor_open(NULL, "-gb", "-big", data_dir), HALVETOR_ERROR_ARGUMENT, NULL,
                 "open without a place for the converter");
    CHECK_RESULT(halvetor_open(&c, NULL, "-big", data_dir), HALVETOR_ERROR_ARGUMENT, NULL,
                 "open without from");
    CHECK(c == NULL, "open without from: the converter is not NULL");
    c = NOT_A_CONVERTER;
    CHECK_RESULT(halvetor_open(&c, "-gb", NULL, data_dir), HALVETOR_ERROR_ARGUMENT, NULL,
                 "open without to");
    CHECK(c == NULL, "open without to: the converter is not NULL");
    CHECK_RESULT(halvetor_open_tables(NULL, "-gb", "-big", small_table, SMALL_TABLE_SIZE, NULL, 0),
                 HALVETOR_ERROR_ARGUMENT, NULL, "open_tables without a place for the converter");
    c = NULL;
    /* A null pointer is allowed only with size 0. Whatever the call leaves in `c`, the close after
       it must accept. */
    CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", NULL, 3, NULL, 0), HALVETOR_ERROR_ARGUMENT,
                 c, "a null table of 3 bytes");
    halvetor_close(c);
    c = NULL;
    CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", small_table, SMALL_TABLE_SIZE, NULL, 3),
                 HALVETOR_ERROR_ARGUMENT, c, "null words of 3 bytes");
    halvetor_close(c);
    c = NULL;
    /* A null table of 0 bytes is the empty table and no error. */
    CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", NULL, 0, NULL, 0), HALVETOR_OK, c,
                 "an empty table");
    halvetor_close(c);
    /* A null converter has no particulars. */
    CHECK(strcmp(halvetor_error_detail(NULL), "") == 0, "the detail of a null converter: \"%s\"",
          halvetor_error_detail(NULL));

    CHECK_RESULT(halvetor_set_substitute(NULL, "black_box"), HALVETOR_ERROR_ARGUMENT, NULL,
                 "a substitute for no converter");
    CHECK_RESULT(halvetor_set_words(NULL, 0), HALVETOR_ERROR_ARGUMENT, NULL, "words for no converter");
    CHECK_RESULT(halvetor_convert(NULL, (const unsigned char *)"a", 1, out, sizeof out, &written),
                 HALVETOR_ERROR_ARGUMENT, NULL, "convert for no converter");
    CHECK_RESULT(halvetor_finish(NULL, out, sizeof out, &written), HALVETOR_ERROR_ARGUMENT, NULL,
                 "finish for no converter");
    CHECK_RESULT(halvetor_reset(NULL), HALVETOR_ERROR_ARGUMENT, NULL, "reset of no converter");
    /* The second place is NULL as well, yet it is the missing converter that makes this an error:
       on a real converter both places may be NULL, as tried further down. */
    CHECK_RESULT(halvetor_status(NULL, &substitutes, NULL), HALVETOR_ERROR_ARGUMENT, NULL,
                 "status of no converter");
    /* Has no result to check; it must simply return. */
    halvetor_close(NULL);

    /* A call refused for its arguments changes nothing. */
    c = open_small();
    if (c == NULL) return;
    CHECK_RESULT(halvetor_set_substitute(c, NULL), HALVETOR_ERROR_ARGUMENT, c, "a null substitute");
    CHECK_RESULT(halvetor_convert(c, NULL, 2, out, sizeof out, &written), HALVETOR_ERROR_ARGUMENT, c,
                 "null input of 2 bytes");
    /* This piece and the next begin with "a": if a refused call took its input, a second "a" would
       show in the output at the end. */
    CHECK_RESULT(halvetor_convert(c, (const unsigned char *)"a\xA1", 2, NULL, 8, &written),
                 HALVETOR_ERROR_ARGUMENT, c, "null output of 8 bytes");
    CHECK_RESULT(halvetor_convert(c, (const unsigned char *)"a\xA1", 2, out, sizeof out, NULL),
                 HALVETOR_ERROR_ARGUMENT, c, "no place for the size");
    written = 99;
    /* Null input is fine when its size is 0. */
    CHECK_RESULT(halvetor_convert(c, NULL, 0, out, sizeof out, &written), HALVETOR_OK, c,
                 "null input of 0 bytes");
    CHECK(written == 0, "null input of 0 bytes: %lu bytes written", (unsigned long)written);
    written = 99;
    /* A carriage return writes nothing, so no room is needed and the output may be NULL. */
    CHECK_RESULT(halvetor_convert(c, (const unsigned char *)"\r", 1, NULL, 0, &written), HALVETOR_OK,
                 c, "null output for nothing to write");
    CHECK(written == 0, "null output for nothing to write: %lu bytes written", (unsigned long)written);
    /* A refused finish must not end the input; the pieces below are still to be taken. */
    CHECK_RESULT(halvetor_finish(c, NULL, 8, &written), HALVETOR_ERROR_ARGUMENT, c,
                 "finish into null output of 8 bytes");
    CHECK_RESULT(halvetor_finish(c, out, sizeof out, NULL), HALVETOR_ERROR_ARGUMENT, c,
                 "finish with no place for the size");
    CHECK_RESULT(halvetor_status(c, NULL, NULL), HALVETOR_OK, c, "status into nothing");
    CHECK_RESULT(convert_text(c, "a\xA1", 2, &result), HALVETOR_OK, c, "a piece");
    /* Completes the A1 held from the piece before, giving A1 A1 and so A4 40. */
    CHECK_RESULT(convert_text(c, "\xA1", 1, &result), HALVETOR_OK, c, "a piece");
    CHECK_RESULT(finish_text(c, &result), HALVETOR_OK, c, "finish");
    /* Exactly one "a" and one character: nothing came from the calls that were refused. */
    check_bytes("after refused calls", &result, "a\xA4\x40", 3);
    bytes_free(&result);
    halvetor_close(c);
}

/* ---- the bound ---- */

/* Text of bytes that each give the most output: lone lead bytes before line
 * feeds, runs of lead bytes, JIS EUC's single shifts, broken and sound,
 * the starts of words. */
static void worst_text(struct bytes *text, struct random_numbers *r, const struct bytes *word) {
    static const char *const parts[] = {
        "\xA1\n", "\xFF\n", "\x89\n", "\xA1\r\n", "\n", "\xA1", "\xFF\xFF", "\x8E", "\x8F",
        "\x8F\xA1", "\x8F\xA1\xA1", "\x8E\xB6\x8E", "\x8E\xB6\x8E\xDE", "\x8E\xDE", "\x8E\n",
        "\x89\x40", "\xA1\xA2", "\r", "a",
    };
    /* The number of parts put together, not of bytes. */
    size_t i, count = 4000;
    for (i = 0; i < count; ++i) {
        /* Two numbers beyond the list stand for the word, so 2 draws in 21 take it. */
        size_t kind = random_below(r, sizeof parts / sizeof parts[0] + 2);
        if (kind >= sizeof parts / sizeof parts[0]) {
            /* The whole word, or the word without its last character, by the draw. For a pair
               without words `word` is empty and the draw adds nothing. */
            if (word->size >= 4) bytes_append(text, word->data, word->size - 2 * random_below(r, 2));
            continue;
        }
        bytes_append_text(text, parts[kind]);
    }
}

/* Each piece given exactly halvetor_output_bound's room, finish that of
 * halvetor_output_bound(c, 0): neither may find it too small. */
static void bound_holds(halvetor_converter *c, const struct bytes *text, size_t piece,
                        const char *what) {
    struct piece_plan plan;
    struct bytes out = {NULL, 0, 0};
    plan.fixed = piece;
    /* Without a generator or a twin, convert_call gives the bound itself as the room in every
       call. */
    plan.random = NULL;
    plan.twin = NULL;
    /* The result may be dropped because convert_call has already reported the failure. The bytes
       are not compared, only whether they fit. */
    convert_in_pieces(c, text->data, text->size, plan, &out, what);
    bytes_free(&out);
}

/* A run of a word's characters held while the word may still come, each
 * without an equivalent, the substitute two line feeds: once the word
 * fails, every held character is written as the substitute (four bytes for
 * two held), by the next piece however short, or by finish. Each must fit
 * the bound it was given, which counts the held bytes as it counts the
 * piece's. */
static void bound_of_a_held_run(void) {
    /* One word of sixteen characters. Its character A1 A2 has no equivalent in the small table, so
       as long as the word is incomplete up to fifteen of them wait, and each can turn into a
       substitute. */
    static const unsigned char word_file[] =
        SIXTEEN("\xA1\xA2") "\t" SIXTEEN("\xA4\x40") "\n";
    int held, finish;
    for (finish = 0; finish <= 1; ++finish) {
        /* Sixteen would complete the word, which would then be written as its Big5 form. */
        for (held = 1; held < 16; ++held) {
            halvetor_converter *c = NULL;
            struct bytes text = {NULL, 0, 0}, out = {NULL, 0, 0}, expected = {NULL, 0, 0};
            char what[96];
            int i;
            snprintf(what, sizeof what, "%d characters of a word held, then %s", held,
                     finish ? "finish" : "a piece of one byte");
            CHECK_RESULT(halvetor_open_tables(&c, "-gb", "-big", small_table, SMALL_TABLE_SIZE,
                                              word_file, sizeof word_file - 1),
                         HALVETOR_OK, c, what);
            if (c == NULL) continue;
            /* Both settings come before the first piece. The line feeds make a substitute four
               bytes, twice the size of the character it stands for. */
            CHECK_RESULT(halvetor_set_substitute(c, "\n\n"), HALVETOR_OK, c, what);
            CHECK_RESULT(halvetor_set_words(c, 1), HALVETOR_OK, c, what);
            for (i = 0; i < held; ++i) {
                bytes_append_text(&text, "\xA1\xA2");
                /* What each held character turns into once the word has failed. */
                bytes_append_text(&expected, "\r\n\r\n");
            }
            CHECK_RESULT(convert_text(c, (const char *)text.data, text.size, &out), HALVETOR_OK, c,
                         what);
            /* If something were written now, the case would no longer try the bound of held bytes. */
            CHECK(out.size == 0, "%s: %lu bytes written while the word may come", what,
                  (unsigned long)out.size);
            if (!finish) {
                bytes_append_text(&expected, "a");
                /* The "a" ends the hope of the word. With fifteen characters held, this piece of
                   one byte writes 15 * 4 + 1 = 61 bytes, so a bound taken from the piece alone
                   would be too small. */
                CHECK_RESULT(convert_text(c, "a", 1, &out), HALVETOR_OK, c, what);
            }
            /* In the other half of the cases this call writes all the held characters; after the
               "a" there is nothing left for it. */
            CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, what);
            check_bytes(what, &out, (const char *)expected.data, expected.size);
            bytes_free(&text);
            bytes_free(&out);
            bytes_free(&expected);
            halvetor_close(c);
        }
    }
}

static void output_bound(void) {
    static const char *const runs[] = {"\xA1\n", "\xA1", "\x8E", "\x8F", "\x8F\xA1", "\x8E\xB6\x8E",
                                       "\x89\n", "\n"};
    /* One byte cuts every two-byte code. A run has at most 9,000 bytes, so a piece of 100,000
       takes it whole. */
    static const size_t piece_sizes[] = {1, 2, 3, 5, 64, 4096, 100000};
    int p;
    for (p = 0; p < PAIR_COUNT; ++p) {
        int words;
        struct bytes word = {NULL, 0, 0};
        if (pairs[p].words != NULL) word = first_word(pairs[p].words);
        /* A pair without a word file is run once, with words off. */
        for (words = 0; words <= (pairs[p].words != NULL); ++words) {
            halvetor_converter *c = NULL;
            struct random_numbers r;
            struct bytes text = {NULL, 0, 0};
            size_t k, s;
            char what[160];
            CHECK_RESULT(halvetor_open(&c, pairs[p].from, pairs[p].to, data_dir), HALVETOR_OK, c,
                         pairs[p].from);
            if (c == NULL) continue;
            /* Set once for all texts, as a reset keeps the settings. */
            CHECK_RESULT(halvetor_set_substitute(c, "\n\n"), HALVETOR_OK, c, "two line feeds");
            CHECK_RESULT(halvetor_set_words(c, words), HALVETOR_OK, c, "words");
            /* Runs of one kind, then the kinds mixed at random. */
            for (k = 0; k <= sizeof runs / sizeof runs[0]; ++k) {
                text.size = 0;
                if (k < sizeof runs / sizeof runs[0]) {
                    for (s = 0; s < 3000; ++s) bytes_append_text(&text, runs[k]);
                } else {
                    /* The seed depends on the pair alone, so a failure can be repeated and words
                       off and on meet the same text. */
                    random_seed(&r, 7 + (unsigned long long)p);
                    worst_text(&text, &r, &word);
                }
                for (s = 0; s < sizeof piece_sizes / sizeof piece_sizes[0]; ++s) {
                    snprintf(what, sizeof what, "%s %s, words %d, text %lu, pieces of %lu",
                             pairs[p].from, pairs[p].to, words, (unsigned long)k,
                             (unsigned long)piece_sizes[s]);
                    /* The run before ended with a finish, after which further input would be
                       refused. */
                    CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, what);
                    bound_holds(c, &text, piece_sizes[s], what);
                }
            }
            bytes_free(&text);
            halvetor_close(c);
        }
        bytes_free(&word);
    }
    bound_of_a_held_run();
}

/* ---- the lifecycle ---- */

/* Where a converter stands: settings open, converting, ended, or broken by
 * a failed open. */
enum stage { OPEN, CONVERTING, ENDED, BROKEN, STAGES };
/* In the order of the enum, whose values index it. */
static const char *const stage_names[] = {"open", "converting", "ended", "broken"};

/* A converter brought to a stage. */
static halvetor_converter *converter_at(enum stage stage) {
    halvetor_converter *c = NULL;
    struct bytes out = {NULL, 0, 0};
    /* A broken converter comes only from a failed open and cannot be reached by calls on a sound
       one. */
    if (stage == BROKEN) {
        char *missing = path_join(scratch_dir, "no-such-directory");
        CHECK_RESULT(halvetor_open(&c, "-gb", "-big", missing), HALVETOR_ERROR_FILE, c, "broken");
        free(missing);
        return c;
    }
    c = open_small();
    if (c == NULL) return NULL;
    /* Relies on the order of the enum: ENDED is above CONVERTING, so it passes through a piece
       before the finish. */
    if (stage >= CONVERTING) CHECK_RESULT(convert_text(c, "a", 1, &out), HALVETOR_OK, c, "a piece");
    if (stage >= ENDED) CHECK_RESULT(finish_text(c, &out), HALVETOR_OK, c, "finish");
    bytes_free(&out);
    return c;
}

/* The stage a converter is at, told by calls that do not move it. */
static enum stage stage_of(halvetor_converter *c) {
    size_t written;
    unsigned char out[64];
    /* Words are off already, so this changes nothing where it succeeds. OPEN accepts it and BROKEN
       answers with its file error; the other two both say it is too late. */
    int result = halvetor_set_words(c, 0);
    if (result == HALVETOR_OK) return OPEN;
    if (result == HALVETOR_ERROR_FILE) return BROKEN;
    /* An empty piece tells the last two apart: refused after the end, accepted before it. It is
       asked only once OPEN is ruled out, where it might count as the first piece. */
    result = halvetor_convert(c, NULL, 0, out, sizeof out, &written);
    return result == HALVETOR_ERROR_INPUT_AFTER_END ? ENDED : CONVERTING;
}

/* The order is that of the names below and of the columns in lifecycle_cases; CALLS is their
   number, so a new call goes before it and into both. */
enum call { SUBSTITUTE, WORDS, CONVERT, CONVERT_WITHOUT_ROOM, FINISH, RESET, STATUS, CALLS };
static const char *const call_names[] = {"set_substitute", "set_words", "convert",
                                         "convert without room", "finish", "reset", "status"};

static int make_call(halvetor_converter *c, enum call call) {
    unsigned char out[64];
    size_t written = 0;
    unsigned long long substitutes, ended_at;
    switch (call) {
    case SUBSTITUTE: return halvetor_set_substitute(c, "black_box");
    case WORDS: return halvetor_set_words(c, 0);
    case CONVERT: return halvetor_convert(c, (const unsigned char *)"b", 1, out, sizeof out, &written);
    case CONVERT_WITHOUT_ROOM:
        /* A room of 0 for a byte that needs one. Once the input has ended, the answer is still
           that input came after the end, not that the room is too small. */
        return halvetor_convert(c, (const unsigned char *)"b", 1, out, 0, &written);
    case FINISH: return halvetor_finish(c, out, sizeof out, &written);
    case RESET: return halvetor_reset(c);
    /* STATUS, the only call left; written as the default so that the function returns on every
       path. */
    default: return halvetor_status(c, &substitutes, &ended_at);
    }
}

/* Each entry point's answer in each stage, and the stage it leaves. */
static const struct {
    /* What make_call returns, found by stage first and then by call. */
    int result;
    /* The stage stage_of must find afterwards. A refused call leaves the stage as it was; RESET
       leads from the three sound stages back to OPEN. */
    enum stage after;
} lifecycle_cases[STAGES][CALLS] = {
    /* open */
    {{HALVETOR_OK, OPEN}, {HALVETOR_OK, OPEN}, {HALVETOR_OK, CONVERTING},
     {HALVETOR_ERROR_OUTPUT_TOO_SMALL, OPEN}, {HALVETOR_OK, ENDED}, {HALVETOR_OK, OPEN},
     {HALVETOR_OK, OPEN}},
    /* converting */
    {{HALVETOR_ERROR_TOO_LATE, CONVERTING}, {HALVETOR_ERROR_TOO_LATE, CONVERTING},
     {HALVETOR_OK, CONVERTING}, {HALVETOR_ERROR_OUTPUT_TOO_SMALL, CONVERTING},
     {HALVETOR_OK, ENDED}, {HALVETOR_OK, OPEN}, {HALVETOR_OK, CONVERTING}},
    /* ended */
    {{HALVETOR_ERROR_TOO_LATE, ENDED}, {HALVETOR_ERROR_TOO_LATE, ENDED},
     {HALVETOR_ERROR_INPUT_AFTER_END, ENDED}, {HALVETOR_ERROR_INPUT_AFTER_END, ENDED},
     {HALVETOR_OK, ENDED}, {HALVETOR_OK, OPEN}, {HALVETOR_OK, ENDED}},
    /* broken: every call but the status gives the open's error again */
    {{HALVETOR_ERROR_FILE, BROKEN}, {HALVETOR_ERROR_FILE, BROKEN}, {HALVETOR_ERROR_FILE, BROKEN},
     {HALVETOR_ERROR_FILE, BROKEN}, {HALVETOR_ERROR_FILE, BROKEN}, {HALVETOR_ERROR_FILE, BROKEN},
     {HALVETOR_OK, BROKEN}},
};

static void lifecycle(void) {
    int stage, call;
    for (stage = 0; stage < STAGES; ++stage) {
        for (call = 0; call < CALLS; ++call) {
            /* A new converter for each cell of the table, since the call before may have moved the
               last one on. */
            halvetor_converter *c = converter_at((enum stage)stage);
            char what[96];
            enum stage after;
            snprintf(what, sizeof what, "%s when %s", call_names[call], stage_names[stage]);
            /* converter_at has reported the failure already. */
            if (c == NULL) continue;
            CHECK_RESULT(make_call(c, (enum call)call), lifecycle_cases[stage][call].result, c,
                         what);
            /* A broken converter keeps telling why. */
            if (stage == BROKEN) {
                /* Checked after whichever call was made, the status included, so none of them may
                   wipe out the file's name. */
                CHECK(strstr(halvetor_error_detail(c), "halvetgb.cod") != NULL,
                      "%s: the detail \"%s\"", what, halvetor_error_detail(c));
            }
            after = stage_of(c);
            CHECK(after == lifecycle_cases[stage][call].after, "%s: then %s, expected %s", what,
                  stage_names[after], stage_names[lifecycle_cases[stage][call].after]);
            halvetor_close(c);
        }
    }
}

/* ---- error texts ---- */

static void error_texts(void) {
    /* One entry for each number that error_name can name; an error added to the header belongs in
       both. */
    static const int known[] = {HALVETOR_OK,
                                HALVETOR_ERROR_UNKNOWN_PAIR,
                                HALVETOR_ERROR_FILE,
                                HALVETOR_ERROR_OUTPUT_TOO_SMALL,
                                HALVETOR_ERROR_NO_MEMORY,
                                HALVETOR_ERROR_INPUT_AFTER_END,
                                HALVETOR_ERROR_SUBSTITUTE,
                                HALVETOR_ERROR_TOO_LATE,
                                HALVETOR_ERROR_ARGUMENT};
    /* Numbers that are no errors of the library, with both ends of int, so a text looked up by
       number must stay within its range. */
    static const int unknown[] = {1, -9, -100, INT_MIN, INT_MAX};
    size_t i, j;
    /* The first unknown number stands for them all in the comparison below. */
    const char *unknown_text = halvetor_error_text(unknown[0]);
    for (i = 0; i < sizeof known / sizeof known[0]; ++i) {
        const char *text = halvetor_error_text(known[i]);
        CHECK(text != NULL && text[0] != '\0', "%s: no text", error_name(known[i]));
        /* A missing text is reported above; strcmp must not be given NULL. */
        if (text == NULL) continue;
        /* Printed so that the wording can be read in the test's output; the checks only ask that
           the texts exist and differ. */
        printf("%-32s %s\n", error_name(known[i]), text);
        /* Each text is compared with those before it, so a pair of equal ones is reported once. */
        for (j = 0; j < i; ++j) {
            CHECK(strcmp(text, halvetor_error_text(known[j])) != 0, "%s and %s: the same text \"%s\"",
                  error_name(known[i]), error_name(known[j]), text);
        }
        CHECK(unknown_text == NULL || strcmp(text, unknown_text) != 0,
              "%s: the text of an unknown number, \"%s\"", error_name(known[i]), text);
    }
    for (i = 0; i < sizeof unknown / sizeof unknown[0]; ++i) {
        const char *text = halvetor_error_text(unknown[i]);
        CHECK(text != NULL && text[0] != '\0', "%d: no text", unknown[i]);
    }
    printf("%-32s %s\n", "an unknown number", unknown_text == NULL ? "(null)" : unknown_text);
}

/* ---- versions ---- */

static void versions(void) {
    char parts[32];
    /* A patch number of 0 is left out of the version's text: 0.11.0 is written "0.11". */
    if (HALVETOR_VERSION_PATCH == 0) {
        snprintf(parts, sizeof parts, "%d.%d", HALVETOR_VERSION_MAJOR, HALVETOR_VERSION_MINOR);
    } else {
        snprintf(parts, sizeof parts, "%d.%d.%d", HALVETOR_VERSION_MAJOR, HALVETOR_VERSION_MINOR,
                 HALVETOR_VERSION_PATCH);
    }
    /* The library linked in must be of the same version as the header compiled against. */
    CHECK(strcmp(halvetor_version(), HALVETOR_VERSION) == 0, "version %s, the header's %s",
          halvetor_version(), HALVETOR_VERSION);
    CHECK(strcmp(parts, HALVETOR_VERSION) == 0, "the header's parts %s, its version %s", parts,
          HALVETOR_VERSION);
    CHECK(strcmp(HALVETOR_PROJECT_VERSION, HALVETOR_VERSION) == 0,
          "the project's version %s, the header's %s", HALVETOR_PROJECT_VERSION, HALVETOR_VERSION);
    /* Two digits each for minor and patch: 0.11.0 gives 0 * 10000 + 11 * 100 + 0 = 1100. */
    CHECK(HALVETOR_VERSION_NUMBER == HALVETOR_VERSION_MAJOR * 10000 +
                                         HALVETOR_VERSION_MINOR * 100 + HALVETOR_VERSION_PATCH,
          "HALVETOR_VERSION_NUMBER %d", HALVETOR_VERSION_NUMBER);
#if HALVETOR_VERSION_NUMBER < 1100
    /* Compiled in only when the preprocessor finds the number below 1100, and then it fails on
       purpose. It shows that the macro can be used in #if. */
    CHECK(0, "HALVETOR_VERSION_NUMBER %d compares below 0.11 in #if", HALVETOR_VERSION_NUMBER);
#endif
}

/* The names given on the command line. "files" also runs the long directory and the files of each
   pair; "word_files" also runs the tables. */
static const struct {
    const char *name;
    void (*run)(void);
} groups[] = {
    {"unknown_pairs", unknown_pairs}, {"files", unreadable_files},  {"word_files", word_files},
    {"output_too_small", output_too_small}, {"end_of_input", end_of_input}, {"settings", settings},
    {"arguments", null_arguments},    {"output_bound", output_bound}, {"error_texts", error_texts},
    {"versions", versions},           {"lifecycle", lifecycle},
};

int main(int argc, char **argv) {
    size_t i;
    /* The exit status 2 stands for a wrong call or trouble around the test, apart from the 1 of
       failed checks. */
    if (argc != 4) {
        fprintf(stderr, "usage: %s GROUP DATA SCRATCH\n", argv[0]);
        return 2;
    }
    data_dir = argv[2];
    /* Comes before any group, as several of them go through the list of pairs. */
    read_pair_files();
    scratch_dir = argv[3];
    /* The groups make their own directories inside this one, and make_directory does not make
       missing parents. */
    make_directory(scratch_dir);
    for (i = 0; i < sizeof groups / sizeof groups[0]; ++i) {
        if (strcmp(groups[i].name, argv[1]) == 0) {
            groups[i].run();
            /* Only one group runs, so the count of failures is that group's alone, and its name
               stands in the closing line. */
            return check_status(argv[1]);
        }
    }
    fprintf(stderr, "%s: no group %s\n", argv[0], argv[1]);
    return 2;
}
