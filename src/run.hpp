// The worker body: one check from the argument list to the printed answer.
#pragma once

#include <string>
#include <vector>

namespace quorvel::app {

// Prints exactly one answer (usage line, version object, report or error object) and
// returns the exit code: 0 answered, 1 unusable file, 2 wrong call.
int run(std::vector<std::string> args);

}  // namespace quorvel::app
