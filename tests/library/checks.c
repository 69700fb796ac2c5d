/* mkdir and stat beside C99. */
#define _POSIX_C_SOURCE 200809L
#include "checks.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <direct.h>
#endif

/* Counts failed checks instead of stopping at the first, so one run can show several, and gives
   the test programs their buffers, files, repeatable random numbers and piecewise conversion.
   Trouble with the test's own surroundings (memory, files, directories) exits at once with 2,
   while a failed check only raises the count that check_status turns into 0 or 1.
   convert_in_pieces cuts the input and passes the pieces, then the finish, to convert_call, which
   hands over to convert_beside_twin where the plan has a twin. Output goes straight into the spare
   end of the caller's buffer, whose size grows only after a call that succeeded. */
int check_failures = 0;

void check_failed(const char *file, int line, const char *format, ...) {
    va_list arguments;
    ++check_failures;
    fprintf(stderr, "%s:%d: ", file, line);
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fputc('\n', stderr);
    /* Flushed so that the message is out even if a later call crashes the program. */
    fflush(stderr);
}

const char *error_name(int error) {
    switch (error) {
    case HALVETOR_OK: return "HALVETOR_OK";
    case HALVETOR_ERROR_UNKNOWN_PAIR: return "HALVETOR_ERROR_UNKNOWN_PAIR";
    case HALVETOR_ERROR_FILE: return "HALVETOR_ERROR_FILE";
    case HALVETOR_ERROR_OUTPUT_TOO_SMALL: return "HALVETOR_ERROR_OUTPUT_TOO_SMALL";
    case HALVETOR_ERROR_NO_MEMORY: return "HALVETOR_ERROR_NO_MEMORY";
    case HALVETOR_ERROR_INPUT_AFTER_END: return "HALVETOR_ERROR_INPUT_AFTER_END";
    case HALVETOR_ERROR_SUBSTITUTE: return "HALVETOR_ERROR_SUBSTITUTE";
    case HALVETOR_ERROR_TOO_LATE: return "HALVETOR_ERROR_TOO_LATE";
    case HALVETOR_ERROR_ARGUMENT: return "HALVETOR_ERROR_ARGUMENT";
    default: return "an error number the header does not have";
    }
}

int check_status(const char *program) {
    if (check_failures == 0) {
        printf("%s: every check held\n", program);
        return 0;
    }
    printf("%s: %d checks failed\n", program, check_failures);
    return 1;
}

static void *allocate(size_t size) {
    /* malloc(0) may give NULL, which would be taken for a lack of memory; one byte keeps NULL for
       the real failure. */
    void *memory = malloc(size == 0 ? 1 : size);
    if (memory == NULL) {
        fprintf(stderr, "out of memory for %lu bytes\n", (unsigned long)size);
        exit(2);
    }
    return memory;
}

/* The old block is freed before the new bytes are copied, so `data` must not point into the
   buffer's own bytes. */
void bytes_append(struct bytes *b, const void *data, size_t size) {
    if (b->size + size > b->capacity) {
        /* Capacity starts at 256 and doubles until the bytes fit: 300 bytes into an empty buffer
           make it 512. */
        size_t capacity = b->capacity < 256 ? 256 : b->capacity;
        unsigned char *grown;
        while (capacity < b->size + size) capacity *= 2;
        grown = (unsigned char *)allocate(capacity);
        /* An empty buffer may have NULL data, which memcpy must not be given even for 0 bytes. */
        if (b->size > 0) memcpy(grown, b->data, b->size);
        free(b->data);
        b->data = grown;
        b->capacity = capacity;
    }
    if (size > 0) memcpy(b->data + b->size, data, size);
    b->size += size;
}

void bytes_append_text(struct bytes *b, const char *text) { bytes_append(b, text, strlen(text)); }

/* Leaves the buffer as a new empty one, so it can be filled or freed again. */
void bytes_free(struct bytes *b) {
    free(b->data);
    b->data = NULL;
    b->size = b->capacity = 0;
}

