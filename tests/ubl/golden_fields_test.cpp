// The complete field record lists of two small UBL documents, an Invoice and a
// CreditNote, both with sub-lines: business term, value, location and line context in
// the order recorded.
#include <gtest/gtest.h>

#include <vector>

#include "ubl/labels.hpp"
#include "ubl_helpers.hpp"

namespace quorvel::ubl {
namespace {

// Parses two literal documents and compares every recorded field, in order, with a golden list,
// then checks the Invoice structure built from the same input. The records and the structure are
// checked separately because they differ: some values reach only the structure, and some records
// keep the raw text that the structure splits up. A Golden row holds no label, since
// expect_records looks it up from the business term.
struct Golden {
  const char* bt;
  const char* value;
  // A step carries an index such as [2] only where siblings of the same name repeat; a single
  // element has none.
  std::string path;
  std::optional<std::string> context;
};

// Compares position by position, so a changed order fails just like a changed value. An ASSERT
// here leaves only this helper; the calling test continues with its own checks.
void expect_records(const std::vector<FieldRecord>& records, const std::vector<Golden>& golden) {
  // Equal sizes are required first, because the loop uses one index for both vectors.
  ASSERT_EQ(records.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    const FieldRecord& r = records[i];
    EXPECT_EQ(r.bt, golden[i].bt) << "record " << i;
    // This proves that the record agrees with the lookup table, not that the wording is right.
    EXPECT_EQ(r.label, bt_label(golden[i].bt)) << "record " << i;
    EXPECT_EQ(r.value, golden[i].value) << "record " << i;
    EXPECT_EQ(r.path(), golden[i].path) << "record " << i;
    EXPECT_EQ(r.context, golden[i].context) << "record " << i;
  }
}

// The XML declaration has to be the first thing in the text, so nothing may come between the
// opening bracket of the raw string and "<?xml". The content covers both spellings of a charge
// indicator ("1" and "false"), a note with and without a subject code, a SEPA identifier at the
// seller, and sub-lines nested two deep.
const char* const kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</cbc:CustomizationID>
  <cbc:ID>R-1</cbc:ID>
  <cbc:IssueDate>2024-01-31</cbc:IssueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:Note>#ADU#Hinweis eins</cbc:Note>
  <cbc:Note>Zweiter</cbc:Note>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cbc:BuyerReference>04011000-12345-34</cbc:BuyerReference>
  <cac:AccountingSupplierParty><cac:Party>
    <cbc:EndpointID schemeID="EM">s@example.org</cbc:EndpointID>
    <cac:PartyIdentification><cbc:ID schemeID="SEPA">DE98ZZZ09999999999</cbc:ID></cac:PartyIdentification>
    <cac:PartyName><cbc:Name>Handel GmbH</cbc:Name></cac:PartyName>
    <cac:PostalAddress><cbc:StreetName>Weg 1</cbc:StreetName><cbc:CityName>Berlin</cbc:CityName>
      <cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode></cac:Country></cac:PostalAddress>
    <cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AllowanceCharge><cbc:ChargeIndicator>1</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">5.00</cbc:Amount>
    <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent></cac:TaxCategory></cac:AllowanceCharge>
  <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">19.00</cbc:TaxAmount>
    <cac:TaxSubtotal><cbc:TaxableAmount currencyID="EUR">100.00</cbc:TaxableAmount><cbc:TaxAmount currencyID="EUR">19.00</cbc:TaxAmount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>
  </cac:TaxTotal>
  <cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="EUR">119.00</cbc:PayableAmount></cac:LegalMonetaryTotal>
  <cac:InvoiceLine>
    <cbc:ID>1</cbc:ID>
    <cbc:InvoicedQuantity unitCode="C62">2</cbc:InvoicedQuantity>
    <cbc:LineExtensionAmount currencyID="EUR">100.00</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Paket</cbc:Name>
      <cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount currencyID="EUR">50.00</cbc:PriceAmount></cac:Price>
    <cac:SubInvoiceLine><cbc:ID>1.1</cbc:ID><cac:Item><cbc:Name>Teil A</cbc:Name></cac:Item></cac:SubInvoiceLine>
    <cac:SubInvoiceLine><cbc:ID>1.2</cbc:ID>
      <cac:SubInvoiceLine><cbc:ID>1.2.1</cbc:ID></cac:SubInvoiceLine>
    </cac:SubInvoiceLine>
  </cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>2</cbc:ID>
    <cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:Amount currencyID="EUR">1.00</cbc:Amount>
      <cac:TaxCategory><cbc:ID>S</cbc:ID></cac:TaxCategory></cac:AllowanceCharge>
  </cac:InvoiceLine>
</Invoice>
)";

TEST(UblGoldenFields, InvoiceWithSubLines) {
  const Invoice invoice = testing::parse_ok(kInvoice);
  // There is one supplier party, so its path has no index.
  const std::string party = "/Invoice/cac:AccountingSupplierParty/cac:Party";
  // The document has two invoice lines, so the first one needs [1] in each path below it.
  const std::string line1 = "/Invoice/cac:InvoiceLine[1]";
  const std::vector<Golden> golden = {
      {"BT-24", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "/Invoice/cbc:CustomizationID", {}},
      {"BT-1", "R-1", "/Invoice/cbc:ID", {}},
      {"BT-2", "2024-01-31", "/Invoice/cbc:IssueDate", {}},
      {"BT-3", "380", "/Invoice/cbc:InvoiceTypeCode", {}},
      {"BT-22", "#ADU#Hinweis eins", "/Invoice/cbc:Note[1]", {}},
      {"BT-22", "Zweiter", "/Invoice/cbc:Note[2]", {}},
      {"BT-5", "EUR", "/Invoice/cbc:DocumentCurrencyCode", {}},
      {"BT-10", "04011000-12345-34", "/Invoice/cbc:BuyerReference", {}},
      {"BT-34", "s@example.org  [EM]", (party + "/cbc:EndpointID"), {}},
      {"BT-28", "Handel GmbH", (party + "/cac:PartyName/cbc:Name"), {}},
      {"BT-35", "Weg 1", (party + "/cac:PostalAddress/cbc:StreetName"), {}},
      {"BT-37", "Berlin", (party + "/cac:PostalAddress/cbc:CityName"), {}},
      {"BT-40", "DE", (party + "/cac:PostalAddress/cac:Country/cbc:IdentificationCode"), {}},
      {"BT-31", "DE123456789", (party + "/cac:PartyTaxScheme/cbc:CompanyID"), {}},
      {"BT-99", "5.00", "/Invoice/cac:AllowanceCharge/cbc:Amount", {}},
      {"BT-102", "S", "/Invoice/cac:AllowanceCharge/cac:TaxCategory/cbc:ID", {}},
      {"BT-103", "19", "/Invoice/cac:AllowanceCharge/cac:TaxCategory/cbc:Percent", {}},
      {"BT-110", "19.00", "/Invoice/cac:TaxTotal/cbc:TaxAmount", {}},
      {"BT-116", "100.00", "/Invoice/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", {}},
      {"BT-117", "19.00", "/Invoice/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", {}},
      {"BT-118", "S", "/Invoice/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID", {}},
      {"BT-119", "19", "/Invoice/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent", {}},
      {"BT-115", "119.00", "/Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount", {}},
      {"BT-126", "1", (line1 + "/cbc:ID"), "Position 1"},
      {"BT-129", "2", (line1 + "/cbc:InvoicedQuantity"), "Position 1"},
      {"BT-131", "100.00", (line1 + "/cbc:LineExtensionAmount"), "Position 1"},
      {"BT-153", "Paket", (line1 + "/cac:Item/cbc:Name"), "Position 1"},
      {"BT-151", "S", (line1 + "/cac:Item/cac:ClassifiedTaxCategory/cbc:ID"), "Position 1"},
      {"BT-152", "19", (line1 + "/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent"), "Position 1"},
      {"BT-146", "50.00", (line1 + "/cac:Price/cbc:PriceAmount"), "Position 1"},
      {"BT-126", "1.1", (line1 + "/cac:SubInvoiceLine[1]/cbc:ID"), "Position 1.1"},
      {"BT-153", "Teil A", (line1 + "/cac:SubInvoiceLine[1]/cac:Item/cbc:Name"), "Position 1.1"},
      {"BT-126", "1.2", (line1 + "/cac:SubInvoiceLine[2]/cbc:ID"), "Position 1.2"},
      {"BT-126", "1.2.1", (line1 + "/cac:SubInvoiceLine[2]/cac:SubInvoiceLine/cbc:ID"), "Position 1.2.1"},
      {"BT-126", "2", "/Invoice/cac:InvoiceLine[2]/cbc:ID", "Position 2"},
      {"BT-136", "1.00", "/Invoice/cac:InvoiceLine[2]/cac:AllowanceCharge/cbc:Amount", "Position 2"},
  };
  expect_records(invoice.fields, golden);
  // One label is spelled out, since expect_records compares labels only with bt_label.
  EXPECT_EQ(invoice.fields[0].label, "Spezifikationskennung");

  EXPECT_EQ(invoice.format.label, "XRechnung 3.0 · UBL");
  // The sizes are asserted before an element is read, so a missing entry ends the test instead of
  // indexing past the end.
  ASSERT_EQ(invoice.notes.size(), 2u);
  // "#ADU#Hinweis eins" is split into subject and text here, whereas its BT-22 record keeps the
  // whole string.
  EXPECT_EQ(invoice.notes[0].subject, "ADU");
  EXPECT_EQ(invoice.notes[0].text, "Hinweis eins");
  EXPECT_EQ(invoice.seller.name, "Handel GmbH");
  // The seller's only identifier has the scheme SEPA, so it is moved to the payment data as
  // creditor identifier and does not stay in the list of seller identifiers.
  EXPECT_TRUE(invoice.seller.ids.empty());
  EXPECT_EQ(invoice.payment.creditorId, "DE98ZZZ09999999999");
  ASSERT_EQ(invoice.allowancesCharges.size(), 1u);
  // The input says "1", which must count as true just like the word.
  EXPECT_TRUE(invoice.allowancesCharges[0].isCharge);
  ASSERT_EQ(invoice.lines.size(), 2u);
  // Comes from the unitCode attribute of the quantity and can be checked only here, as it has no
  // field record.
  EXPECT_EQ(invoice.lines[0].unit, "C62");
  ASSERT_EQ(invoice.lines[0].subLines.size(), 2u);
  ASSERT_EQ(invoice.lines[0].subLines[1].subLines.size(), 1u);
  // Reached through the second sub-line, which shows that nesting is kept as a tree and not
  // flattened into one list.
  EXPECT_EQ(invoice.lines[0].subLines[1].subLines[0].id, "1.2.1");
  ASSERT_EQ(invoice.lines[1].allowancesCharges.size(), 1u);
  EXPECT_FALSE(invoice.lines[1].allowancesCharges[0].isCharge);
  // The input does give category S for this line allowance, but it is not taken over; only the
  // allowance at document level records its category, as BT-102.
  EXPECT_FALSE(invoice.lines[1].allowancesCharges[0].vatCategory.has_value());
}

// The root has a prefix, which must appear in the recorded paths. Elements that belong to an
// Invoice are mixed in as decoys: InvoiceTypeCode, InvoiceLine, InvoicedQuantity and
// SubInvoiceLine must all be ignored in a CreditNote. No specification identifier is given.
const char* const kCreditNote = R"(<cn:CreditNote xmlns:cn="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>G-7</cbc:ID>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode>
  <cac:PayeeParty>
    <cac:PartyIdentification><cbc:ID schemeID="SEPA">DE98ZZZ1</cbc:ID></cac:PartyIdentification>
    <cac:PartyIdentification><cbc:ID schemeID="0088">4000001</cbc:ID></cac:PartyIdentification>
    <cac:PartyName><cbc:Name>Empfänger AG</cbc:Name></cac:PartyName>
  </cac:PayeeParty>
  <cac:TaxTotal><cbc:TaxAmount currencyID="EUR">1.90</cbc:TaxAmount></cac:TaxTotal>
  <cac:TaxTotal><cbc:TaxAmount currencyID="USD">2.10</cbc:TaxAmount></cac:TaxTotal>
  <cac:InvoiceLine><cbc:ID>X</cbc:ID></cac:InvoiceLine>
  <cac:CreditNoteLine>
    <cbc:ID>1</cbc:ID>
    <cbc:InvoicedQuantity unitCode="C62">9</cbc:InvoicedQuantity>
    <cbc:CreditedQuantity unitCode="H87">1</cbc:CreditedQuantity>
    <cac:SubInvoiceLine><cbc:ID>ignored</cbc:ID></cac:SubInvoiceLine>
    <cac:SubCreditNoteLine><cbc:ID>1.1</cbc:ID><cbc:CreditedQuantity>1</cbc:CreditedQuantity></cac:SubCreditNoteLine>
  </cac:CreditNoteLine>
</cn:CreditNote>)";

