// Conversion of the program's streams: each buffer the input reads goes to
// a run of the conversion as a span, and the output's buffer takes what the
// run writes, written out as it fills.
#pragma once

#include "conversion/conversion_run.h"
#include "host/program/text_stream.h"

namespace halvetor {

// Converts the whole input through the run.
void convert_streams(conversion_run& run, host::text_input& input, host::text_output& output);

// The conversions as the program runs them, with its translation table and
// its substitutes: by the tables alone, by words, and the byte-by-byte
// reference that the tests hold the block-wise loop to.
void convert_stream(host::text_input& input, host::text_output& output, const conversion& settings);
void convert_stream_with_words(host::text_input& input, host::text_output& output,
                               const conversion& settings, const word_table& words);
void convert_byte_by_byte(host::text_input& input, host::text_output& output,
                          const conversion& settings);

// What a conversion by these settings reads: the program's table and its
// substitute for the target.
conversion_setup program_setup(const conversion& settings);

// The two bytes written for a lead byte and the byte after it, by the
// program's table and substitutes.
code_pair output_pair(const conversion& settings, code_value lead, code_value trail);

}  // namespace halvetor
