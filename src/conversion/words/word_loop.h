// Conversion by words: within each run of complete double-byte characters
// of the source grid, from left to right, the longest word of the word file
// that starts at the current character is written as its target word; a
// character that no word covers goes through the conversion's route, as
// with the tables alone.
#pragma once

#include "conversion/conversion_loop.h"
#include "host/text_stream.h"
#include "conversion/words/word_table.h"

// How a conversion takes words: its word file (a bare name looked up in the
// program's directory, or nullptr for a conversion that takes none), and
// the form of that file.
struct word_setting {
    const char* file;
    word_file_form form;
};

// Converts the whole input by the greedy longest match of the words. The
// output is that of the parse of the whole input, however the input comes:
// before a read that waits, everything is written up to the first character
// whose longest match depends on characters not yet read.
void convert_stream_with_words(host::text_input& input, host::text_output& output,
                               const conversion& settings, const word_table& words);
