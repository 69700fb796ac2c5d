#include "host/program/background_io.h"

#include <cerrno>

#include <pthread.h>
#include <unistd.h>

#include "host/program/files.h"

namespace halvetor {

namespace host {

namespace {

// A thread and the one job it has in flight. Plain pthread objects: they
// need no destructor, so the process can end with the thread still waiting.
struct worker {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    bool reads = false;  // what the thread does: read or write
    int fd = -1;
    unsigned char* bytes = nullptr;
    std::size_t count = 0;
    ssize_t result = 0;    // of a read: its count; of a write: 0, or -1 if it failed
    bool pending = false;  // the job is handed over and not yet done
    bool started = false;
    bool refused = false;  // the system would not start it: not asked again this run
    bool ending = false;   // the thread is asked to end
    pthread_t thread{};
};

worker writer;
worker reader{.reads = true};

// The threads' stacks hold a few frames of system calls.
constexpr std::size_t worker_stack_size = 64 * 1024;

void* run_worker(void* argument) {
    worker& w = *static_cast<worker*>(argument);
    pthread_mutex_lock(&w.lock);
    for (;;) {
        while (!w.pending && !w.ending) pthread_cond_wait(&w.changed, &w.lock);
        if (w.ending) break;
        const int fd = w.fd;
        unsigned char* const bytes = w.bytes;
        const std::size_t count = w.count;
        pthread_mutex_unlock(&w.lock);
        const ssize_t result = w.reads ? read_once(fd, bytes, count)
                                       : (write_all(fd, bytes, count) ? 0 : -1);
        pthread_mutex_lock(&w.lock);
        w.result = result;
        w.pending = false;
        pthread_cond_broadcast(&w.changed);
    }
    pthread_mutex_unlock(&w.lock);
    return nullptr;
}

// A child made by fork has only the thread that forked: it starts without
// workers and without the parent's jobs in flight, which the parent finishes.
// The locks are held across the fork, so the child's copies are in a known
// state; the conditions are made anew, since the child's copies still count
// the parent's waiting threads and would lose the child's wake-ups. On a
// host without fork (Windows) they are registered all the same and never
// called.
[[maybe_unused]] void before_fork() {
    pthread_mutex_lock(&writer.lock);
    pthread_mutex_lock(&reader.lock);
}
[[maybe_unused]] void after_fork_in_parent() {
    pthread_mutex_unlock(&reader.lock);
    pthread_mutex_unlock(&writer.lock);
}
void reset_in_child(worker& w) {
    w.started = false;
    w.pending = false;
    w.result = 0;
    pthread_mutex_init(&w.lock, nullptr);
    pthread_cond_init(&w.changed, nullptr);
}
[[maybe_unused]] void after_fork_in_child() {
    reset_in_child(writer);
    reset_in_child(reader);
}

bool fork_handlers_set = false;  // a child inherits them with the flag

bool start_thread(worker& w) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, worker_stack_size);
    const bool started = pthread_create(&w.thread, &attributes, run_worker, &w) == 0;
    pthread_attr_destroy(&attributes);
    if (started && !fork_handlers_set) {
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
        fork_handlers_set = true;
    }
    return started;
}

bool start_job(worker& w, int fd, unsigned char* bytes, std::size_t count) {
    if (!w.started) {
        // A refusal (a process limit, no memory for a stack) lasts: asking
        // again for every buffer would only cost a failed system call each.
        if (w.refused) return false;
        if (!start_thread(w)) {
            w.refused = true;
            return false;
        }
        w.started = true;
    }
    pthread_mutex_lock(&w.lock);
    w.fd = fd;
    w.bytes = bytes;
    w.count = count;
    w.pending = true;
    pthread_cond_broadcast(&w.changed);
    pthread_mutex_unlock(&w.lock);
    return true;
}

// The result of the job in flight, once it is done; the result is taken, so
// a second wait gives 0.
ssize_t wait_for_job(worker& w) {
    pthread_mutex_lock(&w.lock);
    while (w.pending) pthread_cond_wait(&w.changed, &w.lock);
    const ssize_t result = w.result;
    w.result = 0;
    pthread_mutex_unlock(&w.lock);
    return result;
}

void end_worker(worker& w) {
    if (!w.started) return;
    pthread_mutex_lock(&w.lock);
    while (w.pending) pthread_cond_wait(&w.changed, &w.lock);
    w.ending = true;
    pthread_cond_broadcast(&w.changed);
    pthread_mutex_unlock(&w.lock);
    pthread_join(w.thread, nullptr);
    w.ending = false;
    w.started = false;
}

// A descriptor that a parent left non-blocking (a pipe shared with it)
// gives EAGAIN where a filter would wait: it waits then, and goes on.
bool would_wait(int fd, bool for_writing) {
    return (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, for_writing);
}

}  // namespace

bool write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR || would_wait(fd, true)) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

ssize_t read_once(int fd, unsigned char* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = read(fd, buffer, size);
    } while (count < 0 && (errno == EINTR || would_wait(fd, false)));
    return count;
}

bool start_write_behind(int fd, const unsigned char* bytes, std::size_t count) {
    // The writer only reads the bytes.
    return start_job(writer, fd, const_cast<unsigned char*>(bytes), count);
}

bool wait_for_write_behind() { return wait_for_job(writer) == 0; }

bool start_read_ahead(int fd, unsigned char* buffer, std::size_t size) {
    return start_job(reader, fd, buffer, size);
}

ssize_t wait_for_read_ahead() { return wait_for_job(reader); }

void end_write_behind() { end_worker(writer); }
void end_read_ahead() { end_worker(reader); }

}  // namespace host

}  // namespace halvetor
