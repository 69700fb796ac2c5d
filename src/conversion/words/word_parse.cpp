#include "conversion/words/word_parse.h"

#include <cstring>

#include "mapping/codings.h"

namespace halvetor {

namespace {

using words::vocabulary;

constexpr std::int32_t no_division = 0x7FFFFFFF;

bool is_gb_2312_code(word_key key) { return is_row_94_code(key >> 8, key & 0xFF); }

bool file_leads_on(const word_table& file, std::uint32_t node) {
    return node != word_table::no_node && file.nodes[node].leads_on;
}

bool vocabulary_leads_on(const vocabulary& words, vocabulary::node node) {
    return node != vocabulary::none && words.leads_on(node);
}

// Whether no word can stand across the place between the two characters.
bool nothing_across(const word_model& model, const run_character& before,
                    const run_character& after) {
    const bool in_vocabulary = before.vocabulary_key != 0 && after.vocabulary_key != 0 &&
                               model.vocabulary.may_hold_pair(before.vocabulary_key,
                                                              after.vocabulary_key);
    return !in_vocabulary && !may_hold_pair(model.file, before.key, after.key);
}

// The vocabulary's cost of the word whose GB 2312 codes are the bytes, or
// no_cost.
words::word_cost cost_in_vocabulary(const vocabulary& words, const unsigned char* bytes,
                                    int length) {
    vocabulary::node node = words.first(key_of(bytes[0], bytes[1]));
    for (int i = 1; i < length && node != vocabulary::none; ++i) {
        node = words.next(node, key_of(bytes[2 * i], bytes[2 * i + 1]));
    }
    return node == vocabulary::none ? words::no_cost : words.cost(node);
}

// The cost of the word of the file numbered `index`, found where the
// vocabulary's walk stands at `in_vocabulary`: the least of the entry cost,
// the vocabulary's cost of the same characters, and into GB 2312 its cost
// of the file's target word, which it knows better than the table's
// characters (著作, not 着作).
std::int32_t file_word_cost(const word_model& model, int index,
                            vocabulary::node in_vocabulary) {
    const vocabulary& words = model.vocabulary;
    words::word_cost cost = words.entry_cost();
    if (in_vocabulary != vocabulary::none && words.cost(in_vocabulary) < cost) {
        cost = words.cost(in_vocabulary);
    }
    if (model.by_target) {
        const words::word_cost target =
            cost_in_vocabulary(words, word_output(model.file, index), word_length(model.file, index));
        if (target < cost) cost = target;
    }
    return static_cast<std::int32_t>(cost);
}

// The likeliest division of the held characters up to the last one taken,
// which is characters[count - 1]: each word that ends with it, and the
// character alone.
void extend(held_run& run, const word_model& model) {
    const int at = run.count - 1;
    const run_character& character = run.characters[at];
    const vocabulary& words = model.vocabulary;
    std::int32_t best = no_division;
    int best_length = 0;
    const auto consider = [&](int length, std::int32_t total) {
        if (total < best || (total == best && length > best_length)) {
            best = total;
            best_length = length;
        }
    };
    int kept = 0;
    for (int i = 0; i < run.walk_count; ++i) {
        held_run::walk walk = run.walks[i];
        walk.in_vocabulary = walk.in_vocabulary == vocabulary::none || character.vocabulary_key == 0
                                 ? vocabulary::none
                                 : words.next(walk.in_vocabulary, character.vocabulary_key);
        walk.in_file = walk.in_file == word_table::no_node
                           ? word_table::no_node
                           : next_node(model.file, walk.in_file, character.key);
        std::int32_t cost = no_division;
        if (walk.in_vocabulary != vocabulary::none && words.cost(walk.in_vocabulary) != words::no_cost) {
            cost = static_cast<std::int32_t>(words.cost(walk.in_vocabulary));
        }
        if (walk.in_file != word_table::no_node && model.file.nodes[walk.in_file].word >= 0) {
            const std::int32_t entry =
                file_word_cost(model, model.file.nodes[walk.in_file].word, walk.in_vocabulary);
            if (entry < cost) cost = entry;
            run.file_words_end = run.count;
            run.file_word_starts[walk.start / 64] |= std::uint64_t{1} << (walk.start % 64);
        }
        if (cost != no_division) consider(run.count - walk.start, run.cost[walk.start] + cost);
        if (vocabulary_leads_on(words, walk.in_vocabulary) || file_leads_on(model.file, walk.in_file)) {
            run.walks[kept++] = walk;
        }
    }
    // The character alone, and the words that begin with it.
    const vocabulary::node alone =
        character.vocabulary_key == 0 ? vocabulary::none : words.first(character.vocabulary_key);
    const bool is_word = alone != vocabulary::none && words.cost(alone) != words::no_cost;
    consider(1, run.cost[at] + static_cast<std::int32_t>(is_word ? words.cost(alone) : words.unknown_cost()));
    const std::uint32_t in_file = starts_word(model.file, character.key)
                                      ? next_node(model.file, word_table::no_node, character.key)
                                      : word_table::no_node;
    if (vocabulary_leads_on(words, alone) || file_leads_on(model.file, in_file)) {
        run.walks[kept++] = {static_cast<std::int16_t>(at), alone, in_file};
    }
    run.walk_count = kept;
    run.cost[run.count] = best;
    run.last_length[run.count] = static_cast<std::uint8_t>(best_length);
}

// The last place that the likeliest divisions ending at each of `places`
// share.
int shared_place(const held_run& run, int* places, int count) {
    for (;;) {
        int lowest = places[0];
        for (int i = 1; i < count; ++i) lowest = places[i] < lowest ? places[i] : lowest;
        bool met = true;
        for (int i = 0; i < count; ++i) {
            while (places[i] > lowest) places[i] -= run.last_length[places[i]];
            met = met && places[i] == lowest;
        }
        if (met) return lowest;
    }
}

// Whether a word of the file found among the characters held begins at
// one of [from, to).
bool file_word_begins_in(const held_run& run, int from, int to) {
    for (int at = from; at < to; ++at) {
        if ((run.file_word_starts[at / 64] >> (at % 64) & 1) != 0) return true;
    }
    return false;
}

// Moves the bits of file_word_starts down by `count` places.
void shift_starts(held_run& run, int count) {
    std::uint64_t* bits = run.file_word_starts;
    const int words = count / 64;
    const int shift = count % 64;
    for (int i = 0; i < held_run::starts_words; ++i) {
        const int from = i + words;
        std::uint64_t value = from < held_run::starts_words ? bits[from] >> shift : 0;
        if (shift != 0 && from + 1 < held_run::starts_words) value |= bits[from + 1] << (64 - shift);
        bits[i] = value;
    }
}

// Writes the word of characters [from, to), those not written yet.
void write_word(const held_run& run, const word_model& model, int from, int to,
                word_writer& writer) {
    if (!file_word_begins_in(run, from, to)) {
        for (int at = from < run.written ? run.written : from; at < to; ++at) {
            writer.table_character(run.characters[at]);
        }
        return;
    }
    word_key keys[longest_word];
    const int length = to - from;
    for (int i = 0; i < length && i < longest_word; ++i) keys[i] = run.characters[from + i].key;
    const auto write_file_word = [&](int at, int index) {
        const unsigned char* bytes = word_output(model.file, index);
        for (int i = 0; i < word_length(model.file, index); ++i) {
            if (at + i >= run.written) writer.word_character(bytes + 2 * i);
        }
    };
    if (length <= longest_word) {
        std::uint32_t node = word_table::no_node;
        for (int i = 0; i < length && (i == 0 || node != word_table::no_node); ++i) {
            node = next_node(model.file, node, keys[i]);
        }
        if (length >= shortest_word && node != word_table::no_node &&
            model.file.nodes[node].word >= 0) {
            write_file_word(from, model.file.nodes[node].word);
            return;
        }
    }
    // The words of the file inside it, by the longest match within it.
    int at = from;
    while (at < to) {
        const int index = longest_word_at(model.file, keys + (at - from), to - at, false);
        if (index >= 0) {
            write_file_word(at, index);
            at += word_length(model.file, index);
        } else {
            if (at >= run.written) writer.table_character(run.characters[at]);
            ++at;
        }
    }
}

// Writes the likeliest division of the first `place` characters and lets
// them go.
void commit(held_run& run, const word_model& model, int place, word_writer& writer) {
    int ends[held_run::capacity];
    int words = 0;
    for (int at = place; at > 0; at -= run.last_length[at]) ends[words++] = at;
    int from = 0;
    while (words > 0) {
        const int to = ends[--words];
        write_word(run, model, from, to, writer);
        from = to;
    }
    const int left = run.count - place;
    std::memmove(run.characters, run.characters + place, sizeof run.characters[0] * static_cast<std::size_t>(left));
    const std::int32_t base = run.cost[place];
    for (int i = 0; i <= left; ++i) {
        run.cost[i] = run.cost[place + i] - base;
        run.last_length[i] = run.last_length[place + i];
    }
    for (int i = 0; i < run.walk_count; ++i) run.walks[i].start = static_cast<std::int16_t>(run.walks[i].start - place);
    run.count = left;
    run.written = run.written > place ? run.written - place : 0;
    run.file_words_end = run.file_words_end > place ? run.file_words_end - place : 0;
    shift_starts(run, place);
}

// Whether a word of the file may still be begun or found in what is held.
bool file_words_open(const held_run& run) {
    if (run.file_words_end > 0) return true;
    for (int i = 0; i < run.walk_count; ++i) {
        if (run.walks[i].in_file != word_table::no_node) return true;
    }
    return false;
}

void append(held_run& run, const word_model& model, const run_character& character) {
    if (run.count == 0) {
        run.cost[0] = 0;
        run.walk_count = 0;
        run.file_words_end = 0;
        for (std::uint64_t& bits : run.file_word_starts) bits = 0;
    }
    run.characters[run.count++] = character;
    extend(run, model);
}

// Commits what no later character can change, and what the bound forces.
void settle(held_run& run, const word_model& model, word_writer& writer) {
    int places[longest_word + 2];
    int count = 0;
    places[count++] = run.count;
    for (int i = 0; i < run.walk_count; ++i) places[count++] = run.walks[i].start;
    const int place = shared_place(run, places, count);
    if (place > 0) commit(run, model, place, writer);
    if (run.count == 0) return;
    if (!file_words_open(run)) {
        // No word of the file in what is held or begun: whatever the
        // division, the table writes every character.
        for (int i = run.written; i < run.count; ++i) writer.table_character(run.characters[i]);
        run.count = run.written = run.walk_count = 0;
        return;
    }
    if (run.count >= held_most) {
        // The bound: the likeliest division so far up to its last place
        // before the middle, and what follows divided again from there, as
        // no word may now stand across it.
        int at = run.count;
        while (at > run.count / 2) at -= run.last_length[at];
        commit(run, model, at, writer);
        run_character rest[held_run::capacity];
        const int left = run.count;
        const int written = run.written;
        for (int i = 0; i < left; ++i) rest[i] = run.characters[i];
        run.count = 0;
        for (int i = 0; i < left; ++i) append(run, model, rest[i]);
        run.written = written;
    }
}


}  // namespace

void word_writer::table_character(const run_character& character) {
    put_code_pair(output, setup, {character.lead, character.trail});
}

void word_writer::word_character(const unsigned char* bytes) {
    text::put_byte(output, bytes[0]);
    text::put_byte(output, bytes[1]);
}

run_character run_character_of(const word_model& model, unsigned char lead, unsigned char trail) {
    const word_key key = key_of(lead, trail);
    std::uint16_t in_gb_2312 = 0;
    if (!model.by_target) {
        in_gb_2312 = is_gb_2312_code(key) ? key : 0;
    } else {
        bool substituted;
        const code_pair out = output_pair(model.setup, lead, trail, substituted);
        const word_key written = key_of(static_cast<unsigned>(out.first) & 0xFF,
                                        static_cast<unsigned>(out.second) & 0xFF);
        in_gb_2312 = !substituted && is_gb_2312_code(written) ? written : 0;
    }
    return {lead, trail, key, in_gb_2312};
}

namespace {

// Begins a division at `character`, where a word of the file begins, after
// the written characters of the history that it looks back to: to the last
// place where no word can stand across, or look_back characters.
void begin_division(held_run& run, const word_model& model, const run_history& history,
                    const run_character& character, word_writer& writer) {
    // Read back from the newest, only as far as the look goes.
    run_character before[look_back];
    int from = history.count;
    const run_character* after = &character;
    while (from > 0) {
        const word_key key = history.at(from - 1);
        before[from - 1] = run_character_of(model, static_cast<unsigned char>(key >> 8),
                                            static_cast<unsigned char>(key & 0xFF));
        if (nothing_across(model, before[from - 1], *after)) break;
        after = &before[--from];
    }
    run.count = 0;
    for (int i = from; i < history.count; ++i) append(run, model, before[i]);
    run.written = run.count;
    append(run, model, character);
    settle(run, model, writer);
}

// The characters probed, taken again from the first: either a division
// begins with them, or the first is written by the table.
void take_probed(held_run& run, run_history& history, const word_model& model, bool found,
                 word_writer& writer) {
    run_character probed[longest_word];
    const int count = run.count;
    for (int i = 0; i < count; ++i) probed[i] = run.characters[i];
    run.probing = false;
    run.count = 0;
    if (found) {
        begin_division(run, model, history, probed[0], writer);
    } else {
        writer.table_character(probed[0]);
    }
    history.push(probed[0].key);
    for (int i = 1; i < count; ++i) take_likeliest(run, history, model, probed[i], writer);
}

void probe(held_run& run, run_history& history, const word_model& model,
           const run_character& character, word_writer& writer) {
    run.characters[run.count++] = character;
    const std::uint32_t node = next_node(model.file, run.probe_node, character.key);
    if (node != word_table::no_node && model.file.nodes[node].word >= 0) {
        take_probed(run, history, model, true, writer);
    } else if (node != word_table::no_node && model.file.nodes[node].leads_on) {
        run.probe_node = node;
    } else {
        take_probed(run, history, model, false, writer);
    }
}

}  // namespace

void take_likeliest(held_run& run, run_history& history, const word_model& model,
                    const run_character& character, word_writer& writer) {
    if (run.probing) {
        probe(run, history, model, character, writer);
        return;
    }
    if (run.count > 0) {
        append(run, model, character);
        settle(run, model, writer);
        history.push(character.key);
        return;
    }
    if (!starts_word(model.file, character.key)) {
        writer.table_character(character);
        history.push(character.key);
        return;
    }
    run.probing = true;
    run.count = 1;
    run.written = 0;
    run.characters[0] = character;
    run.probe_node = next_node(model.file, word_table::no_node, character.key);
}

void end_likeliest(held_run& run, run_history& history, const word_model& model,
                   word_writer& writer) {
    // No word of the file that a probe waits for can end now.
    while (run.probing) take_probed(run, history, model, false, writer);
    if (run.count > 0) commit(run, model, run.count, writer);
    run.count = run.written = run.walk_count = 0;
    history.clear();
}

}  // namespace halvetor
