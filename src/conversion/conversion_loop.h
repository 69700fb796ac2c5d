// The loop from input bytes to output bytes, shared by every conversion.
#pragma once

#include <span>

#include <cstddef>
#include <cstdint>

#include "conversion/text_span.h"
#include "mapping/code_types.h"
#include "mapping/translation_table.h"

namespace halvetor {

// What a conversion makes of a double-byte character: the lookup result in
// the table, or the no-equivalent mark. Takes the lead byte and the byte
// read after it.
using pair_route = code_pair (*)(const code_table& table, code_value lead, code_value trail);

// One pair of codings, as the loop sees it.
struct conversion {
    int first_lead;  // bytes from here to 0xFF start a double-byte character
    pair_route route;
    Coding target;   // whose substitute replaces the no-equivalent mark
    // JIS EUC text: 0x8E and the byte after it are one half-width katakana,
    // 0x8F and the two bytes after it one character of JIS X 0212.
    bool reads_single_shifts;
};

// What one run of a conversion reads besides its settings: the table its
// route looks codes up in, and the substitute written for the target.
struct conversion_setup {
    const conversion* settings;
    const code_table* table;
    unsigned char substitute[2];
};

// The two bytes written for a lead byte and the byte read after it: the
// route's result or the substitute. A lead byte cut off by the end of the
// input or by a line feed (which is then written on its own) has no code
// to look up: it becomes the substitute. `substituted` tells which.
code_pair output_pair(const conversion_setup& setup, code_value lead, code_value trail,
                      bool& substituted);

// Writes through the byte functions what a lead byte and the byte read after
// it give (output_pair), counting a substitute.
void put_code_pair(text::output& output, const conversion_setup& setup, code_pair code);

// Converts the rest of a JIS EUC character that a single shift (0x8E or
// 0x8F, already read) begins, through the byte functions.
void convert_single_shift(text::input& input, text::output& output, const conversion_setup& setup,
                          code_value shift);

// Whether the single shift already read begins a character that the span
// holds whole (or that the input's end cuts off): what convert_single_shift
// would read is read from a copy of the input, nothing written.
bool single_shift_is_whole(const text::input& input, code_value shift);

// Runs one character that reads through the byte functions as a whole.
// Every such character reads all its bytes before it writes any; where the
// end of a span that is not the last cuts it, it has written nothing, and
// its bytes are given back: input.pos is set back to where it began, for
// the next span to convert. False then, as when the input has ended.
template <typename character_conversion>
bool whole_character(text::input& input, character_conversion convert) {
    const unsigned char* const start = input.pos;
    const bool going_on = convert();
    if (!input.suspended) return going_on;
    input.pos = start;
    return false;
}

// Converts up to `count` characters one at a time through the byte
// functions, counting them off; false once the span gives no more (the
// input has ended, or the span is used up or cuts a character).
bool convert_characters(text::input& input, text::output& output, const conversion_setup& setup,
                        long& count);

// How many characters a conversion converts one at a time before it builds
// its pair table; a negative count restores the default. For tests, so that
// the block-wise loop runs on short inputs and takes over at any position.
void set_characters_before_table(long count);
// That count, which the loop of the words keeps too.
long characters_before_table();

// What the block loop is handed by a caller that must see some characters
// itself: the characters at which its walk of whole blocks stops. One bit
// per code of the source text for a character, and one bit per hash of it
// and the character after it (stop_pair_hash, its top bits); a block stops
// the walk where a character has both. The loop of the words hands the
// characters at which a word of its file may begin.
struct stop_filter {
    const std::uint64_t* starts;
    const std::uint64_t* first_twos;
    int first_two_shift;  // 64 less the bits of the hash that are kept
};

// The hash of two characters, codes lead byte high: Fibonacci hashing,
// whose top bits depend on every bit of the two codes.
constexpr std::uint64_t stop_pair_hash(std::uint32_t first, std::uint32_t second) {
    return (static_cast<std::uint64_t>(first) << 16 | second) * 0x9E3779B97F4A7C15ull;
}

namespace block_loop {
struct run_tables;

// The functions of a build of the block-wise loop, each instantiated in the
// build's own file (block_loop.h's functions_of).
struct build_functions {
    // Converts the span with the tables prepared.
    void (*convert)(const run_tables& tables, text::input& input, text::output& output);
    // The same, counting the substitutes it writes.
    void (*convert_counting)(const run_tables& tables, text::input& input, text::output& output);
    // The block runs for a caller that sees some characters itself (the loop
    // of the words): from begin, a character boundary, whole 64-byte blocks
    // up to stop (before end), written to out with the room up to
    // room_limit, as long as no character of a block is one the filter
    // stops at. Gives the bytes taken, up to a character boundary, and moves
    // out on by the bytes written.
    std::size_t (*convert_blocks_before_stops)(const run_tables& tables, const unsigned char* begin,
                                            const unsigned char* stop, const unsigned char* end,
                                            unsigned char*& out, const unsigned char* room_limit,
                                            const stop_filter& filter, std::uint64_t* substitutes);
};
}  // namespace block_loop

// A build of the block-wise loop: its name, as the benchmark and the tests
// print it, its functions, and whether this processor has what the build's
// file was compiled for.
struct block_loop_build {
    const char* name;
    const block_loop::build_functions* functions;
    bool (*runs_here)();
};

// The builds the program has, from the plainest: plain C++ for any
// processor, then on x86-64 the builds for processors with SSE2 and POPCNT
// and with AVX2, BMI, BMI2 and POPCNT, and in the web page's SIMD module
// the build in wasm SIMD. The loop takes the last that this processor runs.
extern const std::span<const block_loop_build> block_loop_builds;

// The build the loop takes on this processor.
const block_loop_build& best_block_loop_build();
// The build the loops take: the one forced, or else the best.
const block_loop_build& chosen_block_loop_build();
// For tests and the benchmark: the loop takes `build` instead, false (and no
// change) if it does not run here; nullptr restores the choice by processor.
bool set_block_loop_build(const block_loop_build* build);

}  // namespace halvetor
