// One run of a conversion over an input that comes a span at a time: the
// program's read buffers, a library caller's pieces. The run owns what a
// conversion builds while it runs (the table of every pair) and what it
// holds between spans (a character that a span cut, a run of characters
// whose words are not decided yet); the translation table, the words and
// the settings it reads belong to whoever runs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/block_loop_tables.h"
#include "conversion/conversion_loop.h"
#include "conversion/text_span.h"
#include "conversion/words/word_loop.h"
#include "conversion/words/word_table.h"

namespace halvetor {

class conversion_run {
public:
    // Everything the run has converted and holds, as it stands between two
    // spans: kept apart so that the library can try a span and take it back.
    struct progress {
        word_progress words;
        // The bytes of a character that a span cut, carriage returns left
        // out: at most a single shift, a katakana and a second shift.
        unsigned char held[8];
        int held_count;
        bool ended;  // the input has ended: by a 0x1A, or by its last span
    };

    // `words` is nullptr for a conversion by the tables alone. The run
    // converts `characters_before_table` characters one at a time before it
    // builds its pair table; the byte-by-byte reference never builds it.
    // With `counts_substitutes`, output.substitutes counts the substitutes
    // written; without, it may count only some (the block-wise loop of the
    // tables alone then counts none, and is a fifth faster).
    conversion_run(const conversion_setup& setup, const word_table* words,
                   long characters_before_table, bool counts_substitutes);

    // Converts the next `size` bytes of input; `last` says none follow, and
    // the run writes what it holds. Where a 0x1A ends the input, gives its
    // offset in these bytes in *mark (else leaves it alone); every byte
    // after it, in these bytes and later ones, is ignored.
    void convert(const unsigned char* bytes, std::size_t size, bool last, text::output& output,
                 std::size_t* mark);

    bool ended() const { return state.ended; }

    // The input bytes the run holds, for the output's bound: each gives at
    // most as much output as a byte given now.
    std::size_t held_input_bytes() const;

    const progress& where() const { return state; }
    void go_back_to(const progress& earlier) { state = earlier; }

    // Back to the start of an input, the pair table kept.
    void restart();

private:
    // Converts one contiguous span; where it cuts a character or the word
    // run waits, input.pos stands on the first byte not taken.
    void convert_contiguous(text::input& input, text::output& output);
    void convert_by_tables(text::input& input, text::output& output);
    // After a span: holds what it did not take.
    void hold_rest(const text::input& input);

    conversion_setup setup;
    const word_table* words;
    long characters_before_table;
    bool counts;
    progress state;
    bool tables_ready = false;
    block_loop::run_tables tables;
};

}  // namespace halvetor
