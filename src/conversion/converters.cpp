#include "conversion/converters.h"

#include <cstring>
#include <string_view>

#include "mapping/codings.h"
#include "mapping/ibm_555_code.h"
#include "mapping/translation_table.h"

namespace halvetor {

namespace {

constexpr code_pair mark{no_equivalent_mark, no_equivalent_mark};

// Source GB 2312 or JIS EUC, target by the table.
code_pair through_row_94_table(const code_table& table, code_value lead, code_value trail) {
    code_pair result;
    find_gb_big_code(table, lead, trail, &result.first, &result.second);
    return result;
}

// Source Big5, target by the table.
code_pair through_big_5_table(const code_table& table, code_value lead, code_value trail) {
    code_pair result;
    find_big_gb_code(table, lead, trail, &result.first, &result.second);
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

// The two conversions by arithmetic alone, as routes: no table is read.
code_pair big_5_to_ibm_555_route(const code_table&, code_value lead, code_value trail) {
    return big_5_to_ibm_555_code(lead, trail);
}

code_pair ibm_555_to_big_5_route(const code_table&, code_value lead, code_value trail) {
    return ibm_555_to_big_5_code(lead, trail);
}

// GB 2312 to Big5 by the table, then to IBM 555 by arithmetic. A table value
// below 0xA1 (the mark, or 0 or -1 from a short table) has no equivalent.
code_pair through_big_5_table_to_ibm_555(const code_table& table, code_value lead,
                                         code_value trail) {
    const code_pair big_5 = through_row_94_table(table, lead, trail);
    if (big_5.first < big_5_lead_first) return mark;
    return big_5_to_ibm_555_code(big_5.first, big_5.second);
}

// IBM 555 to Big5 by arithmetic, then to GB 2312 by the table.
code_pair ibm_555_through_big_5_table(const code_table& table, code_value lead, code_value trail) {
    const code_pair big_5 = ibm_555_to_big_5_code(lead, trail);
    if (big_5.first == no_equivalent_mark) return mark;
    return through_big_5_table(table, big_5.first, big_5.second);
}

// The loop's settings for a source coding, a route and a target coding
// (whose substitute it writes).
constexpr conversion from(Coding source, pair_route route, Coding target) {
    return {first_lead_byte[source], route, target, has_single_shifts[source]};
}

constexpr const char* file(program_file number) { return program_file_names[number]; }

// The word files, by the grids of their two sides and by how a run is
// divided: between GB 2312 and Big5 (or IBM 555) into the likeliest words
// of the vocabulary, read on the GB 2312 side; into and out of JIS EUC, for
// want of a Japanese vocabulary, by the longest word of the file.
constexpr word_file_form gb_2312_to_big_5_words{.big_5_source = false, .big_5_target = true,
                                                .parse = word_parse::likeliest_by_source};
constexpr word_file_form big_5_to_gb_2312_words{.big_5_source = true, .big_5_target = false,
                                                .parse = word_parse::likeliest_by_target};
constexpr word_file_form row_94_to_big_5{.big_5_source = false, .big_5_target = true};
constexpr word_file_form row_94_to_row_94{.big_5_source = false, .big_5_target = false};
constexpr word_file_form big_5_to_row_94{.big_5_source = true, .big_5_target = false};
// GB 2312 words into Big5 ones, each character written in IBM 555.
constexpr word_file_form gb_2312_to_ibm_555_words{.big_5_source = false,
                                                  .big_5_target = true,
                                                  .target_route = big_5_to_ibm_555_code,
                                                  .parse = word_parse::likeliest_by_source};
// Big5 words into GB 2312 ones, met in IBM 555 text.
constexpr word_file_form ibm_555_to_gb_2312_words{.big_5_source = true,
                                                  .big_5_target = false,
                                                  .source_route = big_5_to_ibm_555_code,
                                                  .parse = word_parse::likeliest_by_target};

constexpr word_setting no_words{nullptr, {}};

}  // namespace

// One row per conversion: its coding words, its settings, its translation
// file and its words.
constexpr converter_row converter_table[converter_rows] = {
    {"-gb", "-big", from(gb_2312, through_row_94_table, big_5), file(gb_big_file),
     {file(gb_big_words), gb_2312_to_big_5_words}},
    {"-gb", "-ibm", from(gb_2312, through_big_5_table_to_ibm_555, ibm_555), file(gb_big_file),
     {file(gb_big_words), gb_2312_to_ibm_555_words}},
    {"-gb", "-jis", from(gb_2312, through_row_94_table, jis_euc), file(gb_jis_file),
     {file(gb_jis_words), row_94_to_row_94}},
    {"-big", "-gb", from(big_5, through_big_5_table, gb_2312), file(big_gb_file),
     {file(big_gb_words), big_5_to_gb_2312_words}},
    {"-big", "-ibm", from(big_5, big_5_to_ibm_555_route, ibm_555), nullptr, no_words},
    {"-big", "-jis", from(big_5, through_big_5_table, jis_euc), file(big_jis_file),
     {file(big_jis_words), big_5_to_row_94}},
    {"-jis", "-gb", from(jis_euc, through_row_94_table, gb_2312), file(jis_gb_file),
     {file(jis_gb_words), row_94_to_row_94}},
    {"-jis", "-big", from(jis_euc, through_row_94_table, big_5), file(jis_big_file),
     {file(jis_big_words), row_94_to_big_5}},
    {"-ibm", "-big", from(ibm_555, ibm_555_to_big_5_route, big_5), nullptr, no_words},
    {"-ibm", "-gb", from(ibm_555, ibm_555_through_big_5_table, gb_2312), file(big_gb_file),
     {file(big_gb_words), ibm_555_to_gb_2312_words}},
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

}  // namespace

const converter_row* find_converter_row(const char* first_word, const char* second_word) {
    for (const converter_row& row : converter_table) {
        if (std::strcmp(row.first_word, first_word) == 0 &&
            std::strcmp(row.second_word, second_word) == 0) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace halvetor
