/* What the C programs of the library's tests share: checks that report and
 * go on, whole files, a seeded generator whose numbers are the same on
 * every machine, and a run of an input through a converter in pieces. */
#ifndef HALVETOR_TESTS_LIBRARY_CHECKS_H
#define HALVETOR_TESTS_LIBRARY_CHECKS_H

#include <stddef.h>

#include "halvetor.h"

/* Failed checks so far; a program ends with check_status(). */
extern int check_failures;

/* Reports a failed check, with its place and a message in printf's form. */
void check_failed(const char *file, int line, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

#define CHECK(condition, ...)                                        \
    do {                                                             \
        if (!(condition)) check_failed(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

/* An error number as the header names it ("HALVETOR_ERROR_FILE"). */
const char *error_name(int error);

/* A call's result against the one expected, with the converter's detail. */
#define CHECK_RESULT(got, expected, converter, what)                                  \
    do {                                                                              \
        int check_got_ = (got);                                                       \
        if (check_got_ != (expected)) {                                               \
            check_failed(__FILE__, __LINE__, "%s: %s, expected %s (detail: \"%s\")", \
                         (what), error_name(check_got_), error_name(expected),       \
                         halvetor_error_detail(converter));                          \
        }                                                                             \
    } while (0)

/* 0 where every check held, 1 otherwise, with a line saying so. */
int check_status(const char *program);

/* A byte buffer that grows. */
struct bytes {
    unsigned char *data;
    size_t size;
    size_t capacity;
};

void bytes_append(struct bytes *b, const void *data, size_t size);
void bytes_append_text(struct bytes *b, const char *text);
void bytes_free(struct bytes *b);

/* The whole of a file, read as binary; exits with a message where it
 * cannot be read. */
struct bytes read_file(const char *path);
/* Writes bytes to a file, as binary; exits with a message where it cannot. */
void write_file(const char *path, const void *data, size_t size);
/* Makes a directory where there is none yet; exits where it cannot. */
void make_directory(const char *path);
/* `directory` + "/" + `name`, in a buffer of its own (free it). */
char *path_join(const char *directory, const char *name);

/* A generator of 64-bit numbers from a seed (xorshift64*). */
struct random_numbers {
    unsigned long long state;
};
void random_seed(struct random_numbers *r, unsigned long long seed);
unsigned long long random_next(struct random_numbers *r);
/* A number from 0 to `below` - 1. */
size_t random_below(struct random_numbers *r, size_t below);

/* Where the output of a run in pieces first departs from what was expected,
 * printed with the bytes around it on both sides. */
void report_difference(const char *what, const unsigned char *got, size_t got_size,
                       const unsigned char *expected, size_t expected_size);

/* How a run in pieces cuts its input: every piece `fixed` bytes, or, with
 * fixed 0, sizes drawn from the generator (mostly small, now and then up to
 * a few tens of thousands), each call first given a random capacity below
 * the bound and, where that is too small, the bound. With a `twin` (a
 * converter of the same settings, at the same point of the same input),
 * the twin converts each piece first with the bound's room, and the call
 * is given a room just below what the twin wrote, to be refused, then one
 * at it or just above, to write the twin's bytes. */
struct piece_plan {
    size_t fixed;
    struct random_numbers *random;
    halvetor_converter *twin;
};

/* Converts `input` in pieces and finishes, appending the output to `out`;
 * each convert call is given halvetor_output_bound's room (or another, by
 * the plan), and finish halvetor_output_bound(c, 0). Returns 0, or the first
 * error met (reported through CHECK as `what`). */
int convert_in_pieces(halvetor_converter *c, const unsigned char *input, size_t size,
                      struct piece_plan plan, struct bytes *out, const char *what);

#endif
