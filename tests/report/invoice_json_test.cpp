// The invoice model as JSON: texts as held, nulls and left-out keys, the line tree.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "invoice_json.hpp"

namespace quorvel::app {
namespace {

TEST(InvoiceJson, ValuesStayTextsAndAbsentOnesAreNull) {
  nlohmann::json json = invoice_to_json(fixture::small_invoice());
  // Amounts and quantities pass through as the texts they were: "100" gains no decimals and "1E2"
  // is not turned into 100.
  EXPECT_EQ(json["totals"]["taxExclusive"], "100");
  EXPECT_EQ(json["lines"][0]["quantity"], "1E2");
  EXPECT_TRUE(json["payee"].is_null());
  EXPECT_TRUE(json["taxRepresentative"].is_null());
  // The contact is an object with three nulls although the fixture sets none of its fields, so
  // readers can rely on the keys.
  EXPECT_EQ(json["buyer"]["contact"].dump(), R"({"email":null,"name":null,"phone":null})");
  EXPECT_EQ(json["notes"], nlohmann::json::array());
  EXPECT_EQ(json["lines"].size(), 1u);
  EXPECT_EQ(json["lines"][0]["subLines"][0]["id"], "1.1");
  // A line without sub-lines gets an empty array and not null, so a walk down the tree can end on
  // empty().
  EXPECT_EQ(json["lines"][0]["subLines"][0]["subLines"], nlohmann::json::array());
}

TEST(InvoiceJson, SchemeAndContextAreLeftOutWhenAbsent) {
  // Unlike most absent values, a missing scheme loses its key altogether. Readers have to test for
  // the key instead of comparing with null.
  EXPECT_EQ(identifier_to_json({"4000001000005", std::nullopt}).dump(), R"({"value":"4000001000005"})");
  EXPECT_EQ(identifier_to_json({"x", "0088"}).dump(), R"({"scheme":"0088","value":"x"})");
  ubl::Invoice invoice = fixture::small_invoice();
  // Appended after the fixture's own field, which has no context, so one document shows both
  // cases.
  invoice.fields.push_back({"BT-126", "Positionsnummer", "1", nullptr, "/Invoice/cac:InvoiceLine[1]/cbc:ID", "Position 1"});
  nlohmann::json json = invoice_to_json(invoice);
  EXPECT_FALSE(json["fields"][0].contains("context"));
  EXPECT_EQ(json["fields"][1]["context"], "Position 1");
}

TEST(InvoiceJson, AttachmentWithoutContent) {
  ubl::Attachment by_uri;
  by_uri.uri = "https://example.org/a.pdf";
  // The lambda builds an invoice with just this attachment inside the expression. Without content
  // there is no hash and no size, while the address is kept.
  EXPECT_EQ(invoice_to_json([&] {
              ubl::Invoice invoice;
              invoice.attachments.push_back(by_uri);
              return invoice;
            }())["attachments"][0]
                .dump(),
            R"({"description":null,"filename":null,"hasContent":false,"id":null,"mime":null,"sha256":null,)"
            R"("size":null,"uri":"https://example.org/a.pdf"})");
}

TEST(InvoiceJson, DeepLineTreeIsWrittenWithoutRecursion) {
  // Recursion with one call per level could exhaust the stack at this depth, so the writer has to
  // walk the tree with a loop.
  constexpr int kDepth = 100000;
  ubl::Invoice invoice;
  invoice.lines.emplace_back();
  // Points into a vector that gets no second element, so no later growth moves the line it points
  // to. Each step adds one sub-line and descends into it.
  ubl::InvoiceLine* current = &invoice.lines.back();
  for (int i = 0; i < kDepth; ++i) {
    current->id = std::to_string(i);
    current->subLines.emplace_back();
    current = &current->subLines.back();
  }
  nlohmann::json json = invoice_to_json(invoice);
  // The check also walks by pointer in a loop. The first line is depth 0 and the innermost has no
  // sub-lines, so kDepth steps pass through kDepth + 1 lines.
  const nlohmann::json* node = &json["lines"][0];
  int depth = 0;
  while (!(*node)["subLines"].empty()) {
    node = &(*node)["subLines"][0];
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
}  // namespace quorvel::app
