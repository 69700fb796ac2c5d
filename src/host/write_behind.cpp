#include "host/write_behind.h"

#include <cerrno>

#include <pthread.h>
#include <unistd.h>

namespace host {

namespace {

// Plain pthread objects: they need no destructor, so the process can end
// with the thread still waiting for work.
struct write_behind_state {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    int fd = -1;
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;
    bool pending = false;  // bytes handed over and not yet written
    bool failed = false;   // writing them failed, not yet reported
    bool started = false;
    bool ending = false;   // the thread is asked to end
    pthread_t thread;
};

write_behind_state writer;

// The thread's stack holds a few frames of system calls.
constexpr std::size_t writer_stack_size = 64 * 1024;

void* writing_thread(void*) {
    pthread_mutex_lock(&writer.lock);
    for (;;) {
        while (!writer.pending && !writer.ending) pthread_cond_wait(&writer.changed, &writer.lock);
        if (writer.ending) break;
        const int fd = writer.fd;
        const unsigned char* bytes = writer.bytes;
        const std::size_t count = writer.count;
        pthread_mutex_unlock(&writer.lock);
        const bool written = write_all(fd, bytes, count);
        pthread_mutex_lock(&writer.lock);
        writer.failed = !written;
        writer.pending = false;
        pthread_cond_broadcast(&writer.changed);
    }
    pthread_mutex_unlock(&writer.lock);
    return nullptr;
}

// A child made by fork has only the thread that forked: it starts without a
// writing thread and without the parent's bytes in flight, which the parent
// writes. The lock is held across the fork, so the child's copy of it is in a
// known state; the condition is made anew, since the child's copy still
// counts the parent's waiting thread and would lose the child's wake-ups.
void before_fork() { pthread_mutex_lock(&writer.lock); }
void after_fork_in_parent() { pthread_mutex_unlock(&writer.lock); }
void after_fork_in_child() {
    writer.started = false;
    writer.pending = false;
    writer.failed = false;
    pthread_mutex_init(&writer.lock, nullptr);
    pthread_cond_init(&writer.changed, nullptr);
}

bool fork_handlers_set = false;  // a child inherits them with the flag

bool start_thread() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, writer_stack_size);
    const bool started = pthread_create(&writer.thread, &attributes, writing_thread, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (started && !fork_handlers_set) {
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
        fork_handlers_set = true;
    }
    return started;
}

}  // namespace

bool write_all(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool start_write_behind(int fd, const unsigned char* bytes, std::size_t count) {
    if (!writer.started) {
        if (!start_thread()) return false;
        writer.started = true;
    }
    pthread_mutex_lock(&writer.lock);
    writer.fd = fd;
    writer.bytes = bytes;
    writer.count = count;
    writer.pending = true;
    pthread_cond_broadcast(&writer.changed);
    pthread_mutex_unlock(&writer.lock);
    return true;
}

bool wait_for_write_behind() {
    if (!writer.started) return true;
    pthread_mutex_lock(&writer.lock);
    while (writer.pending) pthread_cond_wait(&writer.changed, &writer.lock);
    const bool written = !writer.failed;
    writer.failed = false;
    pthread_mutex_unlock(&writer.lock);
    return written;
}

void end_write_behind() {
    if (!writer.started) return;
    pthread_mutex_lock(&writer.lock);
    while (writer.pending) pthread_cond_wait(&writer.changed, &writer.lock);
    writer.ending = true;
    pthread_cond_broadcast(&writer.changed);
    pthread_mutex_unlock(&writer.lock);
    pthread_join(writer.thread, nullptr);
    writer.ending = false;
    writer.started = false;
}

}  // namespace host
