// Defects: a panic is a bug, never an expected failure. It writes the panic line to
// standard error where it is raised and then unwinds as a Panic to one of the few
// guards that are allowed to catch it.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace quorvel {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// clang 14 with libstdc++ has no std::source_location (it lacks __builtin_source_location);
// the older builtins give the same facts of the caller.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif

// Deliberately not derived from std::exception, so that no catch of library
// exceptions can swallow a defect by accident.
struct Panic {
  std::string message;
};

// Writes "quorvel: panicked at <file>:<line>:<column>" (with a message: ":", a line
// break and the message) and a line break to stderr in one write, then throws Panic.
[[noreturn]] void panic(std::string_view message = {},
                        SourceLocation where = SourceLocation::current());

// Checks an internal invariant; a failure is a defect.
inline void check(bool condition, std::string_view message = {},
                  SourceLocation where = SourceLocation::current()) {
  if (!condition) panic(message, where);
}

// The text panic() writes, without the trailing line break; for guards and tests.
std::string panic_text(std::string_view message, const SourceLocation& where);

}  // namespace quorvel
