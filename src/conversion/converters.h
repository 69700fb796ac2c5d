// The converter table and the ten converters, one per pair of codings.
#pragma once

#include "conversion/conversion_loop.h"
#include "host/text_stream.h"
#include "conversion/words/word_loop.h"

using converter = void (*)(host::text_input& input, host::text_output& output);

// Everything about one conversion: the two coding words that choose it, the
// converter that runs it, the loop's settings, and the translation file it
// loads first (a bare name looked up in the program's directory), or nullptr
// for a conversion by arithmetic alone; and how it takes words.
struct converter_row {
    const char* first_word;   // the source coding on the command line
    const char* second_word;  // the target coding
    converter convert;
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

// Reads what the row's conversion needs before it reads any input: its
// translation file, where it has one, and with HALVWORDS on its word file,
// where it has one, into `words`. Ends the run when either cannot be had or
// the word file breaks its format. A converter does this itself; the
// command line does it first, so that it can check the output against the
// files read, and then runs run_conversion.
void load_conversion(const converter_row& row, word_table& words);

// Whether the row's conversion goes by its words: HALVWORDS is on and the
// row has a word file.
bool takes_words(const converter_row& row);

// Converts the whole input as the row says, by the words loaded where it
// takes words, by the tables alone where it does not.
void run_conversion(const converter_row& row, const word_table& words, host::text_input& input,
                    host::text_output& output);

// The converter of that row, or nullptr.
converter find_converter(const char* first_word, const char* second_word);

void gb_2312_to_big_5(host::text_input& input, host::text_output& output);
void gb_2312_to_ibm_555(host::text_input& input, host::text_output& output);
void gb_2312_to_jis_euc(host::text_input& input, host::text_output& output);
void big_5_to_gb_2312(host::text_input& input, host::text_output& output);
void big_5_to_ibm_555(host::text_input& input, host::text_output& output);
void big_5_to_jis_euc(host::text_input& input, host::text_output& output);
void jis_euc_to_gb_2312(host::text_input& input, host::text_output& output);
void jis_euc_to_big_5(host::text_input& input, host::text_output& output);
void ibm_555_to_big_5(host::text_input& input, host::text_output& output);
void ibm_555_to_gb_2312(host::text_input& input, host::text_output& output);
