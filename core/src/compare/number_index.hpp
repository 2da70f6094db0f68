// Where the numbers of one page form begin, grouped by how they begin, so that a search for a
// printed number visits only the places where it can stand instead of the whole page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::compare {

class NumberIndex {
 public:
  NumberIndex() = default;
  explicit NumberIndex(std::string_view text);

  bool built() const { return built_; }

  // Calls visit(start) for every start of an occurrence of `needle` in `text` (the text the
  // index was built from) that passes the number-boundary test, in ascending order, until visit
  // returns false. `needle` holds an ASCII digit.
  template <typename Visit>
  void for_each_bounded(std::string_view text, std::string_view needle, Visit&& visit) const;

  // The entry a needle with an ASCII digit is looked up under: whether it is one number (and
  // looked up by the number alone), and the hash, both shared by every page's index. Pages whose
  // index holds no entry of that hash hold no bounded occurrence of the needle.
  struct Lookup {
    bool one_number;
    std::uint32_t hash;
  };
  static Lookup lookup(std::string_view needle);
  // Needles the index answers for: those with an ASCII digit, up to 64 bytes. Longer ones (only
  // values that did not read as a number or a date) are found by reading the page, which costs
  // linear time whatever the text; comparing them at each place where a number like them begins
  // would cost their length at each place.
  static bool serves(std::string_view needle);
  // The distinct hashes of one kind of entry, ascending.
  std::vector<std::uint32_t> hashes(bool one_number) const;

 private:
  // A number here is a run of ASCII digits, joined by "." or "," between digits ('1.234,50').
  // A bounded occurrence's first digit starts a number of the text that is not preceded by a
  // digit or a joined digit; that number, the byte after it and the number after that byte are
  // the same in the needle and in the text, so they name the places worth comparing. A needle
  // that is one number is looked up by the number alone.
  // Each entry holds a 32-bit hash of the number or key above the start's byte offset, sorted,
  // so the starts of one hash are one ascending stretch. Equal hashes of different texts only
  // cost a comparison: every place is compared with the needle before it counts.
  using Entries = std::vector<std::uint64_t>;
  std::span<const std::uint64_t> starts(Lookup lookup) const;

  bool built_ = false;
  Entries by_number_;
  Entries by_key_;
};

// The part of a text beginning with an ASCII digit that names its index entry: the number, then,
// when something follows it, its first byte and the number after that byte (perhaps none).
std::string_view number_key(std::string_view digits_first);

// The boundary test of one occurrence from byte `start` to byte `end` (exclusive): no ASCII
// digit, and no "." or "," joining a digit, on either side.
bool occurrence_is_bounded(std::string_view haystack, std::size_t start, std::size_t end);

template <typename Visit>
void NumberIndex::for_each_bounded(std::string_view text, std::string_view needle, Visit&& visit) const {
  std::size_t prefix = 0;
  while (prefix < needle.size() && !(needle[prefix] >= '0' && needle[prefix] <= '9')) ++prefix;
  for (std::uint64_t entry : starts(lookup(needle))) {
    const std::size_t digit_at = entry & 0xFFFFFFFFu;
    if (digit_at < prefix) continue;
    const std::size_t at = digit_at - prefix;
    if (text.compare(at, needle.size(), needle) != 0) continue;
    if (!occurrence_is_bounded(text, at, at + needle.size())) continue;
    if (!visit(at)) return;
  }
}

}  // namespace quorvel::compare
