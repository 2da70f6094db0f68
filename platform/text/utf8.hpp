// UTF-8 basics without ICU: validation, repair with U+FFFD, encoding one code point,
// stepping through a text, counting and cutting by code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::platform::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// One step through UTF-8: the code point at a position and the bytes it took.
// For an invalid sequence `cp` is U+FFFD, `valid` is false and `length` is its
// maximal subpart (at least 1), so that a loop advancing by `length` repairs a text
// exactly as utf8_lossy() does.
struct Utf8Step {
  char32_t cp;
  std::size_t length;
  bool valid;
};

// Decodes the sequence starting at byte `pos` (pos < text.size()).
//   for (size_t i = 0; i < s.size();) { auto st = decode_utf8_at(s, i); ...; i += st.length; }
Utf8Step decode_utf8_at(std::string_view text, std::size_t pos);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 with each invalid sequence replaced by one U+FFFD per maximal subpart
// (a sequence cut off at the end included). Valid input comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of `cp`; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// Number of code points of a valid UTF-8 text (each invalid byte sequence counts as one).
std::size_t count_code_points(std::string_view text);

// Byte offset where code point number `n` (0-based) begins; text.size() when the text
// has n or fewer code points. Use it to cut: text.substr(0, code_point_offset(text, n)).
std::size_t code_point_offset(std::string_view text, std::size_t n);

// The first `n` code points of `text` (all of it when it is shorter).
std::string_view cut_code_points(std::string_view text, std::size_t n);

}  // namespace quorvel::platform::text
