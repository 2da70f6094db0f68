// The number index of one page form: every number that may begin a bounded occurrence, filed
// under its own text and under its key (number_key), with the byte where it starts. Built in
// one pass over the text.
#include "compare/number_index.hpp"

#include <algorithm>
#include <functional>

namespace quorvel::compare {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_joiner(char c) { return c == '.' || c == ','; }

// The end of the number from `at`: ASCII digits, and "." or "," where a digit follows them.
std::size_t number_end(std::string_view text, std::size_t at) {
  while (at < text.size() &&
         (is_ascii_digit(text[at]) || (is_joiner(text[at]) && at + 1 < text.size() && is_ascii_digit(text[at + 1])))) {
    ++at;
  }
  return at;
}

std::uint64_t hash_of(std::string_view s) {
  const std::size_t h = std::hash<std::string_view>{}(s);
  return static_cast<std::uint64_t>((h ^ (h >> 32)) & 0xFFFFFFFFu) << 32;
}

// No digit before `start`, and no "." or "," with a digit before it.
bool begins_bounded(std::string_view text, std::size_t start) {
  if (start == 0) return true;
  const char before = text[start - 1];
  if (is_ascii_digit(before)) return false;
  return !is_joiner(before) || start < 2 || !is_ascii_digit(text[start - 2]);
}

// No digit at `end`, and no "." or "," with a digit after it.
bool ends_bounded(std::string_view text, std::size_t end) {
  if (end >= text.size()) return true;
  const char after = text[end];
  if (is_ascii_digit(after)) return false;
  return !is_joiner(after) || end + 1 >= text.size() || !is_ascii_digit(text[end + 1]);
}

}  // namespace

bool occurrence_is_bounded(std::string_view haystack, std::size_t start, std::size_t end) {
  return begins_bounded(haystack, start) && ends_bounded(haystack, end);
}

std::string_view number_key(std::string_view digits_first) {
  std::size_t end = number_end(digits_first, 0);
  if (end < digits_first.size()) end = number_end(digits_first, end + 1);
  return digits_first.substr(0, end);
}

// Inside a number no bounded occurrence can begin, so each number is filed once, at its start,
// and the scan goes on after it; the keys of neighbouring numbers overlap by one number at most.
NumberIndex::NumberIndex(std::string_view text) : built_(true) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_ascii_digit(text[at]) || !begins_bounded(text, at)) {
      ++at;
      continue;
    }
    const std::size_t end = number_end(text, at);
    by_number_.push_back(hash_of(text.substr(at, end - at)) | at);
    by_key_.push_back(hash_of(number_key(text.substr(at))) | at);
    at = end;
  }
  std::sort(by_number_.begin(), by_number_.end());
  std::sort(by_key_.begin(), by_key_.end());
}

NumberIndex::Lookup NumberIndex::lookup(std::string_view needle) {
  std::size_t prefix = 0;
  while (prefix < needle.size() && !is_ascii_digit(needle[prefix])) ++prefix;
  const std::string_view digits_first = needle.substr(prefix);
  const bool one_number = number_end(digits_first, 0) == digits_first.size();
  return {one_number, static_cast<std::uint32_t>(hash_of(number_key(digits_first)) >> 32)};
}

bool NumberIndex::serves(std::string_view needle) {
  return needle.size() <= 64 && std::any_of(needle.begin(), needle.end(), is_ascii_digit);
}

std::vector<std::uint32_t> NumberIndex::hashes(bool one_number) const {
  std::vector<std::uint32_t> out;
  for (const std::uint64_t entry : one_number ? by_number_ : by_key_) {
    const auto hash = static_cast<std::uint32_t>(entry >> 32);
    if (out.empty() || out.back() != hash) out.push_back(hash);
  }
  return out;
}

std::span<const std::uint64_t> NumberIndex::starts(Lookup lookup) const {
  const Entries& entries = lookup.one_number ? by_number_ : by_key_;
  const std::uint64_t hash = static_cast<std::uint64_t>(lookup.hash) << 32;
  const auto first = std::lower_bound(entries.begin(), entries.end(), hash);
  const auto last = std::upper_bound(first, entries.end(), hash | 0xFFFFFFFFu);
  return {first, last};
}

}  // namespace quorvel::compare
