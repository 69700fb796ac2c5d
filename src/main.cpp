/*
 * Passes the arguments on unchanged; if run_command_line returns, the status is 0.
 */
#include "command_line/command_line.h"

int main(int argc, char** argv) { run_command_line(argc, argv); }
