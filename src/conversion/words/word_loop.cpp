#include "conversion/words/word_loop.h"

#include <cstdint>
#include <cstring>

#include "conversion/block_loop.h"
#include "mapping/half_width_katakana.h"

namespace halvetor {

namespace {

using namespace block_loop;

// The byte functions' side of the loop: a character at a time, through
// get_byte and put_byte, for what the span does not hold whole.

bool likeliest(const word_table& words) { return words.form.parse != word_parse::leftmost_longest; }

word_model model_of(const conversion_setup& setup, const word_table& words) {
    return {words::vocabulary::built_in(), words, setup,
            words.form.parse == word_parse::likeliest_by_target};
}

// The longest match: writes the held characters as far as their words are
// known. At the end of the run (run_ended) that is all of them; else it
// stops at the first character whose longest match could still grow with
// the characters to come.
void write_longest(held_run& run, bool run_ended, text::output& output,
                   const conversion_setup& setup, const word_table& words) {
    word_key keys[held_run::capacity];
    for (int i = 0; i < run.count; ++i) keys[i] = run.characters[i].key;
    int from = 0;
    while (from < run.count) {
        const int index = longest_word_at(words, keys + from, run.count - from, !run_ended);
        if (index == undecided) break;
        if (index == no_word) {
            put_code_pair(output, setup, {run.characters[from].lead, run.characters[from].trail});
            ++from;
        } else {
            const unsigned char* bytes = word_output(words, index);
            for (int i = 0; i < 2 * word_length(words, index); ++i) text::put_byte(output, bytes[i]);
            from += word_length(words, index);
        }
    }
    std::memmove(run.characters, run.characters + from,
                 sizeof run.characters[0] * static_cast<std::size_t>(run.count - from));
    run.count -= from;
}

// The run has ended: what is held is written, and nothing before it is
// looked back to.
void end_run(word_progress& progress, text::output& output, const conversion_setup& setup,
             const word_table& words) {
    if (likeliest(words)) {
        word_writer writer{output, setup};
        end_likeliest(progress.run, progress.history, model_of(setup, words), writer);
    } else {
        write_longest(progress.run, true, output, setup, words);
    }
}

// Takes a whole character of the run.
void take_run_character(word_progress& progress, text::output& output,
                        const conversion_setup& setup, const word_table& words,
                        unsigned char lead, unsigned char trail) {
    held_run& run = progress.run;
    const word_key key = key_of(lead, trail);
    if (run.count == 0 && !starts_word(words, key)) {
        // Nothing held, and no word of the file begins here: the table's,
        // either way.
        put_code_pair(output, setup, {lead, trail});
        if (likeliest(words)) progress.history.push(key);
        return;
    }
    if (likeliest(words)) {
        const word_model model = model_of(setup, words);
        word_writer writer{output, setup};
        take_likeliest(run, progress.history, model, run_character_of(model, lead, trail), writer);
        return;
    }
    run.characters[run.count++] = {lead, trail, key, 0};
    write_longest(run, false, output, setup, words);
}

// Takes one character, and writes what it decides. False once the input
// has ended, or where the span ends or cuts the character: then nothing is
// written and the run is as it was (whole_character gives the character's
// bytes back).
bool take_character(text::input& input, text::output& output, const conversion_setup& setup,
                    const word_table& words, word_progress& progress) {
    const conversion& settings = *setup.settings;
    const code_value byte = text::get_byte(input);
    if (byte == end_of_stream) {
        if (!input.suspended) end_run(progress, output, setup, words);
        return false;
    }
    if (settings.reads_single_shifts && is_single_shift(byte)) {
        // A half-width katakana or a character of JIS X 0212 ends the run.
        if (!single_shift_is_whole(input, byte)) {
            input.suspended = true;
            return false;
        }
        end_run(progress, output, setup, words);
        convert_single_shift(input, output, setup, byte);
        return true;
    }
    if (byte < settings.first_lead) {
        end_run(progress, output, setup, words);
        text::put_byte(output, static_cast<unsigned char>(byte));
        return true;
    }
    const code_value trail = text::get_byte(input);
    if (input.suspended) return false;
    if (trail == end_of_stream || trail == line_feed) {
        // A lead byte cut off by the end, or before a line end that it does
        // not take: the run ends before it, and the line end follows it.
        end_run(progress, output, setup, words);
        put_code_pair(output, setup, {byte, trail});
        if (trail == end_of_stream) return false;
        text::put_byte(output, line_feed);
        return true;
    }
    take_run_character(progress, output, setup, words, static_cast<unsigned char>(byte),
                       static_cast<unsigned char>(trail));
    return true;
}

// The characters of the run that end at p, the span's bytes from `from`
// (a character boundary) up to p, as the history keeps them: appended to
// it where the run began before `from`, in its place where it began after.
// The bytes before p are read back: a byte from the first lead byte up is
// the second byte of a pair, as is one below it that follows an odd number
// of such bytes (a lead byte takes the byte after it, whatever it is); any
// other byte below it but the dropped carriage return ends the run.
void remember_run(run_history& history, const unsigned char* from, const unsigned char* p,
                  int first_lead) {
    word_key keys[look_back];
    int count = 0;
    bool ended = false;
    while (count < look_back && p > from) {
        if (p[-1] == carriage_return) {
            --p;
            continue;
        }
        bool pair = p[-1] >= first_lead;
        if (!pair) {
            const unsigned char* leads = p - 1;
            while (leads > from && leads[-1] >= first_lead) --leads;
            pair = (p - 1 - leads) % 2 == 1;
        }
        if (!pair) {
            ended = true;
            break;
        }
        keys[count++] = key_of(p[-2], p[-1]);
        p -= 2;
    }
    if (ended || count == look_back) history.clear();
    while (count > 0) history.push(keys[--count]);
}

// The span's side: the characters that the span holds whole, written into
// room made beforehand, as the block loop writes them.

// The keys of the run of whole characters at p, at most longest_word of
// them. more_may_follow is set where the buffer, or a carriage return that
// the stream would drop, cuts the run rather than a character that is none
// of a run.
int run_in_buffer(const unsigned char* p, const unsigned char* end, int first_lead, word_key* keys,
                  bool& more_may_follow) {
    more_may_follow = false;
    int count = 0;
    for (; count < longest_word; ++count, p += 2) {
        if (p == end || *p == carriage_return) {
            more_may_follow = true;
            break;
        }
        if (*p < first_lead) break;
        if (end - p >= 2 && p[1] == line_feed) break;  // a lead byte that takes no line end
        if (end - p < 2 || !is_plain_trail(p[1])) {
            more_may_follow = true;
            break;
        }
        keys[count] = key_of(p[0], p[1]);
    }
    return count;
}

// The bytes among the eight at p that are not seven-bit text from 0x20 up,
// as the top bit of each (byte n in bits 8n to 8n + 7 on every processor):
// a top bit set, or a byte below 0x20, whose subtraction borrows into its
// top bit. A borrow can mark bytes above a marked one, never one below it,
// so the lowest bit set is the first such byte.
inline std::uint64_t special_bytes(const unsigned char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = 0x8080808080808080u;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) word = __builtin_bswap64(word);
    return (word | (word - 0x20 * ones)) & tops;
}

enum class buffer_outcome {
    used_up,       // every byte of the buffer is converted
    needs_stream,  // input.pos is a character that the stream must take
    ended,         // a 0x1A ended the input
};

// Whether a word may begin with the whole character at p: it begins some
// word, and the character after it, where the buffer holds that one whole,
// may follow it in a word. Computed without a branch on the table's bits,
// which follow the text and could not be foreseen.
inline bool may_begin_word_at(const unsigned char* p, const unsigned char* end, int first_lead,
                              const word_table& words) {
    const word_key key = key_of(p[0], p[1]);
    if (end - p < 4) return starts_word(words, key);
    const bool next_is_pair = (p[2] >= first_lead) & is_plain_trail(p[3]);
    const bool run_ends = (p[2] < first_lead) & (p[2] != carriage_return);
    const bool pair_begins = may_begin_word(words, key, key_of(p[2], p[3]));
    return starts_word(words, key) & !run_ends & (!next_is_pair | pair_begins);
}

enum class buffer_tells { no, yes, not_enough };

// Whether a word of the file begins at the whole character at p, as far as
// the buffer tells: a character cut by its end or by a carriage return
// leaves it untold, as does a lead byte whose second byte is a line end or
// 0x1A.
buffer_tells file_word_at(const unsigned char* p, const unsigned char* end, int first_lead,
                          const word_table& words) {
    std::uint32_t node = word_table::no_node;
    for (;; p += 2) {
        if (end - p < 2 || *p == carriage_return || !is_plain_trail(p[1])) {
            return buffer_tells::not_enough;
        }
        if (*p < first_lead) return buffer_tells::no;
        node = next_node(words, node, key_of(p[0], p[1]));
        if (node == word_table::no_node) return buffer_tells::no;
        if (words.nodes[node].word >= 0) return buffer_tells::yes;
        if (!words.nodes[node].leads_on) return buffer_tells::no;
    }
}

// Converts the run of double-byte characters at p, a lead byte, as far as
// the buffer holds them whole and up to stop, each as the table gives it or
// as the longest word that begins there. False where a character needs the
// stream: one cut by the buffer's end or a carriage return, one whose
// longest match depends on characters not in the buffer, or, for the
// likeliest division, one that may begin a word of the file, whose words the
// stream's side then holds and divides.
template <bool expand_line_feeds, bool counts>
inline bool convert_run_in_buffer(const run_tables& tables, const unsigned char*& p,
                                  const unsigned char* stop, const unsigned char* end,
                                  unsigned char*& out, const word_table& words,
                                  std::uint64_t& substitutes) {
    const int first_lead = tables.first_lead;
    do {
        if (end - p < 2 || !is_plain_trail(p[1])) return false;
        int index = no_word;
        if (may_begin_word_at(p, end, first_lead, words)) {
            if (likeliest(words)) {
                // The division begins where a word of the file is found.
                if (file_word_at(p, end, first_lead, words) != buffer_tells::no) return false;
                goto by_table;
            }
            word_key keys[longest_word];
            bool more_may_follow;
            const int count = run_in_buffer(p, end, first_lead, keys, more_may_follow);
            index = longest_word_at(words, keys, count, more_may_follow);
            if (index == undecided) return false;
        }
        if (index == no_word) {
        by_table:
            const unsigned number = pair_number(p[0], p[1]);
            const unsigned char* const bytes = pair_entry(tables, p[0], p[1]);
            std::uint16_t word;
            std::memcpy(&word, bytes, 2);
            if constexpr (counts) count_pair(tables, word, number, substitutes);
            out = store_pair<expand_line_feeds>(out, bytes);
            p += 2;
        } else {
            // Target words are codes of a grid: no line feed among them.
            const std::size_t size = 2 * static_cast<std::size_t>(word_length(words, index));
            expect_room(out, size);
            std::memcpy(out, word_output(words, index), size);
            out += size;
            p += size;
        }
    } while (p < stop && *p >= first_lead);
    return true;
}

// The block runs of the build the loop takes, and what they need.
struct block_runs {
    decltype(block_loop::build_functions::convert_blocks_before_stops) convert;
    stop_filter filter;
};

template <bool expand_line_feeds, bool counts>
buffer_outcome convert_in_buffer(const run_tables& tables, text::input& input,
                                 text::output& output, const word_table& words,
                                 const block_runs& blocks, run_history& history) {
    const unsigned char* p = input.pos;
    const unsigned char* const end = input.end;
    buffer_outcome outcome = buffer_outcome::used_up;
    while (p < end && outcome == buffer_outcome::used_up) {
        const std::size_t stretch = stretch_size(output, p, end);
        if (stretch == 0) {
            outcome = buffer_outcome::needs_stream;
            break;
        }
        // A word that starts before stop may end up to 30 bytes after it:
        // the output's slack holds its bytes.
        const unsigned char* const stop = p + stretch;
        set_room_end(output.limit);
        unsigned char* out = output.pos;
        // Whole blocks in which no word may begin go through the block
        // loop's runs; after a block where one may, at least a block's
        // bytes go through the loop below before the runs are tried again.
        const unsigned char* next_block_run = p;
        while (p < stop) {
            if (!expand_line_feeds && p >= next_block_run && end - p >= block_run_reach) {
                p += blocks.convert(tables, p, stop, end, out, output.limit, blocks.filter,
                                    counts ? &output.substitutes : nullptr);
                next_block_run = p + 64;
                if (p >= stop) break;
            }
            if (end - p >= 8) {
                // Eight bytes copied on trust; those before the first that
                // is not plain text are kept.
                expect_room(out, 8);
                std::memcpy(out, p, 8);
                const std::uint64_t special = special_bytes(p);
                const std::size_t plain_count =
                    special == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(special)) / 8;
                out += plain_count;
                p += plain_count;
                if (special == 0) continue;
            }
            const byte_kind kind = tables.kind[*p];
            if (kind == plain || kind == line_end || kind == dropped) {
                store_text_byte(p, out, kind);
                continue;
            }
            if (kind == stream_end) {
                outcome = buffer_outcome::ended;
                break;
            }
            if (kind == single_shift) {
                outcome = buffer_outcome::needs_stream;
                break;
            }
            if (!convert_run_in_buffer<expand_line_feeds, counts>(tables, p, stop, end, out, words,
                                                                  output.substitutes)) {
                outcome = buffer_outcome::needs_stream;
                break;
            }
        }
        output.pos = out;
    }
    if (likeliest(words)) remember_run(history, input.pos, p, tables.first_lead);
    input.pos = p;
    return outcome;
}

}  // namespace

