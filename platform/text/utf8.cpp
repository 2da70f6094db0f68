// UTF-8 stepping, validation and repair; the well-formed byte ranges are the ones of
// the Unicode standard, so overlong forms and encoded surrogates are invalid.
#include "platform/text/utf8.hpp"

namespace quorvel::platform::text {
namespace {

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

}  // namespace

Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};

  // Length of the sequence and the allowed range of its second byte; the others are 80..BF.
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (in(b0, 0xC2, 0xDF)) {
    need = 2;
    cp = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // below: overlong
    if (b0 == 0xED) hi = 0x9F;  // above: surrogates
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // below: overlong
    if (b0 == 0xF4) hi = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {kReplacement, 1, false};  // stray continuation byte, C0, C1 or F5..FF
  }

  for (std::size_t i = 1; i < need; ++i) {
    const unsigned char b = i < left ? p[i] : 0;
    const bool ok = i < left && (i == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF));
    if (!ok) return {kReplacement, i, false};  // the maximal subpart is what was consumed
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need, true};
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = decode_utf8_at(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Copy valid runs in one piece; only invalid sequences are rewritten.
    std::size_t run = i;
    Utf8Step step{0, 0, true};
    while (run < bytes.size()) {
      if (static_cast<unsigned char>(bytes[run]) < 0x80) {
        ++run;
        continue;
      }
      step = decode_utf8_at(bytes, run);
      if (!step.valid) break;
      run += step.length;
    }
    out.append(bytes.substr(i, run - i));
    i = run;
    if (i < bytes.size()) {
      append_utf8(out, kReplacement);
      i += step.length;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t code_point_offset(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < text.size(); ++k) i += decode_utf8_at(text, i).length;
  return i;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) i += decode_utf8_at(text, i).length;
  return count;
}

std::string_view cut_code_points(std::string_view text, std::size_t n) {
  return text.substr(0, code_point_offset(text, n));
}

}  // namespace quorvel::platform::text
