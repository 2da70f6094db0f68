// The number index of one page form: every run of ASCII digits, filed under its digits and
// under its key (number_key), with the byte where it starts. Built in one pass over the text.
#include "compare/number_index.hpp"

#include <algorithm>
#include <functional>

namespace quorvel::compare {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits_end(std::string_view text, std::size_t at) {
  while (at < text.size() && is_ascii_digit(text[at])) ++at;
  return at;
}

std::uint64_t hash_of(std::string_view s) {
  const std::size_t h = std::hash<std::string_view>{}(s);
  return static_cast<std::uint64_t>((h ^ (h >> 32)) & 0xFFFFFFFFu) << 32;
}

bool is_joiner(char c) { return c == '.' || c == ','; }

}  // namespace

bool occurrence_is_bounded(std::string_view haystack, std::size_t start, std::size_t end) {
  bool left = true;
  if (start > 0) {
    const char before = haystack[start - 1];
    if (is_ascii_digit(before)) {
      left = false;
    } else if (is_joiner(before)) {
      left = start < 2 || !is_ascii_digit(haystack[start - 2]);
    }
  }
  bool right = true;
  if (end < haystack.size()) {
    const char after = haystack[end];
    if (is_ascii_digit(after)) {
      right = false;
    } else if (is_joiner(after)) {
      right = end + 1 >= haystack.size() || !is_ascii_digit(haystack[end + 1]);
    }
  }
  return left && right;
}

std::string_view number_key(std::string_view digits_first) {
  std::size_t end = digits_end(digits_first, 0);
  if (end < digits_first.size()) end = digits_end(digits_first, end + 1);
  return digits_first.substr(0, end);
}

NumberIndex::NumberIndex(std::string_view text) : built_(true) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_ascii_digit(text[at])) {
      ++at;
      continue;
    }
    const std::size_t run_end = digits_end(text, at);
    by_run_.push_back(hash_of(text.substr(at, run_end - at)) | at);
    by_key_.push_back(hash_of(number_key(text.substr(at))) | at);
    at = run_end;
  }
  std::sort(by_run_.begin(), by_run_.end());
  std::sort(by_key_.begin(), by_key_.end());
}

std::span<const std::uint64_t> NumberIndex::starts(std::string_view needle_digits) const {
  const std::string_view key = number_key(needle_digits);
  const bool one_run = key.size() == needle_digits.size() && digits_end(key, 0) == key.size();
  const Entries& entries = one_run ? by_run_ : by_key_;
  const std::uint64_t hash = hash_of(key);
  const auto first = std::lower_bound(entries.begin(), entries.end(), hash);
  const auto last = std::upper_bound(first, entries.end(), hash | 0xFFFFFFFFu);
  return {first, last};
}

}  // namespace quorvel::compare
