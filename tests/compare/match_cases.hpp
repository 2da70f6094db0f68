// Shared pieces of the matching tests: page forms from plain texts and expected outcomes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compare/match.hpp"
#include "compare/page_text.hpp"

namespace quorvel::compare::test_support {

// Builds both forms of each text in list order, so the first text is page 1 in the expected
// outcomes. An empty list gives an empty vector, the case without pages.
inline std::vector<PageText> forms(const std::vector<std::string>& texts) {
  std::vector<PageText> out;
  for (const std::string& text : texts) out.push_back(make_page_text(text));
  return out;
}

inline MatchOutcome found(std::uint64_t page, const char* matched) { return {page, "found", std::string(matched)}; }
inline MatchOutcome conflict(std::uint64_t page, const char* matched) {
  return {page, "conflict", std::string(matched)};
}
// Expects no matched text at all. The comparison covers that field too, so partial(1) and
// partial(1, "19") are different outcomes.
inline MatchOutcome partial(std::uint64_t page) { return {page, "partial", std::nullopt}; }
inline MatchOutcome partial(std::uint64_t page, const char* matched) { return {page, "partial", std::string(matched)}; }
inline const MatchOutcome kMissing{std::nullopt, "missing", std::nullopt};

struct MatchCase {
  std::vector<std::string> pages;
  const char* value;
  ValueKind kind;
  MatchOutcome expected;
};

// N is deduced from the array, so a table can grow without a count. EXPECT_EQ lets the loop go on
// after a mismatch.
template <std::size_t N>
void expect_outcomes(const MatchCase (&cases)[N]) {
  for (const MatchCase& c : cases) {
    EXPECT_EQ(match_value(forms(c.pages), c.value, c.kind), c.expected)
        << c.value << " in " << (c.pages.empty() ? std::string() : c.pages[0]);
  }
}

}  // namespace quorvel::compare::test_support
