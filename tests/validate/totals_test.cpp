// The document totals recomputed and compared after rounding to two decimals.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// Category S at 19 puts the entry into the same VAT group as the sample line. The amount stays
// text, so negative values can be passed as they are.
ubl::AllowanceCharge document(bool charge, const char* amount) {
  ubl::AllowanceCharge ac;
  ac.isCharge = charge;
  ac.amount = amount;
  ac.reason = "Grund";
  ac.vatCategory = "S";
  ac.vatRate = "19";
  return ac;
}

// Each case spoils one field and compares only the first finding, because one wrong total can
// upset a later comparison as well: a net total of 90.00 fails BR-CO-13, and then 90.00 + 19.00 =
// 109.00 no longer matches the gross 119.00. The test therefore also relies on the order in which
// findings are reported.
TEST(Totals, EachComparisonWithItsMessage) {
  struct Case {
    void (*spoil)(ubl::Invoice&);
    Finding finding;
  };
  // The first case sits on the rounding limit: 100.005 becomes 100.01 and differs from the line
  // sum of 100.00. Amounts without decimals are shown with two, so "2" appears as 2.00. A prepaid
  // "19" leaves 119.00 − 19.00 = 100.00 to pay, so the finding names the payable amount and not
  // the prepaid one.
  const Case cases[] = {
      {[](ubl::Invoice& i) { i.totals.lineTotal = "100.005"; },
       {"error", "BR-CO-10", "Rechenregeln", "Summe der Positionen netto (BT-106) = 100.01 – die Positionen ergeben jedoch 100.00.",
        "BT-106", "Die Summe muss exakt der Summe aller Positionsnettobeträge (BT-131) entsprechen."}},
      {[](ubl::Invoice& i) { i.totals.allowanceTotal = "5.00"; },
       {"error", "BR-CO-11", "Rechenregeln", "Summe der Abschläge (BT-107) = 5.00 – die einzelnen Abschläge ergeben 0.00.",
        "BT-107", {}}},
      {[](ubl::Invoice& i) { i.totals.chargeTotal = "2"; },
       {"error", "BR-CO-12", "Rechenregeln", "Summe der Zuschläge (BT-108) = 2.00 – die einzelnen Zuschläge ergeben 0.00.",
        "BT-108", {}}},
      {[](ubl::Invoice& i) { i.totals.taxExclusive = "90.00"; },
       {"error", "BR-CO-13", "Rechenregeln", "Gesamtbetrag netto (BT-109) = 90.00 – erwartet BT-106 − BT-107 + BT-108 = 100.00.",
        "BT-109", {}}},
      {[](ubl::Invoice& i) { i.totals.taxTotal = "19.01"; },
       {"error", "BR-CO-14", "Rechenregeln", "Umsatzsteuer gesamt (BT-110) = 19.01 – die USt-Aufschlüsselung ergibt 19.00.",
        "BT-110", {}}},
      {[](ubl::Invoice& i) { i.totals.taxInclusive = "118.00"; },
       {"error", "BR-CO-15", "Rechenregeln", "Gesamtbetrag brutto (BT-112) = 118.00 – erwartet BT-109 + BT-110 = 119.00.",
        "BT-112", {}}},
      {[](ubl::Invoice& i) { i.totals.prepaid = "19"; },
       {"error", "BR-CO-16", "Rechenregeln", "Zahlbetrag (BT-115) = 119.00 – erwartet BT-112 − BT-113 + BT-114 = 100.00.",
        "BT-115", {}}},
      {[](ubl::Invoice& i) { i.payment.dueDate.reset(); },
       {"error", "BR-CO-25", "Pflichtangaben",
        "Positiver Zahlbetrag, aber weder Fälligkeitsdatum (BT-9) noch Zahlungsbedingungen (BT-20) angegeben.", "BT-9", {}}},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, so that no earlier change carries over.
    ubl::Invoice inv = sample_invoice();
    c.spoil(inv);
    Findings f = run(inv);
    // Must stop the test here, since f[0] of an empty list is undefined.
    ASSERT_FALSE(f.empty()) << c.finding.rule;
    EXPECT_EQ(f[0], c.finding);
  }
}

// Counterpart to the 100.005 case: 100.004 rounds down to 100.00, so the line sum, the net total
// and the gross total all still agree.
TEST(Totals, RoundingDecidesEquality) {
  ubl::Invoice inv = sample_invoice();
  inv.totals.lineTotal = "100.004";
  inv.totals.taxExclusive = "100.004";
  EXPECT_EQ(rules_of(run(inv)), std::vector<std::string>{"OK"});
}

