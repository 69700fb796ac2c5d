// The block-wise walk over the input buffer, for the files of the conversion
// loop only. Its layers, from the outside in:
//
//   convert_blocks     the span's edges: makes room in the output, and sends
//                      what a stretch leaves (a pair cut by the span's end
//                      or by a dropped CR, an output with too little room)
//                      through the byte functions, one character at a time.
//   convert_stretch    one stretch: as much input as the output has room
//                      for (stretch_size); plain text is copied a step at a
//                      time, line ends and lead bytes are taken one by one or
//                      handed to the two runs below.
//   convert_block_run  whole 64-byte blocks: bit masks find the block's pairs
//                      and line feeds, so no byte is tested on its own.
//   convert_pair_run   a run of pairs, a step of them at a time, up to the
//                      first byte that is no lead byte.
//
// The layers are written once, here, as templates over a processor build:
// a struct of the few operations that differ between processors (how a
// 64-byte block is loaded and its masks found, how a step of plain text is
// tested, how a step of pairs is checked), which the concept processor_build
// below spells out. Each build has a file of its own, compiled with its own
// flags: block_loop_portable.cpp in plain C++ for any processor,
// block_loop_sse2_popcnt.cpp and block_loop_avx2.cpp for x86-64,
// block_loop_wasm_simd128.cpp for the web page's SIMD module; its row in
// conversion_loop.cpp's table of builds names it and says where it runs.
// Measurements behind the choices are in bench/NOTES.md.
//
// Everything that holds code is in an anonymous namespace: each file gets
// its own copy, built for its own processor, and the linker can never take
// the AVX2 copy of an inline function for another build's. Only the tables,
// the constants and the few functions defined once in conversion_loop.cpp
// are shared.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/block_loop_tables.h"
#include "conversion/conversion_loop.h"
#include "conversion/text_span.h"

