// Predicates decided by the name alone are computed once per name: the results, their
// order, positional selections and errors match the same predicates written so that they
// are evaluated for every node (name(.) instead of name()).
#include <gtest/gtest.h>

#include <string>

#include "platform/xpath/xpath.hpp"

namespace xp = quorvel::platform::xpath;

namespace {

constexpr const char* kDoc =
    R"(<r xmlns:p="urn:p" xmlns:q="urn:p" xmlns:s="urn:s"><p:Amount c="1">1</p:Amount><q:Amount>2</q:Amount>)"
    R"(<s:Amount p:c="2">3</s:Amount><Amount>4</Amount><x><p:Amount>5</p:Amount><PriceAmount>6</PriceAmount></x>)"
    R"(<?Amount t?></r>)";

std::string eval(const std::string& text) {
  xp::DocumentStore store;
  const xp::DocId doc = *store.add_document(kDoc);
  xp::StaticContext sc;
  sc.declare_namespace("p", "urn:p");
  auto q = xp::compile(store, sc, text);
  if (!q) return "error " + q.error().code;
  auto r = xp::run(store, *q, store.document_node(doc));
  if (!r) return "error " + r.error().code + "@" + std::to_string(r.error().position);
  std::string out;
  for (const xp::Item& i : *r) out += *xp::string_value(store, i) + "|";
  return out;
}

TEST(NamePredicates, GiveWhatAnEvaluationPerNodeGives) {
  struct Case {
    const char* by_name;
    const char* per_node;
    const char* expected;
  };
  const Case cases[] = {
      {"//*[ends-with(name(), 'Amount')]", "//*[ends-with(name(.), 'Amount')]", "1|2|3|4|5|6|"},
      {"//*[name() = 'p:Amount']", "//*[name(.) = 'p:Amount']", "1|5|"},
      {"//*[namespace-uri() = 'urn:p' and local-name() = 'Amount']",
       "//*[namespace-uri(.) = 'urn:p' and local-name(.) = 'Amount']", "1|2|5|"},
      {"//node()[local-name() = 'Amount']", "//node()[local-name(.) = 'Amount']", "1|2|3|4|5|t|"},
      {"//@*[local-name() = 'c']", "//@*[local-name(.) = 'c']", "1|2|"},
      // a number selects by position, counted among the step's nodes of each parent
      {"/r/*[if (local-name() = 'x') then 5 else 1]", "/r/*[if (local-name(.) = 'x') then 5 else 1]", "1|56|"},
      {"//*[not(ends-with(name(), 'Amount'))][starts-with(name(), 'x')]",
       "//*[not(ends-with(name(.), 'Amount'))][starts-with(name(.), 'x')]", "56|"},
      {"//*[ends-with(name(), 1)]", "//*[ends-with(name(.), 1)]", "error XPTY0004@4"},
      // a name test beside a test of the node itself: only the name test is kept by name
      {"//*[ends-with(name(), 'Amount') and . > 2]", "//*[ends-with(name(.), 'Amount') and . > 2]", "3|4|5|6|"},
      {"//*[starts-with(name(), 'x') or @c]", "//*[starts-with(name(.), 'x') or @c]", "1|56|"},
      {"//*[ends-with(name(), 'Amount') and not(ends-with(name(), 'PriceAmount')) and not(parent::x)]",
       "//*[ends-with(name(.), 'Amount') and not(ends-with(name(.), 'PriceAmount')) and not(parent::x)]",
       "1|2|3|4|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.by_name), c.expected) << c.by_name;
    EXPECT_EQ(eval(c.per_node), c.expected) << c.per_node;
  }
}

}  // namespace
