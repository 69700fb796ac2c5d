/*
 * Turns a buffer size into a test name suffix, such as Size2 or Normal, and puts backslashes
 * before a text's regular-expression special characters.
 */
#include "stream_fixtures.h"

namespace fixtures {

std::string buffer_size_name(std::size_t size) {
    return size == normal_buffer ? std::string("Normal") : "Size" + std::to_string(size);
}

std::string matching_text(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace fixtures
