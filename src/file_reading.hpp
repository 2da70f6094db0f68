// Reading one file with a size bound, the way every input of a run is read: whole, or on
// in stretches by a reader that need not hold all of it.
#pragma once

#include <cstdint>
#include <optional>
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

// An entry opened for a bounded read. Opening judges the path's metadata first (following
// links): a failure to read it, then an entry that is no regular file, then a size over
// `limit`, in this order. Then it opens the entry without blocking (a FIFO without writer
// would hold open() forever) and judges the opened descriptor again, so an entry swapped
// after the first look gets no further. Reading stops after limit + 1 bytes in all, so a
// file that grows after the check, or a stream that never ends, cannot slip past the limit.
class BoundedFile {
 public:
  static std::variant<BoundedFile, FileReadFailure> open(const std::string& path, std::uint64_t limit,
                                                         Streams streams);
  BoundedFile(BoundedFile&& other) noexcept;
  BoundedFile& operator=(BoundedFile&&) = delete;
  ~BoundedFile();

  // Appends the next bytes of the file to `bytes`: `most` of them, fewer only where the
  // file (or the limit + 1 bytes) ends.
  std::optional<FileReadFailure> append_to(std::string& bytes, std::uint64_t most);
  bool done() const { return ended_ || read_ > limit_; }  // nothing more to read
  std::uint64_t bytes_read() const { return read_; }
  std::uint64_t declared_size() const { return declared_; }
  // The refusal of a file that had more than `limit` bytes, once it was read that far.
  std::optional<FileReadFailure> over_limit() const;
  // Appends all the rest to `bytes`; a file over the limit is refused.
  std::optional<FileReadFailure> append_rest_to(std::string& bytes);

 private:
  BoundedFile(int fd, std::uint64_t declared, std::uint64_t limit) : fd_(fd), declared_(declared), limit_(limit) {}
  int fd_;
  std::uint64_t declared_;
  std::uint64_t limit_;
  std::uint64_t read_ = 0;
  bool ended_ = false;
};

// The whole file, opened and read as BoundedFile does.
FileReadOutcome read_file_bounded(const std::string& path, std::uint64_t limit, Streams streams = Streams::refused);

}  // namespace quorvel::app
