// Conversion by words: within each run of complete double-byte characters
// of the source grid, the run is divided into words, and each word of the
// word file is written as its target word; a character that no word covers
// goes through the conversion's route, as with the tables alone.
//
// A run is divided in one of two ways (word_file_form.parse):
// - from left to right, the longest word of the word file that starts at
//   the current character (into and out of JIS EUC);
// - into the likeliest words (between GB 2312 and Big5): the division of
//   least summed cost over the vocabulary's words and the word file's own
//   (word_parse.h).
#pragma once

#include <cstdint>

#include "conversion/conversion_loop.h"
#include "conversion/text_span.h"
#include "conversion/words/word_parse.h"
#include "conversion/words/word_table.h"

namespace halvetor {

namespace block_loop {
struct run_tables;
}

// Where a conversion by words stands between spans: the characters still
// to go one at a time before the pair table takes over, the characters
// held, and the last characters of the run already written, which the
// likeliest division looks back to.
struct word_progress {
    long characters_left;
    held_run run;
    run_history history;
};

// Converts the span by the words, from where `progress` stands; builds the
// pair table into `tables` once the first characters are done, unless
// tables_ready says it is built. The output is the same however the input
// is cut into spans: every decision is taken at a character, and what
// depends on characters not yet given is held. False where a 0x1A ended
// the input (input.mark), where the input has ended, or where the span is
// used up or cuts a character; true where the span is used up in the block
// loop's walk. Substitutes are counted as conversion_run says.
bool convert_span_with_words(text::input& input, text::output& output,
                             const conversion_setup& setup, const word_table& words,
                             word_progress& progress, block_loop::run_tables& tables,
                             bool& tables_ready, bool counts_substitutes);

}  // namespace halvetor
