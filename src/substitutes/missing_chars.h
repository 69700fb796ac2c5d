// The substitute written for a character that has no equivalent in the
// target coding: one pair of bytes per coding, a default, one of three
// named characters, or any two bytes.
#pragma once

#include "mapping/code_types.h"

namespace halvetor {

struct named_character {
    const char* name;
    unsigned char codes[coding_count][2];  // in Coding order, first byte first
};

constexpr int named_character_count = 3;
// The three named substitutes, each with its bytes in every coding.
extern const named_character codes_for_named_characters[named_character_count];

// Resolves one coding's setting text: true, and the two bytes, when it is a
// known name or exactly two bytes long.
bool resolve_missing_char(const char* text, Coding coding, unsigned char codes[2]);

// The name of the substitute that a conversion writes unless told otherwise.
constexpr const char* default_missing_char_name = "fat_equal";

}  // namespace halvetor
