// What both fuzz harnesses need beyond the test files (test_files.h): a
// directory for translation files, the buffer size an input chooses, and a
// loud failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "test_files.h"

namespace fuzz {

using support::bytes;

// Sets up standard error and a fresh temporary directory as
// TRANSLATIONSFILESDIR, once per process.
void prepare_process();

// The buffer size the harness cuts the streams to, chosen by one input byte.
std::size_t buffer_size_for(unsigned char choice);

// Writes a file into the translation-file directory.
void write_translation_file(const char* name, const bytes& contents);

// Reports a broken invariant and aborts, which the fuzzer takes as a crash.
[[noreturn]] void broken(const char* what, const bytes& input, const bytes& expected,
                         const bytes& got);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
