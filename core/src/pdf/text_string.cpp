// Text strings of a PDF. Strings without a byte-order mark are PDFDocEncoding, which
// differs from ISO 8859-1 in 0x18-0x1F and 0x80-0xA0: reading them as Latin-1 would turn
// "–", "€" or "™" in a title into control characters and make Info and XMP disagree.
#include "pdf/text_string.hpp"

#include <array>
#include <cstdint>

#include "platform/text/decode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::pdf {
namespace {

using platform::text::append_utf8;

// Code points of the bytes 0x18-0x1F and 0x80-0xA0 in PDFDocEncoding; 0 keeps the byte
// value (undefined positions).
constexpr std::array<char32_t, 8> kLow = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::array<char32_t, 33> kHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

char32_t pdf_doc_char(unsigned char b) {
  if (b >= 0x18 && b <= 0x1F) return kLow[b - 0x18];
  if (b >= 0x80 && b <= 0xA0 && kHigh[b - 0x80] != 0) return kHigh[b - 0x80];
  return b;
}

}  // namespace

std::string decode_pdf_text_string(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return platform::text::decode_utf16_lossy(bytes.substr(2), platform::text::ByteOrder::big);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return platform::text::utf8_lossy(bytes.substr(3));
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, pdf_doc_char(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quorvel::pdf
