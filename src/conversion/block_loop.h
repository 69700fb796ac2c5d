// The block-wise walk over the input buffer, for the files of the conversion
// loop only. conversion_loop.cpp builds it for processors with SSE2 and a few
// extensions; conversion_loop_avx2.cpp includes it again, compiled for AVX2,
// so that the block runs test a 64-byte block in two 32-byte halves. gcc 12
// and clang 14 inline no 256-bit intrinsics into a function that is built
// for several targets by attribute, hence the second file.
//
// Everything that holds code is in an anonymous namespace: each file gets
// its own copy, built for its own processor, and the linker can never take
// the AVX2 copy of an inline function for the other one. Only the tables, the
// constants and the few functions defined once in conversion_loop.cpp are
// shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/text_stream.h"

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace block_loop {

using host::carriage_return;
using host::end_of_file_mark;
using host::line_feed;

// What a byte of the input buffer asks of the loop.
enum byte_kind : unsigned char { plain, lead, line_end, dropped, stream_end };

struct run_tables {
    byte_kind kind[256];
    // The bytes written for a lead byte and a trail byte. Indexed by both
    // whole bytes, so eight pairs can be looked up before they are checked;
    // the entries for bytes below the first lead byte are never filled and
    // never kept. The number of an entry is the pair's two bytes as the
    // processor reads them in one 16-bit load (see pair_number).
    std::uint16_t pair_words[256 * 256];
    unsigned char substitute[2];
    int first_lead;
    bool pairs_hold_line_feed;  // then pair bytes go out through put_byte
};

// Filled by prepare_tables in conversion_loop.cpp, read by every build of
// the loop.
extern run_tables tables;

// The number of a pair's entry: its lead byte and trail byte as one 16-bit
// load from memory gives them, so the block loop needs no byte swap (on a
// little-endian processor the trail byte is high). The swap cost two of the
// thirteen instructions per pair (callgrind, 4 MB of GB 2312 text).
constexpr unsigned pair_number(unsigned lead_byte, unsigned trail) {
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        return trail << 8 | lead_byte;
    } else {
        return lead_byte << 8 | trail;
    }
}

// A pair written through the stream, for the paths outside the stretches.
void put_pair(host::text_output& output, const unsigned char* bytes);

// Converts the pair of a lead byte already taken from the input, reading
// its second byte through the stream (which drops a carriage return and may
// refill the buffer). False when the input ends instead: the substitute has
// been written for the cut-off character.
bool convert_pair_through_stream(host::text_input& input, host::text_output& output,
                                 unsigned char lead_byte);

// convert_blocks<false> built for processors with AVX2, BMI2 and POPCNT
// (conversion_loop_avx2.cpp); called only where the processor has them.
void convert_text_blocks_avx2(host::text_input& input, host::text_output& output);

namespace {

// The two bytes written for a pair.
inline unsigned char* pair_entry(unsigned lead_byte, unsigned trail) {
    return reinterpret_cast<unsigned char*>(&tables.pair_words[pair_number(lead_byte, trail)]);
}

// Each input byte gives at most two output bytes (a line feed, or a pair
// whose bytes hold line feeds); the wide copies below store up to 64 bytes
// ahead of what they keep, and a step may reach 64 bytes past the stretch.
constexpr std::size_t output_slack = 256;

// Writes a pair of the table; with line feeds in the pairs, each byte goes
// out as put_byte would write it.
template <bool expand_line_feeds>
inline unsigned char* store_pair(unsigned char* out, const unsigned char* bytes) {
    if constexpr (expand_line_feeds) {
        for (int i = 0; i < 2; ++i) {
            if (bytes[i] == line_feed) *out++ = carriage_return;
            *out++ = bytes[i];
        }
        return out;
    } else {
        std::memcpy(out, bytes, 2);
        return out + 2;
    }
}

#if defined(__SSE2__)
// The bytes of a block that are not plain seven-bit text (0x80 or more, a
// line feed, a carriage return or 0x1A), as a bit mask.
inline unsigned special_bytes(__m128i block) {
    const __m128i lf = _mm_set1_epi8(static_cast<char>(line_feed));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    // Equal bytes compare to 0xFF, so one sign mask covers all four tests.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(block, _mm_cmpeq_epi8(block, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// The pairs of a block, read from its first byte, that are not whole pairs
// within the buffer: a bit at the even position of each pair whose first byte
// is no lead byte or whose second byte is a carriage return or 0x1A.
inline unsigned broken_pairs(__m128i block, __m128i first_lead_vector) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(carriage_return));
    const __m128i eof = _mm_set1_epi8(static_cast<char>(end_of_file_mark));
    const unsigned leads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, first_lead_vector), block)));
    const unsigned bad_trails = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, eof))));
    return ~(leads & ~(bad_trails >> 1)) & 0x5555u;
}
#endif

