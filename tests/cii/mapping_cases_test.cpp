// The CII mapping's decisions that small documents pin: dates by format code, charge
// indicators, which occurrence a field keeps, where a mandate goes, which tax total counts,
// and the lines' numbering and placement as read from XML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cii/cii_test_support.hpp"
#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {
namespace {

using testing::cii_with_agreement;
using testing::cii_with_settlement;
using testing::cii_with_transaction;
using testing::parse_cii;
using testing::recorded_terms;
using Terms = std::vector<std::string>;

// convert_cii_date never reports an error: a text that does not fit its format code comes back
// unchanged, so the reader of the invoice still sees what the sender wrote.
TEST(CiiDates, RewrittenOnlyWhenTheDigitsMakeARealDate) {
  struct Case {
    const char* text;
    OptText format;
    const char* expected;
  };
  // Format 102 takes the first eight digits, so 20240115103000 loses its time of day, and it
  // checks the calendar: 20240229 is a day, 20230229 is not, since 2023 is no leap year. Format
  // 610 is year and month, so month 13 fails. Format 616 is year and week, where 01 to 53 pass and
  // 00 and 54 do not. The code must match as a whole: 1020 is not taken for 102.
  const Case cases[] = {
      {"20240115", "102", "2024-01-15"},
      {"2024-01-15", std::nullopt, "2024-01-15"},
      {"20240115103000", "102", "2024-01-15"},
      {"20240229", "102", "2024-02-29"},
      {"20230229", "102", "20230229"},
      {"15.01.2024", "102", "15.01.2024"},
      {"2024011", "102", "2024011"},
      {"202401", "610", "2024-01"},
      {"202413", "610", "202413"},
      {"202405", "616", "2024-W05"},
      {"202453", "616", "2024-W53"},
      {"202454", "616", "202454"},
      {"202400", "616", "202400"},
      {"20240115", "203", "20240115"},
      {"20240115", "1020", "20240115"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_cii_date(c.text, c.format), c.expected) << c.text << " " << c.format.value_or("-");
  }
}

// Date and code are looked up separately. The date comes from the first breakdown although that
// one has no code, and the code 5 then comes from the second, whose own date is passed over.
TEST(CiiDates, TaxPointDateIsReadAsFormat102FromTheFirstBreakdownThatHasOne) {
  Invoice invoice = parse_cii(cii_with_settlement(
      "<ram:ApplicableTradeTax><ram:TaxPointDate><udt:DateString format=\"610\">20240301</udt:DateString>"
      "</ram:TaxPointDate></ram:ApplicableTradeTax>"
      "<ram:ApplicableTradeTax><ram:TaxPointDate><udt:DateString>20240401</udt:DateString></ram:TaxPointDate>"
      "<ram:DueDateTypeCode>5</ram:DueDateTypeCode></ram:ApplicableTradeTax>"));
  // The format attribute says 610, yet the eight digits are read as a full day.
  EXPECT_EQ(invoice.taxPointDate, "2024-03-01");
  EXPECT_EQ(invoice.taxPointCode, "5");
  // The date of the second breakdown leaves no record, as only the value that fills the field is
  // recorded.
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-7", "BT-8"}));
  // The record keeps the text from the XML, while the model field holds the rewritten date.
  EXPECT_EQ(invoice.fields[0].value, "20240301");
  // Passing over a date does not drop its breakdown.
  EXPECT_EQ(invoice.vat.size(), 2u);
}

// The indicator decides two things at once, the isCharge flag and the term under which the amount
// is recorded, so both are checked for each spelling.
TEST(CiiChargeIndicator, DocumentLevelReadsTheIndicatorAsABoolean) {
  struct Case {
    const char* indicator;
    bool charge;
  };
  // Case and surrounding blanks do not matter. The text may also stand directly in
  // ChargeIndicator, with the inner Indicator missing or empty. Anything other than true or 1, and
  // a missing indicator, means an allowance.
  const Case cases[] = {
      {"<ram:ChargeIndicator><udt:Indicator>true</udt:Indicator></ram:ChargeIndicator>", true},
      {"<ram:ChargeIndicator><udt:Indicator>TRUE</udt:Indicator></ram:ChargeIndicator>", true},
      {"<ram:ChargeIndicator><udt:Indicator> 1 </udt:Indicator></ram:ChargeIndicator>", true},
      {"<ram:ChargeIndicator>true</ram:ChargeIndicator>", true},
      {"<ram:ChargeIndicator><udt:Indicator/>1</ram:ChargeIndicator>", true},
      {"<ram:ChargeIndicator><udt:Indicator>0</udt:Indicator></ram:ChargeIndicator>", false},
      {"<ram:ChargeIndicator><udt:Indicator>false</udt:Indicator></ram:ChargeIndicator>", false},
      {"<ram:ChargeIndicator><udt:Indicator>yes</udt:Indicator></ram:ChargeIndicator>", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The amount is the one value recorded from this block, so the list of terms has a single
    // entry that shows how the block was classified.
    Invoice invoice = parse_cii(cii_with_settlement(std::string("<ram:SpecifiedTradeAllowanceCharge>") + c.indicator +
                                                    "<ram:ActualAmount>3</ram:ActualAmount>"
                                                    "</ram:SpecifiedTradeAllowanceCharge>"));
    ASSERT_EQ(invoice.allowancesCharges.size(), 1u) << c.indicator;
    EXPECT_EQ(invoice.allowancesCharges[0].isCharge, c.charge) << c.indicator;
    EXPECT_EQ(recorded_terms(invoice), Terms{c.charge ? "BT-99" : "BT-92"}) << c.indicator;
  }
}

// The line has no line document and no other values, so whatever is recorded for it comes from the
// gross price.
std::string line_with_gross_price(std::string_view price) {
  return "<ram:IncludedSupplyChainTradeLineItem><ram:SpecifiedLineTradeAgreement>"
         "<ram:GrossPriceProductTradePrice>" +
         std::string(price) +
         "</ram:GrossPriceProductTradePrice></ram:SpecifiedLineTradeAgreement>"
         "</ram:IncludedSupplyChainTradeLineItem>";
}

// Both arguments go into the XML as given, which lets a case pass a blank amount or an unusual
// spelling of the indicator.
std::string price_allowance(std::string_view indicator, std::string_view amount) {
  return "<ram:AppliedTradeAllowanceCharge><ram:ChargeIndicator><udt:Indicator>" + std::string(indicator) +
         "</udt:Indicator></ram:ChargeIndicator><ram:ActualAmount>" + std::string(amount) +
         "</ram:ActualAmount></ram:AppliedTradeAllowanceCharge>";
}

// The discount is one value per line: charges and blank amounts are skipped until an allowance
// with an amount is found. If there is none, the field stays absent.
TEST(CiiPriceDiscount, FirstAllowanceOnTheGrossPricePassingOverCharges) {
  struct Case {
    std::string price;
    OptText discount;
  };
  // The indicator is compared more strictly here than at document level. Only true and 1 mark a
  // charge, so the entry with TRUE counts as an allowance and its 5 is taken before the 2 that
  // follows.
  const Case cases[] = {
      {price_allowance("true", "5") + price_allowance("false", "2"), "2"},
      {price_allowance("1", "5") + price_allowance("0", "2"), "2"},
      {price_allowance("TRUE", "5") + price_allowance("false", "2"), "5"},
      {price_allowance("false", " ") + price_allowance("false", "4"), "4"},
      {price_allowance("true", "5"), std::nullopt},
  };
  for (const Case& c : cases) {
    Invoice invoice = parse_cii(cii_with_transaction(line_with_gross_price(c.price)));
    ASSERT_EQ(invoice.lines.size(), 1u);
    EXPECT_EQ(invoice.lines[0].priceDiscount, c.discount) << c.price;
    // Entries that were passed over must leave no record, so a price with two of them still gives
    // one.
    EXPECT_EQ(recorded_terms(invoice).size(), c.discount ? 1u : 0u);
  }
}

// A missing transaction is a warning and not a parse error, so the header stays usable: number,
// type code, date, note and guideline id are all mapped.
TEST(CiiHeader, WithoutTradeTransactionOnlyHeaderValuesAndOneWarning) {
  Invoice invoice = parse_cii(
      std::string(testing::kCiiOpen) +
      "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017"
      "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
      "<rsm:ExchangedDocument><ram:ID>7</ram:ID><ram:TypeCode>381</ram:TypeCode><ram:IssueDateTime>"
      "<udt:DateTimeString format=\"102\">20240102</udt:DateTimeString></ram:IssueDateTime>"
      "<ram:IncludedNote><ram:Content>Hinweis</ram:Content></ram:IncludedNote></rsm:ExchangedDocument>" +
      std::string(testing::kCiiClose));
  // Comparing the whole vector also proves that nothing else is reported, such as one warning per
  // missing block.
  EXPECT_EQ(invoice.parseWarnings,
            std::vector<std::string>{"SupplyChainTradeTransaction fehlt – keine Handelsdaten vorhanden."});
  EXPECT_EQ(invoice.number, "7");
  EXPECT_EQ(invoice.typeCode, "381");
  EXPECT_EQ(invoice.issueDate, "2024-01-02");
  EXPECT_EQ(invoice.notes.size(), 1u);
  EXPECT_EQ(invoice.format.customizationId, "urn:cen.eu:en16931:2017");
  // Values of the missing part are absent, not empty strings or zeros.
  EXPECT_FALSE(invoice.seller.name);
  EXPECT_FALSE(invoice.totals.payable);
  EXPECT_TRUE(invoice.lines.empty());
}

// The type code chooses the target: 130 fills the invoiced object, 50 the tender reference, and a
// document without a type code becomes an attachment.
TEST(CiiAgreement, ReferencedDocumentsByTypeCode) {
  Invoice invoice = parse_cii(cii_with_agreement(
      "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A</ram:IssuerAssignedID>"
      "<ram:TypeCode>130</ram:TypeCode></ram:AdditionalReferencedDocument>"
      "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>B</ram:IssuerAssignedID>"
      "<ram:TypeCode>130</ram:TypeCode></ram:AdditionalReferencedDocument>"
      "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>T</ram:IssuerAssignedID>"
      "<ram:TypeCode>50</ram:TypeCode></ram:AdditionalReferencedDocument>"
      "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID> </ram:IssuerAssignedID>"
      "<ram:TypeCode>50</ram:TypeCode></ram:AdditionalReferencedDocument>"
      "<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>X</ram:IssuerAssignedID>"
      "</ram:AdditionalReferencedDocument>"));
  // Two documents have code 130, and the later one replaces A.
  EXPECT_EQ(invoice.invoicedObject, "B");
  EXPECT_FALSE(invoice.tenderRef);  // the last tender document wins, also when it is empty
  ASSERT_EQ(invoice.attachments.size(), 1u);
  EXPECT_EQ(invoice.attachments[0].id, "X");
  // A document that only has an id is still listed as an attachment, marked as having no content.
  EXPECT_FALSE(invoice.attachments[0].hasContent);
  // Records and model differ on purpose of the check: A is recorded although B replaced it in the
  // model, and the blank tender id gives no record although it cleared tenderRef.
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-18", "BT-18", "BT-17", "BT-122"}));
}

// A value the mapping has no term for is still recorded, with an empty term. The contact name of
// the payee is such a value, and it must reach the model as well.
TEST(CiiParties, PayeeAddressAndRoleWithoutTerms) {
  Invoice invoice = parse_cii(cii_with_settlement(
      "<ram:PayeeTradeParty><ram:ID>P1</ram:ID><ram:Name>Zahlungsempfänger</ram:Name>"
      "<ram:DefinedTradeContact><ram:PersonName>Eva</ram:PersonName></ram:DefinedTradeContact>"
      "<ram:PostalTradeAddress><ram:PostcodeCode>1</ram:PostcodeCode><ram:LineThree>c/o</ram:LineThree>"
      "<ram:CountrySubDivisionName>BY</ram:CountrySubDivisionName></ram:PostalTradeAddress>"
      "</ram:PayeeTradeParty>"));
  ASSERT_TRUE(invoice.payee);
  EXPECT_EQ(invoice.payee->contact.name, "Eva");
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-60", "BT-59", "", "BT-67", "BT-164", "BT-68"}));
  // Index 2 is the contact name, after the id and the name; an empty term has an empty label.
  EXPECT_EQ(invoice.fields[2].label, "");
  EXPECT_FALSE(invoice.taxRepresentative);
}

// The account element decides whether a means has a transfer, and the BIC, which stands in a
// separate element, is attached to that transfer. The second means has neither element, the third
// a card instead.
TEST(CiiPaymentMeans, AccountsAndTheirBic) {
  Invoice invoice = parse_cii(cii_with_settlement(
      "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>58</ram:TypeCode>"
      "<ram:PayeePartyCreditorFinancialAccount/>"
      "<ram:PayeeSpecifiedCreditorFinancialInstitution><ram:BICID>BIC1</ram:BICID>"
      "</ram:PayeeSpecifiedCreditorFinancialInstitution></ram:SpecifiedTradeSettlementPaymentMeans>"
      "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>30</ram:TypeCode>"
      "</ram:SpecifiedTradeSettlementPaymentMeans>"
      "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>48</ram:TypeCode>"
      "<ram:ApplicableTradeSettlementFinancialCard><ram:ID>1234</ram:ID>"
      "<ram:CardholderName>Max</ram:CardholderName></ram:ApplicableTradeSettlementFinancialCard>"
      "</ram:SpecifiedTradeSettlementPaymentMeans>"));
  const std::vector<PaymentMeans>& means = invoice.payment.means;
  ASSERT_EQ(means.size(), 3u);
  ASSERT_EQ(means[0].transfers.size(), 1u);  // an empty account still gives a transfer, with the BIC
  EXPECT_FALSE(means[0].transfers[0].iban);
  EXPECT_FALSE(means[0].transfers[0].accountName);
  EXPECT_EQ(means[0].transfers[0].bic, "BIC1");
  EXPECT_TRUE(means[1].transfers.empty());
  EXPECT_EQ(means[2].cardNumber, "1234");
  EXPECT_EQ(means[2].cardHolder, "Max");
  // The order follows the three blocks, and the empty account adds no record between BT-81 and
  // BT-86.
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-81", "BT-86", "BT-81", "BT-81", "BT-87", "BT-88"}));
}

std::string means_with_code(std::string_view code) {
  return "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>" + std::string(code) +
         "</ram:TypeCode></ram:SpecifiedTradeSettlementPaymentMeans>";
}

// Each call makes its own payment terms block, so joining two calls gives an invoice with two
// mandates.
std::string terms_with_mandate(std::string_view mandate) {
  return "<ram:SpecifiedTradePaymentTerms><ram:DirectDebitMandateID>" + std::string(mandate) +
         "</ram:DirectDebitMandateID></ram:SpecifiedTradePaymentTerms>";
}

// The XML names the mandate in the payment terms, while the model keeps it on a payment means, so
// the mapping has to choose one. Code 59 is preferred, then the first means, and without any means
// a new one is made.
TEST(CiiMandate, GoesToTheDirectDebitMeansOrTheFirstOrANewOne) {
  struct Case {
    const char* name;
    std::string settlement;
    std::vector<OptText> mandates;  // per payment means
  };
  // With codes 58 and 59 the second means gets M1; with 58 and 30 there is no 59, so the first
  // gets it. With two mandates the later one replaces the earlier, on the same means.
  const Case cases[] = {
      {"no payment means", terms_with_mandate("M1"), {"M1"}},
      {"no payment means, two terms", terms_with_mandate("M1") + terms_with_mandate("M2"), {"M2"}},
      {"codes 58 and 59", means_with_code("58") + means_with_code("59") + terms_with_mandate("M1"),
       {std::nullopt, "M1"}},
      {"codes 58 and 30", means_with_code("58") + means_with_code("30") + terms_with_mandate("M1"),
       {"M1", std::nullopt}},
      {"two terms with mandates",
       means_with_code("59") + terms_with_mandate("M1") + terms_with_mandate("M2"),
       {"M2"}},
      {"terms without mandate", means_with_code("59") + "<ram:SpecifiedTradePaymentTerms/>", {std::nullopt}},
  };
  for (const Case& c : cases) {
    Invoice invoice = parse_cii(cii_with_settlement(c.settlement));
    std::vector<OptText> mandates;
    for (const PaymentMeans& means : invoice.payment.means) mandates.push_back(means.mandateId);
    // The comparison covers the number of means too: two mandates without any payment means must
    // give one new means, not two.
    EXPECT_EQ(mandates, c.mandates) << c.name;
  }
  // The means made for the mandate holds nothing else, so code and transfers must not look as if
  // the invoice had stated them.
  Invoice only_mandate = parse_cii(cii_with_settlement(terms_with_mandate("M1")));
  ASSERT_EQ(only_mandate.payment.means.size(), 1u);
  EXPECT_FALSE(only_mandate.payment.means[0].code);
  EXPECT_TRUE(only_mandate.payment.means[0].transfers.empty());
}

// Descriptions are collected from all blocks, but there is only one due date. The first block has
// none, so the date of the second is taken, and that of the third is neither kept nor recorded.
TEST(CiiPaymentTerms, EveryDescriptionAndTheFirstDueDate) {
  Invoice invoice = parse_cii(cii_with_settlement(
      "<ram:SpecifiedTradePaymentTerms><ram:Description>A</ram:Description></ram:SpecifiedTradePaymentTerms>"
      "<ram:SpecifiedTradePaymentTerms><ram:Description>B</ram:Description><ram:DueDateDateTime>"
      "<udt:DateTimeString format=\"102\">20240201</udt:DateTimeString></ram:DueDateDateTime>"
      "</ram:SpecifiedTradePaymentTerms>"
      "<ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime>"
      "<udt:DateTimeString format=\"102\">20240301</udt:DateTimeString></ram:DueDateDateTime>"
      "</ram:SpecifiedTradePaymentTerms>"));
  EXPECT_EQ(invoice.payment.terms, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(invoice.payment.dueDate, "2024-02-01");
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-20", "BT-20", "BT-9"}));
}

// An empty currency leaves the attribute out altogether, which is a different case from an
// attribute with an empty value.
std::string tax_total(std::string_view currency, std::string_view amount) {
  std::string attribute = currency.empty() ? "" : " currencyID=\"" + std::string(currency) + "\"";
  return "<ram:TaxTotalAmount" + attribute + ">" + std::string(amount) + "</ram:TaxTotalAmount>";
}

// The currency of an amount decides which field it fills, not its place. The terms are compared as
// well, because they show which amounts were used and in what order.
TEST(CiiTotals, TaxTotalInInvoiceAndTaxCurrency) {
  struct Case {
    const char* name;
    std::string currencies;
    std::string totals;
    OptText tax_total;
    OptText tax_total_tax_currency;
    Terms terms;
  };
  // The tax currency stands first in this fragment, hence BT-6 before BT-5 in the expected terms.
  const std::string eur_sek =
      "<ram:TaxCurrencyCode>SEK</ram:TaxCurrencyCode><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>";
  // Without a tax currency the SEK amount has no field and is dropped. If both currencies are EUR,
  // the first amount is the total and the second, 11, is not taken as a tax currency total.
  // Without an invoice currency, the amount that names no currency is the invoice total. A blank
  // amount does not use up its field, so the 12 after it counts.
  const Case cases[] = {
      {"EUR then SEK", eur_sek, tax_total("EUR", "10") + tax_total("SEK", "110"), "10", "110",
       {"BT-6", "BT-5", "BT-110", "BT-111"}},
      {"SEK then EUR", eur_sek, tax_total("SEK", "110") + tax_total("EUR", "10"), "10", "110",
       {"BT-6", "BT-5", "BT-111", "BT-110"}},
      {"no tax currency", "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>",
       tax_total("EUR", "10") + tax_total("SEK", "110"), "10", std::nullopt, {"BT-5", "BT-110"}},
      {"tax currency equal to the invoice currency",
       "<ram:TaxCurrencyCode>EUR</ram:TaxCurrencyCode><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>",
       tax_total("EUR", "10") + tax_total("EUR", "11"), "10", std::nullopt, {"BT-6", "BT-5", "BT-110"}},
      {"tax currency without invoice currency", "<ram:TaxCurrencyCode>SEK</ram:TaxCurrencyCode>",
       tax_total("SEK", "110") + tax_total("", "10"), "10", "110", {"BT-6", "BT-111", "BT-110"}},
      {"empty amount passed over", eur_sek, tax_total("EUR", " ") + tax_total("EUR", "12"), "12", std::nullopt,
       {"BT-6", "BT-5", "BT-110"}},
  };
  for (const Case& c : cases) {
    Invoice invoice = parse_cii(cii_with_settlement(
        c.currencies + "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>" + c.totals +
        "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"));
    EXPECT_EQ(invoice.totals.taxTotal, c.tax_total) << c.name;
    EXPECT_EQ(invoice.totals.taxTotalTaxCurrency, c.tax_total_tax_currency) << c.name;
    EXPECT_EQ(recorded_terms(invoice), c.terms) << c.name;
  }
}

// A block counts only by what it needs: a referenced invoice with a date but no number gives no
// entry, while an empty tax block still gives a breakdown.
TEST(CiiSettlement, AbsentBlocksLeaveTheirFieldsAbsent) {
  Invoice invoice = parse_cii(cii_with_settlement(
      "<ram:InvoiceReferencedDocument><ram:FormattedIssueDateTime><qdt:DateTimeString>20240101"
      "</qdt:DateTimeString></ram:FormattedIssueDateTime></ram:InvoiceReferencedDocument>"
      "<ram:SpecifiedLogisticsServiceCharge><ram:AppliedAmount>4</ram:AppliedAmount>"
      "</ram:SpecifiedLogisticsServiceCharge>"
      "<ram:SpecifiedTradeAllowanceCharge><ram:ActualAmount>1</ram:ActualAmount></ram:SpecifiedTradeAllowanceCharge>"
      "<ram:ApplicableTradeTax/>"));
  EXPECT_TRUE(invoice.preceding.empty());
  EXPECT_FALSE(invoice.invoicingPeriod.start);
  EXPECT_FALSE(invoice.invoicingPeriod.end);
  EXPECT_FALSE(invoice.totals.lineTotal);
  EXPECT_FALSE(invoice.totals.payable);
  ASSERT_EQ(invoice.vat.size(), 1u);
  // The logistics charge follows the allowances whatever the document order.
  ASSERT_EQ(invoice.allowancesCharges.size(), 2u);
  EXPECT_FALSE(invoice.allowancesCharges[0].isCharge);
  EXPECT_TRUE(invoice.allowancesCharges[1].isCharge);
  // The logistics block has no charge indicator and names its amount AppliedAmount, yet it ends up
  // as an ordinary charge in the same list.
  EXPECT_EQ(invoice.allowancesCharges[1].amount, "4");
  // The records follow the same order as the list, with the allowance first, although the
  // logistics charge stands before it in the XML. The date of the dropped reference is not
  // recorded.
  EXPECT_EQ(recorded_terms(invoice), (Terms{"BT-92", "BT-99"}));
}

// An empty parent leaves out the ParentLineID element, which makes a top-level line. Blanks in the
// arguments reach the XML unchanged.
std::string line_item(std::string_view id, std::string_view parent) {
  std::string document = "<ram:AssociatedDocumentLineDocument><ram:LineID>" + std::string(id) + "</ram:LineID>";
  if (!parent.empty()) document += "<ram:ParentLineID>" + std::string(parent) + "</ram:ParentLineID>";
  return "<ram:IncludedSupplyChainTradeLineItem>" + document +
         "</ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>";
}

// The number in a context counts line item elements in the document, so it must be fixed before
// lines move into the tree. C keeps Position 3 although it ends up below A. Its parent id is
// written with blanks around it and must still match.
TEST(CiiLines, SubLinesKeepThePositionOfTheirOwnElement) {
  Invoice invoice = parse_cii(cii_with_transaction(line_item("A", "") + line_item("B", "") + line_item("C", " A ") +
                                                   "<ram:IncludedSupplyChainTradeLineItem/>" + line_item("E", "C")));
  // A, B and the empty item stay on top; C goes below A, and E below C.
  ASSERT_EQ(invoice.lines.size(), 3u);
  ASSERT_EQ(invoice.lines[0].subLines.size(), 1u);
  EXPECT_EQ(invoice.lines[0].subLines[0].id, "C");
  ASSERT_EQ(invoice.lines[0].subLines[0].subLines.size(), 1u);
  EXPECT_FALSE(invoice.lines[2].id);
  std::vector<std::string> contexts;
  for (const FieldRecord& record : invoice.fields) contexts.emplace_back(record.context.value_or(""));
  // The empty item has nothing to record but still takes number 4, so E is at Position 5. Only the
  // line ids appear here, as the parent ids of C and E are not recorded.
  EXPECT_EQ(contexts, (std::vector<std::string>{"Position 1", "Position 2", "Position 3", "Position 5"}));
}

// A document in which every line names the previous one as its parent nests as deep as it
// has lines; reading, placing and releasing it must not recurse on that depth.
TEST(CiiLines, ChainOfThreeHundredThousandSubLinesFromXml) {
  constexpr std::size_t kLines = 300000;
  std::string transaction;
  transaction.reserve(kLines * 160);
  for (std::size_t i = 0; i < kLines; ++i) {
    transaction += "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>";
    transaction += std::to_string(i);
    transaction += "</ram:LineID>";
    // The first line names no parent and becomes the single root of the chain.
    if (i > 0) transaction += "<ram:ParentLineID>" + std::to_string(i - 1) + "</ram:ParentLineID>";
    transaction += "</ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>";
  }
  Invoice invoice = parse_cii(cii_with_transaction(transaction));
  ASSERT_EQ(invoice.lines.size(), 1u);
  std::size_t depth = 1;
  // The walk moves a pointer down one level at a time, because a recursive count would itself need
  // 300000 stack frames.
  for (const InvoiceLine* line = &invoice.lines[0]; !line->subLines.empty(); line = &line->subLines[0]) ++depth;
  EXPECT_EQ(depth, kLines);
  // The last record is the id of the deepest line, and its context is still the plain position in
  // the document, not a path through its parents.
  EXPECT_EQ(invoice.fields.back().context, "Position " + std::to_string(kLines));
}

}  // namespace
}  // namespace quorvel::ubl
