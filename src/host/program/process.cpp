#include "host/program/process.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "host/program/files.h"
#include "host/program/program_path.h"

namespace halvetor {

namespace host {

text_output standard_error;

namespace {

// The output stream, possibly standard output, and standard error.
constexpr int max_outputs = 4;
text_output* outputs[max_outputs];
int output_count;

// Set while the exit routine runs, so that a write failure during the last
// flush is reported once and does not end the process before the others.
bool exiting;
bool exit_failed;
// Set once a failure has been reported: the first failure ends the run, and
// what goes wrong while it ends (the last flush of a full disk after a read
// error) adds no second message.
bool failure_reported;

void flush_at_exit(text_output& stream) {
    flush(stream);
    if (stream.close_at_exit && !stream.failed) {
        stream.close_at_exit = false;
        if (!close_file(stream.fd)) {
            stream.failed = true;
            if (stream.failure_subject != nullptr) fail_for_output(stream);
        }
    }
}

}  // namespace

void prepare_standard_streams() {
    if (!fill_closed_standard_descriptors()) std::exit(1);
    attach_output(standard_error, 2, buffer_for_messages(), nullptr);
}

void end_runs_out_of_memory_with_message() {
    std::set_new_handler([] { fail_for_memory(); });
}

void register_output(text_output& stream) {
    for (int i = 0; i < output_count; ++i) {
        if (outputs[i] == &stream) return;
    }
    if (output_count == max_outputs) {
        // A stream left out would lose what it buffers at the exit: a
        // mistake in the program, not in its use, so it stops at once.
        std::fputs("register_output: more output streams than the exit routine keeps\n", stderr);
        std::abort();
    }
    outputs[output_count++] = &stream;
}

[[noreturn]] void exit_process(int status) {
    exiting = true;
    // Standard error goes last, so that a write message of another stream
    // reaches it.
    for (int i = 0; i < output_count; ++i) {
        if (outputs[i] != &standard_error) flush_at_exit(*outputs[i]);
    }
    flush(standard_error);
    std::exit(exit_failed ? 1 : status);
}

void print_message(const char* format, const char* const* arguments, int argument_count) {
    const char* name = program_name;
    print_formatted(standard_error, "%s: ", &name, 1);
    print_formatted(standard_error, format, arguments, argument_count);
    flush(standard_error);
}

[[noreturn]] void fail(const char* format, const char* argument) { fail(format, &argument, 1); }

[[noreturn]] void fail(const char* format, const char* const* arguments, int argument_count) {
    // A write still going on behind came first: if it failed, its message is
    // the one a run writing in place would have given.
    for (int i = 0; i < output_count; ++i) finish_write_behind(*outputs[i]);
    print_message(format, arguments, argument_count);
    failure_reported = true;
    exit_process(1);
}

[[noreturn]] void fail_for_memory() {
    print_message("Couldn't get enough memory.\n");
    failure_reported = true;
    exit_process(1);
}

void fail_for_output(const text_output& stream) {
    if (!failure_reported) {
        print_message("Couldn't write output file: \"%s\"\n", stream.failure_subject);
        failure_reported = true;
    }
    if (exiting) {
        exit_failed = true;
        return;
    }
    exit_process(1);
}

}  // namespace host

}  // namespace halvetor
