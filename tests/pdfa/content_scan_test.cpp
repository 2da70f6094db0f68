// The content lexer: operators with their last name operand, and nothing taken for an
// operator that sits in a string, a comment, a dictionary or an inline image's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfa/content_scan.hpp"

namespace quorvel::pdfa {
namespace {

// The operators of `content` as "name" or "name/operand", inline images as
// "BI[space names]".
std::string operators(std::string_view content) {
  std::string out;
  find_operator(content, [&](const ContentOperator& op) {
    if (!out.empty()) out += ' ';
    out += op.name;
    if (!op.last_name.empty()) out += "/" + std::string(op.last_name);
    if (op.name == "BI") {
      out += '[';
      for (std::size_t i = 0; i < op.image_space.size(); ++i) out += (i ? " " : "") + std::string(op.image_space[i]);
      out += ']';
    }
    return false;
  });
  return out;
}

TEST(ContentScan, OperatorsAndTheirNameOperands) {
  struct Case {
    const char* content;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"0.5 g /CS0 cs 1 0 0 sc", "g cs/CS0 sc"},
      {"BT (a (nested) string \\) with rg) Tj ET", "BT Tj ET"},
      {"<72 67> Tj % 1 0 0 rg in a comment\r/Im1 Do", "Tj Do/Im1"},
      {"/P <</MCID 0 /Name /x>> BDC [(rg) 3 (k)] TJ EMC", "BDC/x TJ EMC"},
      {"BI /W 2 /H 1 /CS [/I /RGB 1 <00FF00>] /BPC 8 ID \x01rgEIk EI 0 G", "BI[I RGB] G"},
      {"BI /IM true /W 1 /H 1 /DP <</K -1>> ID rg\nEI", "BI[]"},
      {"q 1 0 0 1 0 0 cm Q", "q cm Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(operators(c.content), c.expected) << c.content;
}

TEST(ContentScan, StopsAtTheFirstOperatorTheVisitorWants) {
  int seen = 0;
  bool found = find_operator("m l rg f", [&](const ContentOperator& op) {
    ++seen;
    return op.name == "rg";
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(find_operator("(unterminated", [](const ContentOperator&) { return true; }));
}

}  // namespace
}  // namespace quorvel::pdfa
