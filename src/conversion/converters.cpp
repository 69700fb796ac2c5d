#include "conversion/converters.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mapping/codings.h"
#include "mapping/ibm_555_code.h"
#include "mapping/translation_table.h"
#include "conversion/words/word_switch.h"

namespace {

constexpr code_pair mark{no_equivalent_mark, no_equivalent_mark};

// Source GB 2312 or JIS EUC, target by the loaded table.
code_pair through_row_94_table(code_value lead, code_value trail) {
    code_pair result;
    find_gb_big_code(lead, trail, &result.first, &result.second);
    return result;
}

// Source Big5, target by the loaded table.
code_pair through_big_5_table(code_value lead, code_value trail) {
    code_pair result;
    find_big_gb_code(lead, trail, &result.first, &result.second);
    return result;
}

// The arithmetic only makes sense on codes of the grids; anything else has
// no equivalent, rather than the meaningless bytes it would compute.
code_pair big_5_to_ibm_555_code(code_value lead, code_value trail) {
    if (!is_big_5_code(lead, trail)) return mark;
    code_pair result;
    find_ibm(lead, trail, &result.first, &result.second);
    return result;
}

code_pair ibm_555_to_big_5_code(code_value lead, code_value trail) {
    if (!is_mapped_ibm_555_code(lead, trail)) return mark;
    code_pair result;
    find_big(lead, trail, &result.first, &result.second);
    return result;
}

// GB 2312 to Big5 by the table, then to IBM 555 by arithmetic. A table value
// below 0xA1 (the mark, or 0 or -1 from a short table) has no equivalent.
code_pair through_big_5_table_to_ibm_555(code_value lead, code_value trail) {
    const code_pair big_5 = through_row_94_table(lead, trail);
    if (big_5.first < big_5_lead_first) return mark;
    return big_5_to_ibm_555_code(big_5.first, big_5.second);
}

// IBM 555 to Big5 by arithmetic, then to GB 2312 by the table.
code_pair ibm_555_through_big_5_table(code_value lead, code_value trail) {
    const code_pair big_5 = ibm_555_to_big_5_code(lead, trail);
    if (big_5.first == no_equivalent_mark) return mark;
    return through_big_5_table(big_5.first, big_5.second);
}

// The loop's settings for a source coding, a route and a target coding
// (whose substitute it writes).
constexpr conversion from(Coding source, pair_route route, Coding target) {
    return {first_lead_byte[source], route, target, has_single_shifts[source]};
}

constexpr const char* file(program_file number) { return program_file_names[number]; }

// The word files, by the grids of their two sides.
constexpr word_file_form row_94_to_big_5{false, true, nullptr, nullptr};
constexpr word_file_form row_94_to_row_94{false, false, nullptr, nullptr};
constexpr word_file_form big_5_to_row_94{true, false, nullptr, nullptr};
// GB 2312 words into Big5 ones, each character written in IBM 555.
constexpr word_file_form row_94_to_ibm_555{false, true, nullptr, big_5_to_ibm_555_code};
// Big5 words into GB 2312 ones, met in IBM 555 text.
constexpr word_file_form ibm_555_to_row_94{true, false, big_5_to_ibm_555_code, nullptr};

constexpr word_setting no_words{nullptr, {false, false, nullptr, nullptr}};

}  // namespace

// One row per conversion: its words, its converter, its settings, its
// translation file and its words.
constexpr converter_row converter_table[converter_rows] = {
    {"-gb", "-big", gb_2312_to_big_5, from(gb_2312, through_row_94_table, big_5), file(gb_big_file),
     {file(gb_big_words), row_94_to_big_5}},
    {"-gb", "-ibm", gb_2312_to_ibm_555, from(gb_2312, through_big_5_table_to_ibm_555, ibm_555), file(gb_big_file),
     {file(gb_big_words), row_94_to_ibm_555}},
    {"-gb", "-jis", gb_2312_to_jis_euc, from(gb_2312, through_row_94_table, jis_euc), file(gb_jis_file),
     {file(gb_jis_words), row_94_to_row_94}},
    {"-big", "-gb", big_5_to_gb_2312, from(big_5, through_big_5_table, gb_2312), file(big_gb_file),
     {file(big_gb_words), big_5_to_row_94}},
    {"-big", "-ibm", big_5_to_ibm_555, from(big_5, big_5_to_ibm_555_code, ibm_555), nullptr, no_words},
    {"-big", "-jis", big_5_to_jis_euc, from(big_5, through_big_5_table, jis_euc), file(big_jis_file),
     {file(big_jis_words), big_5_to_row_94}},
    {"-jis", "-gb", jis_euc_to_gb_2312, from(jis_euc, through_row_94_table, gb_2312), file(jis_gb_file),
     {file(jis_gb_words), row_94_to_row_94}},
    {"-jis", "-big", jis_euc_to_big_5, from(jis_euc, through_row_94_table, big_5), file(jis_big_file),
     {file(jis_big_words), row_94_to_big_5}},
    {"-ibm", "-big", ibm_555_to_big_5, from(ibm_555, ibm_555_to_big_5_code, big_5), nullptr, no_words},
    {"-ibm", "-gb", ibm_555_to_gb_2312, from(ibm_555, ibm_555_through_big_5_table, gb_2312), file(big_gb_file),
     {file(big_gb_words), ibm_555_to_row_94}},
};

