/*
 * Picks a substitute text for each coding, environment over default, and resolves it into two
 * bytes. The name and code arrays run in parallel, indexed by Coding. Setup must run before the
 * codes are read, since they start as zeros.
 */
#include "program/substitute_settings.h"

#include <cstdlib>

#include "host/program/process.h"
#include "host/program/text_stream.h"
#include "substitutes/missing_chars.h"

namespace halvetor {

const char* const env_vars_to_check[coding_count] = {"HALVJISEUC", "HALVBIG5", "HALVGB2312",
                                                     "HALVIBM555"};

const char* default_missing_char_names[coding_count] = {default_missing_char_name, default_missing_char_name,
                                                        default_missing_char_name, default_missing_char_name};

unsigned char default_missing_char_codes[coding_count][2];

namespace {

constexpr const char* common_env_var = "HALVMISSDEF";

[[noreturn]] void fail_for_setting(Coding coding) {
    // Either variable may hold the bad text, so the message names both.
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

void setup_missing_chars_to_use() {
    // The common setting first, then each coding's own, which overrides it.
    if (const char* common = std::getenv(common_env_var)) {
        for (const char*& name : default_missing_char_names) name = common;
    }
    for (int coding = 0; coding < coding_count; ++coding) {
        // A variable set to an empty string still counts as set: it replaces the common name, then
        // fails to resolve.
        if (const char* own = std::getenv(env_vars_to_check[coding])) {
            default_missing_char_names[coding] = own;
        }
    }
    // Resolving waits for the final names, so a bad HALVMISSDEF passes when every coding has its
    // own valid setting. With HALVMISSDEF=black_box and HALVBIG5=ab, Big5 gets 0x61 0x62 and GB
    // 2312 gets 0xA1 0xF6.
    for (int coding = 0; coding < coding_count; ++coding) {
        if (!resolve_missing_char(default_missing_char_names[coding], static_cast<Coding>(coding),
                                  default_missing_char_codes[coding])) {
            fail_for_setting(static_cast<Coding>(coding));
        }
    }
}

}  // namespace halvetor
