// Reading one input file of a run: its bytes, size and digest, and whether it is a PDF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "file_reading.hpp"

namespace quorvel::app {

struct InputBytes {
  std::string bytes;  // the whole file; empty for a PDF with too many objects
  std::uint64_t size = 0;
  // Of all the file's bytes, for a PDF, hashed as it was read. Any other file is held
  // whole, and the caller hashes it when that suits it.
  std::string sha256;
  bool pdf = false;    // the file's head says it is one (looks_like_pdf)
  // For a PDF with more object headers than pdf::kMaxPdfObjects: their number
  // (pdf::count_object_headers). Such a file is not kept, as no reading of it would take it.
  std::optional<std::size_t> object_headers;
};

// Reads the input file as read_file_bounded does, with the same failures in the same
// order. A PDF is read in stretches that are hashed and counted as they arrive; once its
// object headers are past the bound, what was held of it is let go and the rest is only
// hashed and counted, so that a huge PDF is refused without ever being held whole.
std::variant<InputBytes, FileReadFailure> read_input_file(const std::string& path, std::uint64_t limit);

}  // namespace quorvel::app
