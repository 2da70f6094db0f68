// A step's first predicate that ignores position tests each node as the axis gives it: the
// same nodes, order and errors as filtering the whole axis afterwards would give.
#include <gtest/gtest.h>

#include <string>

#include "platform/xpath/xpath.hpp"
#include "query_text.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

constexpr const char* kDoc = R"(<r n="0"><a n="1"><b n="2"/></a><a n="x"><b/><b n="4"/></a></r>)";

std::string eval(const std::string& text) { return xp::testing::run_on(kDoc, text); }

TEST(StreamedPredicate, GivesWhatFilteringTheWholeAxisGives) {
  struct Case {
    const char* query;
    const char* expected;
  };
  const Case cases[] = {
      {"//*[ends-with(name(), 'b')] ! string(@n)", "2||4"},
      {"//*[@n][@n != 'x'] ! name()", "r|a|b|b"},
      {"count(//*[empty(*)])", "3"},
      {"//b[@n = '4']/ancestor::*[@n] ! string(@n)", "0|x"},
      {"//b[@n = '4']/preceding::*[not(*)] ! string(@n)", "2|"},
      // a predicate that asks for a position counts among the children of each parent
      {"//*[not(*)][2] ! string(@n)", "4"},
      {"//*[@n][last()] ! string(@n)", "0|2|x|4"},
      {"//*[number(@n)] ! string(@n)", "1"},
      {"//b[@n = '4']/ancestor::*[@n][1] ! string(@n)", "x"},
      // the first predicate runs on every node before the second on any
      {"//*[xs:integer(@n) ge 0][xs:integer(@n) idiv 0 = 1]", "error FORG0001@4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.query), c.expected) << c.query;
  }
}

}  // namespace
