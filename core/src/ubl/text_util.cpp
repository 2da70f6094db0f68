// Text helpers of the intake. White space is decided per code point so that a trimmed
// value never cuts a multi-byte character.
#include "ubl/text_util.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace quorvel::ubl {
namespace {

// Decodes the code point starting at `at` (the text is valid UTF-8); sets `length`.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t need = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + need > text.size()) need = 1;
  char32_t c = need == 1 ? lead : need == 2 ? (lead & 0x1F) : need == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t i = 1; i < need; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  length = need;
  return c;
}

// The start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && end - at < 4) --at;
  return at;
}

std::string fill_values(std::string_view pattern, const std::string_view* values, std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t used = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (used < count && pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out += values[used++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = previous_start(text, end);
    std::size_t length = 0;
    if (!is_white_space(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string strip_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t c = decode_at(text, at, length);
    if (!is_white_space(c)) out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string fill(std::string_view pattern, std::string_view value) { return fill_values(pattern, &value, 1); }

std::string fill(std::string_view pattern, std::string_view first, std::string_view second) {
  const std::string_view values[2] = {first, second};
  return fill_values(pattern, values, 2);
}

}  // namespace quorvel::ubl
