// The line tree survives copies and destruction at any depth, and an empty invoice starts
// with everything absent.
#include <gtest/gtest.h>

#include "ubl/model.hpp"

namespace quorvel::ubl {
namespace {

// A chain of `depth` lines, each the only sub-line of the one above.
InvoiceLine chain(std::size_t depth) {
  InvoiceLine top;
  top.id = "0";
  InvoiceLine* at = &top;
  for (std::size_t i = 1; i < depth; ++i) {
    at->subLines.emplace_back();
    at = &at->subLines.back();
    at->id = std::to_string(i);
  }
  return top;
}

std::size_t depth_of(const InvoiceLine& line) {
  std::size_t depth = 1;
  for (const InvoiceLine* at = &line; !at->subLines.empty(); at = &at->subLines.front()) ++depth;
  return depth;
}

TEST(LineTree, DeepChainIsCopiedAndDestroyedWithoutRecursion) {
  constexpr std::size_t kDepth = 300000;
  InvoiceLine top = chain(kDepth);
  InvoiceLine copy = top;
  EXPECT_EQ(depth_of(copy), kDepth);
  const InvoiceLine* deepest = &copy;
  while (!deepest->subLines.empty()) deepest = &deepest->subLines.front();
  EXPECT_EQ(deepest->id, std::to_string(kDepth - 1));
  InvoiceLine assigned;
  assigned = copy;
  assigned = chain(3);  // the deep old tree is released by the assignment
  EXPECT_EQ(depth_of(assigned), 3u);
}

TEST(LineTree, CopyKeepsValuesAndOrderOfSubLines) {
  InvoiceLine line;
  line.id = "1";
  line.attributes.push_back({"Farbe", "rot"});
  for (const char* id : {"1.1", "1.2"}) {
    InvoiceLine sub;
    sub.id = id;
    line.subLines.push_back(sub);
  }
  line.subLines[1].subLines.emplace_back();
  line.subLines[1].subLines[0].name = "tief";
  const InvoiceLine copy = line;
  ASSERT_EQ(copy.subLines.size(), 2u);
  EXPECT_EQ(copy.attributes[0].value, "rot");
  EXPECT_EQ(copy.subLines[0].id, "1.1");
  EXPECT_EQ(copy.subLines[1].id, "1.2");
  EXPECT_EQ(copy.subLines[1].subLines[0].name, "tief");
}

TEST(InvoiceModel, EmptyInvoiceHasNothingSet) {
  const Invoice invoice;
  EXPECT_TRUE(invoice.format.syntax.empty());
  EXPECT_FALSE(invoice.format.einvoiceCapable);
  EXPECT_FALSE(invoice.payee.has_value());
  EXPECT_FALSE(invoice.totals.payable.has_value());
  EXPECT_TRUE(invoice.lines.empty());
  EXPECT_TRUE(invoice.fields.empty());
}

}  // namespace
}  // namespace quorvel::ubl
