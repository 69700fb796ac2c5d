/* The library's output against the program's, over inputs cut into pieces.
 *
 * Usage: pieces_test DIRECTORY CASES [SEED]
 *
 * DIRECTORY holds the translation files and word files. CASES has a line
 * per case: the two coding words, the words setting (0 or 1), the
 * substitute in hexadecimal ("-" for the default), the input's file and the
 * file of the program's output for it with the same settings. Each case is
 * converted whole, a byte at a time and in seeded random pieces, some of
 * its calls first given too little room, then in random pieces whose every
 * call is given a room just below and then at or just above its exact
 * size, the converter reset between runs;
 * every run must give the program's bytes, and all of them the same count
 * of substitutes and the offset of the input's first 0x1A. Odd cases open
 * the converter from the files' bytes in memory, even ones from the
 * directory. A DIRECTORY of "-" opens every converter with no directory,
 * from the files installed with the library. The seed of a failed run is
 * printed; SEED (default 1) changes them all. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checks.h"
#include "halvetor.h"
#include "pairs.h"

#define RANDOM_RUNS 4
/* Runs in random pieces whose calls are given rooms around the exact size
 * (a twin converter gives it). */
#define TWIN_RUNS 2

struct test_case {
    char from[8];
    char to[8];
    int words;
    char substitute[64];
    char substitute_hex[128];
    int has_substitute;
    char input[512];
    char expected[512];
};

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static int parse_case(const char *line, struct test_case *t) {
    const char *hex = t->substitute_hex;
    size_t i, length;
    memset(t, 0, sizeof *t);
    if (sscanf(line, "%7s %7s %d %127s %511s %511s", t->from, t->to, &t->words, t->substitute_hex,
               t->input, t->expected) != 6) {
        return 0;
    }
    if (strcmp(hex, "-") == 0) return 1;
    length = strlen(hex);
    if (length % 2 != 0 || length / 2 >= sizeof t->substitute) return 0;
    for (i = 0; i < length; i += 2) {
        int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0) return 0;
        t->substitute[i / 2] = (char)(high * 16 + low);
    }
    t->has_substitute = 1;
    return 1;
}

/* The converter of a case, from the directory or from the files' bytes. */
static halvetor_converter *open_case(const struct test_case *t, const char *directory,
                                     int from_memory, const char *what) {
    halvetor_converter *c = NULL;
    int result;
    if (!from_memory || directory == NULL) {
        result = halvetor_open(&c, t->from, t->to, directory);
    } else {
        const struct pair *p = find_pair(t->from, t->to);
        struct bytes table = {NULL, 0, 0}, words = {NULL, 0, 0};
        char *path;
        if (p == NULL) {
            CHECK(0, "%s: no such pair in the test's own list", what);
            return NULL;
        }
        if (p->table != NULL) {
            path = path_join(directory, p->table);
            table = read_file(path);
            free(path);
        }
        if (p->words != NULL) {
            path = path_join(directory, p->words);
            words = read_file(path);
            free(path);
        }
        result = halvetor_open_tables(&c, t->from, t->to, table.data, table.size, words.data,
                                      words.size);
        bytes_free(&table);
        bytes_free(&words);
    }
    CHECK_RESULT(result, HALVETOR_OK, c, what);
    if (result == HALVETOR_OK && t->has_substitute) {
        CHECK_RESULT(halvetor_set_substitute(c, t->substitute), HALVETOR_OK, c, what);
    }
    if (result == HALVETOR_OK) CHECK_RESULT(halvetor_set_words(c, t->words), HALVETOR_OK, c, what);
    if (result != HALVETOR_OK) {
        halvetor_close(c);
        return NULL;
    }
    return c;
}

