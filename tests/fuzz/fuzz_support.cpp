/*
 * Gives the fuzz harnesses their shared set-up and failure report. prepare_process points the
 * program at the one temporary directory that write_translation_file fills, so it must run before
 * a table is loaded by name. A mismatch ends in broken, which prints the bytes and aborts.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/program/process.h"
#include "host/program/program_path.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace fuzz {

namespace {

// Made by prepare_process, removed at the exit.
support::temporary_directory& translation_directory() {
    static support::temporary_directory directory("halvetor_fuzz_");
    return directory;
}

}  // namespace

void prepare_process() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    host::prepare_standard_streams();
    host::set_translation_files_directory((translation_directory().path() + "/").c_str());
}

std::size_t buffer_size_for(unsigned char choice) {
    static const std::size_t sizes[] = {1, 2, 3, 4, 5, 7, 16, 61, 4096,
                                        std::numeric_limits<std::size_t>::max()};
    // The remainder wraps over the ten sizes: 7 and 17 both give 61, and 9 gives the maximum.
    return sizes[choice % (sizeof sizes / sizeof sizes[0])];
}

void write_translation_file(const char* name, const bytes& contents) {
    translation_directory().write_file(name, contents);
}

namespace {

void print_bytes(const char* label, const bytes& value) {
    std::fprintf(stderr, "%s (%zu bytes):", label, value.size());
    // Long values are cut at 256 bytes; the size in the label stays the full one.
    for (std::size_t i = 0; i < value.size() && i < 256; ++i) std::fprintf(stderr, " %02x", value[i]);
    std::fprintf(stderr, value.size() > 256 ? " ...\n" : "\n");
}

}  // namespace

void broken(const char* what, const bytes& input, const bytes& expected, const bytes& got) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    // When one output is a prefix of the other, this ends at the shorter length: 3 for three
    // matching bytes out of five.
    std::size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
    std::fprintf(stderr, "first difference at output byte %zu\n", at);
    print_bytes("input", input);
    print_bytes("expected", expected);
    print_bytes("got", got);
    std::abort();
}

}  // namespace fuzz
