// The command-line tests of the comparison start the program with the runner of the CLI tests.
#include "cli/run_binary.cpp"
