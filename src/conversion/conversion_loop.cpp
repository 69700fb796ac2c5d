#include "conversion/conversion_loop.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "conversion/block_loop.h"
#include "mapping/half_width_katakana.h"

namespace halvetor {

namespace {

// Reads the rest of a JIS EUC character that began with a single shift, the
// shift already taken: put_code(code) is given a JIS X 0208 code to
// convert, put_substitute() called for a character without one.
//
// 0x8F takes two bytes of JIS X 0212, and 0x8E one half-width katakana,
// whose full-width form is looked up; a voiced or semi-voiced mark right
// after it (0x8E 0xDE or 0x8E 0xDF) joins it where JIS X 0208 has the
// joined form, so the byte after a katakana is looked at before it is
// written. A shift followed by any other byte (a line feed, text, a lead
// byte, another shift) is the substitute, and that byte is read on its own
// afterwards, so no line end and no character after a broken sequence is
// lost. A shift after a katakana that takes no mark is given back, to
// begin the next character. Every byte is read before anything is
// written, so a character that the end of a span cuts writes nothing.
template <typename code_writer, typename substitute_writer>
void read_single_shift(text::input& input, code_value shift, code_writer put_code,
                       substitute_writer put_substitute) {
    if (shift == single_shift_3) {
        for (int taken = 0; taken < 2 && is_jis_x_0212_byte(text::peek_byte(input)); ++taken) {
            text::get_byte(input);
        }
        if (!input.suspended) put_substitute();
        return;
    }
    const code_value katakana = text::peek_byte(input);
    if (input.suspended) return;
    if (!is_half_width_katakana(katakana)) {
        put_substitute();
        return;
    }
    text::get_byte(input);
    const code_value next = takes_marks(katakana) ? text::peek_byte(input) : end_of_stream;
    if (input.suspended) return;
    if (next != single_shift_2) {
        put_code(full_width_katakana(katakana));
        return;
    }
    // A shift after a katakana that takes marks: a mark after it joins.
    const unsigned char* const second_shift = input.pos;
    text::get_byte(input);
    const code_pair joined = joined_katakana(katakana, text::peek_byte(input));
    if (input.suspended) return;
    if (joined.first != 0) {
        text::get_byte(input);
        put_code(joined);
        return;
    }
    put_code(full_width_katakana(katakana));
    // The second shift begins the next character.
    input.pos = second_shift;
}

}  // namespace

namespace block_loop {

void put_pair(text::output& output, const unsigned char* bytes) {
    text::put_byte(output, bytes[0]);
    text::put_byte(output, bytes[1]);
}

#if defined(HALVETOR_SANITIZE)
// Only the sanitizer build checks the stores; a library built so is a test
// build, which may stop where the check fails.
void overran_room() {
    std::fputs("block loop: a store went past the room of its stretch\n", stderr);
    std::abort();
}
#endif

namespace {

// Writes the pair's entry, counting it where it is the substitute.
void put_table_pair(const run_tables& tables, text::output& output, unsigned lead_byte,
                    unsigned trail) {
    output.substitutes += is_substitute_pair(tables, pair_number(lead_byte, trail));
    put_pair(output, pair_entry(tables, lead_byte, trail));
}

void put_substitute(const run_tables& tables, text::output& output) {
    ++output.substitutes;
    put_pair(output, tables.substitute);
}

}  // namespace

bool convert_pair_through_stream(const run_tables& tables, text::input& input,
                                 text::output& output, unsigned char lead_byte) {
    const code_value trail = text::get_byte(input);
    if (trail == end_of_stream) {
        if (!input.suspended) put_substitute(tables, output);
        return false;
    }
    // A trail that is a line feed has the substitute's entry, and the line
    // end follows it.
    put_table_pair(tables, output, lead_byte, static_cast<unsigned>(trail));
    if (trail == line_feed) text::put_byte(output, line_feed);
    return true;
}

void convert_single_shift_through_stream(const run_tables& tables, text::input& input,
                                         text::output& output, unsigned char shift) {
    read_single_shift(
        input, shift,
        [&](code_pair code) {
            put_table_pair(tables, output, static_cast<unsigned>(code.first),
                           static_cast<unsigned>(code.second));
        },
        [&] { put_substitute(tables, output); });
}

void prepare_tables(run_tables& tables, const conversion_setup& setup) {
    const conversion& settings = *setup.settings;
    tables.first_lead = settings.first_lead;
    tables.reads_single_shifts = settings.reads_single_shifts;
    for (int byte = 0; byte < 256; ++byte) {
        byte_kind kind = byte >= settings.first_lead ? lead : plain;
        if (settings.reads_single_shifts && is_single_shift(static_cast<code_value>(byte))) {
            kind = single_shift;
        }
        if (byte == line_feed) kind = line_end;
        switch (host::read_as(static_cast<unsigned char>(byte))) {
        case host::text_byte::kept:
            break;
        case host::text_byte::dropped:
            kind = dropped;
            break;
        case host::text_byte::ends_text:
            kind = stream_end;
            break;
        }
        tables.kind[byte] = kind;
    }
    tables.substitute[0] = setup.substitute[0];
    tables.substitute[1] = setup.substitute[1];
    std::memcpy(&tables.substitute_word, tables.substitute, 2);
    tables.pairs_hold_line_feed = tables.substitute[0] == line_feed || tables.substitute[1] == line_feed;
    for (std::uint64_t& bits : tables.substitute_pairs) bits = 0;
    for (int lead_byte = settings.first_lead; lead_byte <= 0xFF; ++lead_byte) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            bool substituted;
            const code_pair out = output_pair(setup, static_cast<code_value>(lead_byte),
                                              static_cast<code_value>(trail), substituted);
            const unsigned number = pair_number(static_cast<unsigned>(lead_byte), static_cast<unsigned>(trail));
            unsigned char bytes[2] = {static_cast<unsigned char>(out.first),
                                      static_cast<unsigned char>(out.second)};
            std::memcpy(&tables.pair_words[number], bytes, 2);
            if (substituted) tables.substitute_pairs[number >> 6] |= std::uint64_t{1} << (number & 63);
            if (bytes[0] == line_feed || bytes[1] == line_feed) tables.pairs_hold_line_feed = true;
        }
    }
}

}  // namespace block_loop

