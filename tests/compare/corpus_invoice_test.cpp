// A real hybrid invoice's XML, read by the intake, against page texts printed from it: all
// values found, some found, none, and the gross total printed with the opposite sign.
#include <gtest/gtest.h>

#include "printed_pages.hpp"
#include "summary_support.hpp"

namespace quorvel::compare {
namespace {

using namespace test_support;

ubl::Invoice einfach_invoice() { return invoice_at(kEinfachXml); }

TEST(CompareCorpusInvoice, EveryPrintedValueIsFound) {
  const CompareSummary summary = compare_with_pages(einfach_invoice(), einfach_all());
  EXPECT_EQ(summary.total, 31u);
  EXPECT_EQ(summary.found, 31u);
  EXPECT_EQ(summary.verdict, "match");
  // The invoice holds the date in ISO form and `matched` shows it as printed, so 2018-03-05 pairs
  // with 05.03.2018.
  EXPECT_EQ(item(summary, "Rechnungsdatum"),
            (CompareResult{1, "BT-2", "Rechnungsdatum", "2018-03-05", "found", "Kopfdaten", "05.03.2018", true}));
  EXPECT_EQ(item(summary, "Pos. 1 – Menge").matched, "20");
  EXPECT_EQ(item(summary, "Pos. 2 – Einzelpreis").matched, "5,50");
  EXPECT_EQ(item(summary, "USt-Betrag S 7.00%").page, 2u);
  EXPECT_EQ(item(summary, "USt-Satz S").matched, "7 %");
  EXPECT_EQ(item(summary, "Verkäufer – USt-IdNr.").matched, "DE123456789");
}

// 28 of 31 is about 90.3 percent, enough for a match by share alone; the two important missing
// values bring the verdict down to partial.
TEST(CompareCorpusInvoice, SomeValuesMissingOrPartlyFound) {
  const CompareSummary summary = compare_with_pages(einfach_invoice(), einfach_some());
  EXPECT_EQ(summary.found, 28u);
  EXPECT_EQ(summary.importantMissing, 2u);
  EXPECT_EQ(summary.verdict, "partial");
  EXPECT_EQ(item(summary, "Käufer").status, "partial");
  // `matched` stays unset for a partly found value, which is not counted in `found` either.
  EXPECT_FALSE(item(summary, "Käufer").matched);
  EXPECT_EQ(item(summary, "Verkäufer – Steuernummer").status, "missing");
}

TEST(CompareCorpusInvoice, NoPageTextMeansEveryValueMissing) {
  // One page with an empty text, as opposed to an empty page list. The 15 important missing values
  // are far above the two that partial still allows.
  const CompareSummary summary = compare_with_pages(einfach_invoice(), {""});
  EXPECT_EQ(summary.found, 0u);
  EXPECT_EQ(summary.importantMissing, 15u);
  EXPECT_EQ(summary.verdict, "mismatch");
}

TEST(CompareCorpusInvoice, GrossTotalWithTheOppositeSignIsAConflict) {
  const CompareSummary summary = compare_with_pages(einfach_invoice(), einfach_opposite_sign());
  EXPECT_EQ(item(summary, "Gesamtbetrag brutto"),
            (CompareResult{2, "BT-112", "Gesamtbetrag brutto", "529.87", "conflict", "Beträge", "529,87", true}));
  // A conflict is not counted as found. 30 of 31 is about 96.8 percent, but one important conflict
  // is enough for a mismatch.
  EXPECT_EQ(summary.found, 30u);
  EXPECT_EQ(summary.verdict, "mismatch");
}

}  // namespace
}  // namespace quorvel::compare