TEST(UblGoldenFields, CreditNoteWithSubLine) {
  const Invoice invoice = testing::parse_ok(kCreditNote);
  // The order is that of reading, not of the document: the payee name BT-59 comes before the
  // identifiers although it stands after them in the input. Indexes count all siblings of one
  // name, so the identifier with scheme 0088 keeps [2] after the SEPA one is recorded as BT-90.
  // CreditNoteLine has no index, because the InvoiceLine beside it has another name.
  const std::vector<Golden> golden = {
      {"BT-1", "G-7", "/cn:CreditNote/cbc:ID", {}},
      {"BT-3", "381", "/cn:CreditNote/cbc:CreditNoteTypeCode", {}},
      {"BT-5", "EUR", "/cn:CreditNote/cbc:DocumentCurrencyCode", {}},
      {"BT-6", "USD", "/cn:CreditNote/cbc:TaxCurrencyCode", {}},
      {"BT-59", "Empfänger AG", "/cn:CreditNote/cac:PayeeParty/cac:PartyName/cbc:Name", {}},
      {"BT-90", "DE98ZZZ1", "/cn:CreditNote/cac:PayeeParty/cac:PartyIdentification[1]/cbc:ID", {}},
      {"BT-60", "4000001  [0088]", "/cn:CreditNote/cac:PayeeParty/cac:PartyIdentification[2]/cbc:ID", {}},
      {"BT-110", "1.90", "/cn:CreditNote/cac:TaxTotal[1]/cbc:TaxAmount", {}},
      {"BT-111", "2.10", "/cn:CreditNote/cac:TaxTotal[2]/cbc:TaxAmount", {}},
      {"BT-126", "1", "/cn:CreditNote/cac:CreditNoteLine/cbc:ID", "Position 1"},
      {"BT-129", "1", "/cn:CreditNote/cac:CreditNoteLine/cbc:CreditedQuantity", "Position 1"},
      {"BT-126", "1.1", "/cn:CreditNote/cac:CreditNoteLine/cac:SubCreditNoteLine/cbc:ID", "Position 1.1"},
      {"BT-129", "1", "/cn:CreditNote/cac:CreditNoteLine/cac:SubCreditNoteLine/cbc:CreditedQuantity",
       "Position 1.1"},
  };
  expect_records(invoice.fields, golden);

  EXPECT_EQ(invoice.format.document, "CreditNote");
  // Without an identifier the standard is "unbekannt", and the label still names syntax and
  // document type.
  EXPECT_EQ(invoice.format.label, "unbekannt · UBL (CreditNote)");
  // The decoy InvoiceTypeCode with 380 comes first in the input and must not win.
  EXPECT_EQ(invoice.typeCode, "381");
  EXPECT_EQ(invoice.payment.creditorId, "DE98ZZZ1");
  ASSERT_TRUE(invoice.payee.has_value());
  // Two identifiers were given; the SEPA one went to payment.creditorId, so one is left.
  ASSERT_EQ(invoice.payee->ids.size(), 1u);
  EXPECT_EQ(invoice.payee->ids[0].scheme, "0088");
  // The currency decides between the two totals: EUR matches the document currency and gives
  // BT-110, USD matches the tax currency and gives BT-111.
  EXPECT_EQ(invoice.totals.taxTotal, "1.90");
  EXPECT_EQ(invoice.totals.taxTotalTaxCurrency, "2.10");
  // The InvoiceLine with the identifier X is not counted.
  ASSERT_EQ(invoice.lines.size(), 1u);
  // Taken from CreditedQuantity; the InvoicedQuantity before it has C62.
  EXPECT_EQ(invoice.lines[0].unit, "H87");
  // Only SubCreditNoteLine counts as a sub-line here, so the one named "ignored" is missing.
  ASSERT_EQ(invoice.lines[0].subLines.size(), 1u);
  EXPECT_FALSE(invoice.lines[0].statusReason.has_value());
  // The link between a line and its sub-line is expressed by subLines alone; this top-level line
  // has no parent identifier.
  EXPECT_FALSE(invoice.lines[0].parentLineId.has_value());
}

}  // namespace
}  // namespace quorvel::ubl
