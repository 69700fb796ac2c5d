// Fuzzes the translation-file loader with files of arbitrary bytes. The first
// byte chooses the buffer size, the second whether the rest is repeated until
// the file holds more records than the table. The table must then hold what
// the record rules give, every entry beyond them untouched, and nothing may
// be written outside it.
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_support.h"
#include "host/program/text_stream.h"
#include "program/program_files.h"
#include "mapping/translation_table.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

namespace {

using fuzz::bytes;

constexpr code_value untouched = 0x1234;  // no byte and not the end value

// The entries the loader must fill, from entry 1 on: the text stream drops
// carriage returns and ends at 0x1A; three bytes a record, the third only
// deciding the end; at most up to the table's last entry.
std::vector<code_pair> expected_entries(const bytes& file) {
    bytes text;
    for (unsigned char b : file) {
        if (b == 0x1A) break;
        if (b != 0x0D) text.push_back(b);
    }
    std::vector<code_pair> entries;
    std::size_t i = 0;
    const auto next = [&]() -> code_value {
        return i < text.size() ? static_cast<code_value>(text[i++]) : end_of_stream;
    };
    while (entries.size() < static_cast<std::size_t>(last_translation_entry)) {
        const code_value first = next();
        const code_value second = next();
        entries.push_back({first, second});
        if (next() == end_of_stream) break;
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    fuzz::prepare_process();
    std::size_t buffer_size = fuzz::buffer_size_for(data[0]);
    const bytes body(data + 2, data + size);
    bytes file = body;
    if (data[1] >= 0xF0 && !body.empty()) {
        // Tiny buffers on short files test the boundaries; here they would
        // only cost a system call a byte.
        if (buffer_size < 61) buffer_size = 61;
        // Enough copies to pass the table's end, with a few more by the byte.
        const std::size_t copies = translation_table_entries * 3 / body.size() + 1 + (data[1] - 0xF0);
        file.clear();
        for (std::size_t c = 0; c < copies; ++c) file.insert(file.end(), body.begin(), body.end());
    }
    fuzz::write_translation_file("halvetgb.cod", file);
    for (auto& entry : translation_table) entry[0] = entry[1] = untouched;
    host::set_stream_buffer_size(buffer_size);
    read_translation_table("halvetgb.cod");
    host::set_stream_buffer_size(std::numeric_limits<std::size_t>::max());

    const std::vector<code_pair> entries = expected_entries(file);
    for (int n = 0; n < translation_table_entries; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        const code_pair want = n >= 1 && i < entries.size() ? entries[i] : code_pair{untouched, untouched};
        if (translation_table[n][0] != want.first || translation_table[n][1] != want.second) {
            const auto as_bytes = [](code_value a, code_value b) {
                return bytes{static_cast<unsigned char>(a >> 8), static_cast<unsigned char>(a),
                             static_cast<unsigned char>(b >> 8), static_cast<unsigned char>(b)};
            };
            std::fprintf(stderr, "entry %d differs\n", n);
            fuzz::broken("translation table after loading", file, as_bytes(want.first, want.second),
                         as_bytes(translation_table[n][0], translation_table[n][1]));
        }
    }
    return 0;
}
