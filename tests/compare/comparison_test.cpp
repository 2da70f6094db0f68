// The comparison catalogue and its verdict: which invoice values become items, with which
// labels and weights, and how the statuses add up to "match", "partial" or "mismatch".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/comparison.hpp"

namespace quorvel::compare {
namespace {

// Counts of items to build by status and weight: found items are built as important, while
// `partial`, `missing` and `conflicts` stand for unimportant ones.
struct VerdictCase {
  const char* name;
  int found;
  int partial;
  int missing;
  int important_missing;
  int conflicts;
  int important_conflicts;
  const char* verdict;
};

std::vector<CompareResult> items_of(const VerdictCase& c) {
  std::vector<CompareResult> items;
  auto add = [&](int count, const char* status, bool important) {
    for (int i = 0; i < count; ++i) {
      CompareResult item;
      item.status = status;
      item.important = important;
      items.push_back(item);
    }
  };
  add(c.found, "found", true);
  add(c.partial, "partial", false);
  add(c.missing, "missing", false);
  add(c.important_missing, "missing", true);
  add(c.conflicts, "conflict", false);
  add(c.important_conflicts, "conflict", true);
  return items;
}

// A partial item counts half. With 17 found, 2 partial and 1 missing the share is 18 of 20,
// exactly 90 percent, and gives a match; 17 found and 1 partial make 17.5 of 20, 87.5 percent, and
// give partial. Other rules come before the share: 20 found of 21 is a mismatch when the last one
// is an important conflict, and 20 of 22 is only partial when two important values are missing.
TEST(CompareVerdict, ThresholdsAndPrecedenceOfTheRules) {
  const VerdictCase cases[] = {
      {"nothing compared", 0, 0, 0, 0, 0, 0, "match"},
      {"nine found, one partial", 9, 1, 0, 0, 0, 0, "match"},
      {"eight found, two unimportant missing", 8, 0, 2, 0, 0, 0, "partial"},
      {"nine found, one important missing", 9, 0, 0, 1, 0, 0, "partial"},
      {"important conflict outweighs all found", 20, 0, 0, 0, 0, 1, "mismatch"},
      {"unimportant conflict", 9, 0, 0, 0, 1, 0, "partial"},
      {"two important missing", 20, 0, 0, 2, 0, 0, "partial"},
      {"three important missing", 20, 0, 0, 3, 0, 0, "mismatch"},
      {"exactly ninety percent with halves", 17, 2, 1, 0, 0, 0, "match"},
      {"just below ninety percent", 17, 1, 2, 0, 0, 0, "partial"},
      {"only missing, none important", 0, 0, 2, 0, 0, 0, "partial"},
  };
  for (const VerdictCase& c : cases) {
    std::vector<CompareResult> items = items_of(c);
    // Taken before the move below, after which the content of `items` is unspecified.
    const std::size_t total = items.size();
    const CompareSummary summary = summarize_comparison(std::move(items));
    EXPECT_EQ(summary.verdict, c.verdict) << c.name;
    EXPECT_EQ(summary.found, static_cast<std::uint64_t>(c.found)) << c.name;
    EXPECT_EQ(summary.total, total) << c.name;
    // Important conflicts do not count here: the row with 20 found and one important conflict
    // expects 0.
    EXPECT_EQ(summary.importantMissing, static_cast<std::uint64_t>(c.important_missing)) << c.name;
    EXPECT_EQ(summary.items.size(), total) << c.name;
  }
}

// One line per item: business term, label, group, value and weight.
std::vector<std::string> listing(const CompareSummary& summary) {
  // Status, page and matched text stay out of the line, so the catalogue tests compare the choice,
  // order and labels of the items whatever the pages hold.
  std::vector<std::string> out;
  for (const CompareResult& item : summary.items) {
    out.push_back(item.bt + " | " + item.label + " | " + item.group + " | " + item.xmlValue +
                  (item.important ? " | *" : ""));
  }
  return out;
}

// Holds a value for each row the catalogue test expects. The amounts fit together: the allowance
// and the charge of 10.00 cancel out, 19 percent of 1000.00 is 190.00, and 1190.00 less the
// prepaid 100.00 leaves 1090.00 to pay.
ubl::Invoice full_invoice() {
  ubl::Invoice inv;
  inv.number = "R-4711";
  inv.issueDate = "2024-03-05";
  inv.delivery.date = "2024-03-01";
  inv.invoicingPeriod = {"2024-02-01", "2024-02-29"};
  inv.buyerReference = "04011000-12345-67";
  inv.orderRef = "PO-1";
  inv.contractRef = "V-9";
  inv.seller.name = "Müller Bau AG";
  inv.seller.address.line1 = "Hauptstr. 1";
  inv.seller.address.postcode = "12345";
  inv.seller.address.city = "Berlin";
  inv.seller.vatId = "DE123456789";
  inv.seller.taxRegId = "12/345/67890";
  inv.buyer.name = "Käufer GmbH";
  inv.buyer.address.line1 = "Nebenweg 2";
  inv.buyer.address.postcode = "54321";
  inv.buyer.address.city = "Köln";
  inv.buyer.vatId = "DE987654321";
  inv.totals.lineTotal = "1000.00";
  inv.totals.taxExclusive = "1000.00";
  inv.totals.taxTotal = "190.00";
  inv.totals.taxInclusive = "1190.00";
  // Differs from the gross total, which is what brings the BT-115 row into the list; an equal text
  // would drop it.
  inv.totals.payable = "1090.00";
  inv.totals.prepaid = "100.00";
  inv.vat.push_back({"1000.00", "190.00", "S", "19.00", std::nullopt, std::nullopt});
  ubl::AllowanceCharge allowance;
  allowance.amount = "10.00";
  allowance.reason = "Rabatt";
  inv.allowancesCharges.push_back(allowance);
  ubl::AllowanceCharge charge;
  charge.isCharge = true;
  charge.amount = "10.00";
  inv.allowancesCharges.push_back(charge);
  inv.payment.dueDate = "2024-04-05";
  ubl::PaymentMeans transfer;
  transfer.transfers.push_back({"DE89370400440532013000", std::nullopt, "COBADEFFXXX"});
  transfer.transfers.push_back({"DE02120300000000202051", std::nullopt, std::nullopt});
  ubl::PaymentMeans debit;
  debit.mandateId = "M-1";
  inv.payment.means = {transfer, debit};
  inv.payment.creditorId = "DE98ZZZ09999999999";
  ubl::InvoiceLine line;
  line.id = "10";
  line.name = "Beton";
  line.quantity = "2";
  line.netPrice = "500.00";
  line.netAmount = "1000.00";
  inv.lines.push_back(line);
  return inv;
}

TEST(CompareCatalogue, ListsThePresentValuesInCatalogueOrder) {
  const CompareSummary summary = compare_with_pages(full_invoice(), {});
  // Order counts here as well as content. With a single VAT row the tax amount BT-117 carries no
  // star, while the test of the VAT rows expects it starred when there are two.
  const std::vector<std::string> expected = {
      "BT-1 | Rechnungsnummer | Kopfdaten | R-4711 | *",
      "BT-2 | Rechnungsdatum | Kopfdaten | 2024-03-05 | *",
      "BT-72 | Liefer-/Leistungsdatum | Kopfdaten | 2024-03-01",
      "BT-73 | Abrechnungszeitraum von | Kopfdaten | 2024-02-01",
      "BT-74 | Abrechnungszeitraum bis | Kopfdaten | 2024-02-29",
      "BT-10 | Käuferreferenz / Leitweg-ID | Kopfdaten | 04011000-12345-67",
      "BT-13 | Bestellnummer | Kopfdaten | PO-1",
      "BT-12 | Vertragsnummer | Kopfdaten | V-9",
      "BT-27 | Verkäufer | Parteien | Müller Bau AG | *",
      "BT-35 | Verkäufer – Straße | Parteien | Hauptstr. 1",
      "BT-38 | Verkäufer – PLZ | Parteien | 12345",
      "BT-37 | Verkäufer – Ort | Parteien | Berlin",
      "BT-31 | Verkäufer – USt-IdNr. | Parteien | DE123456789 | *",
      "BT-32 | Verkäufer – Steuernummer | Parteien | 12/345/67890 | *",
      "BT-44 | Käufer | Parteien | Käufer GmbH | *",
      "BT-50 | Käufer – Straße | Parteien | Nebenweg 2",
      "BT-53 | Käufer – PLZ | Parteien | 54321",
      "BT-52 | Käufer – Ort | Parteien | Köln",
      "BT-48 | Käufer – USt-IdNr. | Parteien | DE987654321",
      "BT-106 | Summe Positionen netto | Beträge | 1000.00",
      "BT-109 | Gesamtbetrag netto | Beträge | 1000.00 | *",
      "BT-110 | Umsatzsteuer gesamt | Beträge | 190.00 | *",
      "BT-112 | Gesamtbetrag brutto | Beträge | 1190.00 | *",
      "BT-115 | Zahlbetrag | Beträge | 1090.00 | *",
      "BT-113 | Vorauszahlung | Beträge | 100.00",
      "BT-119 | USt-Satz S | Beträge | 19.00 | *",
      "BT-117 | USt-Betrag S 19.00% | Beträge | 190.00",
      "BT-116 | Bemessungsgrundlage S 19.00% | Beträge | 1000.00",
      "BT-92 | Abschlag Rabatt | Beträge | 10.00",
      "BT-99 | Zuschlag | Beträge | 10.00",
      "BT-9 | Fälligkeitsdatum | Zahlung | 2024-04-05",
      "BT-84 | IBAN | Zahlung | DE89370400440532013000",
      "BT-86 | BIC | Zahlung | COBADEFFXXX",
      "BT-84 | IBAN | Zahlung | DE02120300000000202051",
      "BT-89 | Mandatsreferenz | Zahlung | M-1",
      "BT-90 | Gläubiger-ID | Zahlung | DE98ZZZ09999999999",
      "BT-153 | Pos. 10 – Bezeichnung | Positionen | Beton",
      "BT-129 | Pos. 10 – Menge | Positionen | 2",
      "BT-146 | Pos. 10 – Einzelpreis | Positionen | 500.00",
      "BT-131 | Pos. 10 – Betrag | Positionen | 1000.00 | *",
  };
  EXPECT_EQ(listing(summary), expected);
  // No page texts: every value is missing, and many important ones make a mismatch.
  for (const CompareResult& item : summary.items) {
    EXPECT_EQ(item.status, "missing");
    EXPECT_FALSE(item.page);
    EXPECT_FALSE(item.matched);
  }
  EXPECT_EQ(summary.verdict, "mismatch");
  EXPECT_EQ(summary.total, expected.size());
  EXPECT_EQ(summary.importantMissing, 12u);
}

TEST(CompareCatalogue, AbsentBlankAndTrimmedValues) {
  ubl::Invoice inv;
  // An invoice without values has nothing to compare, which counts as a match and not as a
  // failure.
  EXPECT_EQ(compare_with_pages(inv, {"irgendwas"}), (CompareSummary{{}, "match", 0, 0, 0}));
  // A blank and a no-break space: the value counts as absent and gives no item, although the field
  // is set.
  inv.number = " \u00a0";
  inv.orderRef = "  PO-1\t";
  // The page spells the number in lower case, so the search has to ignore case, while `matched`
  // shows it as the invoice has it.
  const CompareSummary summary = compare_with_pages(inv, {"Bestellung po-1"});
  ASSERT_EQ(summary.items.size(), 1u);
  EXPECT_EQ(summary.items[0],
            (CompareResult{1, "BT-13", "Bestellnummer", "PO-1", "found", "Kopfdaten", "PO-1", false}));
  EXPECT_EQ(summary.verdict, "match");
  // With no pages, one or two important values missing give "partial".
  inv.number = "R-1";
  EXPECT_EQ(compare_with_pages(inv, {}).verdict, "partial");
}

// BT-115 is left out when the payable amount has the same text as the gross total. The texts are
// compared, not the numbers, so 119.00 against 119.0 keeps the row. BT-113 is left out for a
// prepaid amount of zero, with -0 counting as zero, but stays for a negative amount and for text
// that is no number, such as abc.
TEST(CompareCatalogue, ConditionalAmountRows) {
  struct Case {
    const char* payable;
    const char* tax_inclusive;
    const char* prepaid;
    std::vector<std::string> bts;
  };
  const Case cases[] = {
      {"119.00", "119.00", "0.00", {"BT-112"}},
      {"119.00", "119.0", "abc", {"BT-112", "BT-115", "BT-113"}},
      {"119.00", nullptr, "-0", {"BT-115"}},
      {"119.00", "119.00", "-5", {"BT-112", "BT-113"}},
  };
  for (const Case& c : cases) {
    ubl::Invoice inv;
    inv.totals.payable = c.payable;
    if (c.tax_inclusive) inv.totals.taxInclusive = c.tax_inclusive;
    inv.totals.prepaid = c.prepaid;
    std::vector<std::string> bts;
    for (const CompareResult& item : compare_with_pages(inv, {}).items) bts.push_back(item.bt);
    EXPECT_EQ(bts, c.bts) << c.payable << " " << (c.tax_inclusive ? c.tax_inclusive : "-") << " " << c.prepaid;
  }
}

// A lone row with rate 0 and tax 0.00 gives no items, nor does a lone row without a rate whose tax
// is no number. With a second row beside it the same exempt row is listed, though without BT-119,
// since its rate is 0.
TEST(CompareCatalogue, VatBreakdownRows) {
  using Row = ubl::TaxSubtotal;
  auto rows_listing = [](std::vector<Row> vat) {
    ubl::Invoice inv;
    inv.vat = std::move(vat);
    return listing(compare_with_pages(inv, {}));
  };
  const Row exempt{"500.00", "0.00", "AE", "0", std::nullopt, std::nullopt};
  EXPECT_EQ(rows_listing({exempt}), std::vector<std::string>{});
  EXPECT_EQ(rows_listing({Row{"500.00", "abc", "S", std::nullopt, std::nullopt, std::nullopt}}),
            std::vector<std::string>{});
  const Row standard{"1000.00", "190.00", "S", "19.00", std::nullopt, std::nullopt};
  EXPECT_EQ(rows_listing({exempt, standard}),
            (std::vector<std::string>{"BT-117 | USt-Betrag AE 0% | Beträge | 0.00 | *",
                                      "BT-116 | Bemessungsgrundlage AE 0% | Beträge | 500.00",
                                      "BT-119 | USt-Satz S | Beträge | 19.00 | *",
                                      "BT-117 | USt-Betrag S 19.00% | Beträge | 190.00 | *",
                                      "BT-116 | Bemessungsgrundlage S 19.00% | Beträge | 1000.00"}));
  // An unset category or rate becomes an empty text in the label, which leaves a trailing blank
  // after USt-Satz and a percent sign without a number in 'USt-Betrag S %'. A row without a
  // category still gets its BT-119, a row without a rate does not.
  EXPECT_EQ(rows_listing({Row{"100", "19", std::nullopt, "19", std::nullopt, std::nullopt},
                          Row{"100", "7", "S", std::nullopt, std::nullopt, std::nullopt}}),
            (std::vector<std::string>{"BT-119 | USt-Satz  | Beträge | 19 | *",
                                      "BT-117 | USt-Betrag  19% | Beträge | 19 | *",
                                      "BT-116 | Bemessungsgrundlage  19% | Beträge | 100",
                                      "BT-117 | USt-Betrag S % | Beträge | 7 | *",
                                      "BT-116 | Bemessungsgrundlage S % | Beträge | 100"}));
}

TEST(CompareCatalogue, AllowanceLabelsAndChargeSign) {
  ubl::Invoice inv;
  ubl::AllowanceCharge allowance;
  allowance.amount = "10.00";
  inv.allowancesCharges.push_back(allowance);
  ubl::AllowanceCharge charge;
  charge.isCharge = true;
  charge.amount = "5.00";
  charge.reason = "Fracht ";
  inv.allowancesCharges.push_back(charge);
  // Both amounts are positive in the invoice and printed with a minus. For the allowance the minus
  // is accepted, so it is found; for the charge the sign must agree, so -5,00 against 5.00 is a
  // conflict.
  const CompareSummary summary = compare_with_pages(inv, {"Abschlag -10,00 Fracht -5,00"});
  EXPECT_EQ(listing(summary), (std::vector<std::string>{"BT-92 | Abschlag | Beträge | 10.00",
                                                        "BT-99 | Zuschlag Fracht | Beträge | 5.00"}));
  EXPECT_EQ(summary.items[0].status, "found");
  EXPECT_EQ(summary.items[1].status, "conflict");
  // An unimportant conflict makes the comparison partial.
  EXPECT_EQ(summary.verdict, "partial");
}

// Sub-lines follow their parent in one flat list, here the parent, its two sub-lines and the named
// line. A line without an id is labelled with its place in that list, counted from 1 and with
// sub-lines included, so `named` becomes Pos. 4 although it is the second top-level line.
TEST(CompareCatalogue, LinesFlattenedLimitedAndLabelled) {
  ubl::Invoice inv;
  ubl::InvoiceLine parent;
  parent.netAmount = "1.00";
  parent.subLines.resize(2);
  parent.subLines[0].id = "10";
  parent.subLines[0].quantity = "1";
  // An empty id is not the same as an unset one: it is used as it stands and gives a label without
  // a number.
  parent.subLines[1].id = "";
  parent.subLines[1].netAmount = "2.00";
  inv.lines.push_back(parent);
  ubl::InvoiceLine named;
  // The name is cut to 60 characters first and trimmed afterwards: the cut leaves two blanks and
  // 58 x, then the blanks go, so 58 x and no y remain.
  named.name = "  " + std::string(60, 'x') + "yyyyyyyyyyyyyyyyyy";
  inv.lines.push_back(named);
  EXPECT_EQ(listing(compare_with_pages(inv, {})),
            (std::vector<std::string>{"BT-131 | Pos. 1 – Betrag | Positionen | 1.00 | *",
                                      "BT-129 | Pos. 10 – Menge | Positionen | 1",
                                      "BT-131 | Pos.  – Betrag | Positionen | 2.00 | *",
                                      "BT-153 | Pos. 4 – Bezeichnung | Positionen | " + std::string(58, 'x')}));

  ubl::Invoice many;
  ubl::InvoiceLine line;
  line.netAmount = "1.00";
  // Only the net amount is set, so a line gives one item and the item count equals the number of
  // lines compared: 500 of 700.
  many.lines.assign(700, line);
  const CompareSummary summary = compare_with_pages(many, {});
  ASSERT_EQ(summary.items.size(), kMaxComparedLines);
  EXPECT_EQ(summary.items.back().label, "Pos. 500 – Betrag");
}

// Values that recur (one unit price on many lines) are searched once per comparison; each item
// must still read exactly as a search of its own would give it, whatever its kind.
TEST(CompareCatalogue, RepeatedValuesReadAsTheirOwnSearch) {
  // The digits 12.50 occur as prepaid amount, quantity, price, net amount and name, and with a
  // minus as gross total. A result kept for reuse therefore has to be told apart by kind as well
  // as by text.
  ubl::Invoice inv;
  inv.totals.taxExclusive = "25.00";
  inv.totals.taxInclusive = "-12.50";
  inv.totals.prepaid = "12.50";
  ubl::InvoiceLine line;
  line.quantity = "12.50";
  line.netPrice = " 12.50 ";
  line.netAmount = "12.50";
  line.name = "12.50";
  inv.lines.assign(3, line);
  const std::vector<std::string> texts = {"Menge 12,50 Preis 12,50 €", "Gutschrift -12,50 € · netto 25,00"};
  std::vector<PageText> pages;
  for (const std::string& text : texts) pages.push_back(make_page_text(text));

  const CompareSummary summary = compare_with_pages(inv, texts);
  // Three totals, then four items for each of the three lines: 3 + 3 * 4 = 15.
  ASSERT_EQ(summary.items.size(), 15u);
  for (const CompareResult& item : summary.items) {
    // Has to mirror the kind the catalogue picks for a term; a term given another kind there needs
    // a branch here.
    const ValueKind kind = item.bt == "BT-153"   ? ValueKind::Text
                           : item.bt == "BT-113" ? ValueKind::AmountAnySign
                                                 : ValueKind::Amount;
    std::vector<CompareResult> alone;
    compare_field(pages, alone, item.bt, item.label, item.xmlValue, kind, item.important, item.group);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0], item) << item.label;
  }
  // Page 1 prints 12,50 without a minus, the opposite sign for this value; the right sign on page
  // 2 has to win over it.
  EXPECT_EQ(summary.items[1].status, "found");     // gross total -12.50 with its minus, page 2
  EXPECT_EQ(summary.items[1].page, 2u);
  EXPECT_EQ(summary.items[2].page, 1u);            // prepaid 12.50, either sign, page 1
  EXPECT_EQ(summary.items[3].status, "missing");   // the name '12.50' is text: no printed forms
}

}  // namespace
}  // namespace quorvel::compare
