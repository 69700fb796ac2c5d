// The program with the block loop's build chosen on the command line, for
// the benchmark only (never installed; the shipped program always takes the
// build its processor chooses):
//
//   halvetor_forced_build BUILD halvetor's own arguments...
//   halvetor_forced_build -builds
//
// BUILD is a name from the table of builds (portable, and on x86-64
// sse2_popcnt and avx2); one this processor cannot run ends the
// run with status 2 before anything is converted. -builds prints the builds
// that run here on one line, and the one the program chooses on the next.
#include <cstdio>
#include <cstring>
#include <vector>

#include "program/command_line.h"
#include "conversion/conversion_loop.h"

// The core's names, as the program's own code uses them.
using namespace halvetor;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: halvetor_forced_build BUILD arguments... | -builds\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "-builds") == 0) {
        const char* separator = "";
        for (const block_loop_build& build : block_loop_builds) {
            if (!build.runs_here()) continue;
            std::printf("%s%s", separator, build.name);
            separator = " ";
        }
        std::printf("\n%s\n", best_block_loop_build().name);
        return 0;
    }
    bool known = false;
    for (const block_loop_build& build : block_loop_builds) {
        if (std::strcmp(argv[1], build.name) != 0) continue;
        known = true;
        if (!set_block_loop_build(&build)) {
            std::fprintf(stderr, "halvetor_forced_build: this processor has no %s build\n", argv[1]);
            return 2;
        }
    }
    if (!known) {
        std::fprintf(stderr, "halvetor_forced_build: no build named %s\n", argv[1]);
        return 2;
    }
    // The program's own arguments, its name first.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    run_command_line(argc - 1, arguments.data());
}
