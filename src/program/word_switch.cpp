#include "program/word_switch.h"

#include <cstdlib>
#include <cstring>

#include "host/program/process.h"

namespace halvetor {

bool convert_by_words = false;

int word_switch_value(const char* value) {
    // Compared byte for byte, as the substitute settings are: "ON" or "on "
    // is no setting.
    if (value == nullptr || value[0] == '\0' || std::strcmp(value, "off") == 0) return 0;
    if (std::strcmp(value, "on") == 0) return 1;
    return -1;
}

void setup_word_switch() {
    const int value = word_switch_value(std::getenv("HALVWORDS"));
    if (value < 0) {
        host::print_message(
            "Your environment variable \"HALVWORDS\" is\nnot correct. It should be \"on\" or \"off\".\n");
        host::exit_process(1);
    }
    convert_by_words = value == 1;
}

}  // namespace halvetor
