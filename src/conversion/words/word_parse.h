// The likeliest division of a run of characters into words, taken a
// character at a time.
//
// Each word has a cost, the less the more often it is written: a word of
// the vocabulary its own, a word of the word file the vocabulary's entry
// cost (or, where the vocabulary has the word's GB 2312 side and its cost
// is less, that), a character that is no word of either the vocabulary's
// unknown cost. The
// division chosen is the one of least summed cost; of two with the same
// sum, the one whose last word is longer, position by position from the
// end. Sums are integers, so every build and every order of adding agrees.
//
// Each word is then written in its form: where it is a word of the word
// file, as the file gives it; else the words of the file inside it, by the
// longest match within the word; every other character by the table.
//
// Only the runs where a word of the file occurs need a division: a
// character that begins a word of the file is held (probed) until the
// file's words that begin with it either end, one of them found (then the
// division begins there), or all fail (then it is written by the table and
// the characters after it are taken again).
//
// Taken a character at a time, the division is committed as far as no
// later character can change it: up to the last place that the likeliest
// divisions of every beginning still open (the end, and each place where a
// word that has not ended began) share. Two bounds make it an
// approximation beyond them: before a character that may begin a word of
// the file, the division looks back at most look_back characters for a
// place where no word can stand across (there the division of what follows
// is independent of what went before); and where held_most characters are
// held, the likeliest division of what is held is committed up to its last
// place before the middle.
#pragma once

#include <cstdint>

#include "conversion/conversion_loop.h"
#include "conversion/text_span.h"
#include "conversion/words/vocabulary.h"
#include "conversion/words/word_table.h"

namespace halvetor {

constexpr int look_back = 63;
constexpr int held_most = 128;

// A character of a run as the word layer keeps it.
struct run_character {
    unsigned char lead;
    unsigned char trail;
    word_key key;                  // as the source text holds it, and the word file keys it
    std::uint16_t vocabulary_key;  // its GB 2312 code, as the vocabulary keys it; 0 for none
};

// The last characters of the run, already written: a ring of their codes.
struct run_history {
    word_key keys[look_back];
    int first = 0;
    int count = 0;

    void clear() { first = count = 0; }
    void push(word_key key) {
        if (count < look_back) {
            keys[(first + count++) % look_back] = key;
        } else {
            keys[first] = key;
            first = (first + 1) % look_back;
        }
    }
    word_key at(int i) const { return keys[(first + i) % look_back]; }  // from the oldest
};

// The characters held: for the longest match, from the first whose word is
// not known yet; for the likeliest division, from the place it looked back
// to, the first `written` of them already written.
struct held_run {
    static constexpr int capacity = look_back + held_most + longest_word;
    run_character characters[capacity];
    int count = 0;
    int written = 0;
    // The likeliest division of the first p characters held: its cost and
    // the length of its last word.
    std::int32_t cost[capacity + 1];
    std::uint8_t last_length[capacity + 1];
    // The words that have begun and may go on: where each began, and its
    // place in the vocabulary's trie and in the word file's.
    struct walk {
        std::int16_t start;
        words::vocabulary::node in_vocabulary;
        std::uint32_t in_file;
    };
    walk walks[longest_word + 1];
    int walk_count = 0;
    // The end of the last word of the file found among the characters held
    // (0 for none): up to there, the division can change what is written.
    int file_words_end = 0;
    // One bit per character held: whether a word of the file found among
    // the characters held begins there, so that a word of the division
    // that holds none is written by the table at once.
    static constexpr int starts_words = (capacity + 63) / 64;
    std::uint64_t file_word_starts[starts_words] = {};
    // The characters held are probed: they are the beginning of a word of
    // the file, the first of them not written yet, and probe_node is where
    // they stand in the file's trie.
    bool probing = false;
    std::uint32_t probe_node = 0;
};

// Where the characters of the run are written: through the byte functions
// into the output, by the conversion's route or as a word's two bytes.
struct word_writer {
    text::output& output;
    const conversion_setup& setup;
    void table_character(const run_character& character);
    void word_character(const unsigned char* bytes);  // its two bytes
};

// What the division reads: the vocabulary, the word file, and how a
// character of the source text is read as a character of GB 2312 (itself,
// or what the conversion writes for it).
struct word_model {
    const words::vocabulary& vocabulary;
    const word_table& file;
    const conversion_setup& setup;
    bool by_target;
};

// The character as the word layer keeps it.
run_character run_character_of(const word_model& model, unsigned char lead, unsigned char trail);

// Takes one more character of the run, written or held; the history keeps
// those written, and those taken into a division.
void take_likeliest(held_run& run, run_history& history, const word_model& model,
                    const run_character& character, word_writer& writer);

// The run has ended: writes all that is held, and forgets the history.
void end_likeliest(held_run& run, run_history& history, const word_model& model,
                   word_writer& writer);

}  // namespace halvetor
