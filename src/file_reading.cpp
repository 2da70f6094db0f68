// Bounded reads: the path's metadata judged first, then the opened descriptor judged again
// and read with a cap (no check-then-open race).
#include "file_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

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

std::variant<BoundedFile, FileReadFailure> BoundedFile::open(const std::string& path, std::uint64_t limit,
                                                             Streams streams) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return system_failure(errno);
  if (std::optional<FileReadFailure> refused = judge(info, limit, streams)) return std::move(*refused);
  // O_NONBLOCK keeps open() itself from waiting on a FIFO without writer.
  BoundedFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), 0, limit);
  if (file.fd_ < 0) return system_failure(errno);
  if (::fstat(file.fd_, &info) != 0) return system_failure(errno);
  if (std::optional<FileReadFailure> refused = judge(info, limit, streams)) return std::move(*refused);
  if (!S_ISREG(info.st_mode)) {
    // A stream is read blocking, as a reader of it expects; a FIFO whose writer has gone
    // (or never came) reads as its end.
    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return system_failure(errno);
  }
  file.declared_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

BoundedFile::BoundedFile(BoundedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      declared_(other.declared_),
      limit_(other.limit_),
      read_(other.read_),
      ended_(other.ended_) {}

BoundedFile::~BoundedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileReadFailure> BoundedFile::append_to(std::string& bytes, std::uint64_t most) {
  const std::size_t start = bytes.size();
  const std::uint64_t room = std::min(most, done() ? 0 : limit_ + 1 - read_);
  // Sized for the rest of the file as declared and one byte more, which shows its end (or
  // its growth) without a second buffer; a stream's buffer grows as it delivers.
  const std::uint64_t expected = declared_ >= read_ ? declared_ - read_ + 1 : 0;
  const std::size_t end = start + static_cast<std::size_t>(room);
  std::size_t filled = start;
  bytes.resize(start + static_cast<std::size_t>(std::min(expected, room)));
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() >= end) break;
      bytes.resize(std::min(end, bytes.size() * 2 + 4096));
    }
    ssize_t got = ::read(fd_, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      bytes.resize(filled);
      return system_failure(errno);
    }
    if (got == 0) {
      ended_ = true;
      break;
    }
    filled += static_cast<std::size_t>(got);
    read_ += static_cast<std::uint64_t>(got);
  }
  bytes.resize(filled);
  return std::nullopt;
}

std::optional<FileReadFailure> BoundedFile::over_limit() const {
  if (read_ <= limit_) return std::nullopt;
  return FileReadFailure{FileReadFailure::Kind::too_large, {}, read_};
}

std::optional<FileReadFailure> BoundedFile::append_rest_to(std::string& bytes) {
  if (std::optional<FileReadFailure> failure = append_to(bytes, std::numeric_limits<std::uint64_t>::max())) {
    return failure;
  }
  return over_limit();
}

FileReadOutcome read_file_bounded(const std::string& path, std::uint64_t limit, Streams streams) {
  std::variant<BoundedFile, FileReadFailure> opened = BoundedFile::open(path, limit, streams);
  if (auto* failure = std::get_if<FileReadFailure>(&opened)) return std::move(*failure);
  std::string bytes;
  if (std::optional<FileReadFailure> failure = std::get<BoundedFile>(opened).append_rest_to(bytes)) {
    return std::move(*failure);
  }
  return bytes;
}

}  // namespace quorvel::app
