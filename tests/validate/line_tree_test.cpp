// The depth-first order of nested lines and the VAT group key.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

// Sets just the id and the sub-lines, leaving other fields at their defaults, which is enough for
// testing the order.
ubl::InvoiceLine line(std::string id, std::vector<ubl::InvoiceLine> sub = {}) {
  ubl::InvoiceLine l;
  l.id = std::move(id);
  l.subLines = std::move(sub);
  return l;
}

// Dereferences each id unchecked, so it may be used only on trees whose lines all have one.
std::vector<std::string> ids(const std::vector<const ubl::InvoiceLine*>& lines) {
  std::vector<std::string> out;
  for (const ubl::InvoiceLine* l : lines) out.push_back(*l->id);
  return out;
}

// A whole branch is finished before the next sibling starts, so 1.1.1 comes ahead of 1.2.
TEST(FlattenLines, VisitsEachParentBeforeItsSubLines) {
  std::vector<ubl::InvoiceLine> lines;
  lines.push_back(line("1", {line("1.1", {line("1.1.1")}), line("1.2")}));
  lines.push_back(line("2"));
  EXPECT_EQ(ids(flatten_lines(lines)), (std::vector<std::string>{"1", "1.1", "1.1.1", "1.2", "2"}));
  EXPECT_TRUE(flatten_lines({}).empty());
}

// A recursive walk would need one stack frame per level here. The count is 200,000 nested lines
// plus the root.
TEST(FlattenLines, HandlesATreeFarDeeperThanTheStack) {
  std::vector<ubl::InvoiceLine> lines(1);
  ubl::InvoiceLine* at = &lines[0];
  for (int i = 0; i < 200'000; ++i) {
    at->subLines.emplace_back();
    // The pointer stays valid because each sub-line vector receives a single element and is not
    // grown again.
    at = &at->subLines[0];
  }
  EXPECT_EQ(flatten_lines(lines).size(), 200'001u);
}

// The inputs are optional so that a missing value can be told from an empty one; the expected key
// has plain text for both.
struct KeyCase {
  std::optional<std::string> category;
  std::optional<std::string> rate;
  const char* key_category;
  const char* key_rate;
};

// Rates are compared by value, so 1.5e1 becomes "15" and -0.0 loses its sign. The category is
// taken literally, with case and blanks kept.
TEST(VatGroupKey, DropsTrailingZerosAndFoldsZeroAndUnreadableRates) {
  const KeyCase cases[] = {
      {"S", "19.00", "S", "19"},        {std::nullopt, std::nullopt, "", "0"}, {"", "0.000", "", "0"},
      {"s", "7.50", "s", "7.5"},        {"S", "-5.0", "S", "-5"},          {"S", "1.5e1", "S", "15"},
      {"S", "neunzehn", "S", "0"},      {"S", "-0.0", "S", "0"},           {" S", " 19 ", " S", "19"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(vat_group_key(c.category, c.rate), (VatGroupKey{c.key_category, c.key_rate}))
        << c.category.value_or("(none)") << " " << c.rate.value_or("(none)");
  }
  EXPECT_LT(vat_group_key("AE", "0"), vat_group_key("S", "0"));
  // Rates sort as text, not as numbers: "19" comes before "7" because '1' is less than '7'.
  EXPECT_LT(vat_group_key("S", "19"), vat_group_key("S", "7"));
}

}  // namespace
}  // namespace quorvel::validate
