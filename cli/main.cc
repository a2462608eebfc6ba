/*
 * Passes the arguments on and returns Program's result as exit status.
 */
#include "cli/program.h"

int main(int argc, char** argv) { return wirepeek::Program::Main(argc, argv); }
