#include "substitutes/missing_chars.h"

#include <cstdlib>
#include <cstring>

#include "host/process.h"

// Codes per coding: JIS EUC, Big5, GB 2312, IBM 555. The Big5 and IBM 555
// pairs of "fat_equal" are two single-byte characters each ("!~" and "\".").
const named_character codes_for_named_characters[named_character_count] = {
    {"fat_equal", {{0xA2, 0xAE}, {0x21, 0x7E}, {0xA1, 0xFE}, {0x22, 0x2E}}},
    {"black_box", {{0xA2, 0xA3}, {0xA1, 0xBD}, {0xA1, 0xF6}, {0xFF, 0xFF}}},
    {"square_box", {{0xA2, 0xA2}, {0xA1, 0xBC}, {0xA1, 0xF5}, {0xFF, 0xFF}}},
};

const char* const env_vars_to_check[coding_count] = {"HALVJISEUC", "HALVBIG5", "HALVGB2312",
                                                     "HALVIBM555"};

const char* default_missing_char_names[coding_count] = {"fat_equal", "fat_equal", "fat_equal",
                                                        "fat_equal"};

unsigned char default_missing_char_codes[coding_count][2];

namespace {

constexpr const char* common_env_var = "HALVMISSDEF";

[[noreturn]] void fail_for_setting(Coding coding) {
    const char* names[2] = {common_env_var, env_vars_to_check[coding]};
    host::print_message("Your environment variables \"%s\" or \"%s\" are\nnot correct.\n", names, 2);
    host::print_formatted(host::standard_error,
                          "Either they should contain one of the following strings:\n", nullptr, 0);
    for (const named_character& named : codes_for_named_characters) {
        host::print_formatted(host::standard_error, "\"%s\"\n", &named.name, 1);
    }
    host::print_formatted(host::standard_error, "Or be a two byte code for a characters\n", nullptr,
                          0);
    host::exit_process(1);
}

}  // namespace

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

void setup_missing_chars_to_use() {
    // The common setting first, then each coding's own, which overrides it.
    if (const char* common = std::getenv(common_env_var)) {
        for (const char*& name : default_missing_char_names) name = common;
    }
    for (int coding = 0; coding < coding_count; ++coding) {
        if (const char* own = std::getenv(env_vars_to_check[coding])) {
            default_missing_char_names[coding] = own;
        }
    }
    for (int coding = 0; coding < coding_count; ++coding) {
        if (!resolve_missing_char(default_missing_char_names[coding], static_cast<Coding>(coding),
                                  default_missing_char_codes[coding])) {
            fail_for_setting(static_cast<Coding>(coding));
        }
    }
}