namespace {

using block_loop::prepare_tables;
using text::line_feed;

}  // namespace

code_pair output_pair(const conversion_setup& setup, code_value lead, code_value trail,
                      bool& substituted) {
    code_pair result{no_equivalent_mark, no_equivalent_mark};
    if (trail != end_of_stream && trail != line_feed) {
        result = setup.settings->route(*setup.table, lead, trail);
    }
    substituted = result.first == no_equivalent_mark;
    if (substituted) return {setup.substitute[0], setup.substitute[1]};
    return result;
}

void put_code_pair(text::output& output, const conversion_setup& setup, code_pair code) {
    bool substituted;
    const code_pair out = output_pair(setup, code.first, code.second, substituted);
    output.substitutes += substituted;
    text::put_byte(output, static_cast<unsigned char>(out.first));
    text::put_byte(output, static_cast<unsigned char>(out.second));
}

void convert_single_shift(text::input& input, text::output& output, const conversion_setup& setup,
                          code_value shift) {
    read_single_shift(
        input, shift, [&](code_pair code) { put_code_pair(output, setup, code); },
        [&] { put_code_pair(output, setup, {shift, end_of_stream}); });
}

bool single_shift_is_whole(const text::input& input, code_value shift) {
    text::input probe = input;
    read_single_shift(probe, shift, [](code_pair) {}, [] {});
    return !probe.suspended;
}

bool convert_characters(text::input& input, text::output& output, const conversion_setup& setup,
                        long& count) {
    const conversion& settings = *setup.settings;
    for (; count > 0; --count) {
        const bool going_on = whole_character(input, [&] {
            const code_value byte = text::get_byte(input);
            if (byte == end_of_stream) return false;
            if (settings.reads_single_shifts && is_single_shift(byte)) {
                convert_single_shift(input, output, setup, byte);
                return true;
            }
            if (byte < settings.first_lead) {
                text::put_byte(output, static_cast<unsigned char>(byte));
                return true;
            }
            const code_value trail = text::get_byte(input);
            if (input.suspended) return false;
            put_code_pair(output, setup, {byte, trail});
            if (trail == end_of_stream) return false;
            if (trail == line_feed) text::put_byte(output, line_feed);
            return true;
        });
        if (!going_on) return false;
    }
    return true;
}

namespace {

// Building the pair table costs about as much as converting some thousands
// of characters one at a time, so a short text never pays for it.
constexpr long default_characters_before_table = 8192;
long characters_before_table_count = default_characters_before_table;

// One row per build, from the plainest. A row stands where CMake compiles
// the build's file (halvetor_block_loop_build in CMakeLists.txt); its check
// asks the processor for each extension the file is compiled with. The
// processor is read by a constructor of the runtime; the tests ask from
// constructors of their own, which may come first, hence the init.
constexpr block_loop_build build_table[] = {
    {"portable", &block_loop::portable_loop, [] { return true; }},
#if defined(HALVETOR_BLOCK_LOOP_SSE2_POPCNT)
    {"sse2_popcnt", &block_loop::sse2_popcnt_loop,
     [] {
         __builtin_cpu_init();
         return __builtin_cpu_supports("sse2") && __builtin_cpu_supports("popcnt");
     }},
#endif
#if defined(HALVETOR_BLOCK_LOOP_AVX2)
    {"avx2", &block_loop::avx2_loop,
     [] {
         __builtin_cpu_init();
         return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
     }},
#endif
#if defined(HALVETOR_BLOCK_LOOP_WASM_SIMD128)
    // wasm cannot ask at run time: the build is only in the module that the
    // web page takes where the browser validates wasm SIMD.
    {"wasm_simd128", &block_loop::wasm_simd128_loop, [] { return true; }},
#endif
};

const block_loop_build* forced_build = nullptr;

}  // namespace

constinit const std::span<const block_loop_build> block_loop_builds{build_table};

const block_loop_build& best_block_loop_build() {
    const block_loop_build* best = &build_table[0];
    for (const block_loop_build& build : build_table) {
        if (build.runs_here()) best = &build;
    }
    return *best;
}

const block_loop_build& chosen_block_loop_build() {
    return forced_build != nullptr ? *forced_build : best_block_loop_build();
}

bool set_block_loop_build(const block_loop_build* build) {
    if (build != nullptr && !build->runs_here()) return false;
    forced_build = build;
    return true;
}

void set_characters_before_table(long count) {
    characters_before_table_count = count < 0 ? default_characters_before_table : count;
}

long characters_before_table() { return characters_before_table_count; }

}  // namespace halvetor
