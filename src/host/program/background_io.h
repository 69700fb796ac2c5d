// Threads that read and write for the streams while the conversion goes on.
// Reading and writing a file cost the kernel about as long as converting it
// costs the program (copying through the page cache, allocating its pages),
// so doing them beside the conversion takes a quarter to a third off a large
// run.
//
// One reader and one writer, each with one system call's worth of bytes in
// flight at a time: the caller hands a buffer over and leaves it untouched
// until it has waited for it.
#pragma once

#include <cstddef>

#include <sys/types.h>

namespace halvetor {

namespace host {

// Starts writing the bytes to fd in the writing thread, started on first use.
// False when no thread can be had: the caller then writes them itself.
// Whatever was handed over before must have been waited for.
bool start_write_behind(int fd, const unsigned char* bytes, std::size_t count);

// Waits until the bytes handed over last are written, if there are any.
// False if writing them failed; the failure is reported once, so later
// calls give true.
bool wait_for_write_behind();

// Starts one read of up to `size` bytes from fd into the buffer, in the
// reading thread. False when no thread can be had.
bool start_read_ahead(int fd, unsigned char* buffer, std::size_t size);

// Waits for the read started last and gives what read gave: the count of
// bytes, 0 at the end of the file, -1 after an error.
ssize_t wait_for_read_ahead();

// End the threads once what they have in flight is done (its result stays to
// be waited for); the next use starts a new one. For tests, so that a fork
// made later copies a process with a single thread.
void end_write_behind();
void end_read_ahead();

// Writes every byte, retrying after signals and short writes.
bool write_all(int fd, const unsigned char* bytes, std::size_t count);

// One read, retried after a signal.
ssize_t read_once(int fd, unsigned char* buffer, std::size_t size);

}  // namespace host

}  // namespace halvetor
