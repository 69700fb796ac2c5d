#include "conversion/conversion_run.h"

#include <cstring>

#include "conversion/block_loop.h"

namespace halvetor {

namespace {

// How many bytes of a new span go behind a held character before the run
// goes on in the span itself: more than the longest character needs, so
// that only carriage returns can keep it cut.
constexpr std::size_t bytes_behind_held = 32;

}  // namespace

conversion_run::conversion_run(const conversion_setup& run_setup, const word_table* run_words,
                               long before_table, bool counts_substitutes)
    : setup(run_setup),
      words(run_words),
      characters_before_table(before_table),
      counts(counts_substitutes) {
    restart();
}

void conversion_run::restart() {
    state = progress{};
    state.words.characters_left = characters_before_table;
}

std::size_t conversion_run::held_input_bytes() const {
    return static_cast<std::size_t>(state.held_count) +
           2 * static_cast<std::size_t>(state.words.run.count - state.words.run.written);
}

void conversion_run::convert_by_tables(text::input& input, text::output& output) {
    if (state.words.characters_left > 0 &&
        !convert_characters(input, output, setup, state.words.characters_left)) {
        return;
    }
    if (!tables_ready) {
        block_loop::prepare_tables(tables, setup);
        tables_ready = true;
    }
    const block_loop_build& build = chosen_block_loop_build();
    (counts ? build.functions->convert_counting : build.functions->convert)(tables, input, output);
}

void conversion_run::convert_contiguous(text::input& input, text::output& output) {
    if (words != nullptr) {
        convert_span_with_words(input, output, setup, *words, state.words, tables, tables_ready,
                                counts);
    } else {
        convert_by_tables(input, output);
    }
}

void conversion_run::hold_rest(const text::input& input) {
    // What is left is one character, cut where the span ends; the carriage
    // returns within it are dropped as its reading would drop them.
    state.held_count = 0;
    for (const unsigned char* p = input.pos; p < input.end; ++p) {
        if (host::read_as(*p) == host::text_byte::dropped) continue;
        if (state.held_count < static_cast<int>(sizeof state.held)) {
            state.held[state.held_count++] = *p;
        }
    }
}

void conversion_run::convert(const unsigned char* bytes, std::size_t size, bool last,
                             text::output& output, std::size_t* mark) {
    if (state.ended) return;
    std::size_t taken = 0;
    const auto end_by_mark = [&](std::size_t offset) {
        if (mark != nullptr) *mark = offset;
        state.ended = true;
        state.held_count = 0;
    };
    // A character held from the span before goes first, with as many of
    // the new bytes behind it as it may need.
    while (state.held_count > 0) {
        unsigned char joined[sizeof state.held + bytes_behind_held];
        const std::size_t held = static_cast<std::size_t>(state.held_count);
        const std::size_t behind = size - taken < bytes_behind_held ? size - taken : bytes_behind_held;
        std::memcpy(joined, state.held, held);
        if (behind != 0) std::memcpy(joined + held, bytes + taken, behind);
        text::input input;
        input.pos = joined;
        input.end = joined + held + behind;
        input.last = last && taken + behind == size;
        state.held_count = 0;
        convert_contiguous(input, output);
        if (input.mark != nullptr) {
            end_by_mark(taken + static_cast<std::size_t>(input.mark - (joined + held)));
            return;
        }
        if (input.pos >= joined + held) {
            // The held character is converted: the span goes on from here.
            taken += static_cast<std::size_t>(input.pos - (joined + held));
            break;
        }
        hold_rest(input);
        taken += behind;
        if (taken == size) {
            if (last) state.ended = true;
            return;
        }
    }
    text::input input;
    input.pos = bytes + taken;
    input.end = bytes + size;
    input.last = last;
    convert_contiguous(input, output);
    if (input.mark != nullptr) {
        end_by_mark(static_cast<std::size_t>(input.mark - bytes));
        return;
    }
    hold_rest(input);
    if (last) {
        state.ended = true;
        state.held_count = 0;
    }
}

}  // namespace halvetor
