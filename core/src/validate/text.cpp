// Byte-wise ASCII tests and splitting for codes, IBANs and Leitweg-IDs.
#include "validate/text.hpp"

namespace quorvel::validate {

// Classifies and converts text one byte at a time by fixed ASCII ranges, so the result does not
// depend on the locale and no byte of a multi-byte UTF-8 character counts as a letter or digit.
// The whole-text functions build on the two single-byte tests.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool all_ascii_digits(std::string_view text) {
  // Without this test the loop would accept an empty text.
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

bool all_ascii_alnum(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_ascii_digit(c) && !is_ascii_letter(c)) return false;
  }
  return true;
}

// Bytes outside a to z are kept, so the length never changes.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && ascii_upper(a) == ascii_upper(b); }

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // The rest after the last separator is appended even when empty: "a-" gives "a" and "", and an
  // empty text gives one empty part. The parts are views into `text`, which must outlive them.
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace quorvel::validate
