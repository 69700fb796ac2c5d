// A second thread that writes a full output buffer while the conversion fills
// the next one. Writing a file costs the kernel about as long as converting
// it costs the program (copying into the page cache, allocating its pages),
// so doing both at once takes a third or more off a large conversion.
//
// One buffer is in flight at a time, for one output stream: the caller hands
// the bytes over and leaves them untouched until it has waited for them.
#pragma once

#include <cstddef>

namespace host {

// Starts writing the bytes to fd in the writing thread, started on first use.
// False when no thread can be had: the caller then writes them itself.
// Whatever was handed over before must have been waited for.
bool start_write_behind(int fd, const unsigned char* bytes, std::size_t count);

// Waits until the bytes handed over last are written, if there are any.
// False if writing them failed; the failure is reported once, so later
// calls give true.
bool wait_for_write_behind();

// Ends the writing thread once the bytes in flight are written (a failure
// stays to be reported); the next write behind starts a new one. For tests,
// so that a fork made later copies a process with a single thread.
void end_write_behind();

// Writes every byte, retrying after signals and short writes.
bool write_all(int fd, const unsigned char* bytes, std::size_t count);

}  // namespace host