namespace {

// Every row has its words, and no pair of words stands in two rows (the
// second would never be reached). A row left out of the initializer would be
// all zeros.
consteval bool rows_are_sound() {
    for (const converter_row& row : converter_table) {
        if (row.first_word == nullptr || row.second_word == nullptr) return false;
    }
    for (const converter_row& row : converter_table) {
        for (const converter_row& other : converter_table) {
            if (&other != &row && std::string_view(other.first_word) == row.first_word &&
                std::string_view(other.second_word) == row.second_word) {
                return false;
            }
        }
    }
    return true;
}
static_assert(rows_are_sound());

// A converter finds its own row by its address, so no row number is written
// anywhere. (Not while compiling: with -fno-delete-null-pointer-checks, which
// the null sanitizer implies, GCC does not compare function addresses then.)
// The program reaches a converter only through its row; one called without
// a row would be a fault of this file, and stops the process rather than
// convert by the settings of another.
const converter_row& row_of(converter routine) {
    for (const converter_row& row : converter_table) {
        if (row.convert == routine) return row;
    }
    std::abort();
}

// The table and the words are loaded before the first read, so a missing
// or broken file ends the run with nothing read and nothing written.
void run_converter_row(const converter_row& row, host::text_input& input,
                       host::text_output& output) {
    word_table words;
    load_conversion(row, words);
    run_conversion(row, words, input, output);
}

}  // namespace

bool takes_words(const converter_row& row) { return convert_by_words && row.words.file != nullptr; }

void load_conversion(const converter_row& row, word_table& words) {
    if (row.translation_file != nullptr) read_translation_table(row.translation_file);
    if (takes_words(row)) read_word_file(row.words.file, row.words.form, words);
}

void run_conversion(const converter_row& row, const word_table& words, host::text_input& input,
                    host::text_output& output) {
    if (takes_words(row)) {
        convert_stream_with_words(input, output, row.settings, words);
    } else {
        convert_stream(input, output, row.settings);
    }
}

const converter_row* find_converter_row(const char* first_word, const char* second_word) {
    for (const converter_row& row : converter_table) {
        if (std::strcmp(row.first_word, first_word) == 0 &&
            std::strcmp(row.second_word, second_word) == 0) {
            return &row;
        }
    }
    return nullptr;
}

converter find_converter(const char* first_word, const char* second_word) {
    const converter_row* row = find_converter_row(first_word, second_word);
    return row == nullptr ? nullptr : row->convert;
}

void gb_2312_to_big_5(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(gb_2312_to_big_5), in, out);
}
void gb_2312_to_ibm_555(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(gb_2312_to_ibm_555), in, out);
}
void gb_2312_to_jis_euc(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(gb_2312_to_jis_euc), in, out);
}
void big_5_to_gb_2312(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(big_5_to_gb_2312), in, out);
}
void big_5_to_ibm_555(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(big_5_to_ibm_555), in, out);
}
void big_5_to_jis_euc(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(big_5_to_jis_euc), in, out);
}
void jis_euc_to_gb_2312(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(jis_euc_to_gb_2312), in, out);
}
void jis_euc_to_big_5(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(jis_euc_to_big_5), in, out);
}
void ibm_555_to_big_5(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(ibm_555_to_big_5), in, out);
}
void ibm_555_to_gb_2312(host::text_input& in, host::text_output& out) {
    run_converter_row(row_of(ibm_555_to_gb_2312), in, out);
}
