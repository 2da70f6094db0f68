// UTF-16, UTF-32 and single-byte decoding into UTF-8. The single-byte charsets differ from
// ISO 8859-1 only in a few positions, so each is ISO 8859-1 plus a short table.
#include "platform/text/decode.hpp"

#include <cstddef>

#include "platform/text/utf8.hpp"

namespace quorvel::platform::text {
namespace {

// Each decoder turns its input into code points and lets append_utf8 build the output. The two
// UTF-16 functions share decode_units, which repairs as it goes and sets a flag; the strict one
// throws a flagged result away, the lossy one ignores the flag. The single-byte decoder looks each
// byte up in a table built anew per call, so no state outlives a call.
bool is_high(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes the units; a lone surrogate is written as U+FFFD and reported through `clean`.
std::string decode_units(std::string_view bytes, ByteOrder order, bool& clean) {
  const std::size_t units = bytes.size() / 2;  // an odd last byte is dropped
  auto unit = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * k]);
    const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return order == ByteOrder::little ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
  };
  std::string out;
  out.reserve(bytes.size());
  clean = true;
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    // The bound on k + 1 comes first, so a high surrogate in the last unit counts as lone instead
    // of reading past the end.
    if (is_high(u) && k + 1 < units && is_low(unit(k + 1))) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
      // ++k then skips the low half.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00));
      ++k;
    } else if (is_high(u) || is_low(u)) {
      append_utf8(out, kReplacement);
      clean = false;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

struct Remap {
  unsigned char byte;
  char16_t cp;
};

constexpr Remap kWindows1252[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

constexpr Remap kIso885915[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

}  // namespace

// An ignored odd last byte does not clear the flag, so a one-byte input yields an empty string,
// not nullopt.
std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order) {
  bool clean = true;
  std::string out = decode_units(bytes, order, clean);
  if (!clean) return std::nullopt;
  return out;
}

std::string decode_utf16_lossy(std::string_view bytes, ByteOrder order) {
  bool clean = true;
  return decode_units(bytes, order, clean);
}

std::string decode_utf32_lossy(std::string_view bytes, ByteOrder order) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
    char32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Bytes are taken most significant first in either order: for little endian, i = 0 reads
      // offset 3.
      const auto b = static_cast<unsigned char>(bytes[k + (order == ByteOrder::big ? i : 3 - i)]);
      u = u << 8 | b;
    }
    append_utf8(out, u);  // surrogates and values above U+10FFFF become U+FFFD
  }
  return out;
}

std::string decode_single_byte(std::string_view bytes, SingleByteCharset charset) {
  char32_t table[256];
  // Bytes the short tables don't list keep this identity value, so it must be filled in before
  // they overwrite it.
  for (std::size_t b = 0; b < 256; ++b) table[b] = static_cast<char32_t>(b);
  if (charset == SingleByteCharset::windows_1252)
    for (const Remap& r : kWindows1252) table[r.byte] = r.cp;
  if (charset == SingleByteCharset::iso_8859_15)
    for (const Remap& r : kIso885915) table[r.byte] = r.cp;

  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  // Where char is signed, 0x80 and above would be a negative index without the cast.
  for (const char c : bytes) append_utf8(out, table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace quorvel::platform::text
