// The command line: start-up, the argument cases, the opening of input and
// output, and the choice of converter.
#pragma once

namespace halvetor {

// Runs the whole program; every path ends the process with status 0 or 1.
[[noreturn]] void run_command_line(int argc, char** argv);

}  // namespace halvetor
