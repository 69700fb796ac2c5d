/* Memory that runs out at each allocation of a conversion: open (from the
 * directory and from memory), the settings, the pieces and finish, with
 * the words off and on, in every direction. The library's hook fails the
 * n+1-th allocation from the call on, for n = 0, 1, 2, ... until the whole
 * conversion succeeds; every failure must be HALVETOR_ERROR_NO_MEMORY, a
 * failed open must hand back no converter, a piece or finish refused for
 * memory must be taken again as if it had not been tried, and nothing may
 * leak (LeakSanitizer checks that in the sanitizer build). Linked with the
 * static library, which has the hook.
 *
 * Usage: allocation_test DATA */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checks.h"
#include "halvetor.h"
#include "pairs.h"

/* From the library's testing interface: count < 0 never fails; count n
 * fails the n+1-th allocation from now on, and every one after it. */
void halvetor_testing_fail_allocation_after(long count);

/* More than any conversion here makes; reaching it means an endless loop. */
#define MOST_ALLOCATIONS 100000L
#define PIECES 3

static const char *data_dir;

struct road {
    const struct pair *pair;
    int from_memory;
    int words;
    struct bytes table;
    struct bytes word_file;
    struct bytes input;
};

/* The first word of the word file, to be met in the text. */
static void append_first_word(struct bytes *text, const struct bytes *word_file, int cut) {
    size_t at = 0;
    while (at < word_file->size) {
        size_t end = at, tab;
        while (end < word_file->size && word_file->data[end] != '\n') ++end;
        if (end > at && word_file->data[at] != '#') {
            for (tab = at; tab < end && word_file->data[tab] != '\t'; ++tab) {
            }
            if (tab - at >= 4) bytes_append(text, word_file->data + at, tab - at - (cut ? 2 : 0));
            return;
        }
        at = end + 1;
    }
}

/* Text past the length after which the block loop takes over, with words
 * whole and a word's start held at the end. */
static void make_input(struct road *r) {
    struct random_numbers random;
    int ibm = strcmp(r->pair->from, "-ibm") == 0;
    size_t i;
    random_seed(&random, 5);
    for (i = 0; i < 12000; ++i) {
        unsigned char pair[2];
        if (i % 500 == 0) {
            bytes_append_text(&r->input, "\r\n\xA1\n");
            append_first_word(&r->input, &r->word_file, 0);
        }
        pair[0] = (unsigned char)((ibm ? 0x89 : 0xA1) + random_below(&random, ibm ? 0x60 : 0x58));
        pair[1] = (unsigned char)(ibm ? 0x40 + random_below(&random, 0x3F) : 0xA1 + random_below(&random, 0x5E));
        bytes_append(&r->input, pair, 2);
    }
    append_first_word(&r->input, &r->word_file, 1);
}

/* One call of a piece (or of finish, for the piece after the last). */
static int piece(halvetor_converter *c, const struct road *r, int k, struct bytes *out) {
    size_t size = r->input.size / PIECES, at = size * (size_t)k, written = 0, bound;
    unsigned char *room;
    int result;
    if (k == PIECES - 1) size = r->input.size - at;
    bound = halvetor_output_bound(c, k == PIECES ? 0 : size);
    room = (unsigned char *)malloc(bound + 1);
    result = k == PIECES ? halvetor_finish(c, room, bound, &written)
                         : halvetor_convert(c, r->input.data + at, size, room, bound, &written);
    if (result == HALVETOR_OK) bytes_append(out, room, written);
    free(room);
    return result;
}

/* The whole conversion with allocations failing from the n+1-th on (n < 0:
 * none). Returns HALVETOR_OK, or the error of the step that failed. */
