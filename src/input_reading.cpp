// Reading an input file of a run: whole when it is no PDF; a PDF in stretches, hashed and
// its object headers counted on the way, held only while their number is within the bound.
#include "input_reading.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "file_names.hpp"
#include "pdf/load_order.hpp"
#include "platform/codec/sha256.hpp"

namespace quorvel::app {
namespace {

// Small enough to stay in the cache between the read, the digest and the count.
constexpr std::uint64_t kStretch = 1 * kMiB;

// The rest of a PDF whose head `input.bytes` holds.
std::optional<FileReadFailure> read_pdf_on(BoundedFile& file, InputBytes& input) {
  platform::codec::Sha256 digest;
  pdf::ObjectHeaderCounter headers;
  auto take = [&](std::string_view fresh) {
    digest.add(fresh);
    headers.add(fresh);
  };
  take(input.bytes);
  // Reserved, not filled: only what is read is touched, and a file let go early has
  // never taken the memory of its whole size.
  input.bytes.reserve(static_cast<std::size_t>(file.declared_size() + 1));
  std::string stretch;  // the buffer once the file is no longer held
  bool held = true;
  while (!file.done()) {
    std::string& into = held ? input.bytes : stretch;
    const std::size_t start = held ? into.size() : 0;
    into.resize(start);
    if (std::optional<FileReadFailure> failure = file.append_to(into, kStretch)) return failure;
    take(std::string_view(into).substr(start));
    if (held && headers.count() > pdf::kMaxPdfObjects) {
      std::string().swap(input.bytes);
      held = false;
    }
  }
  if (std::optional<FileReadFailure> failure = file.over_limit()) return failure;
  input.sha256 = digest.finish_hex();
  if (!held) input.object_headers = headers.finish();
  return std::nullopt;
}

}  // namespace

std::variant<InputBytes, FileReadFailure> read_input_file(const std::string& path, std::uint64_t limit) {
  std::variant<BoundedFile, FileReadFailure> opened = BoundedFile::open(path, limit, Streams::refused);
  if (auto* failure = std::get_if<FileReadFailure>(&opened)) return std::move(*failure);
  BoundedFile& file = std::get<BoundedFile>(opened);
  InputBytes input;
  if (std::optional<FileReadFailure> failure = file.append_to(input.bytes, kPdfHeadSize)) return std::move(*failure);
  input.pdf = looks_like_pdf(input.bytes);
  if (input.pdf) {
    if (std::optional<FileReadFailure> failure = read_pdf_on(file, input)) return std::move(*failure);
  } else {
    if (std::optional<FileReadFailure> failure = file.append_rest_to(input.bytes)) return std::move(*failure);
  }
  input.size = file.bytes_read();
  return input;
}

}  // namespace quorvel::app