// A line with sub-lines offers two sums: its own 100.00, or its details 60.00 + 30.00 = 90.00.
// Either is accepted as line total. 95.00 matches neither, and the message then names the
// top-level sum.
TEST(Totals, LinesOfGroupsMayBeSummedAtTopLevelOrAsDetails) {
  ubl::Invoice inv = sample_invoice();
  inv.lines[0].netAmount = "100.00";
  inv.lines[0].quantity.reset();  // no LINE-CALC for a group line anyway
  inv.lines[0].subLines = {sample_line("1.1", "60.00"), sample_line("1.2", "30.00")};
  ubl::InvoiceLine info = sample_line("2", "500.00");
  // Takes the line out of both sums; counted in, its 500.00 would make them 600.00 and 590.00.
  info.statusReason = "INFORMATION";
  inv.lines.push_back(info);
  EXPECT_TRUE(only(run(inv), "BR-CO-10").empty());
  // The other totals stay at their old values and no longer fit, hence the filter on BR-CO-10.
  inv.totals.lineTotal = "90.00";
  EXPECT_TRUE(only(run(inv), "BR-CO-10").empty());
  inv.totals.lineTotal = "95.00";
  Findings f = only(run(inv), "BR-CO-10");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].message, "Summe der Positionen netto (BT-106) = 95.00 – die Positionen ergeben jedoch 100.00.");
}

// The only line is informational, so there is nothing to sum up. The comparison is dropped rather
// than made against 0.00, which "5" would fail.
TEST(Totals, NoLineComparisonWithoutAmountLines) {
  ubl::Invoice inv = sample_invoice();
  inv.lines[0].statusReason = "INFORMATION";
  inv.totals.lineTotal = "5";
  EXPECT_TRUE(only(run(inv), "BR-CO-10").empty());
}

TEST(Totals, AllowancesWithoutTheirSum) {
  ubl::Invoice inv = sample_invoice();
  // 5.00 and −5.00 cancel out, and a sum of zero may be left out of the totals.
  inv.allowancesCharges = {document(false, "5.00"), document(false, "-5.00")};
  EXPECT_TRUE(only(run(inv), "BR-CO-11").empty());
  inv.allowancesCharges = {document(false, "5.00")};
  // Text that is not a number counts as a missing sum, so the message says it is missing instead
  // of quoting a value.
  inv.totals.allowanceTotal = "fünf";
  Findings f = only(run(inv), "BR-CO-11");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-CO-11", "Rechenregeln",
                           "Abschläge vorhanden, aber Summe der Abschläge (BT-107) fehlt.", "BT-107", {}}));
  // Replaces the allowance by a charge, so only the rule for charges is left to fire.
  inv.allowancesCharges = {document(true, "5.00")};
  inv.totals.allowanceTotal.reset();
  Findings c = only(run(inv), "BR-CO-12");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].message, "Zuschläge vorhanden, aber Summe der Zuschläge (BT-108) fehlt.");
  ubl::Invoice zero = sample_invoice();
  // A stated sum of zero without any allowance matches and is no finding.
  zero.totals.allowanceTotal = "0.00";
  EXPECT_EQ(rules_of(run(zero)), std::vector<std::string>{"OK"});
}

// Without a breakdown two VAT rules fire: BR-CO-18 for the missing breakdown itself and BR-CO-VAT
// for the line group that has no entry. The stated tax total of 19.00 is not reported against an
// empty breakdown. The missing due date comes first in the list.
TEST(Totals, BreakdownMissingAndDueDate) {
  ubl::Invoice inv = sample_invoice();
  inv.vat.clear();
  inv.payment.dueDate.reset();
  Findings f = run(inv);
  std::vector<std::string> rules = rules_of(f);
  ASSERT_EQ(rules, (std::vector<std::string>{"BR-CO-25", "BR-CO-18", "BR-CO-VAT"}));
  EXPECT_EQ(f[1], (Finding{"error", "BR-CO-18", "Umsatzsteuer", "Die Rechnung enthält keine Umsatzsteueraufschlüsselung.",
                           "BG-23", {}}));

  // Payment terms alone stand in for the due date.
  ubl::Invoice terms = sample_invoice();
  terms.payment.dueDate.reset();
  terms.payment.terms = {"Zahlbar sofort"};
  EXPECT_EQ(rules_of(run(terms)), std::vector<std::string>{"OK"});

  // With 119.00 prepaid nothing is left to pay, so no due date is needed. Both amounts change
  // together, or BR-CO-16 would fire.
  ubl::Invoice nothing_due = sample_invoice();
  nothing_due.payment.dueDate.reset();
  nothing_due.totals.prepaid = "119.00";
  nothing_due.totals.payable = "0.00";
  EXPECT_EQ(rules_of(run(nothing_due)), std::vector<std::string>{"OK"});
}

// With this profile the line of 100.00 is not held against the line total of 1.00, and neither the
// breakdown nor the due date is missed. The totals still have to agree among themselves: 1.00 +
// 19.00 tax = 20.00. The PROFIL finding takes the place of OK.
TEST(Totals, MinimalProfilesCompareOnlyTheSums) {
  ubl::Invoice inv = sample_invoice();
  inv.format.profile = "BASIC WL";
  inv.totals.lineTotal = "1.00";
  inv.totals.taxExclusive = "1.00";
  inv.totals.taxInclusive = "20.00";
  inv.totals.payable = "20.00";
  inv.vat.clear();
  inv.payment.dueDate.reset();
  EXPECT_EQ(rules_of(run(inv)), std::vector<std::string>{"PROFIL"});
}

}  // namespace
}  // namespace quorvel::validate
