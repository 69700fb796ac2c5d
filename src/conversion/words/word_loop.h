// Conversion by words: within each run of complete double-byte characters
// of the source grid, from left to right, the longest word of the word file
// that starts at the current character is written as its target word; a
// character that no word covers goes through the conversion's route, as
// with the tables alone.
#pragma once

#include "conversion/conversion_loop.h"
#include "conversion/text_span.h"
#include "conversion/words/word_table.h"

namespace block_loop {
struct run_tables;
}

// The characters of a run from the first whose longest match is not known
// yet: never more than the longest word less one, and one more just taken.
struct held_run {
    struct character {
        unsigned char lead;
        unsigned char trail;
    };
    character characters[longest_word];
    word_key keys[longest_word];
    int count = 0;
};

// Where a conversion by words stands between spans: the characters still
// to go one at a time before the pair table takes over, and the run held.
struct word_progress {
    long characters_left;
    held_run run;
};

// Converts the span by the greedy longest match of the words, from where
// `progress` stands; builds the pair table into `tables` once the first
// characters are done, unless tables_ready says it is built. The output is
// that of the parse of the whole input, however it is cut into spans:
// everything is written up to the first character whose longest match
// depends on characters not yet given, which the run holds. False where a
// 0x1A ended the input (input.mark), where the input has ended, or where
// the span is used up or cuts a character; true where the span is used up
// in the block loop's walk. Substitutes are counted as conversion_run says.
bool convert_span_with_words(text::input& input, text::output& output,
                             const conversion_setup& setup, const word_table& words,
                             word_progress& progress, block_loop::run_tables& tables,
                             bool& tables_ready, bool counts_substitutes);