namespace halvetor {

namespace block_loop {

using text::carriage_return;
using text::end_of_file_mark;
using text::line_feed;

// Fills the tables for a conversion (conversion_loop.cpp); every build of
// the loop and the loop of the words read them.
void prepare_tables(run_tables& tables, const conversion_setup& setup);

// A pair written through the byte functions, for the paths outside the
// stretches.
void put_pair(text::output& output, const unsigned char* bytes);

// Converts the pair of a lead byte already taken from the input, reading
// its second byte through the byte functions (which drop a carriage
// return). False when the input ends instead: the substitute has been
// written for the cut-off character. A second byte that is a line feed
// gives the substitute and then the line end.
bool convert_pair_through_stream(const run_tables& tables, text::input& input,
                                 text::output& output, unsigned char lead_byte);

// Converts the JIS EUC character begun by a single shift already taken
// from the input, reading the rest through the byte functions.
void convert_single_shift_through_stream(const run_tables& tables, text::input& input,
                                         text::output& output, unsigned char shift);


#if defined(HALVETOR_SANITIZE)
// Ends the process: a loop stored past the room of its stretch.
[[noreturn]] void overran_room();
#endif

// The functions of a build of the loop (see block_loop_build): each
// build's file defines its object, functions_of below instantiated for its
// processor build, and its row in the table of builds
// (conversion_loop.cpp) names it.
extern const build_functions portable_loop;
extern const build_functions sse2_popcnt_loop;
extern const build_functions avx2_loop;
extern const build_functions wasm_simd128_loop;

namespace {

// The two bytes written for a pair.
inline const unsigned char* pair_entry(const run_tables& tables, unsigned lead_byte,
                                       unsigned trail) {
    return reinterpret_cast<const unsigned char*>(
        &tables.pair_words[pair_number(lead_byte, trail)]);
}

// Whether the entry numbered so is the substitute.
inline bool is_substitute_pair(const run_tables& tables, unsigned number) {
    return (tables.substitute_pairs[number >> 6] >> (number & 63) & 1) != 0;
}

// Counts the pair whose entry `word` numbered `number` was written, if it
// was the substitute: a compare per pair, the bit only where the bytes are
// the substitute's.
inline void count_pair(const run_tables& tables, std::uint16_t word, unsigned number,
                       std::uint64_t& substitutes) {
    if (word == tables.substitute_word) [[unlikely]] {
        substitutes += is_substitute_pair(tables, number);
    }
}

// The number of the pair whose lead byte is at p, as pair_number gives it.
inline unsigned pair_number_at(const unsigned char* p) {
    std::uint16_t word;
    std::memcpy(&word, p, 2);
    return word;
}

// Each input byte gives at most two output bytes (a line feed, or a pair
// whose bytes hold line feeds); the wide copies below store up to 64 bytes
// ahead of what they keep, and a step may reach 64 bytes past the stretch.
constexpr std::size_t output_slack = 256;

// The loops write through a pointer that is never tested against the end of
// the output buffer: stretch_size keeps two bytes per input byte and the
// slack free. The sanitizer build checks every store against that room.
#if defined(HALVETOR_SANITIZE)
thread_local const unsigned char* room_end;
inline void set_room_end(const unsigned char* end) { room_end = end; }
inline void expect_room(const unsigned char* store, std::size_t bytes) {
    if (store + bytes > room_end) overran_room();
}
#else
inline void set_room_end(const unsigned char*) {}
inline void expect_room(const unsigned char*, std::size_t) {}
#endif

// Writes a pair of the table; with line feeds in the pairs, each byte goes
// out as put_byte would write it.
template <bool expand_line_feeds>
inline unsigned char* store_pair(unsigned char* out, const unsigned char* bytes) {
    if constexpr (expand_line_feeds) {
        for (int i = 0; i < 2; ++i) {
            expect_room(out, 2);
            if (bytes[i] == line_feed) *out++ = carriage_return;
            *out++ = bytes[i];
        }
        return out;
    } else {
        expect_room(out, 2);
        std::memcpy(out, bytes, 2);
        return out + 2;
    }
}

// The bytes written for the pair whose lead byte is at p. The two input
// bytes, read as one 16-bit word, number the pair's entry in the table: one
// load for the index instead of two.
// Gives, where the loop counts substitutes, whether the bytes written are
// the substitute's (see run_tables). The program counts none: the compare
// cost a fifth of the loop's instructions on GB 2312 text.
template <bool counts = false>
inline bool store_table_pair(const run_tables& tables, unsigned char* out, const unsigned char* p) {
    const std::uint16_t bytes = tables.pair_words[pair_number_at(p)];
    std::memcpy(out, &bytes, 2);
    return counts && bytes == tables.substitute_word;
}

// The substitutes among the pairs whose lead bytes are at the positions of
// `leads` from p; for the rare run whose pairs wrote the substitute's bytes.
inline std::uint64_t substitutes_among(const run_tables& tables, const unsigned char* p,
                                       std::uint64_t leads) {
    std::uint64_t count = 0;
    for (; leads != 0; leads &= leads - 1) {
        count += is_substitute_pair(tables, pair_number_at(p + __builtin_ctzll(leads)));
    }
    return count;
}

// The positions of a 64-byte block, read from a character boundary, that
// hold the second byte of a pair, given the positions of the bytes from the
// first lead byte up. In a run of such bytes the first, third, ... start
// pairs; the byte after each of them is its second byte, whatever its value.
//
// Worked on eight bytes, "A", B0 A1, "B", C4 E3, D2 BB, with a first lead
// byte of 0xA1; bit 0 is the first byte, so the bytes read right to left:
//
//   position            8  7  6  5  4  3  2  1  0
//   byte                   BB D2 E3 C4 42 A1 B0 41
//   high                0  1  1  1  1  0  1  1  0
//   follows_high        1  1  1  1  0  1  1  0  0
//   odd_starts          0  0  0  0  0  0  0  1  0   the run at 1 starts odd
//   carried             0  1  1  1  1  1  0  0  0   and carries into 3
//   even ^ carried<<1   0  1  0  1  0  0  1  0  1
//   trails              0  1  0  1  0  0  1  0  0   & follows_high: 2, 5, 7
//
// In the run that starts even (4 to 7) carried << 1 equals follows_high, so
// the xor keeps the odd positions; the addition has cleared the run that
// starts odd (1 to 2), so the xor keeps its even ones.
// The lead bytes are then high & ~trails: 1, 4 and 6.
inline std::uint64_t trail_positions(std::uint64_t high) {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t follows_high = high << 1;
    // Runs that start on an odd position, added to their own bits, carry
    // into the position after the run; so do even ones, one position apart.
    const std::uint64_t odd_starts = high & ~even & ~follows_high;
    const std::uint64_t carried = odd_starts + high;
    return (even ^ (carried << 1)) & follows_high;
}

// A 64-byte block's bytes of each kind, bit n for byte n.
struct block_masks {
    std::uint64_t high;        // from the first lead byte up
    std::uint64_t line_feeds;
    std::uint64_t returns;     // carriage returns
    std::uint64_t ends;        // not zero if the block holds a 0x1A anywhere
};

// Bytes a block run needs readable from its start: a block, the byte after
// it, and the 64-byte copies of the pieces behind the block's last line feed.
constexpr std::ptrdiff_t block_run_reach = 128;

// What a build supplies, the few operations that differ between processors.
//
// For the 64-byte blocks (convert_block_run): block, load_block(p),
// store_block(to, block), copy_64(to, from); the type lead_test, whose
// value leads_from is made once per stretch by lead_test_for(first_lead)
// for a first lead byte of 0x80 or more; masks(block, leads_from), the
// block's block_masks;
// holds_single_shift(block), not zero if the block holds 0x8E or 0x8F; and
// count_breaks_by_popcount, whether the output moves on by a count of the
// line feeds (one instruction where the processor has it) or by where the
// last piece ended.
//
// For the steps (convert_stretch, convert_pair_run): plain_step, the bytes
// of plain text tested at once (at most 16), and special_bytes(p, out),
// which copies that many bytes from p to out on trust and gives the bytes
// among them that are not plain seven-bit text (0x80 or more, a line feed, a
// carriage return or 0x1A) as a bit mask; pair_step, the bytes of pairs
// looked up at once (an even number, at most 16), and broken_pairs(p,
// first_lead), the pairs among them that are not whole pairs within the
// buffer: a bit at the even position of each pair whose first byte is no
// lead byte or whose second byte is a carriage return, a line feed or 0x1A.
// Both masks give each byte mask_bits_per_byte bits, so the lowest bit set, divided by
// that, is the position of its byte. The output's slack (output_slack)
// covers steps of at most 16 bytes.
template <typename build>
concept processor_build =
    requires(const unsigned char* from, unsigned char* to, const typename build::block& block,
             typename build::lead_test lead_test, int first_lead) {
        { build::load_block(from) } -> std::same_as<typename build::block>;
        { build::store_block(to, block) } -> std::same_as<void>;
        { build::copy_64(to, from) } -> std::same_as<void>;
        { build::lead_test_for(first_lead) } -> std::same_as<typename build::lead_test>;
        { build::masks(block, lead_test) } -> std::same_as<block_masks>;
        { build::holds_single_shift(block) } -> std::unsigned_integral;
        { build::special_bytes(from, to) } -> std::unsigned_integral;
        { build::broken_pairs(from, first_lead) } -> std::unsigned_integral;
        requires std::same_as<decltype(build::count_breaks_by_popcount), const bool>;
    } &&
    build::plain_step >= 1 && build::plain_step <= 16 && build::pair_step >= 2 &&
    build::pair_step <= 16 && build::pair_step % 2 == 0 && build::mask_bits_per_byte >= 1 &&
    // Every byte of a step has its bits in the mask.
    sizeof(decltype(build::special_bytes(nullptr, nullptr))) * 8 >=
        static_cast<std::size_t>(build::plain_step * build::mask_bits_per_byte) &&
    sizeof(decltype(build::broken_pairs(nullptr, 0))) * 8 >=
        static_cast<std::size_t>(build::pair_step * build::mask_bits_per_byte);

// Not zero where the walk stops at the character at p, a lead byte of a
// block whose next three bytes are readable: its code has its bit, and the
// hash of its code and of the two bytes after it has its bit or those bytes
// hold a carriage return, which the stream drops, so that the next
// character lies further on. (The caller's characters come in twos at
// least: where the two bytes are no character and no carriage return, the
// walk need not stop whatever the bit says.)
inline std::uint64_t may_stop_at(const stop_filter& filter, const unsigned char* p) {
    const unsigned first = static_cast<unsigned>(p[0]) << 8 | p[1];
    const unsigned second = static_cast<unsigned>(p[2]) << 8 | p[3];
    const std::uint64_t bit = stop_pair_hash(first, second) >> filter.first_two_shift;
    const std::uint64_t cut = (p[2] == carriage_return) | (p[3] == carriage_return);
    return filter.starts[first >> 6] >> (first & 63) &
           ((filter.first_twos[bit >> 6] >> (bit & 63)) | cut) & 1;
}

// Converts whole 64-byte blocks from p, a character boundary, while at least
// block_run_reach bytes lie before end and a block starts before stop. Each
// block's pairs are converted in a copy of the block, each at its own offset;
// that copy goes to the output in pieces between its line feeds, each line
// feed written as CR LF.
// The blocks are taken at a fixed stride, so no block waits for the masks of
// the one before it: only whether the block begins with the second byte of a
// pair is carried on. A CR LF within a block stays as it is (the CR is dropped
// and the line feed written as CR LF). The run stops before a block that
// needs the general loop: one holding 0x1A, a carriage return that is not
// followed by a line feed in the block or that comes right after a lead byte,
// a lead byte right before a line feed, or ending in a lead byte whose second
// byte is a CR, a line feed or 0x1A; for JIS EUC text (single_shifts), also
// one holding 0x8E or 0x8F. Returns the
// bytes taken, up to a character boundary; out moves on by the bytes
// written. Writes at most two bytes per byte taken plus 130 (a last block
// that starts just before stop, and a piece copy's reach past it).
// Always inlined, so that each build of convert_blocks for its processor has
// a copy built for it: left to itself, gcc 12 kept one copy for all.
// With a stop filter (the loop of the words), the run also stops before a
// block holding a character it stops at.
template <bool single_shifts, processor_build build, bool counts>
inline __attribute__((always_inline)) std::size_t convert_block_run(
    const run_tables& tables, const unsigned char* const begin, const unsigned char* stop,
    const unsigned char* end, unsigned char*& out, typename build::lead_test leads_from,
    std::uint64_t& substitutes, const stop_filter* stops = nullptr) {
    const unsigned char* p = begin;
    unsigned char* o = out;
    std::uint64_t starts_with_trail = 0;  // bit 0: p[0] is the second byte of a pair
    // The block being converted. The last piece copy reads up to 64 bytes
    // past the block; those bytes are never kept, but they are set once.
    alignas(32) unsigned char staged[128] = {};
    while (p < stop && end - p >= block_run_reach) {
        const typename build::block block = build::load_block(p);
        const block_masks found = build::masks(block, leads_from);
        const std::uint64_t high = found.high & ~starts_with_trail;
        const std::uint64_t trails = trail_positions(high) | starts_with_trail;
        const std::uint64_t leads = high & ~trails;
        const std::uint64_t last_is_lead = leads >> 63;
        // A CR at the block's end counts as one without its line feed, so no
        // CR LF spans two blocks.
        const std::uint64_t followed_by_line_feed = found.line_feeds >> 1;
        const std::uint64_t next_stops =
            p[64] == carriage_return || p[64] == end_of_file_mark || p[64] == line_feed;
        if ((found.ends | (found.returns & (trails | ~followed_by_line_feed)) |
             (found.line_feeds & trails) | (last_is_lead & next_stops)) != 0) {
            break;
        }
        if constexpr (single_shifts) {
            if (build::holds_single_shift(block) != 0) break;
        }
        // Line feeds that start no CR LF (none is the second byte of a pair
        // here). In "a\r\nb\n", returns holds 1 and line_feeds 2 and 4;
        // breaks holds 4 alone: the CR LF is copied as it stands, the lone
        // line feed becomes CR LF.
        std::uint64_t breaks = found.line_feeds & ~(found.returns << 1);
        const std::uint64_t line_breaks = breaks;
        // The block with its pairs converted, at their own offsets, so that
        // no pair needs the count of line feeds before it; faster than
        // converting the pairs in the output or piece by piece.
        build::store_block(staged, block);
        std::uint64_t stopping = 0;
        bool substitute_bytes = false;
        for (std::uint64_t pairs = leads; pairs != 0; pairs &= pairs - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(pairs));
            substitute_bytes |= store_table_pair<counts>(tables, staged + at, p + at);
            if (stops != nullptr) stopping |= may_stop_at(*stops, p + at);
        }
        if (stopping != 0) break;
        if (substitute_bytes) [[unlikely]] substitutes += substitutes_among(tables, p, leads);
        // The pieces between line feeds, the bytes of the pairs included.
        unsigned char* piece_out = o;
        std::size_t piece_start = 0;
        for (;;) {
            expect_room(piece_out, 64);
            build::copy_64(piece_out, staged + piece_start);
            if (breaks == 0) break;
            const std::size_t line_feed_at = static_cast<std::size_t>(__builtin_ctzll(breaks));
            piece_out += line_feed_at - piece_start;
            expect_room(piece_out, 2);
            piece_out[0] = carriage_return;
            piece_out[1] = line_feed;
            piece_out += 2;
            piece_start = line_feed_at + 1;
            breaks &= breaks - 1;
        }
        // The pair begun at the end of the block before: its second byte has
        // just been copied over its converted form. A branch, which ran
        // faster than a store to a scratch place chosen without one.
        if (starts_with_trail != 0) store_table_pair(tables, o - 1, p - 1);
        if constexpr (build::count_breaks_by_popcount) {
            o += 64 + __builtin_popcountll(line_breaks);
        } else {
            o = piece_out + (64 - piece_start);
        }
        p += 64;
        starts_with_trail = last_is_lead;
    }
    // A pair begun at the end of the last block took the next byte too; its
    // second byte is not written yet where the block held no line feed.
    if (starts_with_trail != 0) store_table_pair(tables, o - 1, p - 1);
    p += starts_with_trail;
    o += starts_with_trail;
    out = o;
    return static_cast<std::size_t>(p - begin);
}

// The position of the lowest bit set in a mask that is not zero.
inline int lowest_bit(unsigned mask) { return __builtin_ctz(mask); }
inline int lowest_bit(unsigned long mask) { return __builtin_ctzl(mask); }
inline int lowest_bit(unsigned long long mask) { return __builtin_ctzll(mask); }

// A byte that can follow a lead byte inside the buffer without the stream's
// help: anything but the carriage return (dropped), 0x1A (the end) and the
// line feed (which the lead byte does not take).
inline bool is_plain_trail(unsigned char byte) {
    return byte != carriage_return && byte != end_of_file_mark && byte != line_feed;
}

// Converts the run of whole pairs that starts at the lead byte at p, up to
// stop. A pair that the span does not hold whole (its second byte is past
// the end, or is a carriage return, a line feed or 0x1A) ends the stretch
// there: stop is moved back to it, and the byte functions take it.
template <bool expand_line_feeds, processor_build build, bool counts>
inline __attribute__((always_inline)) void convert_pair_run(const run_tables& tables,
                                                            const unsigned char*& p,
                                                            const unsigned char*& stop,
                                                            const unsigned char* end,
                                                            unsigned char*& out, int first_lead,
                                                            std::uint64_t& substitutes) {
    constexpr int step = build::pair_step;
    for (;;) {
        if (!expand_line_feeds && end - p >= step) {
            // A step of pairs at once: all are looked up and stored, and as
            // many are kept (and counted) as are whole pairs.
            const auto broken = build::broken_pairs(p, first_lead);
            expect_room(out, step);
            std::uint64_t substitute_bytes = 0;
            for (int i = 0; i < step; i += 2) {
                substitute_bytes |= std::uint64_t{store_table_pair<counts>(tables, out + i, p + i)} << i;
            }
            const int kept = broken == 0 ? step : (lowest_bit(broken) / build::mask_bits_per_byte) & ~1;
            if (substitute_bytes != 0) [[unlikely]] {
                const std::uint64_t kept_pairs = kept == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << kept) - 1;
                substitutes += substitutes_among(tables, p, substitute_bytes & kept_pairs);
            }
            p += kept;
            out += kept;
            if (broken == 0) {
                if (p >= stop || *p < first_lead) return;
                continue;
            }
            // Either text goes on at p, or a lead byte whose trail is a
            // carriage return, a line feed or 0x1A waits for the byte
            // functions.
            if (*p >= first_lead) stop = p;
            return;
        }
        if (end - p < 2 || !is_plain_trail(p[1])) {
            stop = p;
            return;
        }
        if constexpr (counts) substitutes += is_substitute_pair(tables, pair_number(p[0], p[1]));
        out = store_pair<expand_line_feeds>(out, pair_entry(tables, p[0], p[1]));
        p += 2;
        if (p >= stop || *p < first_lead) return;
    }
}

// Takes the byte at p, plain text, a line feed or a carriage return, and
// writes it as put_byte would: as it is, as CR LF, or not at all.
inline void store_text_byte(const unsigned char*& p, unsigned char*& out, byte_kind kind) {
    if (kind == line_end) {
        expect_room(out, 2);
        out[0] = carriage_return;
        out[1] = line_feed;
        out += 2;
    } else if (kind == plain) {
        expect_room(out, 1);
        *out++ = *p;
    }
    ++p;
}

// Converts the input from p up to stop (or to where stop is moved back, see
// convert_pair_run, or to a single shift) into out, which has room for two
// bytes per byte taken and the slack. False when a 0x1A ended the input: p
// stands on it.
template <bool expand_line_feeds, bool single_shifts, processor_build build, bool counts>
inline __attribute__((always_inline)) bool convert_stretch(const run_tables& tables,
                                                           const unsigned char*& p,
                                                           const unsigned char*& stop,
                                                           const unsigned char* end,
                                                           unsigned char*& out,
                                                           std::uint64_t& substitutes) {
    const int first_lead = tables.first_lead;
    // The block runs test lead bytes as bytes with the top bit set, after
    // moving the first lead byte down to 0x80.
    const bool block_runs = first_lead >= 0x80;
    const typename build::lead_test leads_from = build::lead_test_for(block_runs ? first_lead : 0x80);
    while (p < stop) {
        if (!expand_line_feeds && block_runs && end - p >= block_run_reach) {
            p += convert_block_run<single_shifts, build, counts>(tables, p, stop, end, out,
                                                                  leads_from, substitutes);
            if (p >= stop) break;
        }
        if (end - p >= build::plain_step) {
            // Copy a step on trust, keep the bytes before the first special one.
            expect_room(out, build::plain_step);
            const auto mask = build::special_bytes(p, out);
            if (mask == 0) {
                p += build::plain_step;
                out += build::plain_step;
                continue;
            }
            const int plain_count = lowest_bit(mask) / build::mask_bits_per_byte;
            p += plain_count;
            out += plain_count;
        } else {
            while (p < end && tables.kind[*p] == plain) {
                expect_room(out, 1);
                *out++ = *p++;
            }
            if (p == end) break;
        }
        const unsigned char byte = *p;
        switch (tables.kind[byte]) {
        case plain:
        case line_end:
        case dropped:
            store_text_byte(p, out, tables.kind[byte]);
            break;
        case stream_end:
            return false;
        case lead:
            convert_pair_run<expand_line_feeds, build, counts>(tables, p, stop, end, out,
                                                               first_lead, substitutes);
            break;
        case single_shift:
            // The byte functions take it, with the bytes after it.
            stop = p;
            break;
        }
    }
    return true;
}

// The bytes of input from p that a stretch may take: as many as the output
// has room for at two bytes each beside the slack, after making room. Zero
// when the output's buffer is too small for even that (tests set tiny
// ones, and a library caller's buffer ends where the output does).
inline std::size_t stretch_size(text::output& output, const unsigned char* p,
                                const unsigned char* end) {
    std::size_t room = static_cast<std::size_t>(output.limit - output.pos);
    if (room < 2 * output_slack) {
        text::make_room(output);
        room = static_cast<std::size_t>(output.limit - output.pos);
    }
    std::size_t stretch = room > 2 * output_slack ? (room - output_slack) / 2 : 0;
    if (stretch > static_cast<std::size_t>(end - p)) stretch = static_cast<std::size_t>(end - p);
    return stretch;
}

// One character through the byte functions, for an output with too little
// room for a stretch. False once the input has ended.
inline bool convert_character_through_stream(const run_tables& tables, text::input& input,
                                             text::output& output) {
    const code_value byte = text::get_byte(input);
    if (byte == end_of_stream) return false;
    if (tables.kind[byte] == single_shift) {
        convert_single_shift_through_stream(tables, input, output, static_cast<unsigned char>(byte));
        return true;
    }
    if (byte < tables.first_lead) {
        text::put_byte(output, static_cast<unsigned char>(byte));
        return true;
    }
    return convert_pair_through_stream(tables, input, output, static_cast<unsigned char>(byte));
}

// The walk over the span. The output is written through a local pointer
// into room made beforehand, a stretch of input at a time, so the inner
// loops test no output bounds. What a stretch leaves (a pair whose second
// byte is past the span, behind a dropped CR or a line feed; a single
// shift) goes through the byte functions a character at a time, each
// taken back whole where the span cuts it.
template <bool expand_line_feeds, bool single_shifts, processor_build build, bool counts>
inline __attribute__((always_inline)) void convert_blocks(const run_tables& tables,
                                                          text::input& input,
                                                          text::output& output) {
    const int first_lead = tables.first_lead;
    const unsigned char* p = input.pos;
    const unsigned char* const end = input.end;
    const auto through_stream = [&](auto convert) {
        input.pos = p;
        const bool going_on = whole_character(input, convert);
        p = input.pos;
        return going_on;
    };
    while (p < end) {
        const std::size_t stretch = stretch_size(output, p, end);
        if (stretch == 0) {
            if (!through_stream([&] { return convert_character_through_stream(tables, input, output); })) {
                return;
            }
            continue;
        }
        const unsigned char* stop = p + stretch;
        set_room_end(output.limit);
        unsigned char* out = output.pos;
        const bool going_on = convert_stretch<expand_line_feeds, single_shifts, build, counts>(
            tables, p, stop, end, out, output.substitutes);
        output.pos = out;
        if (!going_on) {
            text::end_at_mark(input, p);
            return;
        }
        if (single_shifts && p < end && tables.kind[*p] == single_shift) {
            const unsigned char shift = *p;
            if (!through_stream([&] {
                    ++input.pos;
                    convert_single_shift_through_stream(tables, input, output, shift);
                    return true;
                })) {
                return;
            }
        } else if (p < end && *p >= first_lead && (end - p < 2 || !is_plain_trail(p[1]))) {
            // The trail byte lies behind the span's end, behind a dropped
            // carriage return, or is a line feed: the byte functions find it.
            const unsigned char lead_byte = *p;
            if (!through_stream([&] {
                    ++input.pos;
                    return convert_pair_through_stream(tables, input, output, lead_byte);
                })) {
                return;
            }
        }
    }
    input.pos = end;
}

// The block runs of one build for the loop of the words, whose pairs hold
// no line feed.
template <processor_build build>
std::size_t convert_blocks_before_stops(const run_tables& tables, const unsigned char* begin,
                                     const unsigned char* stop, const unsigned char* end,
                                     unsigned char*& out, const unsigned char* room_limit,
                                     const stop_filter& filter, std::uint64_t* substitutes) {
    set_room_end(room_limit);
    const typename build::lead_test leads_from = build::lead_test_for(tables.first_lead);
    // Substitutes are counted where a count is asked for.
    std::uint64_t uncounted = 0;
    if (substitutes == nullptr) {
        return tables.reads_single_shifts
                   ? convert_block_run<true, build, false>(tables, begin, stop, end, out,
                                                           leads_from, uncounted, &filter)
                   : convert_block_run<false, build, false>(tables, begin, stop, end, out,
                                                            leads_from, uncounted, &filter);
    }
    return tables.reads_single_shifts
               ? convert_block_run<true, build, true>(tables, begin, stop, end, out, leads_from,
                                                      *substitutes, &filter)
               : convert_block_run<false, build, true>(tables, begin, stop, end, out, leads_from,
                                                       *substitutes, &filter);
}

// The whole loop of one build, both ways of writing pairs, with and without
// single shifts; the text of other codings pays no test for them. Converts
// the span with the tables prepared, a pair's bytes through put_byte's line
// feed rule when tables.pairs_hold_line_feed says so, single shifts when
// tables.reads_single_shifts says so; counts the substitutes written
// (output.substitutes) where `counts` says so.
template <processor_build build, bool counts>
void convert_with(const run_tables& tables, text::input& input, text::output& output) {
    if (tables.pairs_hold_line_feed) {
        if (tables.reads_single_shifts) {
            convert_blocks<true, true, build, counts>(tables, input, output);
        } else {
            convert_blocks<true, false, build, counts>(tables, input, output);
        }
    } else if (tables.reads_single_shifts) {
        convert_blocks<false, true, build, counts>(tables, input, output);
    } else {
        convert_blocks<false, false, build, counts>(tables, input, output);
    }
}

// The functions of one build, instantiated in the file compiled for its
// processor.
template <processor_build build>
constexpr build_functions functions_of() {
    return {convert_with<build, false>, convert_with<build, true>, convert_blocks_before_stops<build>};
}

}  // namespace
}  // namespace block_loop

}  // namespace halvetor