// The positions of a 64-byte block, read from a character boundary, that
// hold the second byte of a pair, given the positions of the bytes from the
// first lead byte up. In a run of such bytes the first, third, ... start
// pairs; the byte after each of them is its second byte, whatever its value.
inline std::uint64_t trail_positions(std::uint64_t high) {
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t follows_high = high << 1;
    // Runs that start on an odd position, added to their own bits, carry
    // into the position after the run; so do even ones, one position apart.
    const std::uint64_t odd_starts = high & ~even & ~follows_high;
    const std::uint64_t carried = odd_starts + high;
    return (even ^ (carried << 1)) & follows_high;
}

#if defined(__SSE2__)
// A 64-byte block in vector registers: two 32-byte halves where the file is
// compiled for AVX2, four 16-byte quarters elsewhere. With halves, each of
// the block's three masks takes two compares and two sign masks where it
// took four of each, and half the shifts and ors that put the sign masks
// together; the block's copy and the piece copies take half the loads and
// stores. 13.8 M instructions against 16.2 M for the first 4 MB of GB 2312
// text (callgrind; 12.8 M against 14.9 M with CR LF line ends, 14.1 M
// against 16.5 M for Big5). On 64 MiB, in 200 runs taken in turn with the
// 128-bit build, the median wall time 62.7 ms against 65.0 and the user time
// 35.0 ms against 36.5 (CR LF: 63.6 ms against 65.7; Big5: 63.3 against
// 65.6). The builds without AVX2 count what they counted before (17.3 M).
#if defined(__AVX2__)
using block_part = __m256i;
inline block_part load_part(const unsigned char* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}
inline void store_part(unsigned char* to, block_part part) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), part);
}
inline block_part equal_bytes(block_part part, unsigned char byte) {
    return _mm256_cmpeq_epi8(part, _mm256_set1_epi8(static_cast<char>(byte)));
}
inline block_part either(block_part a, block_part b) { return _mm256_or_si256(a, b); }
// Bytes at or above 0x80 + offset keep their top bit.
inline block_part minus_saturated(block_part part, __m128i offset) {
    return _mm256_subs_epu8(part, _mm256_broadcastsi128_si256(offset));
}
inline std::uint64_t sign_bits(block_part part) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(part));
}
#elif defined(__SSE2__)
using block_part = __m128i;
inline block_part load_part(const unsigned char* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
inline void store_part(unsigned char* to, block_part part) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), part);
}
inline block_part equal_bytes(block_part part, unsigned char byte) {
    return _mm_cmpeq_epi8(part, _mm_set1_epi8(static_cast<char>(byte)));
}
inline block_part either(block_part a, block_part b) { return _mm_or_si128(a, b); }
inline block_part minus_saturated(block_part part, __m128i offset) {
    return _mm_subs_epu8(part, offset);
}
inline std::uint64_t sign_bits(block_part part) {
    // The sign mask has no bits above 15, but through std::uint16_t gcc
    // would clear them again: a zero extension per quarter, 0.7 M in all.
    return static_cast<unsigned>(_mm_movemask_epi8(part));
}
#endif

constexpr int part_bytes = sizeof(block_part);
constexpr int block_parts = 64 / part_bytes;

struct block_64 {
    block_part part[block_parts];
};

inline block_64 load_64(const unsigned char* from) {
    block_64 block;
    for (int i = 0; i < block_parts; ++i) block.part[i] = load_part(from + part_bytes * i);
    return block;
}

inline void store_64(unsigned char* to, const block_64& block) {
    for (int i = 0; i < block_parts; ++i) store_part(to + part_bytes * i, block.part[i]);
}

inline void copy_64(unsigned char* to, const unsigned char* from) { store_64(to, load_64(from)); }

