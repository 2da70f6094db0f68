// Edge cases of the UBL mapping: notes, charge indicators, tax schemes, tax totals,
// references, names and deeply nested sub-lines.
#include <gtest/gtest.h>

#include "ubl/ubl_mapping.hpp"
#include "ubl_helpers.hpp"

namespace quorvel::ubl {
namespace {

using testing::parse_ok;
using testing::ubl_invoice;

// The body gives IssueDate before ID, yet BT-1 is recorded before BT-2: records follow the order
// in which the mapping reads its terms, not document order. Checks on fixed indexes of `fields`
// elsewhere in these tests depend on that.
TEST(UblMapping, RecordsFollowTheSteps) {
  const Invoice invoice = parse_ok(ubl_invoice("<cbc:IssueDate>2024-01-01</cbc:IssueDate><cbc:ID>7</cbc:ID>"));
  // Must be an ASSERT: parse_ok returns an empty Invoice after a failed parse, and the indexing
  // below would then read past the end.
  ASSERT_EQ(invoice.fields.size(), 2u);
  EXPECT_EQ(invoice.fields[0].bt, "BT-1");
  EXPECT_EQ(invoice.fields[1].bt, "BT-2");
}

// A leading code between two hashes becomes the subject, and the trimmed rest becomes the note:
// "#AAI#  Text  " gives "AAI" and "Text". Codes of two and three ASCII letters or digits pass.
// With four characters, none, a space, a hyphen, an umlaut or no closing hash, there is no subject
// and the whole text stays in the note, hashes included.
TEST(UblMapping, NoteSubjects) {
  struct Case {
    const char* text;
    std::optional<std::string> subject;
    std::string note;
  };
  // "#ZZZ#" keeps its note although the text is empty, since the subject alone is content. The
  // texts go into the XML unescaped, so a new case must not hold a bare "<" or "&".
  const Case cases[] = {
      {"#AAI#  Text  ", "AAI", "Text"},
      {"#A1#x", "A1", "x"},
      {"#ZZZ#", "ZZZ", ""},
      {"#ABCD#x", std::nullopt, "#ABCD#x"},
      {"##x", std::nullopt, "##x"},
      {"#A B#x", std::nullopt, "#A B#x"},
      {"#A-B#x", std::nullopt, "#A-B#x"},
      {"#Ä#x", std::nullopt, "#Ä#x"},
      {"#ABC", std::nullopt, "#ABC"},
  };
  for (const Case& c : cases) {
    const Invoice invoice = parse_ok(ubl_invoice(std::string("<cbc:Note>") + c.text + "</cbc:Note>"));
    ASSERT_EQ(invoice.notes.size(), 1u) << c.text;
    EXPECT_EQ(invoice.notes[0].subject, c.subject) << c.text;
    EXPECT_EQ(invoice.notes[0].text, c.note) << c.text;
    // A split note still gives one record, BT-22; the subject gets no record of its own.
    ASSERT_EQ(invoice.fields.size(), 1u);
    EXPECT_EQ(invoice.fields[0].bt, "BT-22");
  }
  // A note of nothing but whitespace is dropped entirely, leaving neither a note nor a record.
  const Invoice blank = parse_ok(ubl_invoice("<cbc:Note>   </cbc:Note>"));
  EXPECT_TRUE(blank.notes.empty());
  EXPECT_TRUE(blank.fields.empty());
}

// The reading is wider than xs:boolean: "true" in any of the tried letter cases and "1" mean a
// charge, with surrounding spaces ignored. Other texts, an empty element and a missing element all
// mean an allowance.
TEST(UblMapping, ChargeIndicatorReadsAsXsBoolean) {
  struct Case {
    const char* indicator;  // nullptr: no element
    bool charge;
  };
  const Case cases[] = {{"true", true}, {"TRUE", true}, {" True ", true}, {"1", true},    {" 1 ", true},
                        {"false", false}, {"0", false},  {"yes", false},  {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    // An empty string still builds an empty element, while nullptr builds none, so the two last
    // cases test different documents.
    const std::string indicator =
        c.indicator ? std::string("<cbc:ChargeIndicator>") + c.indicator + "</cbc:ChargeIndicator>" : "";
    const Invoice invoice =
        parse_ok(ubl_invoice("<cac:AllowanceCharge>" + indicator + "<cbc:Amount>3</cbc:Amount></cac:AllowanceCharge>"));
    ASSERT_EQ(invoice.allowancesCharges.size(), 1u);
    EXPECT_EQ(invoice.allowancesCharges[0].isCharge, c.charge) << (c.indicator ? c.indicator : "(none)");
    ASSERT_EQ(invoice.fields.size(), 1u);
    // The flag also picks the term of the amount's record, so a misread indicator would file the
    // amount under the wrong term as well.
    EXPECT_EQ(invoice.fields[0].bt, c.charge ? "BT-99" : "BT-92");
  }
}

// Both parties carry the same two tax schemes, so a difference in the result can come only from
// the party's role. The scheme "vat" is matched despite its lower case; the other scheme gives the
// seller a tax registration, while the buyer has no such term and the number is dropped.
TEST(UblMapping, VatIdentifierAndTaxNumber) {
  const std::string schemes =
      "<cac:PartyTaxScheme><cbc:CompanyID>DE1</cbc:CompanyID><cac:TaxScheme><cbc:ID>vat</cbc:ID></cac:TaxScheme>"
      "</cac:PartyTaxScheme><cac:PartyTaxScheme><cbc:CompanyID>12/345</cbc:CompanyID><cac:TaxScheme><cbc:ID>FC</cbc:ID>"
      "</cac:TaxScheme></cac:PartyTaxScheme>";
  const Invoice invoice =
      parse_ok(ubl_invoice("<cac:AccountingSupplierParty><cac:Party>" + schemes +
                           "</cac:Party></cac:AccountingSupplierParty><cac:AccountingCustomerParty><cac:Party>" +
                           schemes + "</cac:Party></cac:AccountingCustomerParty>"));
  EXPECT_EQ(invoice.seller.vatId, "DE1");
  EXPECT_EQ(invoice.seller.taxRegId, "12/345");
  EXPECT_EQ(invoice.buyer.vatId, "DE1");
  EXPECT_FALSE(invoice.buyer.taxRegId.has_value());
  // Two seller records and one for the buyer: the buyer's "12/345" leaves no record either,
  // otherwise there would be four.
  ASSERT_EQ(invoice.fields.size(), 3u);
  EXPECT_EQ(invoice.fields[2].bt, "BT-48");
}

// Document and tax currency are both EUR here, so no total can count as the one in a separate tax
// currency. The first total names EUR and the second names no currency; both are read as BT-110,
// and the later one wins, hence "2".
TEST(UblMapping, TaxTotalsByCurrency) {
  const Invoice invoice = parse_ok(ubl_invoice(
      "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>EUR</cbc:TaxCurrencyCode>"
      "<cac:TaxTotal><cbc:TaxAmount currencyID='EUR'>1</cbc:TaxAmount></cac:TaxTotal>"
      "<cac:TaxTotal><cbc:TaxAmount>2</cbc:TaxAmount></cac:TaxTotal>"));
  EXPECT_EQ(invoice.totals.taxTotal, "2");
  EXPECT_FALSE(invoice.totals.taxTotalTaxCurrency.has_value());
  // Both totals are recorded even though just the last amount survives in the model. They follow
  // the records of the two currency codes.
  EXPECT_EQ(invoice.fields[2].bt, "BT-110");
  EXPECT_EQ(invoice.fields[3].bt, "BT-110");
  // The document has no monetary totals, and the payable amount is left absent instead of being
  // worked out from the tax totals.
  EXPECT_FALSE(invoice.totals.payable.has_value());
}

// The three references show how the type code and content decide: code 130, read with its spaces
// trimmed, makes the ID the invoiced object and not an attachment; the others become attachments,
// one by link and one with embedded content but no ID.
TEST(UblMapping, InvoicedObjectAndAttachments) {
  const Invoice invoice = parse_ok(ubl_invoice(
      "<cac:AdditionalDocumentReference><cbc:ID>OBJ</cbc:ID><cbc:DocumentTypeCode> 130 </cbc:DocumentTypeCode>"
      "</cac:AdditionalDocumentReference>"
      "<cac:AdditionalDocumentReference><cbc:ID>A1</cbc:ID><cac:Attachment><cac:ExternalReference><cbc:URI>"
      "https://x</cbc:URI></cac:ExternalReference></cac:Attachment></cac:AdditionalDocumentReference>"
      "<cac:AdditionalDocumentReference><cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode='text/plain' "
      "filename='a.txt'>SGFsbG8=</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>"
      "</cac:AdditionalDocumentReference>"));
  EXPECT_EQ(invoice.invoicedObject, "OBJ");
  ASSERT_EQ(invoice.attachments.size(), 2u);
  EXPECT_EQ(invoice.attachments[0].uri, "https://x");
  EXPECT_FALSE(invoice.attachments[0].hasContent);
  EXPECT_FALSE(invoice.attachments[1].id.has_value());
  EXPECT_TRUE(invoice.attachments[1].hasContent);
  // The size counts decoded bytes: eight base64 characters give the five of "Hallo".
  EXPECT_EQ(invoice.attachments[1].size, 5u);
  // Contents are kept apart from the attachments, and the linked one adds no entry. The content of
  // attachments[1] is therefore at index 0, so the two lists can't be paired by index.
  EXPECT_EQ(invoice.attachmentContents, std::vector<std::string>{"Hallo"});
  ASSERT_EQ(invoice.fields.size(), 4u);
  EXPECT_EQ(invoice.fields[0].bt, "BT-18");
  // The record of an embedded file shows its name and MIME type instead of its content.
  EXPECT_EQ(invoice.fields[3].value, "a.txt (text/plain)");
}

// With no legal name in the party, its trading name fills `name`. The identifier is recorded first
// although the name comes first in the XML.
TEST(UblMapping, TradingNameStandsInForAMissingLegalName) {
  const Invoice invoice = parse_ok(ubl_invoice(
      "<cac:AccountingCustomerParty><cac:Party><cac:PartyName><cbc:Name>Kunde</cbc:Name></cac:PartyName>"
      "<cac:PartyIdentification><cbc:ID schemeID='SEPA'>X</cbc:ID></cac:PartyIdentification>"
      "</cac:Party></cac:AccountingCustomerParty>"));
  EXPECT_EQ(invoice.buyer.name, "Kunde");
  ASSERT_EQ(invoice.buyer.ids.size(), 1u);  // the buyer keeps a SEPA identifier
  ASSERT_EQ(invoice.fields.size(), 2u);
  EXPECT_EQ(invoice.fields[0].bt, "BT-46");
  // The record keeps the term the text was read from, BT-45, even though the value ends up in
  // `buyer.name`.
  EXPECT_EQ(invoice.fields[1].bt, "BT-45");
  // A SEPA identifier on the buyer must not be mistaken for the payee side's creditor identifier.
  EXPECT_FALSE(invoice.payment.creditorId.has_value());
}

// Empty elements are treated differently by kind: a classification without a code is dropped,
// while an item property without a name or value is kept as an attribute with empty texts.
TEST(UblMapping, LineItemDetails) {
  const Invoice invoice = parse_ok(ubl_invoice(
      "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cac:Item>"
      "<cac:CommodityClassification><cbc:ItemClassificationCode listID='STI'>123</cbc:ItemClassificationCode>"
      "</cac:CommodityClassification><cac:CommodityClassification><cbc:ItemClassificationCode/>"
      "</cac:CommodityClassification><cac:AdditionalItemProperty/></cac:Item>"
      "<cac:Price><cbc:PriceAmount>9</cbc:PriceAmount><cac:AllowanceCharge><cbc:ChargeIndicator>true"
      "</cbc:ChargeIndicator><cbc:Amount>1</cbc:Amount><cbc:BaseAmount>10</cbc:BaseAmount></cac:AllowanceCharge>"
      "</cac:Price></cac:InvoiceLine>"));
  ASSERT_EQ(invoice.lines.size(), 1u);
  const InvoiceLine& line = invoice.lines[0];
  ASSERT_EQ(line.classifications.size(), 1u);
  EXPECT_EQ(line.classifications[0].scheme, "STI");
  ASSERT_EQ(line.attributes.size(), 1u);
  EXPECT_EQ(line.attributes[0].name, "");
  // The amount counts as a price discount even though its ChargeIndicator says true: inside a
  // price the indicator is not consulted. The base amount becomes the gross price.
  EXPECT_EQ(line.priceDiscount, "1");
  EXPECT_EQ(line.grossPrice, "10");
  std::vector<std::string> bts;
  for (const FieldRecord& r : invoice.fields) bts.emplace_back(r.bt);
  // Neither the empty classification nor the empty attribute leaves a record. The classification's
  // BT-158 stands before the price terms, again by the mapping's order.
  EXPECT_EQ(bts, (std::vector<std::string>{"BT-126", "BT-158", "BT-146", "BT-147", "BT-148"}));
  EXPECT_EQ(invoice.fields[1].value, "123");
}

// A nesting far beyond the bound is read to the bound, without recursion, in linear time,
// with one parse warning that names the line whose sub-lines were left unread.
TEST(UblMapping, DeeplyNestedSubLinesAreBounded) {
  constexpr int kLevels = 20000;
  std::string body = "<cac:InvoiceLine><cbc:ID>0</cbc:ID>";
  for (int i = 0; i < kLevels; ++i) body += "<cac:SubInvoiceLine><cbc:ID>x</cbc:ID>";
  for (int i = 0; i < kLevels; ++i) body += "</cac:SubInvoiceLine>";
  body += "</cac:InvoiceLine><cac:InvoiceLine><cbc:ID>2</cbc:ID></cac:InvoiceLine>";
  const Invoice invoice = parse_ok(ubl_invoice(body));
  ASSERT_EQ(invoice.lines.size(), 2u);
  // Counts the steps below the top line, so the top line is depth 0 and the bound applies to
  // sub-line levels alone.
  std::size_t depth = 0;
  for (const InvoiceLine* at = &invoice.lines[0]; !at->subLines.empty(); at = &at->subLines[0]) ++depth;
  EXPECT_EQ(depth, kMaxSubLineDepth);
  // One record for each ID that is read: the top line, its kMaxSubLineDepth nested sub-lines and
  // the second invoice line. With a bound of 16 that makes 18.
  EXPECT_EQ(invoice.fields.size(), kMaxSubLineDepth + 2);
  // Reaching the bound ends the descent in that line only; the next invoice line is still read.
  EXPECT_EQ(invoice.fields.back().context, "Position 2");
  // Builds the position of the last line that was read: "Position 1" followed by ".1" once per
  // level.
  std::string deepest = "Position 1";
  for (std::size_t i = 0; i < kMaxSubLineDepth; ++i) deepest += ".1";
  // The expected text spells out 16, so a change of kMaxSubLineDepth needs this text changed too.
  EXPECT_EQ(invoice.parseWarnings,
            std::vector<std::string>{deepest + ": Unterpositionen, die tiefer als 16 Ebenen verschachtelt sind, "
                                               "wurden nicht gelesen."});
}

// The innermost line sits exactly at the bound and has no sub-lines. The warning depends on
// something being left unread, not on reaching the bound. The one extra record belongs to the top
// line.
TEST(UblMapping, SubLinesAtTheBoundGiveNoWarning) {
  std::string body = "<cac:InvoiceLine><cbc:ID>0</cbc:ID>";
  for (std::size_t i = 0; i < kMaxSubLineDepth; ++i) body += "<cac:SubInvoiceLine><cbc:ID>x</cbc:ID>";
  for (std::size_t i = 0; i < kMaxSubLineDepth; ++i) body += "</cac:SubInvoiceLine>";
  const Invoice invoice = parse_ok(ubl_invoice(body + "</cac:InvoiceLine>"));
  EXPECT_EQ(invoice.fields.size(), kMaxSubLineDepth + 1);
  EXPECT_TRUE(invoice.parseWarnings.empty());
}

// A CreditNote has no root due date: its BT-9 is the first payment means' due date.
TEST(UblMapping, CreditNoteDueDateComesFromThePaymentMeans) {
  // The first payment means has no due date, so the search must go on to the second; the third
  // shows that a later date does not replace the one found.
  const std::string means =
      "<cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode></cac:PaymentMeans>"
      "<cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode>"
      "<cbc:PaymentDueDate>2024-02-01</cbc:PaymentDueDate></cac:PaymentMeans>"
      "<cac:PaymentMeans><cbc:PaymentDueDate>2024-03-01</cbc:PaymentDueDate></cac:PaymentMeans>";
  const Invoice credit_note = parse_ok(
      std::string("<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\"") +
      testing::kUblNamespaces + ">" + means + "</CreditNote>");
  EXPECT_EQ(credit_note.payment.dueDate, "2024-02-01");
  ASSERT_FALSE(credit_note.fields.empty());
  // BT-9 comes ahead of the payment means' own records, in the place the due date has among the
  // terms.
  EXPECT_EQ(credit_note.fields[0].bt, "BT-9");
  // The step's index is one-based and counts every PaymentMeans, including the first one without a
  // date.
  EXPECT_EQ(credit_note.fields[0].path(), "/CreditNote/cac:PaymentMeans[2]/cbc:PaymentDueDate");
  // An invoice keeps its root due date and ignores the payment means' one.
  EXPECT_FALSE(parse_ok(ubl_invoice(means)).payment.dueDate.has_value());
  EXPECT_EQ(parse_ok(ubl_invoice("<cbc:DueDate>2024-04-01</cbc:DueDate>" + means)).payment.dueDate, "2024-04-01");
}

}  // namespace
}  // namespace quorvel::ubl
