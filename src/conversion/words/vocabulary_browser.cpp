// The page's module holds no vocabulary of its own: the page has it once,
// as a file beside the tables, for both of its modules, and hands it over
// through halvetor_web_vocabulary before the first conversion (and again
// to a module started anew).
#include <cstddef>

#include "conversion/words/vocabulary.h"

namespace {

const unsigned char* given = nullptr;
std::size_t given_size = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void halvetor_web_vocabulary(
    const unsigned char* bytes, std::size_t size) {
    given = bytes;
    given_size = size;
}

namespace halvetor::words {

const unsigned char* vocabulary_data(std::size_t& size) {
    size = given_size;
    return given;
}

}  // namespace halvetor::words
