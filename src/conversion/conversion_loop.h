// The loop from input bytes to output bytes, shared by every converter.
#pragma once

#include <span>

#include <cstddef>
#include <cstdint>

#include "host/text_stream.h"
#include "mapping/code_types.h"

// What a converter makes of a double-byte character: the lookup result, or
// the no-equivalent mark. Takes the lead byte and the byte read after it.
using pair_route = code_pair (*)(code_value lead, code_value trail);

// One pair of codings, as the loop sees it.
struct conversion {
    int first_lead;  // bytes from here to 0xFF start a double-byte character
    pair_route route;
    Coding target;   // whose substitute replaces the no-equivalent mark
    // JIS EUC text: 0x8E and the byte after it are one half-width katakana,
    // 0x8F and the two bytes after it one character of JIS X 0212.
    bool reads_single_shifts;
};

// The two bytes written for a lead byte and the byte read after it: the
// route's result or the substitute. A lead byte cut off by the end of the
// input or by a line feed (which is then written on its own) has no code
// to look up: it becomes the substitute.
code_pair output_pair(const conversion& settings, code_value lead, code_value trail);

// Converts the whole input. The first characters go one at a time, as in
// convert_byte_by_byte; then the loop walks the input buffer in runs: plain
// single-byte text is copied a block at a time and double-byte characters go
// through a table of every pair built once per run, so each character costs
// one read of that table. The output is byte for byte what
// convert_byte_by_byte gives.
void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings);

// Converts the rest of a JIS EUC character that a single shift (0x8E or
// 0x8F, already read) begins, through the stream functions.
void convert_single_shift(host::text_input& input, host::text_output& output,
                          const conversion& settings, code_value shift);

// How many characters convert_stream converts one at a time before it builds
// its pair table; a negative count restores the default. For tests, so that
// the block-wise loop runs on short inputs and takes over at any position.
void set_characters_before_table(long count);
// That count, which the loop of the words keeps too.
long characters_before_table();

// The characters of a conversion by words at which a word may begin: one
// bit per code of the source text for the first character, and one bit per
// hash of the first two (word_pair_hash, its top bits).
struct word_filter {
    const std::uint64_t* starts;
    const std::uint64_t* first_twos;
    int first_two_shift;  // 64 less the bits of the hash that are kept
};

// The hash of a word's first two characters, codes lead byte high:
// Fibonacci hashing, whose top bits depend on every bit of the two codes.
constexpr std::uint64_t word_pair_hash(std::uint32_t first, std::uint32_t second) {
    return (static_cast<std::uint64_t>(first) << 16 | second) * 0x9E3779B97F4A7C15ull;
}

// A build of the block-wise loop: its name, as the benchmark and the tests
// print it, the loop itself, whether this processor has what the build's
// file was compiled for, and its block runs for the loop of the words:
// from begin, a character boundary, whole 64-byte blocks up to stop (before
// end), written to out with the room up to room_limit, as long as no
// character of a block may begin a word. Gives the bytes taken, up to a
// character boundary, and moves out on by the bytes written.
struct block_loop_build {
    const char* name;
    void (*convert)(host::text_input& input, host::text_output& output);
    bool (*runs_here)();
    std::size_t (*convert_word_free_blocks)(const unsigned char* begin, const unsigned char* stop,
                                            const unsigned char* end, unsigned char*& out,
                                            const unsigned char* room_limit,
                                            const word_filter& filter);
};

// The builds the program has, from the plainest: plain C++ for any
// processor, then on x86-64 the builds for processors with SSE2 and POPCNT
// and with AVX2, BMI, BMI2 and POPCNT. The loop takes the last that this
// processor runs.
extern const std::span<const block_loop_build> block_loop_builds;

// The build the loop takes on this processor.
const block_loop_build& best_block_loop_build();
// The build the loops take: the one forced, or else the best.
const block_loop_build& chosen_block_loop_build();
// For tests and the benchmark: the loop takes `build` instead, false (and no
// change) if it does not run here; nullptr restores the choice by processor.
bool set_block_loop_build(const block_loop_build* build);

// The same conversion one byte at a time through the stream functions; the
// reference that the block-wise loop is tested against.
void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings);