struct bytes read_file(const char *path) {
    struct bytes b = {NULL, 0, 0};
    unsigned char chunk[65536];
    size_t got;
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno));
        exit(2);
    }
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes_append(&b, chunk, got);
    if (ferror(file)) {
        fprintf(stderr, "cannot read %s\n", path);
        exit(2);
    }
    fclose(file);
    /* An empty file appended nothing; one byte makes the data non-null while the size stays 0. */
    if (b.data == NULL) b.data = (unsigned char *)allocate(1);
    return b;
}

void write_file(const char *path, const void *data, size_t size) {
    FILE *file = fopen(path, "wb");
    /* fclose runs only after a full write, and its result counts because buffered bytes may fail
       to reach the disk only then. */
    if (file == NULL || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", path);
        exit(2);
    }
}

void make_directory(const char *path) {
    struct stat info;
#if defined(_WIN32)
    int made = _mkdir(path);
#else
    int made = mkdir(path, 0777);
#endif
    /* A directory left by an earlier run is fine, but a plain file of that name is not. Only the
       last part of the path is made, so its parent must exist. */
    if (made != 0 && !(stat(path, &info) == 0 && S_ISDIR(info.st_mode))) {
        fprintf(stderr, "cannot make the directory %s: %s\n", path, strerror(errno));
        exit(2);
    }
}

char *path_join(const char *directory, const char *name) {
    size_t length = strlen(directory);
    /* Room for the directory, one separator, the name and the final zero: "data" and "x.cod" take
       4 + 1 + 5 + 1 = 11 bytes. */
    char *path = (char *)allocate(length + 1 + strlen(name) + 1);
    memcpy(path, directory, length);
    path[length] = '/';
    strcpy(path + length + 1, name);
    return path;
}

void random_seed(struct random_numbers *r, unsigned long long seed) {
    r->state = seed * 0x9E3779B97F4A7C15ULL + 1;
    /* A state of 0 would stay 0 through the shifts and xors for ever. Seed 0 gives state 1 already
       from the line above. */
    if (r->state == 0) r->state = 1;
}

unsigned long long random_next(struct random_numbers *r) {
    r->state ^= r->state >> 12;
    r->state ^= r->state << 25;
    r->state ^= r->state >> 27;
    /* Only the result is multiplied; the state keeps the unmultiplied value for the next draw. */
    return r->state * 0x2545F4914F6CDD1DULL;
}

size_t random_below(struct random_numbers *r, size_t below) {
    /* With `below` 0 no number is drawn, so the generator does not move on. */
    return below == 0 ? 0 : (size_t)(random_next(r) % below);
}

static void print_bytes(const char *label, const unsigned char *data, size_t size, size_t from) {
    size_t i, to = from + 24 < size ? from + 24 : size;
    fprintf(stderr, "  %s at %lu:", label, (unsigned long)from);
    for (i = from; i < to; ++i) fprintf(stderr, " %02X", data[i]);
    fputc('\n', stderr);
}

void report_difference(const char *what, const unsigned char *got, size_t got_size,
                       const unsigned char *expected, size_t expected_size) {
    size_t at = 0, from;
    while (at < got_size && at < expected_size && got[at] == expected[at]) ++at;
    /* Where one side is the start of the other, `at` stops at the shorter length, and the
       difference in size is still reported. */
    if (at == got_size && at == expected_size) return;
    check_failed(__FILE__, __LINE__, "%s: %lu bytes, expected %lu; first difference at byte %lu", what,
                 (unsigned long)got_size, (unsigned long)expected_size, (unsigned long)at);
    /* Eight bytes of what went before are shown: a difference at byte 20 prints from 12, up to
       byte 35. */
    from = at < 8 ? 0 : at - 8;
    print_bytes("got     ", got, got_size, from);
    print_bytes("expected", expected, expected_size, from);
}

/* A piece's size, drawn: mostly a few bytes, where pairs, shifts and words
 * are cut, sometimes hundreds, now and then a stretch for the block loop. */
static size_t random_piece(struct random_numbers *r) {
    /* 60 in 100 pieces have 1 to 8 bytes, 32 have 1 to 600, and 8 have 1 to 70,000. */
    size_t kind = random_below(r, 100);
    if (kind < 60) return 1 + random_below(r, 8);
    if (kind < 92) return 1 + random_below(r, 600);
    return 1 + random_below(r, 70000);
}

/* Room for `size` more bytes of output, the rest of the room filled with a
 * pattern that a failed call must leave as it is. */
