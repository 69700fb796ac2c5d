/*
 * Hands the arguments on unchanged; if run_command_line returns, the exit status is 0.
 */
#include "program/command_line.h"

int main(int argc, char** argv) { halvetor::run_command_line(argc, argv); }
