// Text helpers of the intake over the platform's Unicode functions, and the one "{}"
// filler of the intake's German message templates.
#include "ubl/text_util.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::ubl {
namespace {

// One pass over the pattern, left to right: inserted text is not scanned again, so a value that
// itself contains "{}" stays as it is. Surplus placeholders remain as "{}" and surplus values are
// dropped. "{}.{}" with "Position 2" and "3" gives "Position 2.3".
std::string fill_values(std::string_view pattern, const std::string_view* values, std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t used = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (used < count && pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out += values[used++];
      // Steps over the "}"; the loop's own increment has only passed the "{".
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) { return platform::text::trim_white_space(text); }

std::string strip_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // The original bytes are copied, not re-encoded. The loop advances by step.length alone, so it
    // relies on a length of at least one.
    const platform::text::Utf8Step step = platform::text::decode_utf8_at(text, at);
    if (!platform::text::is_white_space(step.cp)) out.append(text.substr(at, step.length));
    at += step.length;
  }
  return out;
}

std::string unicode_lower(std::string_view text) { return platform::text::to_lower(text); }

std::string fill(std::string_view pattern, std::string_view value) { return fill_values(pattern, &value, 1); }

std::string fill(std::string_view pattern, std::string_view first, std::string_view second) {
  const std::string_view values[2] = {first, second};
  return fill_values(pattern, values, 2);
}

}  // namespace quorvel::ubl
