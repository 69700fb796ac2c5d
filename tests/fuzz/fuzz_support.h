// What both fuzz harnesses need: a directory for translation files, files in
// memory to stand for the input and the output, and a loud failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using bytes = std::vector<unsigned char>;

// Sets up standard error and a fresh temporary directory as
// TRANSLATIONSFILESDIR, once per process.
void prepare_process();

// The buffer size the harness cuts the streams to, chosen by one input byte.
std::size_t buffer_size_for(unsigned char choice);

// A memory file reset to hold `contents`, its offset at the start.
void refill_memory_file(int fd, const bytes& contents);
int new_memory_file();
bytes contents_of(int fd);

// Writes a file into the translation-file directory.
void write_translation_file(const char* name, const bytes& contents);

// Reports a broken invariant and aborts, which the fuzzer takes as a crash.
[[noreturn]] void broken(const char* what, const bytes& input, const bytes& expected,
                         const bytes& got);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
