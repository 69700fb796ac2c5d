// The program's substitutes, one pair of bytes per coding, chosen at
// start-up from the default or from the environment variables.
#pragma once

#include "mapping/code_types.h"

namespace halvetor {

extern const char* const env_vars_to_check[coding_count];
// The name of each coding's substitute in force, the default until the
// environment is read (HALVMISSDEF names one for every coding).
extern const char* default_missing_char_names[coding_count];
// The substitutes in force after the environment is read: the bytes each
// conversion writes for a character without an equivalent in its target.
extern unsigned char default_missing_char_codes[coding_count][2];

// Fills default_missing_char_codes from the environment; a setting that is
// neither a known name nor two bytes long ends the process with a message.
void setup_missing_chars_to_use();

}  // namespace halvetor
