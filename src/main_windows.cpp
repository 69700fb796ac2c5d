// The entry point on Windows: the arguments come as UTF-16, whatever the
// console's code page, so that file names in any script reach the program.
// They go on as UTF-8, the program's own text, in which messages name them.
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "host/wide_text_windows.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(host::utf8_from_wide(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    run_command_line(argc, pointers.data());
}
