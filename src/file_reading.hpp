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

// Whether pipes (FIFOs) and character devices are read like files; every other kind of
// entry that is no regular file is refused in both cases.
enum class Streams { refused, accepted };

// Judges the path's metadata first (following links): a failure to read it, then an entry
// that is no regular file, then a size over `limit`, in this order. Then opens it without
// blocking (a FIFO without writer would hold open() forever) and judges the opened
// descriptor again, so an entry swapped after the first look gets no further. The read
// stops after limit + 1 bytes, so a file that grows after the check, or a stream that
// never ends, cannot slip past the limit.
FileReadOutcome read_file_bounded(const std::string& path, std::uint64_t limit, Streams streams = Streams::refused);

}  // namespace quorvel::app
