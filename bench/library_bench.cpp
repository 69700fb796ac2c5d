// The benchmark's in-memory conversion through the library's C interface:
// the input read into memory once, then converted with halvetor_convert in
// one piece and in pieces of 256 KiB (the output of each piece written over
// the last, as a program that writes it out would), each timed over runs;
// then in 256 KiB pieces whose every call is given one byte less than
// halvetor_output_bound, with the words off and on, the latter beside the
// bound's room with the words on. A call converts once whatever its room, so the room
// below the bound costs no more than the bound.
//
// Usage: library_bench DIRECTORY FROM TO INPUT RUNS [EXPECTED]
//
// Prints one line: "FROM TO <one piece ms> <256 KiB pieces ms> <256 KiB
// below the bound ms> <words on, 256 KiB ms> <words on, below the bound
// ms>", the medians of the runs. With EXPECTED (the program's output for
// INPUT), the ways with the words off are first checked to give those
// bytes, those with the words on to give the same bytes as each other, and
// it stops where not.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halvetor.h"

namespace {

constexpr std::size_t piece_size = 256 * 1024;

using bytes = std::vector<unsigned char>;

[[noreturn]] void stop(const char* what, const char* detail = "") {
    std::fprintf(stderr, "library_bench: %s %s\n", what, detail);
    std::exit(1);
}

bytes read_all(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) stop("cannot read", path);
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void check(halvetor_converter* c, int result, const char* what) {
    if (result != HALVETOR_OK) {
        std::fprintf(stderr, "library_bench: %s: %s %s\n", what, halvetor_error_text(result),
                     halvetor_error_detail(c));
        std::exit(1);
    }
}

// How much room each call is given: all of `output`, halvetor_output_bound
// for the call, or one byte less.
enum class room_given { all, bound, below_bound };

// One conversion of the whole input in pieces of `piece` bytes into
// `output`, which has room for a piece's output; where `expected` is given,
// every piece's output is compared with it, and where `kept` is, appended
// to it.
void convert_all(halvetor_converter* c, const bytes& input, std::size_t piece, bytes& output,
                 const bytes* expected, room_given room = room_given::all, bytes* kept = nullptr) {
    check(c, halvetor_reset(c), "reset");
    std::size_t at = 0, compared = 0;
    for (;;) {
        const std::size_t n = std::min(piece, input.size() - at);
        std::size_t written = 0;
        const std::size_t bound = halvetor_output_bound(c, n);
        const std::size_t capacity = room == room_given::all     ? output.size()
                                     : room == room_given::bound ? bound
                                                                 : bound - 1;
        if (capacity > output.size()) stop("no room for the bound of a piece");
        if (n > 0) {
            check(c, halvetor_convert(c, input.data() + at, n, output.data(), capacity, &written),
                  "convert");
        } else {
            check(c, halvetor_finish(c, output.data(), capacity, &written), "finish");
        }
        if (kept != nullptr) kept->insert(kept->end(), output.data(), output.data() + written);
        if (expected != nullptr) {
            if (compared + written > expected->size() ||
                std::memcmp(output.data(), expected->data() + compared, written) != 0) {
                stop("not the program's bytes in the piece at input byte", std::to_string(at).c_str());
            }
            compared += written;
        }
        if (n == 0) break;
        at += n;
    }
    if (expected != nullptr && compared != expected->size()) stop("fewer bytes than the program's");
}

double median_ms(halvetor_converter* c, const bytes& input, std::size_t piece, bytes& output,
                 int runs, room_given room = room_given::all) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        convert_all(c, input, piece, output, nullptr, room);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: library_bench DIRECTORY FROM TO INPUT RUNS [EXPECTED]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[5]));
    const bytes input = read_all(argv[4]);
    const bytes expected = argc == 7 ? read_all(argv[6]) : bytes();
    halvetor_converter* c = nullptr;
    check(c, halvetor_open(&c, argv[2], argv[3], argv[1]), "open");
    bytes whole_output(halvetor_output_bound(c, input.size()));
    // Room besides for what a converter with the words on holds.
    bytes piece_output(halvetor_output_bound(c, piece_size) + 4096);
    // Checked first, which also touches every page of the output.
    const bytes* compare = argc == 7 ? &expected : nullptr;
    convert_all(c, input, input.size(), whole_output, compare);
    convert_all(c, input, piece_size, piece_output, compare, room_given::bound);
    convert_all(c, input, piece_size, piece_output, compare, room_given::below_bound);
    halvetor_converter* with_words = nullptr;
    check(with_words, halvetor_open(&with_words, argv[2], argv[3], argv[1]), "open");
    check(with_words, halvetor_set_words(with_words, 1), "words on");
    bytes words_output;
    convert_all(with_words, input, piece_size, piece_output, nullptr, room_given::bound,
                compare != nullptr ? &words_output : nullptr);
    convert_all(with_words, input, piece_size, piece_output, compare != nullptr ? &words_output : nullptr,
                room_given::below_bound);
    const double whole = median_ms(c, input, input.size(), whole_output, runs);
    const double pieces = median_ms(c, input, piece_size, piece_output, runs, room_given::bound);
    const double below = median_ms(c, input, piece_size, piece_output, runs, room_given::below_bound);
    const double words =
        median_ms(with_words, input, piece_size, piece_output, runs, room_given::bound);
    const double words_below =
        median_ms(with_words, input, piece_size, piece_output, runs, room_given::below_bound);
    std::printf("%s %s %.1f %.1f %.1f %.1f %.1f\n", argv[2], argv[3], whole, pieces, below, words,
                words_below);
    halvetor_close(c);
    halvetor_close(with_words);
    return 0;
}