static unsigned char *room(struct bytes *out, size_t size) {
    /* Growing moves the data, so a pointer from an earlier call is no longer valid. The size is
       left alone; the caller adds what was really written. */
    if (out->size + size > out->capacity) {
        size_t capacity = 2 * (out->size + size);
        unsigned char *grown = (unsigned char *)allocate(capacity);
        if (out->size > 0) memcpy(grown, out->data, out->size);
        free(out->data);
        out->data = grown;
        out->capacity = capacity;
    }
    /* Only an empty buffer asked for 0 bytes gets here with NULL, which memset must not be given. */
    if (out->data == NULL) return NULL;
    memset(out->data + out->size, 0xA5, size);
    return out->data + out->size;
}

static int untouched(const unsigned char *at, size_t size) {
    size_t i;
    for (i = 0; i < size; ++i) {
        if (at[i] != 0xA5) return 0;
    }
    return 1;
}

/* Nothing past the room given was written by a call. */
static void check_room_kept(const unsigned char *at, size_t capacity, size_t bound,
                            const char *what) {
    /* The comparison comes first so that bound - capacity cannot wrap below zero. */
    CHECK(capacity >= bound || untouched(at + capacity, bound - capacity),
          "%s: a call with %lu bytes of room wrote past them", what, (unsigned long)capacity);
}

/* One call; a refusal must set the size to 0 and write nothing past the
 * room. */
static int call(halvetor_converter *c, const unsigned char *piece, size_t size, int finish,
                unsigned char *at, size_t capacity, size_t *written) {
    *written = (size_t)-1;
    return finish ? halvetor_finish(c, at, capacity, written)
                  : halvetor_convert(c, piece, size, at, capacity, written);
}

/* The plan's twin converts the piece with the bound's room first; the call
 * is then given a room a little below what the twin wrote, which must be
 * refused, and one at or a little above it, which must write the twin's
 * bytes: what a call writes does not depend on its room. */
static int convert_beside_twin(halvetor_converter *c, const unsigned char *piece, size_t size,
                               int finish, struct piece_plan plan, struct bytes *out,
                               const char *what) {
    size_t bound = halvetor_output_bound(plan.twin, finish ? 0 : size), need = 0, written;
    /* Three bytes above the bound, because the last call may be given up to need + 3. */
    size_t most = bound + 3, capacity;
    unsigned char *expected = (unsigned char *)allocate(bound + 1), *at;
    int result = call(plan.twin, piece, size, finish, expected, bound, &need);
    CHECK(halvetor_output_bound(c, finish ? 0 : size) == bound, "%s: the twins' bounds differ",
          what);
    /* The twin failed before `c` was given the piece, so there is nothing to compare and the run
       ends here. */
    if (result != HALVETOR_OK) {
        CHECK_RESULT(result, HALVETOR_OK, plan.twin, what);
        free(expected);
        return result;
    }
    at = room(out, most);
    if (need > 0) {
        /* The room falls 1 to 4 bytes short, yet never below 0: a need of 10 gives 6 to 9, a need
           of 2 gives 0 or 1. */
        size_t below = random_below(plan.random, need < 4 ? need : 4);
        capacity = need - 1 - below;
        result = call(c, piece, size, finish, at, capacity, &written);
        CHECK_RESULT(result, HALVETOR_ERROR_OUTPUT_TOO_SMALL, c, what);
        CHECK(written == 0, "%s: a call with too little room set the size to %lu", what,
              (unsigned long)written);
        check_room_kept(at, capacity, most, what);
        /* The refused call may have written inside its room, so the pattern is laid again for the
           next check. */
        memset(at, 0xA5, most);
    }
    capacity = need + random_below(plan.random, 4);
    result = call(c, piece, size, finish, at, capacity, &written);
    CHECK_RESULT(result, HALVETOR_OK, c, what);
    if (result == HALVETOR_OK) {
        CHECK(written == need && memcmp(at, expected, need) == 0,
              "%s: %lu bytes in a room of %lu, the twin's %lu in the bound's %lu differ", what,
              (unsigned long)written, (unsigned long)capacity, (unsigned long)need,
              (unsigned long)bound);
        check_room_kept(at, capacity, most, what);
        out->size += written;
    }
    free(expected);
    return result;
}