bool convert_span_with_words(text::input& input, text::output& output,
                             const conversion_setup& setup, const word_table& words,
                             word_progress& progress, run_tables& tables, bool& tables_ready,
                             bool counts) {
    held_run& run = progress.run;
    const auto take = [&] {
        return whole_character(input,
                               [&] { return take_character(input, output, setup, words, progress); });
    };
    // As in the loop of the tables alone, a short text never pays for the
    // table of every pair: its first characters go one at a time.
    while (progress.characters_left > 0 || run.count != 0) {
        if (!take()) return false;
        if (progress.characters_left > 0) --progress.characters_left;
    }
    if (!tables_ready) {
        prepare_tables(tables, setup);
        tables_ready = true;
    }
    const block_runs blocks{chosen_block_loop_build().functions->convert_blocks_before_stops, filter_of(words)};
    run_history& history = progress.history;
    for (;;) {
        const buffer_outcome outcome =
            tables.pairs_hold_line_feed
                ? (counts ? convert_in_buffer<true, true>(tables, input, output, words, blocks, history)
                          : convert_in_buffer<true, false>(tables, input, output, words, blocks, history))
                : (counts ? convert_in_buffer<false, true>(tables, input, output, words, blocks, history)
                          : convert_in_buffer<false, false>(tables, input, output, words, blocks, history));
        if (outcome == buffer_outcome::ended) {
            text::end_at_mark(input, input.pos);
            return false;
        }
        if (outcome == buffer_outcome::used_up) return true;
        // The byte functions take characters until the run they hold is
        // written.
        do {
            if (!take()) return false;
        } while (run.count != 0);
    }
}

}  // namespace halvetor
