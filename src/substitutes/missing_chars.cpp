#include "substitutes/missing_chars.h"

#include <cstring>

namespace halvetor {

// Codes per coding: JIS EUC, Big5, GB 2312, IBM 555. The Big5 and IBM 555
// pairs of "fat_equal" are two single-byte characters each ("!~" and "\".").
const named_character codes_for_named_characters[named_character_count] = {
    {"fat_equal", {{0xA2, 0xAE}, {0x21, 0x7E}, {0xA1, 0xFE}, {0x22, 0x2E}}},
    {"black_box", {{0xA2, 0xA3}, {0xA1, 0xBD}, {0xA1, 0xF6}, {0xFF, 0xFF}}},
    {"square_box", {{0xA2, 0xA2}, {0xA1, 0xBC}, {0xA1, 0xF5}, {0xFF, 0xFF}}},
};

bool resolve_missing_char(const char* text, Coding coding, unsigned char codes[2]) {
    for (const named_character& named : codes_for_named_characters) {
        if (std::strcmp(text, named.name) == 0) {
            codes[0] = named.codes[coding][0];
            codes[1] = named.codes[coding][1];
            return true;
        }
    }
    // Any two bytes serve, taken as they are: a double-byte character of the
    // coding typed into the environment as well as two ordinary characters.
    if (std::strlen(text) == 2) {
        codes[0] = static_cast<unsigned char>(text[0]);
        codes[1] = static_cast<unsigned char>(text[1]);
        return true;
    }
    return false;
}

}  // namespace halvetor
