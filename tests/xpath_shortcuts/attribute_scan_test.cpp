// E//@name read in one walk over the elements: the same nodes, order and errors as one
// attribute step per descendant would give.
#include <gtest/gtest.h>

#include <string>

#include "platform/xpath/xpath.hpp"
#include "query_text.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

constexpr const char* kDoc =
    R"(<r n="0" m="r"><a n="1"><b n="2" m="b"/></a><a n="3"><b/><b n="4"/></a><!--c--></r>)";

std::string eval(const std::string& text) { return xp::testing::run_on(kDoc, text); }

TEST(AttributeScan, GivesWhatOneStepPerNodeGives) {
  struct Case {
    const char* query;
    const char* expected;
  };
  const Case cases[] = {
      {"//@n", "0@|1@|2@|3@|4@"},
      {"//@*", "0@|r@|1@|2@|b@|3@|4@"},
      {"//a//@n", "1@|2@|3@|4@"},
      {"(//a | //b)//@n", "1@|2@|3@|4@"},  // nested bases: each attribute once
      {"//b//@m", "b@"},
      {"//@n[. > 2]", "3@|4@"},
      {"//@n[1]", "0@|1@|2@|3@|4@"},  // positions count per element
      {"//@n[last()]", "0@|1@|2@|3@|4@"},
      {"//@m/../name()", "r|b"},
      {"//@n//@n", ""},
      {"count(//@x)", "0"},
      {"(1, 2)//@n", "error XPTY0019@6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.query), c.expected) << c.query;
  }
}

}  // namespace
