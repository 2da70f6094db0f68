// Reading one file whole with a size bound, the way every input of a run is read.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quorvel::app {

inline constexpr std::uint64_t kMiB = 1048576;

struct FileReadFailure {
  enum class Kind { system, not_regular, too_large };
  Kind kind = Kind::system;
  std::string system_text;  // the operating system's text, for Kind::system; for a directory
                            // (Kind::not_regular) the text a read of it gives
  std::uint64_t size = 0;   // bytes, for Kind::too_large
};

using FileReadOutcome = std::variant<std::string, FileReadFailure>;

// Opens the path once (following links) and judges the opened descriptor: it must be a
// regular file of at most `limit` bytes. The read stops after limit + 1 bytes, so a file
// that grows or is swapped after the check cannot slip past the limit, and a FIFO or
// device never gets to block or flood the run.
FileReadOutcome read_file_bounded(const std::string& path, std::uint64_t limit);

}  // namespace quorvel::app
