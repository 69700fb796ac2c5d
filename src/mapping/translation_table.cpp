#include "mapping/translation_table.h"

namespace halvetor {

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_file_mark = 0x1A;

}  // namespace

void read_translation_records(code_table& table, const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    read_translation_records(table, [&]() -> code_value {
        while (at < size) {
            const unsigned char byte = bytes[at++];
            if (byte == carriage_return) continue;
            if (byte == end_of_file_mark) {
                at = size;
                break;
            }
            return byte;
        }
        return end_of_stream;
    });
}

void find_gb_big_code(const code_table& table, code_value lead, code_value trail,
                      code_value* first, code_value* second) {
    if (!is_row_94_code(lead, trail)) {
        *first = no_equivalent_mark;
        *second = no_equivalent_mark;
        return;
    }
    const code_value* entry = table[row_94_entry_number(lead, trail)];
    *first = entry[0];
    *second = entry[1];
}

void find_big_gb_code(const code_table& table, code_value lead, code_value trail,
                      code_value* first, code_value* second) {
    if (!is_big_5_code(lead, trail)) {
        *first = no_equivalent_mark;
        *second = no_equivalent_mark;
        return;
    }
    const code_value* entry = table[big_5_entry_number(lead, trail)];
    *first = entry[0];
    *second = entry[1];
}

}  // namespace halvetor
