// Bounded whole-file reads: the path's metadata judged first, then the opened descriptor
// judged again and read with a cap (no check-then-open race).
#include "file_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quorvel::app {
namespace {

std::string system_text(int error) {
  char buffer[256];
  // The GNU variant returns the text, which may or may not live in buffer.
  return std::string(::strerror_r(error, buffer, sizeof buffer));
}

FileReadFailure system_failure(int error) {
  return FileReadFailure{FileReadFailure::Kind::system, system_text(error), 0};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The verdict on one look at the metadata: none when the entry may be read.
std::optional<FileReadFailure> judge(const struct stat& info, std::uint64_t limit, Streams streams) {
  const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
  if (!S_ISREG(info.st_mode) && !(stream && streams == Streams::accepted)) {
    std::string text = S_ISDIR(info.st_mode) ? system_text(EISDIR) : std::string();
    return FileReadFailure{FileReadFailure::Kind::not_regular, std::move(text), 0};
  }
  const auto declared = static_cast<std::uint64_t>(info.st_size);
  if (S_ISREG(info.st_mode) && declared > limit) return FileReadFailure{FileReadFailure::Kind::too_large, {}, declared};
  return std::nullopt;
}

}  // namespace

FileReadOutcome read_file_bounded(const std::string& path, std::uint64_t limit, Streams streams) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return system_failure(errno);
  if (std::optional<FileReadFailure> refused = judge(info, limit, streams)) return std::move(*refused);
  // O_NONBLOCK keeps open() itself from waiting on a FIFO without writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return system_failure(errno);
  if (::fstat(fd.get(), &info) != 0) return system_failure(errno);
  if (std::optional<FileReadFailure> refused = judge(info, limit, streams)) return std::move(*refused);
  if (!S_ISREG(info.st_mode)) {
    // A stream is read blocking, as a reader of it expects; a FIFO whose writer has gone
    // (or never came) reads as its end.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return system_failure(errno);
  }
  const auto declared = static_cast<std::uint64_t>(info.st_size);

  const std::uint64_t cap = limit + 1;
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(std::min(declared + 1, cap)));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() >= cap) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, bytes.size() * 2 + 4096)));
    }
    ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return FileReadFailure{FileReadFailure::Kind::too_large, {}, filled};
  bytes.resize(filled);
  return bytes;
}

}  // namespace quorvel::app
