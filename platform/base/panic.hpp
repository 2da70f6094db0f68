// Defects: a panic is a bug, never an expected failure. It writes the panic line to
// standard error where it is raised and then unwinds as a Panic to one of the few
// guards that are allowed to catch it.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace quorvel {

// Deliberately not derived from std::exception, so that no catch of library
// exceptions can swallow a defect by accident.
struct Panic {
  std::string message;
};

// Writes "quorvel: panicked at <file>:<line>:<column>:" (a line break and the
// message when there is one) and a line break to stderr in one write, then throws Panic.
[[noreturn]] void panic(std::string_view message = {},
                        std::source_location where = std::source_location::current());

// Checks an internal invariant; a failure is a defect.
inline void check(bool condition, std::string_view message = {},
                  std::source_location where = std::source_location::current()) {
  if (!condition) panic(message, where);
}

// The text panic() writes, without the trailing line break; for guards and tests.
std::string panic_text(std::string_view message, const std::source_location& where);

}  // namespace quorvel