// The sign bits of test applied to each part, as one mask of the block.
template <typename part_test>
inline std::uint64_t mask_64(const block_64& block, part_test test) {
    std::uint64_t mask = 0;
    for (int i = 0; i < block_parts; ++i) mask |= sign_bits(test(block.part[i])) << (part_bytes * i);
    return mask;
}

// Not zero if the block holds the byte anywhere. A mask, not a bool: the
// caller ors it with other masks, and a bool cost a test and a set per block.
inline std::uint64_t holds_byte(const block_64& block, unsigned char byte) {
    block_part found = equal_bytes(block.part[0], byte);
    for (int i = 1; i < block_parts; ++i) found = either(found, equal_bytes(block.part[i], byte));
    return sign_bits(found);
}

// The bytes written for the pair whose lead byte is at p. The two input
// bytes, read as one 16-bit word, number the pair's entry in the table: one
// load for the index instead of two.
inline void store_table_pair(unsigned char* out, const unsigned char* p) {
    std::uint16_t word;
    std::memcpy(&word, p, 2);
    const std::uint16_t bytes = tables.pair_words[word];
    std::memcpy(out, &bytes, 2);
}

// Bytes a block run needs readable from its start: a block, the byte after
// it, and the 64-byte copies of the pieces behind the block's last line feed.
constexpr std::ptrdiff_t block_run_reach = 128;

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
// or ending in a lead byte whose second byte is a CR or 0x1A. Returns the bytes taken, up to a character boundary; out moves on
// by the bytes written. Writes at most two bytes per byte taken plus 130.
// high_offset holds the first lead byte less 0x80 in every byte.
// Always inlined, so that each build of convert_blocks for its processor has
// a copy built for it: left to itself, gcc 12 kept one copy for the SSE2
// builds, which lost POPCNT and BMI2 (21.9 M instructions against 17.3 M on
// the processors without AVX2).
inline __attribute__((always_inline)) std::size_t convert_block_run(
    const unsigned char* const begin, const unsigned char* stop, const unsigned char* end,
    unsigned char*& out, __m128i high_offset) {
    const unsigned char* p = begin;
    unsigned char* o = out;
    std::uint64_t starts_with_trail = 0;  // bit 0: p[0] is the second byte of a pair
    // The block being converted. The last piece copy reads up to 64 bytes
    // past the block; those bytes are never kept, but they are set once.
    alignas(32) unsigned char staged[128] = {};
    while (p < stop && end - p >= block_run_reach) {
        const block_64 block = load_64(p);
        // A byte from the first lead byte up keeps its top bit when that less
        // 0x80 is taken off, saturating at zero; one instruction where the
        // comparison took two (4 per block).
        const std::uint64_t high =
            mask_64(block, [&](block_part b) { return minus_saturated(b, high_offset); }) &
            ~starts_with_trail;
        const std::uint64_t line_feeds =
            mask_64(block, [](block_part b) { return equal_bytes(b, line_feed); });
        const std::uint64_t returns =
            mask_64(block, [](block_part b) { return equal_bytes(b, carriage_return); });
        // Where a 0x1A stands does not matter, only whether the block holds one.
        const std::uint64_t ends = holds_byte(block, end_of_file_mark);
        const std::uint64_t trails = trail_positions(high) | starts_with_trail;
        const std::uint64_t leads = high & ~trails;
        const std::uint64_t last_is_lead = leads >> 63;
        // A CR at the block's end counts as one without its line feed, so no
        // CR LF spans two blocks.
        const std::uint64_t followed_by_line_feed = line_feeds >> 1;
        const std::uint64_t next_stops = p[64] == carriage_return || p[64] == end_of_file_mark;
        if ((ends | (returns & (trails | ~followed_by_line_feed)) | (last_is_lead & next_stops)) != 0) {
            break;
        }
        // Line feeds that start no CR LF and are no second byte of a pair.
        std::uint64_t breaks = line_feeds & ~trails & ~(returns << 1);
        const std::uint64_t line_breaks = breaks;
        // The block with its pairs converted, at their own offsets. Written
        // into the output after its line feeds are placed, each pair would
        // need the count of line feeds before it: 11 instructions per pair
        // against 7 here, and 19.4 M against 17.5 M in all (callgrind, 4 MB
        // of GB 2312 text); the fastest of 60 runs on 64 MiB, 45 ms against
        // 43, although the piece copies below read bytes just stored in
        // pairs. Writing each piece's pairs at one offset right after its
        // copy counted fewer instructions still but ran slower (48 ms against
        // 45): a loop per piece, and so a mispredicted loop exit per piece.
        store_64(staged, block);
        for (std::uint64_t pairs = leads; pairs != 0; pairs &= pairs - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(pairs));
            store_table_pair(staged + at, p + at);
        }
        // The pieces between line feeds, the bytes of the pairs included.
        unsigned char* piece_out = o;
        std::size_t piece_start = 0;
        for (;;) {
            copy_64(piece_out, staged + piece_start);
            if (breaks == 0) break;
            const std::size_t line_feed_at = static_cast<std::size_t>(__builtin_ctzll(breaks));
            piece_out += line_feed_at - piece_start;
            piece_out[0] = carriage_return;
            piece_out[1] = line_feed;
            piece_out += 2;
            piece_start = line_feed_at + 1;
            breaks &= breaks - 1;
        }
        // The pair begun at the end of the block before: its second byte has
        // just been copied over its converted form. A branch, not a store to a
        // scratch place chosen without one: fastest of 80 runs on 64 MiB 44 ms
        // against 46, although cachegrind's simple predictor counts 15 % more
        // mispredictions with it.
        if (starts_with_trail != 0) store_table_pair(o - 1, p - 1);
        o += 64 + __builtin_popcountll(line_breaks);
        p += 64;
        starts_with_trail = last_is_lead;
    }
    // A pair begun at the end of the last block took the next byte too; its
    // second byte is not written yet where the block held no line feed.
    if (starts_with_trail != 0) store_table_pair(o - 1, p - 1);
    p += starts_with_trail;
    o += starts_with_trail;
    out = o;
    return static_cast<std::size_t>(p - begin);
}

