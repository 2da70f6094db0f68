// Credit notes printed with negative amounts while their XML holds positive ones: the corpus
// credit notes against the text of their own PDF page.
#include <gtest/gtest.h>

#include "summary_support.hpp"

namespace quorvel::compare {
namespace {

using namespace test_support;

// Each of these credit notes prints every amount with a minus; before, each of them was a
// conflict and the verdict "mismatch".
TEST(CompareCreditNote, AmountsPrintedNegativeAreFoundWithANote) {
  const struct {
    const char* file;
    std::uint64_t total;
  } cases[] = {{"zugferd-v2-correct/Avoir_FR_type381_BASIC", 33},
               {"zugferd-v2-fail/Avoir_FR_type381_BASICWL", 25},
               {"zugferd-v2-fail/Avoir_FR_type381_MINIMUM", 10}};
  const std::string negative = "in der PDF mit Minuszeichen gedruckt (Gutschrift)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ubl::Invoice invoice = invoice_at(std::string(QUORVEL_CORPUS_DIR) + "/" + c.file + ".pdf.embedded.xml");
    const CompareSummary summary = compare_with_pages(invoice, avoir_pages());
    EXPECT_EQ(summary.verdict, "match");
    EXPECT_EQ(summary.total, c.total);
    EXPECT_EQ(summary.found, c.total);
    EXPECT_EQ(item(summary, "Gesamtbetrag brutto"),
              (CompareResult{1, "BT-112", "Gesamtbetrag brutto", "233.47", "found", "Beträge", "233,47", true, negative}));
    EXPECT_EQ(item(summary, "Umsatzsteuer gesamt").detail, negative);
    EXPECT_FALSE(item(summary, "Rechnungsdatum").detail);
  }
}

// A credit-note amount printed with its own sign is found as on an invoice, without a note.
TEST(CompareCreditNote, AmountWithItsOwnSignHasNoNote) {
  const ubl::Invoice invoice =
      invoice_at(std::string(QUORVEL_CORPUS_DIR) + "/zugferd-v2-correct/Avoir_FR_type381_BASIC.pdf.embedded.xml");
  const CompareSummary summary = compare_with_pages(invoice, avoir_pages());
  EXPECT_EQ(item(summary, "Pos. 2 – Einzelpreis"),
            (CompareResult{1, "BT-146", "Pos. 2 – Einzelpreis", "19.80", "found", "Positionen", "19,80", false}));
}

}  // namespace
}  // namespace quorvel::compare