/* One call with the room the plan gives; a call that finds it too small
 * must have taken nothing and written nothing past the room, and is made
 * again with the bound. */
static int convert_call(halvetor_converter *c, const unsigned char *piece, size_t size, int finish,
                        struct piece_plan plan, struct bytes *out, const char *what) {
    size_t bound = halvetor_output_bound(c, finish ? 0 : size);
    size_t written = (size_t)-1, capacity = bound;
    unsigned char *at;
    int result;
    if (plan.twin != NULL) return convert_beside_twin(c, piece, size, finish, plan, out, what);
    at = room(out, bound);
    /* One call in four gets less than the bound. That may still be enough, since the bound is only
       an upper limit. */
    if (plan.random != NULL && bound > 0 && random_below(plan.random, 4) == 0) {
        capacity = random_below(plan.random, bound);
        result = call(c, piece, size, finish, at, capacity, &written);
        if (result == HALVETOR_ERROR_OUTPUT_TOO_SMALL) {
            CHECK(written == 0, "%s: a call with too little room set the size to %lu", what,
                  (unsigned long)written);
            check_room_kept(at, capacity, bound, what);
            memset(at, 0xA5, bound);
            /* Falls through to the call below, which repeats the same piece with the full bound. */
            capacity = bound;
        } else if (result != HALVETOR_OK) {
            CHECK_RESULT(result, HALVETOR_OK, c, what);
            return result;
        }
        /* The smaller room was enough; going on would convert the piece a second time. */
        if (result == HALVETOR_OK) {
            out->size += written;
            CHECK(written <= capacity, "%s: %lu bytes written into room for %lu", what,
                  (unsigned long)written, (unsigned long)capacity);
            return 0;
        }
    }
    result = call(c, piece, size, finish, at, capacity, &written);
    if (result != HALVETOR_OK) {
        check_failed(__FILE__, __LINE__, "%s: %s of %lu bytes with the bound's room (%lu): %s (%s)",
                     what, finish ? "finish" : "a piece", (unsigned long)size,
                     (unsigned long)bound, error_name(result), halvetor_error_detail(c));
        return result;
    }
    CHECK(written <= capacity, "%s: %lu bytes written into room for %lu", what,
          (unsigned long)written, (unsigned long)capacity);
    out->size += written;
    return 0;
}

/* The piece, often made to end just after a byte that a later piece may
 * complete: a single shift of JIS EUC (0x8E, 0x8F) where one lies ahead,
 * or any byte from 0x80 (a lead byte, or a trail that looks like one). */
static size_t cut_after_special(const unsigned char *rest, size_t size, size_t piece,
                                struct random_numbers *r) {
    /* One time in three the piece stays as drawn, one time it looks for a single shift, one time
       for a byte from 0x80. */
    size_t kind = random_below(r, 3), i;
    if (kind == 0) return piece;
    /* Starts at the piece's own last byte, so the piece is never shortened. For 41 41 A1 A1, a
       piece of 1 and kind 2, the first match is at index 2 and the piece becomes 3. */
    for (i = piece - 1; i < size && i < piece + 4096; ++i) {
        if (kind == 1 ? rest[i] == 0x8E || rest[i] == 0x8F : rest[i] >= 0x80) return i + 1;
    }
    return piece;
}

int convert_in_pieces(halvetor_converter *c, const unsigned char *input, size_t size,
                      struct piece_plan plan, struct bytes *out, const char *what) {
    size_t at = 0;
    int result;
    while (at < size) {
        /* With `fixed` 0 or a twin, plan.random must not be NULL, since the sizes and cuts are
           drawn from it. */
        size_t piece = plan.fixed > 0 ? plan.fixed : random_piece(plan.random);
        if (piece > size - at) piece = size - at;
        if (plan.twin != NULL) piece = cut_after_special(input + at, size - at, piece, plan.random);
        result = convert_call(c, input + at, piece, 0, plan, out, what);
        if (result != 0) return result;
        at += piece;
    }
    /* Runs for an empty input too, so the converter is finished whenever no piece failed. */
    return convert_call(c, NULL, 0, 1, plan, out, what);
}
