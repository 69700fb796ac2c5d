// The word layer written as plainly as it can be, for the tests and the
// fuzzers to hold the program's loop against: the whole input read first by
// the text-stream rules, then the greedy longest match from left to right
// over a map of the word file's lines.
#pragma once

#include <map>
#include <string>

#include "conversion/converters.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace support {

// Source word bytes to target word bytes, as the file's lines give them;
// nothing is checked.
using word_map = std::map<std::string, std::string>;

word_map words_of_file(const std::string& file);

// The bytes the row writes for the input, by the words of the map (words
// in the word file's source coding; for IBM 555 text, Big5), each run of
// characters divided as the row divides it: by the longest match from left
// to right, or into the likeliest words of the whole run at once (with no
// bound on how far it looks back or how much it holds).
std::string convert_by_reference(const converter_row& row, const std::string& input,
                                 const word_map& words);
std::string convert_by_likeliest_reference(const converter_row& row, const std::string& input,
                                           const word_map& words);

// Whether the row's loop gives the reference's bytes for the input by
// construction: it divides by the longest match, or no run of the input is
// longer than the likeliest division looks back (so that it never holds
// more than it may either).
bool within_word_bounds(const converter_row& row, const std::string& input);

// The words AB, BCD, ABCD and CX over the characters A, B, C, D and X of
// the row's word file, each character of each target word a code of its
// own, so that a word written for another shows.
struct hand_words {
    std::string file;
    std::string letters[5];  // A, B, C, D and X as the row's source text holds them
};
hand_words overlapping_words(const converter_row& row);

}  // namespace support
