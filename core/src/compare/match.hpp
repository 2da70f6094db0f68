// Whether one invoice value can be read in the PDF page texts, on which page and in which
// printed form. The kind of the value decides how it is searched.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/needle_hits.hpp"
#include "compare/number_index.hpp"
#include "compare/page_text.hpp"

namespace quorvel::compare {

enum class ValueKind : std::uint8_t {
  Text = 0,           // the whole value, else its words
  Code = 1,           // the whole value, digit-bounded when it is all digits
  Amount = 2,         // printed forms of the amount; the printed sign must agree
  AmountAnySign = 3,  // printed forms of the amount; either sign counts
  Date = 4,           // printed forms of the date
  Percent = 5,        // printed forms of the rate with "%"
  // An amount of a credit note, which is often printed negative while the XML holds it
  // positive: a hit with the opposite sign counts as found, with a detail saying so.
  CreditNoteAmount = 6,
};

inline constexpr std::string_view kStatusFound = "found";
inline constexpr std::string_view kStatusPartial = "partial";
inline constexpr std::string_view kStatusMissing = "missing";
inline constexpr std::string_view kStatusConflict = "conflict";

struct MatchOutcome {
  std::optional<std::uint64_t> page;  // 1-based; absent for "missing"
  std::string status;
  std::optional<std::string> matched;
  std::optional<std::string> detail = std::nullopt;  // a note on how the value was printed

  bool operator==(const MatchOutcome&) const = default;
};

// `value` is non-empty and carries no white space at either end. With `hits` (of the same
// pages), the texts searched as they stand are looked up there instead of read in the pages.
MatchOutcome match_value(const std::vector<PageText>& pages, std::string_view value, ValueKind kind,
                         const NeedleHits* hits = nullptr);

// The texts that match_value may search as they stand (not bounded) for this value and kind.
std::vector<std::string> plain_needles(std::string_view value, ValueKind kind);

// One search of a pass over the pages: a needle in one page form, bounded or as it stands.
struct PassSearch {
  PageForm form;
  std::string_view needle;
  bool bounded;
};

// The pages (0-based, ascending) that a pass of these searches must visit: every page, unless
// `hits` knows for each search which pages may hold its needle. Any other page gives no hit.
std::vector<std::size_t> pages_to_visit(std::size_t page_count, const NeedleHits* hits,
                                        const std::vector<PassSearch>& searches);

// The needle occurs in the haystack; with `bounded`, at least one occurrence is not part of a
// longer number (no ASCII digit, and no "." or "," joining a digit, on either side).
bool find_bounded(std::string_view haystack, std::string_view needle, bool bounded);

// The same test on one form of a page with that form's number index: an unbuilt index reads
// the whole text, a built one only the places where a number like the needle begins.
bool find_bounded(std::string_view haystack, const NumberIndex& numbers, std::string_view needle, bool bounded);

// Calls visit(start) for each occurrence of `needle` in `text` that passes the boundary test,
// left to right and overlapping ones included, until visit returns false.
void for_each_bounded_occurrence(std::string_view text, const NumberIndex& numbers, std::string_view needle,
                                 const std::function<bool(std::size_t)>& visit);

// The words of a normalised value: pieces between blanks of at least three characters, with
// non-alphanumeric characters stripped from their ends; pieces that strip to nothing dropped.
std::vector<std::string> split_words(std::string_view needle);

// The words occur in `text` in order, each beginning at most `window` bytes after the start of
// one occurrence of the first word, none overlapping its predecessor.
bool words_within_window(std::string_view text, const std::vector<std::string>& words, std::size_t window);

}  // namespace quorvel::compare