static void run_case(const struct test_case *t, int number, const char *directory,
                     unsigned long long seed) {
    char what[1400];
    struct bytes input = read_file(t->input), expected = read_file(t->expected);
    const unsigned char *end_mark = (const unsigned char *)memchr(input.data, 0x1A, input.size);
    unsigned long long ended_at = end_mark == NULL ? ~0ULL : (unsigned long long)(end_mark - input.data);
    unsigned long long substitutes = 0, first_substitutes = 0, status_end = 0;
    halvetor_converter *c, *twin;
    int run;
    snprintf(what, sizeof what, "case %d (%s %s, words %d, substitute %s, input %s)", number,
             t->from, t->to, t->words, t->has_substitute ? t->substitute_hex : "default", t->input);
    c = open_case(t, directory, number % 2 == 1, what);
    twin = open_case(t, directory, number % 2 == 0, what);
    if (c == NULL || twin == NULL) {
        halvetor_close(c);
        halvetor_close(twin);
        bytes_free(&input);
        bytes_free(&expected);
        return;
    }
    for (run = 0; run < 2 + RANDOM_RUNS + TWIN_RUNS; ++run) {
        struct random_numbers random;
        struct piece_plan plan = {0, NULL, NULL};
        struct bytes out = {NULL, 0, 0};
        unsigned long long run_seed = seed * 1000003ULL + (unsigned long long)number * 16 + run;
        char run_what[1600];
        if (run == 0) {
            plan.fixed = input.size > 0 ? input.size : 1;
            snprintf(run_what, sizeof run_what, "%s, in one piece", what);
        } else if (run == 1) {
            plan.fixed = 1;
            snprintf(run_what, sizeof run_what, "%s, a byte at a time", what);
        } else {
            random_seed(&random, run_seed);
            plan.random = &random;
            snprintf(run_what, sizeof run_what, "%s, random pieces of seed %llu (from SEED %llu)", what,
                     run_seed, seed);
        }
        if (run >= 2 + RANDOM_RUNS) {
            plan.twin = twin;
            CHECK_RESULT(halvetor_reset(twin), HALVETOR_OK, twin, run_what);
            strncat(run_what, ", rooms around the exact size", sizeof run_what - strlen(run_what) - 1);
        }
        if (run > 0) CHECK_RESULT(halvetor_reset(c), HALVETOR_OK, c, run_what);
        if (convert_in_pieces(c, input.data, input.size, plan, &out, run_what) == 0) {
            report_difference(run_what, out.data, out.size, expected.data, expected.size);
        }
        CHECK_RESULT(halvetor_status(c, &substitutes, &status_end), HALVETOR_OK, c, run_what);
        if (run == 0) first_substitutes = substitutes;
        CHECK(substitutes == first_substitutes, "%s: %llu substitutes, in one piece %llu", run_what,
              substitutes, first_substitutes);
        CHECK(status_end == ended_at, "%s: ended at %llu, the first 0x1A is at %llu", run_what,
              status_end, ended_at);
        bytes_free(&out);
    }
    halvetor_close(c);
    halvetor_close(twin);
    bytes_free(&input);
    bytes_free(&expected);
}

int main(int argc, char **argv) {
    char line[2048];
    FILE *cases;
    int number = 0;
    unsigned long long seed = 1;
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s DIRECTORY CASES [SEED]\n", argv[0]);
        return 2;
    }
    if (argc == 4) seed = strtoull(argv[3], NULL, 10);
    read_pair_files();
    cases = fopen(argv[2], "r");
    if (cases == NULL) {
        fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    while (fgets(line, sizeof line, cases) != NULL) {
        struct test_case t;
        if (line[0] == '\n' || line[0] == '#') continue;
        if (!parse_case(line, &t)) {
            fprintf(stderr, "not a case: %s", line);
            return 2;
        }
        run_case(&t, number++, strcmp(argv[1], "-") == 0 ? NULL : argv[1], seed);
    }
    fclose(cases);
    printf("%d cases, each in one piece, a byte at a time, in %d runs of random pieces and in %d "
           "with rooms around the exact size\n",
           number, RANDOM_RUNS, TWIN_RUNS);
    return check_status(argv[0]);
}