#endif  // __SSE2__

// A byte that can follow a lead byte inside the buffer without the stream's
// help: anything but the carriage return (dropped) and 0x1A (the end).
inline bool is_plain_trail(unsigned char byte) {
    return byte != carriage_return && byte != end_of_file_mark;
}

// Converts the run of whole pairs that starts at the lead byte at p, up to
// stop. A pair that the buffer does not hold whole (its second byte is past
// the end, or is a carriage return or 0x1A) ends the stretch there: stop is
// moved back to it, and the stream takes it.
template <bool expand_line_feeds>
inline __attribute__((always_inline)) void convert_pair_run(const unsigned char*& p,
                                                            const unsigned char*& stop,
                                                            const unsigned char* end,
                                                            unsigned char*& out, int first_lead) {
    for (;;) {
#if defined(__SSE2__)
        if (!expand_line_feeds && end - p >= 16) {
            // Eight pairs at once: all eight are looked up and stored, and as
            // many are kept as are whole pairs.
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            for (int i = 0; i < 16; i += 2) store_table_pair(out + i, p + i);
            const unsigned broken =
                broken_pairs(block, _mm_set1_epi8(static_cast<char>(first_lead)));
            if (broken == 0) {
                p += 16;
                out += 16;
                if (p >= stop || *p < first_lead) return;
                continue;
            }
            const int kept = __builtin_ctz(broken) & ~1;
            p += kept;
            out += kept;
            // Either text goes on at p, or a lead byte whose trail is a
            // carriage return or 0x1A waits for the stream.
            if (*p >= first_lead) stop = p;
            return;
        }
#endif
        if (end - p < 2 || !is_plain_trail(p[1])) {
            stop = p;
            return;
        }
        out = store_pair<expand_line_feeds>(out, pair_entry(p[0], p[1]));
        p += 2;
        if (p >= stop || *p < first_lead) return;
    }
}

