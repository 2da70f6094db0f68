// Fuzz target of the PDF reader: arbitrary file bytes through read_pdf, which loads the
// document, reads its facts, XMP, check groups and embedded files. Any crash, sanitizer
// report or escaped exception is a defect.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/pdf_info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quorvel::pdf::read_pdf(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
