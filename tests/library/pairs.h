/* The ten conversions of the library, with the files each reads. */
#ifndef HALVETOR_TESTS_LIBRARY_PAIRS_H
#define HALVETOR_TESTS_LIBRARY_PAIRS_H

struct pair {
    const char *from;
    const char *to;
    const char *table; /* the translation file, or NULL */
    const char *words; /* the word file, or NULL */
};

#define PAIR_COUNT 10
/* Their files are those halvetor_pair_files names, set by read_pair_files. */
extern struct pair pairs[PAIR_COUNT];

/* Sets each pair's files; exits with a message where the library knows a
 * pair not. A program calls it first. */
void read_pair_files(void);

/* The pair of the two coding words, or NULL. */
const struct pair *find_pair(const char *from, const char *to);

#endif
