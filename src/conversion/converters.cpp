#include "conversion/converters.h"

#include <cstring>

#include "mapping/ibm_555_code.h"
#include "mapping/translation_table.h"

namespace {

// GB 2312, Big5 and JIS EUC text: a byte from 0xA0 to 0xFF starts a pair.
constexpr int chinese_japanese_first_lead = 0xA0;
// IBM 555 text: the grid's rows begin at 0x89.
constexpr int ibm_555_first_lead = 0x89;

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

constexpr int chinese = chinese_japanese_first_lead;
constexpr int ibm = ibm_555_first_lead;

}  // namespace

const converter_row converter_table[converter_rows] = {
    {"-gb", "-big", gb_2312_to_big_5, {chinese, through_row_94_table, big_5}},
    {"-gb", "-ibm", gb_2312_to_ibm_555, {chinese, through_big_5_table_to_ibm_555, ibm_555}},
    {"-gb", "-jis", gb_2312_to_jis_euc, {chinese, through_row_94_table, jis_euc}},
    {"-big", "-gb", big_5_to_gb_2312, {chinese, through_big_5_table, gb_2312}},
    {"-big", "-ibm", big_5_to_ibm_555, {chinese, big_5_to_ibm_555_code, ibm_555}},
    {"-big", "-jis", big_5_to_jis_euc, {chinese, through_big_5_table, jis_euc}},
    {"-jis", "-gb", jis_euc_to_gb_2312, {chinese, through_row_94_table, gb_2312}},
    {"-jis", "-big", jis_euc_to_big_5, {chinese, through_row_94_table, big_5}},
    {"-ibm", "-big", ibm_555_to_big_5, {ibm, ibm_555_to_big_5_code, big_5}},
    {"-ibm", "-gb", ibm_555_to_gb_2312, {ibm, ibm_555_through_big_5_table, gb_2312}},
};

converter find_converter(const char* first_word, const char* second_word) {
    for (const converter_row& row : converter_table) {
        if (std::strcmp(row.first_word, first_word) == 0 &&
            std::strcmp(row.second_word, second_word) == 0) {
            return row.convert;
        }
    }
    return nullptr;
}

void run_converter_row(int row, host::text_input& input, host::text_output& output) {
    // The table is loaded before the first read, so a missing file ends the
    // run with nothing read and nothing written.
    const char* file_name = translation_file_names[row];
    if (file_name[0] != '\0') read_translation_table(file_name);
    convert_stream(input, output, converter_table[row - 1].settings);
}

void gb_2312_to_big_5(host::text_input& in, host::text_output& out) { run_converter_row(1, in, out); }
void gb_2312_to_ibm_555(host::text_input& in, host::text_output& out) { run_converter_row(2, in, out); }
void gb_2312_to_jis_euc(host::text_input& in, host::text_output& out) { run_converter_row(3, in, out); }
void big_5_to_gb_2312(host::text_input& in, host::text_output& out) { run_converter_row(4, in, out); }
void big_5_to_ibm_555(host::text_input& in, host::text_output& out) { run_converter_row(5, in, out); }
void big_5_to_jis_euc(host::text_input& in, host::text_output& out) { run_converter_row(6, in, out); }
void jis_euc_to_gb_2312(host::text_input& in, host::text_output& out) { run_converter_row(7, in, out); }
void jis_euc_to_big_5(host::text_input& in, host::text_output& out) { run_converter_row(8, in, out); }
void ibm_555_to_big_5(host::text_input& in, host::text_output& out) { run_converter_row(9, in, out); }
void ibm_555_to_gb_2312(host::text_input& in, host::text_output& out) { run_converter_row(10, in, out); }
