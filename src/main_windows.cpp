// The entry point on Windows: the arguments come as UTF-16, whatever the
// console's code page, so that file names in any script reach the program.
// They go on as UTF-8, the program's own text, in which messages name them.
// The conversion takes nothing from the heap: the program's handling of a
// lack of memory starts later, in run_command_line.
#include <cstddef>

#include "program/command_line.h"
#include "host/wide_text_windows.h"

namespace {

// A Windows command line holds at most 32767 UTF-16 units, and an argument
// takes at least one of them with its separator; in UTF-8 a unit takes at
// most three bytes (a pair of surrogates four), plus the terminator.
constexpr std::size_t longest_command_line = 32768;
char argument_bytes[longest_command_line * 4];
char* arguments[longest_command_line + 1];

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::size_t used = 0;
    int count = 0;
    for (; count < argc && count < static_cast<int>(longest_command_line); ++count) {
        const std::size_t written =
            halvetor::host::utf8_from_wide(argv[count], argument_bytes + used, sizeof argument_bytes - used);
        if (written == 0) break;
        arguments[count] = argument_bytes + used;
        used += written;
    }
    arguments[count] = nullptr;
    halvetor::run_command_line(count, arguments);
}
