// The converter table: one row per conversion between two codings.
#pragma once

#include "conversion/conversion_loop.h"
#include "conversion/words/word_table.h"

namespace halvetor {

// How a conversion takes words: its word file (a bare name looked up where
// the translation files are, or nullptr for a conversion that takes none),
// and the form of that file.
struct word_setting {
    const char* file;
    word_file_form form;
};

// Everything about one conversion: the two coding words that choose it, the
// loop's settings, and the translation file its route reads (a bare name),
// or nullptr for a conversion by arithmetic alone; and how it takes words.
struct converter_row {
    const char* first_word;   // the source coding on the command line
    const char* second_word;  // the target coding
    conversion settings;
    const char* translation_file;
    word_setting words;
};

constexpr int converter_rows = 10;

// Tried in this order; no two rows hold the same pair of words.
extern const converter_row converter_table[converter_rows];

// The first row whose words equal the two words exactly, or nullptr when no
// row matches.
const converter_row* find_converter_row(const char* first_word, const char* second_word);

}  // namespace halvetor
