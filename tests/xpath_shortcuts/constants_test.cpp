// Kept values of document constants: one compiled query run with many context nodes, and
// over two documents in turn, gives what a fresh evaluation would give each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xpath/xpath.hpp"
#include "query_text.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

constexpr const char* kFirst = R"(<r v="one"><a n="1">x</a><a n="2">y</a><a n="3">x</a><b/></r>)";
constexpr const char* kSecond = R"(<r v="two"><a n="7">z</a><b/><b/></r>)";

class Constants : public ::testing::Test {
 protected:
  void SetUp() override {
    first = *store.add_document(kFirst);
    second = *store.add_document(kSecond);
  }

  std::vector<xp::Item> select(xp::DocId doc, const std::string& path) {
    auto q = xp::compile(store, sc, path);
    return *xp::run(store, *q, store.document_node(doc));
  }


  // The results of one compiled query for each a element of the first document, then each
  // element of the second, then the first again, joined by " ; ".
  std::string across_runs(const std::string& text) {
    auto q = xp::compile(store, sc, text);
    if (!q) return "error " + q.error().code;
    std::string out;
    for (const auto& [doc, path] : {std::pair{first, "//a"}, std::pair{second, "//*"}, std::pair{first, "//a"}}) {
      for (const xp::Item& node : select(doc, path)) {
        if (!out.empty()) out += " ; ";
        out += xp::testing::render(store, xp::run(store, *q, node));
      }
    }
    return out;
  }

  xp::DocumentStore store;
  xp::StaticContext sc;
  xp::DocId first = 0;
  xp::DocId second = 0;
};

TEST_F(Constants, KeptValuesFollowTheDocumentAndTheFocus) {
  const char* const kNotNodes =
      "error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13 ; "
      "error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13 ; error XPTY0019@13";
  struct Case {
    const char* query;
    const char* expected;
  };
  const Case cases[] = {
      // wholly constant
      {"string(/r/@v)", "one ; one ; one ; two ; two ; two ; two ; one ; one ; one"},
      {"count(//a)", "3 ; 3 ; 3 ; 1 ; 1 ; 1 ; 1 ; 3 ; 3 ; 3"},
      {"exists(/r/b[2])", "false ; false ; false ; true ; true ; true ; true ; false ; false ; false"},
      // a constant beside the focus
      {"@n = /r/a[last()]/@n", "false ; false ; true ; false ; true ; false ; false ; false ; false ; true"},
      {"not(@n) or /r/a/@n", "true ; true ; true ; true ; true ; true ; true ; true ; true ; true"},
      {"let $g := /r/a return count($g[@n < 3]) + count(*)", "2 ; 2 ; 2 ; 3 ; 0 ; 0 ; 0 ; 2 ; 2 ; 2"},
      {"let $here := . return count(/r/a[. = $here])", "2 ; 1 ; 2 ; 1 ; 1 ; 0 ; 0 ; 2 ; 1 ; 2"},
      // constants within an iteration, and values bound per item
      {"string-join(for $i in (1, 2) return string(/r/a[$i]/@n), ',')",
       "1,2 ; 1,2 ; 1,2 ; 7, ; 7, ; 7, ; 7, ; 1,2 ; 1,2 ; 1,2"},
      {"some $x in /r/a satisfies $x/@n = 3", "true ; true ; true ; false ; false ; false ; false ; true ; true ; true"},
      {"every $x in //b satisfies empty($x/*)", "true ; true ; true ; true ; true ; true ; true ; true ; true ; true"},
      // a constant after "/" gives its nodes once, whatever the left side
      {"count(//(/r/a))", "3 ; 3 ; 3 ; 1 ; 1 ; 1 ; 1 ; 3 ; 3 ; 3"},
      {"string-join(//a/(/r/a/@n), ',')", "1,2,3 ; 1,2,3 ; 1,2,3 ; 7 ; 7 ; 7 ; 7 ; 1,2,3 ; 1,2,3 ; 1,2,3"},
      {"count((/r, 1)/(/r/a))", kNotNodes},
      {"count((1, /r)/(/r/a))", kNotNodes},
      // constants written alike share a value; those that differ in a name or a literal do not
      {"count(/r/a[. = 'x']) * 10 + count(/r/a[. = 'x'])", "22 ; 22 ; 22 ; 0 ; 0 ; 0 ; 0 ; 22 ; 22 ; 22"},
      {"count(/r/a[. = 'x']) * 10 + count(/r/a[. = 'y'])", "21 ; 21 ; 21 ; 0 ; 0 ; 0 ; 0 ; 21 ; 21 ; 21"},
      {"count(//a) * 10 + count(//b)", "31 ; 31 ; 31 ; 12 ; 12 ; 12 ; 12 ; 31 ; 31 ; 31"},
      {"count(/r/a[@n < 3]) * 10 + count(/r/a[@n <= 3])", "23 ; 23 ; 23 ; 0 ; 0 ; 0 ; 0 ; 23 ; 23 ; 23"},
      // errors are raised again on every run, at the same place
      {"exactly-one(/r/a)", "error FORG0005@0 ; error FORG0005@0 ; error FORG0005@0 ; z ; z ; z ; z ; "
                            "error FORG0005@0 ; error FORG0005@0 ; error FORG0005@0"},
      {"if (/r/b) then name() else ()", "a ; a ; a ; r ; a ; b ; b ; a ; a ; a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(across_runs(c.query), c.expected) << c.query;
  }
}

}  // namespace
