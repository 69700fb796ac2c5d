// The substitute written for a character that has no equivalent in the
// target coding: one pair of bytes per coding, chosen at start-up from a
// default, three named characters or environment variables.
#pragma once

#include "mapping/code_types.h"

struct named_character {
    const char* name;
    unsigned char codes[coding_count][2];  // in Coding order, first byte first
};

constexpr int named_character_count = 3;
extern const named_character codes_for_named_characters[named_character_count];

extern const char* const env_vars_to_check[coding_count];
extern const char* default_missing_char_names[coding_count];
extern unsigned char default_missing_char_codes[coding_count][2];

// Fills default_missing_char_codes from the environment; a setting that is
// neither a known name nor two bytes long ends the process with a message.
void setup_missing_chars_to_use();

// Resolves one coding's setting text: true, and the two bytes, when it is a
// known name or exactly two bytes long.
bool resolve_missing_char(const char* text, Coding coding, unsigned char codes[2]);
