// The start and the end of the process: the standard descriptors, the exit
// routine and the fatal-message helpers. Every run ends here.
#pragma once

#include "host/program/text_stream.h"

namespace halvetor {

namespace host {

// The standard error stream, for messages; its write failures are ignored.
extern text_output standard_error;

// Makes sure descriptors 0, 1 and 2 are taken before any file is opened, so
// that no file opened later becomes a standard stream by accident, and sets up
// standard error. Where they cannot be taken, ends the process with status 1
// before anything is written.
void prepare_standard_streams();

// The host's part of it: fills each closed standard descriptor with one that
// leads to no file and fails the standard stream's reads or writes, and
// where the host's C runtime would change the bytes on their way (the text
// mode of Windows), makes all three move them as they are; false where that
// cannot be done.
bool fill_closed_standard_descriptors();

// From here on an allocation that fails prints the memory message and ends
// the process with status 1 instead of throwing: where memory ran out from
// the start, the runtime has no exception to throw.
void end_runs_out_of_memory_with_message();

// Output streams are flushed (and files closed) by the exit routine.
void register_output(text_output& stream);

// Flushes and closes every output stream and ends the process. A stream that
// cannot be written out turns the status into 1, with its write message.
[[noreturn]] void exit_process(int status);

// Writes "<program_name>: " and the format with its %s arguments to standard
// error and flushes it.
void print_message(const char* format, const char* const* arguments, int argument_count);

inline void print_message(const char* format) { print_message(format, nullptr, 0); }
inline void print_message(const char* format, const char* argument) {
    print_message(format, &argument, 1);
}

// Prints the message and ends the process with status 1.
[[noreturn]] void fail(const char* format, const char* argument);
[[noreturn]] inline void fail(const char* format) { fail(format, nullptr); }
[[noreturn]] void fail(const char* format, const char* const* arguments, int argument_count);
[[noreturn]] void fail_for_memory();
// Reports a failed write; ends the process unless the exit routine is
// already running, which then finishes with status 1.
void fail_for_output(const text_output& stream);

}  // namespace host

}  // namespace halvetor
