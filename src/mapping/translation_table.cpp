/*
 * Fills a table from bytes in memory and looks codes up in it, checking each pair against its
 * source grid before indexing.
 */
#include "mapping/translation_table.h"

#include "host/text_bytes.h"

namespace halvetor {

void read_translation_records(code_table& table, const unsigned char* bytes, std::size_t size) {
    host::text_in_memory text(bytes, size);
    // The reader is captured by reference, so the copied callable still advances this one
    // position.
    read_translation_records(table, [&] { return text.next(); });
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
    // A code beyond the last record read gives whatever the table held before loading.
    const code_value* entry = table[big_5_entry_number(lead, trail)];
    *first = entry[0];
    *second = entry[1];
}

}  // namespace halvetor