// Converts the input from p up to stop (or to where stop is moved back, see
// convert_pair_run) into out, which has room for two bytes per byte taken
// and the slack. False when a 0x1A ended the input: p stands on it.
template <bool expand_line_feeds>
inline __attribute__((always_inline)) bool convert_stretch(const unsigned char*& p,
                                                           const unsigned char*& stop,
                                                           const unsigned char* end,
                                                           unsigned char*& out) {
    const int first_lead = tables.first_lead;
#if defined(__SSE2__)
    // The block runs test lead bytes as bytes with the top bit set, after
    // moving the first lead byte down to 0x80.
    const bool block_runs = first_lead >= 0x80;
    const __m128i high_offset = _mm_set1_epi8(static_cast<char>(block_runs ? first_lead - 0x80 : 0));
#endif
    while (p < stop) {
#if defined(__SSE2__)
        if (!expand_line_feeds && block_runs && end - p >= block_run_reach) {
            p += convert_block_run(p, stop, end, out, high_offset);
            if (p >= stop) break;
        }
        if (end - p >= 16) {
            // Copy 16 bytes on trust, keep those before the first special one.
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
            const unsigned mask = special_bytes(block);
            if (mask == 0) {
                p += 16;
                out += 16;
                continue;
            }
            const int plain_count = __builtin_ctz(mask);
            p += plain_count;
            out += plain_count;
        } else
#endif
        {
            while (p < end && tables.kind[*p] == plain) *out++ = *p++;
            if (p == end) break;
        }
        const unsigned char byte = *p;
        switch (tables.kind[byte]) {
        case plain:
            *out++ = byte;
            ++p;
            break;
        case line_end:
            out[0] = carriage_return;
            out[1] = line_feed;
            out += 2;
            ++p;
            break;
        case dropped:
            ++p;
            break;
        case stream_end:
            return false;
        case lead:
            convert_pair_run<expand_line_feeds>(p, stop, end, out, first_lead);
            break;
        }
    }
    return true;
}

// The bytes of input from p that a stretch may take: as many as the output
// has room for at two bytes each beside the slack, after making room. Zero
// when the stream's buffer is too small for even that (tests set tiny ones).
inline std::size_t stretch_size(host::text_output& output, const unsigned char* p,
                                const unsigned char* end) {
    std::size_t room = static_cast<std::size_t>(output.limit - output.pos);
    if (room < 2 * output_slack) {
        host::flush_behind(output);
        room = static_cast<std::size_t>(output.limit - output.pos);
    }
    std::size_t stretch = room > 2 * output_slack ? (room - output_slack) / 2 : 0;
    if (stretch > static_cast<std::size_t>(end - p)) stretch = static_cast<std::size_t>(end - p);
    return stretch;
}

// One character through the stream functions, for a stream with too little
// room for a stretch. False once the input has ended.
inline bool convert_character_through_stream(host::text_input& input, host::text_output& output) {
    const host::stream_byte byte = host::get_byte(input);
    if (byte == host::end_of_stream) return false;
    if (byte < tables.first_lead) {
        host::put_byte(output, static_cast<unsigned char>(byte));
        return true;
    }
    return convert_pair_through_stream(input, output, static_cast<unsigned char>(byte));
}

// The walk over the input buffer. The output is written through a local
// pointer into room made beforehand, a stretch of input at a time, so the
// inner loops test no output bounds. What a stretch leaves (a pair whose
// second byte is past the buffer or behind a dropped CR) goes through the
// stream functions, which refill the buffer.
template <bool expand_line_feeds>
inline __attribute__((always_inline)) void convert_blocks(host::text_input& input,
                                                          host::text_output& output) {
    const int first_lead = tables.first_lead;
    for (;;) {
        if (input.pos == input.end && !host::refill(input)) return;
        const unsigned char* p = input.pos;
        const unsigned char* end = input.end;
        while (p < end) {
            const std::size_t stretch = stretch_size(output, p, end);
            if (stretch == 0) {
                input.pos = const_cast<unsigned char*>(p);
                if (!convert_character_through_stream(input, output)) return;
                p = input.pos;
                end = input.end;
                continue;
            }
            const unsigned char* stop = p + stretch;
            unsigned char* out = output.pos;
            const bool going_on = convert_stretch<expand_line_feeds>(p, stop, end, out);
            output.pos = out;
            if (!going_on) {
                host::end_input(input);
                return;
            }
            if (p < end && *p >= first_lead && (end - p < 2 || !is_plain_trail(p[1]))) {
                // The trail byte lies behind the buffer's end or behind a
                // dropped carriage return: the stream finds it.
                input.pos = const_cast<unsigned char*>(p) + 1;
                if (!convert_pair_through_stream(input, output, *p)) return;
                p = input.pos;
                end = input.end;
            }
        }
        input.pos = const_cast<unsigned char*>(end);
    }
}

}  // namespace
}  // namespace block_loop
