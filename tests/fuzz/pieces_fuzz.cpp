// Fuzzes the library's conversion in pieces. The first bytes choose a
// conversion, words on or off, a substitute and the seed of the cuts; the
// rest is the text. Converted in one call, and again in pieces of every
// size from none to some hundreds, many with too little room (refused,
// nothing written past that room, then given again with room), the text
// must come out as the same bytes with the same substitutes counted and
// the same place of a 0x1A.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conversion/converters.h"
#include "fuzz_support.h"
#include "halvetor.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

using fuzz::bytes;

const char* const substitute_settings[] = {"fat_equal", "black_box", "\n\n", "\nx"};

// One converter per conversion and words setting, opened on the shipped
// tables once and reset for each input.
halvetor_converter* converter_for(int row, bool words) {
    static halvetor_converter* opened[converter_rows][2] = {};
    halvetor_converter*& converter = opened[row][words];
    if (converter == nullptr) {
        const converter_row& chosen = converter_table[row];
        if (halvetor_open(&converter, chosen.first_word, chosen.second_word, HALVETOR_DATA_DIR) != 0 ||
            halvetor_set_words(converter, words ? 1 : 0) != 0) {
            fuzz::broken("opening the shipped tables", {}, {}, support::to_bytes(halvetor_error_detail(converter)));
        }
    }
    return converter;
}

struct result {
    bytes output;
    unsigned long long substitutes;
    unsigned long long ended_at;
};

void prepare(halvetor_converter* converter, const char* substitute) {
    if (halvetor_reset(converter) != 0 || halvetor_set_substitute(converter, substitute) != 0) {
        fuzz::broken("reset and substitute", {}, {}, support::to_bytes(halvetor_error_detail(converter)));
    }
}

// Converts a piece, first (where the dice say so) into too little room.
void convert_piece(halvetor_converter* converter, const bytes& text, std::size_t at,
                   std::size_t size, bool finish, std::mt19937& dice, bytes& output) {
    const std::size_t bound = halvetor_output_bound(converter, size);
    bytes room(bound + 1, 0x5A);
    std::size_t written = 1;
    const unsigned char* in = text.data() + at;
    const auto run = [&](std::size_t capacity) {
        return finish ? halvetor_finish(converter, room.data(), capacity, &written)
                      : halvetor_convert(converter, in, size, room.data(), capacity, &written);
    };
    if (dice() % 3 == 0) {
        const std::size_t small = dice() % (bound + 1);
        const int status = run(small);
        if (status == HALVETOR_ERROR_OUTPUT_TOO_SMALL) {
            // The room given is the call's to write in; nothing past it.
            if (written != 0) fuzz::broken("a refused piece gave a size", text, {}, {});
            for (std::size_t i = small; i < room.size(); ++i) {
                if (room[i] != 0x5A) fuzz::broken("a refused piece wrote past its room", text, {}, {});
            }
        } else if (status == 0) {
            output.insert(output.end(), room.begin(), room.begin() + static_cast<long>(written));
            return;
        } else {
            fuzz::broken("a piece into too little room", text, {}, support::to_bytes(halvetor_error_text(status)));
        }
    }
    const int status = run(bound);
    if (status != 0) fuzz::broken("a piece with room", text, {}, support::to_bytes(halvetor_error_text(status)));
    if (written > bound) fuzz::broken("a piece past its bound", text, {}, {});
    output.insert(output.end(), room.begin(), room.begin() + static_cast<long>(written));
}

result convert_in_pieces(halvetor_converter* converter, const bytes& text, std::mt19937* dice) {
    result out{};
    std::mt19937 whole(0);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t size = text.size() - at;
        if (dice != nullptr) {
            const unsigned kind = (*dice)() % 8;
            const std::size_t most = kind < 4 ? 3 : kind < 7 ? 40 : 600;
            const std::size_t cut = (*dice)() % (most + 1);
            if (cut < size) size = cut;
        }
        convert_piece(converter, text, at, size, false, dice != nullptr ? *dice : whole, out.output);
        at += size;
    }
    convert_piece(converter, text, at, 0, true, dice != nullptr ? *dice : whole, out.output);
    if (halvetor_status(converter, &out.substitutes, &out.ended_at) != 0) {
        fuzz::broken("the status", text, {}, support::to_bytes(halvetor_error_detail(converter)));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    fuzz::prepare_process();
    const int row = data[0] % converter_rows;
    const bool words = (data[1] & 1) != 0;
    const char* substitute = substitute_settings[(data[1] >> 1) % 4];
    std::mt19937 dice(static_cast<unsigned>(data[2] | data[3] << 8));
    const bytes text(data + 4, data + size);
    halvetor_converter* converter = converter_for(row, words);
    prepare(converter, substitute);
    const result whole = convert_in_pieces(converter, text, nullptr);
    prepare(converter, substitute);
    const result pieces = convert_in_pieces(converter, text, &dice);
    if (pieces.output != whole.output) fuzz::broken("the pieces' output", text, whole.output, pieces.output);
    if (pieces.substitutes != whole.substitutes || pieces.ended_at != whole.ended_at) {
        fuzz::broken("the pieces' status", text,
                     support::to_bytes(std::to_string(whole.substitutes) + " " + std::to_string(whole.ended_at)),
                     support::to_bytes(std::to_string(pieces.substitutes) + " " + std::to_string(pieces.ended_at)));
    }
    return 0;
}
