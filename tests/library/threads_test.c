/* Converters used by several threads at once, each its own: different
 * pairs, and two of the same pair, each opened, set and run in its thread,
 * must give the bytes the same converter gives alone. Built under
 * ThreadSanitizer too, which then reports any state they share unguarded.
 *
 * Usage: threads_test DATA */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checks.h"
#include "halvetor.h"

#define ROUNDS 3

struct job {
    const char *from;
    const char *to;
    int words;
    const char *substitute;
    unsigned long long seed;
    struct bytes input;
    struct bytes expected;
    int failures;
};

static struct job jobs[] = {
    {"-gb", "-big", 1, NULL, 11, {NULL, 0, 0}, {NULL, 0, 0}, 0},
    {"-big", "-gb", 0, "black_box", 12, {NULL, 0, 0}, {NULL, 0, 0}, 0},
    {"-jis", "-gb", 1, "\n\n", 13, {NULL, 0, 0}, {NULL, 0, 0}, 0},
    {"-ibm", "-big", 0, NULL, 14, {NULL, 0, 0}, {NULL, 0, 0}, 0},
    {"-gb", "-big", 0, "square_box", 15, {NULL, 0, 0}, {NULL, 0, 0}, 0},
};
#define JOB_COUNT (sizeof jobs / sizeof jobs[0])

static const char *data_dir;

/* Text of the source coding: pairs, plain text, line ends, lone lead
 * bytes, single shifts, well past the length the block loop takes over. */
static void make_input(struct job *j) {
    static const char *const extras[] = {"abc ", "\r\n", "\n", "\xA1\n", "\x8E\xB6\x8E\xDE", "\x8F\xA1",
                                         "\x8E\n", "\xFF"};
    struct random_numbers r;
    int ibm = strcmp(j->from, "-ibm") == 0, big = strcmp(j->from, "-big") == 0;
    size_t i;
    random_seed(&r, j->seed);
    for (i = 0; i < 60000; ++i) {
        unsigned char pair[2];
        if (random_below(&r, 8) == 0) {
            bytes_append_text(&j->input, extras[random_below(&r, sizeof extras / sizeof extras[0])]);
            continue;
        }
        pair[0] = (unsigned char)((ibm ? 0x89 : 0xA1) + random_below(&r, ibm ? 0x70 : big ? 0x58 : 0x5E));
        pair[1] = (unsigned char)(ibm ? 0x40 + random_below(&r, 0xBC) : 0xA1 + random_below(&r, 0x5E));
        bytes_append(&j->input, pair, 2);
    }
}

static halvetor_converter *open_job(const struct job *j) {
    halvetor_converter *c = NULL;
    if (halvetor_open(&c, j->from, j->to, data_dir) != HALVETOR_OK ||
        (j->substitute != NULL && halvetor_set_substitute(c, j->substitute) != HALVETOR_OK) ||
        halvetor_set_words(c, j->words) != HALVETOR_OK) {
        fprintf(stderr, "%s %s: cannot open and set: %s\n", j->from, j->to, halvetor_error_detail(c));
        halvetor_close(c);
        return NULL;
    }
    return c;
}

/* The threads wait here until every one has started, so that they open and
 * convert at the same time. */
static pthread_mutex_t gate_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gate_opened = PTHREAD_COND_INITIALIZER;
static size_t threads_waiting;

static void wait_at_gate(void) {
    pthread_mutex_lock(&gate_lock);
    if (++threads_waiting == JOB_COUNT) {
        pthread_cond_broadcast(&gate_opened);
    } else {
        while (threads_waiting < JOB_COUNT) pthread_cond_wait(&gate_opened, &gate_lock);
    }
    pthread_mutex_unlock(&gate_lock);
}

/* Each round a converter of its own, opened, run in random pieces and
 * closed, and one kept over the rounds, reset between them. */
static void *run_job(void *argument) {
    struct job *j = (struct job *)argument;
    halvetor_converter *kept;
    int round;
    wait_at_gate();
    kept = open_job(j);
    if (kept == NULL) {
        j->failures = 1;
        return NULL;
    }
    for (round = 0; round < 2 * ROUNDS; ++round) {
        struct random_numbers r;
        struct piece_plan plan;
        struct bytes out = {NULL, 0, 0};
        halvetor_converter *c = round % 2 == 0 ? open_job(j) : kept;
        random_seed(&r, j->seed * 100 + (unsigned long long)round);
        plan.fixed = 0;
        plan.random = &r;
        plan.twin = NULL;
        if (c == NULL || (c == kept && round > 1 && halvetor_reset(c) != HALVETOR_OK) ||
            convert_in_pieces(c, j->input.data, j->input.size, plan, &out, j->from) != 0 ||
            out.size != j->expected.size || memcmp(out.data, j->expected.data, out.size) != 0) {
            j->failures = 1;
        }
        if (c != kept) halvetor_close(c);
        bytes_free(&out);
    }
    halvetor_close(kept);
    return NULL;
}

int main(int argc, char **argv) {
    pthread_t threads[JOB_COUNT];
    size_t i;
    if (argc != 2) {
        fprintf(stderr, "usage: %s DATA\n", argv[0]);
        return 2;
    }
    data_dir = argv[1];
    /* What each converter gives alone, first. */
    for (i = 0; i < JOB_COUNT; ++i) {
        struct piece_plan whole;
        halvetor_converter *c;
        make_input(&jobs[i]);
        c = open_job(&jobs[i]);
        if (c == NULL) return 1;
        whole.fixed = jobs[i].input.size;
        whole.random = NULL;
        whole.twin = NULL;
        convert_in_pieces(c, jobs[i].input.data, jobs[i].input.size, whole, &jobs[i].expected,
                          jobs[i].from);
        halvetor_close(c);
    }
    for (i = 0; i < JOB_COUNT; ++i) {
        if (pthread_create(&threads[i], NULL, run_job, &jobs[i]) != 0) {
            fprintf(stderr, "cannot start a thread\n");
            return 2;
        }
    }
    for (i = 0; i < JOB_COUNT; ++i) pthread_join(threads[i], NULL);
    for (i = 0; i < JOB_COUNT; ++i) {
        CHECK(jobs[i].failures == 0, "%s %s (seed %llu) in its thread: not the bytes it gives alone",
              jobs[i].from, jobs[i].to, jobs[i].seed);
        bytes_free(&jobs[i].input);
        bytes_free(&jobs[i].expected);
    }
    return check_status(argv[0]);
}