static int convert_road(const struct road *r, long n, struct bytes *out, const char *what) {
    halvetor_converter *c = (halvetor_converter *)&c;
    int result, k;
    halvetor_testing_fail_allocation_after(n);
    if (r->from_memory) {
        result = halvetor_open_tables(&c, r->pair->from, r->pair->to, r->table.data, r->table.size,
                                      r->word_file.data, r->word_file.size);
    } else {
        result = halvetor_open(&c, r->pair->from, r->pair->to, data_dir);
    }
    if (result != HALVETOR_OK) {
        CHECK(c == NULL, "%s: open failed with %s and gave a converter", what, error_name(result));
        if (result != HALVETOR_ERROR_NO_MEMORY && c != (halvetor_converter *)&c) halvetor_close(c);
        halvetor_testing_fail_allocation_after(-1);
        return result;
    }
    result = halvetor_set_substitute(c, "black_box");
    if (result == HALVETOR_OK) result = halvetor_set_words(c, r->words);
    for (k = 0; result == HALVETOR_OK && k <= PIECES; ++k) {
        result = piece(c, r, k, out);
        if (result == HALVETOR_ERROR_NO_MEMORY) {
            /* Refused for memory: with memory again, the same call goes on
             * as if it had not been made, and so does the rest. */
            int rest = HALVETOR_OK;
            halvetor_testing_fail_allocation_after(-1);
            for (; rest == HALVETOR_OK && k <= PIECES; ++k) rest = piece(c, r, k, out);
            CHECK_RESULT(rest, HALVETOR_OK, c, what);
        }
    }
    halvetor_testing_fail_allocation_after(-1);
    halvetor_close(c);
    return result;
}

static void walk(struct road *r) {
    char what[128];
    struct bytes expected = {NULL, 0, 0};
    long n;
    snprintf(what, sizeof what, "%s %s, %s, words %s", r->pair->from, r->pair->to,
             r->from_memory ? "from memory" : "from the directory", r->words ? "on" : "off");
    CHECK_RESULT(convert_road(r, -1, &expected, what), HALVETOR_OK, NULL, what);
    for (n = 0; n < MOST_ALLOCATIONS; ++n) {
        struct bytes out = {NULL, 0, 0};
        char step[192];
        int result;
        snprintf(step, sizeof step, "%s, allocation %ld failing", what, n + 1);
        result = convert_road(r, n, &out, step);
        if (result == HALVETOR_OK) {
            /* Every allocation had room: the output must be whole. */
            report_difference(step, out.data, out.size, expected.data, expected.size);
            bytes_free(&out);
            break;
        }
        if (result != HALVETOR_ERROR_NO_MEMORY) {
            CHECK_RESULT(result, HALVETOR_ERROR_NO_MEMORY, NULL, step);
            bytes_free(&out);
            break;
        }
        /* Where a piece failed and was given again, the output is whole too. */
        if (out.size > 0) report_difference(step, out.data, out.size, expected.data, expected.size);
        bytes_free(&out);
    }
    CHECK(n < MOST_ALLOCATIONS, "%s: still failing after %ld allocations", what, n);
    printf("%-50s %ld allocations, each failure reported\n", what, n);
    bytes_free(&expected);
}

int main(int argc, char **argv) {
    int p, from_memory, words;
    if (argc != 2) {
        fprintf(stderr, "usage: %s DATA\n", argv[0]);
        return 2;
    }
    data_dir = argv[1];
    read_pair_files();
    for (p = 0; p < PAIR_COUNT; ++p) {
        for (from_memory = 0; from_memory <= 1; ++from_memory) {
            for (words = 0; words <= (pairs[p].words != NULL); ++words) {
                struct road r;
                char *path;
                memset(&r, 0, sizeof r);
                r.pair = &pairs[p];
                r.from_memory = from_memory;
                r.words = words;
                if (pairs[p].table != NULL) {
                    path = path_join(data_dir, pairs[p].table);
                    r.table = read_file(path);
                    free(path);
                }
                if (pairs[p].words != NULL) {
                    path = path_join(data_dir, pairs[p].words);
                    r.word_file = read_file(path);
                    free(path);
                }
                make_input(&r);
                walk(&r);
                bytes_free(&r.table);
                bytes_free(&r.word_file);
                bytes_free(&r.input);
            }
        }
    }
    return check_status(argv[0]);
}
