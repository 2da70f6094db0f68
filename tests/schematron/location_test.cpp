// The readable form of an engine path.
#include <gtest/gtest.h>

#include "schematron/evaluate.hpp"

namespace quorvel::schematron {
namespace {

TEST(ReadableLocation, DropsNamespacesAndFirstPositions) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Q{urn:oasis:names:specification:ubl:schema:xsd:Invoice-2}Invoice[1]/"
       "Q{urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2}InvoiceLine[2]",
       "/Invoice/InvoiceLine[2]"},
      {"/", "/"},
      {"/Q{u}a[1]/@Q{urn:x}id", "/a/@Qid"},
      {"/Q{u}a[1]/@id", "/a/@id"},
      {"/Q{u}a[1]/text()[2]", "/a/text()[2]"},
      {"/Q{u}a[1]/Q{unclosed", "/a/"},
      {"/a}b", "/ab"},
  };
  for (const auto& [path, readable] : cases) EXPECT_EQ(readable_location(path), readable) << path;
}

}  // namespace
}  // namespace quorvel::schematron

namespace quorvel::schematron {
namespace {

TEST(RuleContext, SplitsAtTopLevelBarsAndSearchesRelativePartsFromTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"cac:InvoiceLine | /ubl:Invoice", "//(cac:InvoiceLine) | /ubl:Invoice"},
      {"a[b | c]|d", "//(a[b | c]) | //(d)"},
      {"a[@x = '|'] | \"b|\"", "//(a[@x = '|']) | //(\"b|\")"},
      {" | /x | ", "/x"},
      {"f(a|b)", "//(f(a|b))"},
      {"", ""},
  };
  for (const auto& [context, joined] : cases) EXPECT_EQ(join_rule_context(context), joined) << context;
}

}  // namespace
}  // namespace quorvel::schematron
