// The loop from input bytes to output bytes, shared by every converter.
#pragma once

#include <optional>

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
};

// The two bytes written for a complete double-byte character.
code_pair output_pair(const conversion& settings, code_value lead, code_value trail);

// Converts the whole input. The first characters go one at a time, as in
// convert_byte_by_byte; then the loop walks the input buffer in runs: plain
// single-byte text is copied a block at a time and double-byte characters go
// through a table of every pair built once per run, so each character costs
// one read of that table. The output is byte for byte what
// convert_byte_by_byte gives.
void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings);

// How many characters convert_stream converts one at a time before it builds
// its pair table; a negative count restores the default. For tests, so that
// the block-wise loop runs on short inputs and takes over at any position.
void set_characters_before_table(long count);

// The builds of the block-wise loop, from the plainest: plain C++ for any
// processor, then for x86-64 processors with POPCNT (in SSE2) and with AVX2,
// BMI2 and POPCNT. The loop takes the last that this processor runs.
enum class block_loop_build { portable, sse2, avx2 };
inline constexpr block_loop_build block_loop_builds[] = {
    block_loop_build::portable, block_loop_build::sse2, block_loop_build::avx2};

// "portable", "sse2" or "avx2".
const char* block_loop_build_name(block_loop_build build);
// Whether the program has the build and this processor can run it.
bool block_loop_build_runs_here(block_loop_build build);
// The build the loop takes on this processor.
block_loop_build best_block_loop_build();
// For tests and the benchmark: the loop takes `build` instead, false (and no
// change) if it does not run here; std::nullopt restores the choice by
// processor.
bool set_block_loop_build(std::optional<block_loop_build> build);

// The same conversion one byte at a time through the stream functions; the
// reference that the block-wise loop is tested against.
void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings);
