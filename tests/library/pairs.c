/*
 * Keeps one shared, writable array of conversions whose file names start out null and are filled
 * in place from the library, so a lookup made before that filling finds the pair without its
 * files.
 */
#include "pairs.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "halvetor.h"

/* Fewer rows than PAIR_COUNT would leave null coding words at the end, which find_pair would hand
   to strcmp. */
struct pair pairs[PAIR_COUNT] = {
    {"-gb", "-big", NULL, NULL},  {"-gb", "-ibm", NULL, NULL}, {"-gb", "-jis", NULL, NULL},
    {"-big", "-gb", NULL, NULL},  {"-big", "-ibm", NULL, NULL}, {"-big", "-jis", NULL, NULL},
    {"-jis", "-gb", NULL, NULL},  {"-jis", "-big", NULL, NULL}, {"-ibm", "-big", NULL, NULL},
    {"-ibm", "-gb", NULL, NULL},
};

void read_pair_files(void) {
    int i;
    for (i = 0; i < PAIR_COUNT; ++i) {
        int result = halvetor_pair_files(pairs[i].from, pairs[i].to, &pairs[i].table, &pairs[i].words);
        if (result != HALVETOR_OK) {
            fprintf(stderr, "halvetor_pair_files %s %s: %s\n", pairs[i].from, pairs[i].to,
                    halvetor_error_text(result));
            exit(2);
        }
    }
}

const struct pair *find_pair(const char *from, const char *to) {
    int i;
    for (i = 0; i < PAIR_COUNT; ++i) {
        if (strcmp(pairs[i].from, from) == 0 && strcmp(pairs[i].to, to) == 0) return &pairs[i];
    }
    return NULL;
}
