// The document totals recomputed from the lines, the document allowances and charges and the
// VAT breakdown, each compared after rounding to two decimals.
#include "validate/steps.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

// Recomputes the chain of document totals from the lines down to the payable amount and reports
// each stated total that differs. Each link starts from the stated total before it and not from
// the recomputed one, so a wrong total is not carried further as a recomputed value. A comparison
// is skipped when a total it depends on is absent or unreadable. At the end check_totals hands
// back the top-level lines it summed, as pointers into the invoice.
constexpr Rule kLineTotal{"error", "BR-CO-10", "Rechenregeln", "BT-106",
                          "Summe der Positionen netto (BT-106) = {} – die Positionen ergeben jedoch {}.",
                          "Die Summe muss exakt der Summe aller Positionsnettobeträge (BT-131) entsprechen."};
constexpr Rule kAllowanceTotal{"error", "BR-CO-11", "Rechenregeln", "BT-107",
                               "Summe der Abschläge (BT-107) = {} – die einzelnen Abschläge ergeben {}."};
constexpr Rule kAllowanceTotalMissing{"error", "BR-CO-11", "Rechenregeln", "BT-107",
                                      "Abschläge vorhanden, aber Summe der Abschläge (BT-107) fehlt."};
constexpr Rule kChargeTotal{"error", "BR-CO-12", "Rechenregeln", "BT-108",
                            "Summe der Zuschläge (BT-108) = {} – die einzelnen Zuschläge ergeben {}."};
constexpr Rule kChargeTotalMissing{"error", "BR-CO-12", "Rechenregeln", "BT-108",
                                   "Zuschläge vorhanden, aber Summe der Zuschläge (BT-108) fehlt."};
constexpr Rule kTaxExclusive{"error", "BR-CO-13", "Rechenregeln", "BT-109",
                             "Gesamtbetrag netto (BT-109) = {} – erwartet BT-106 − BT-107 + BT-108 = {}."};
constexpr Rule kTaxTotal{"error", "BR-CO-14", "Rechenregeln", "BT-110",
                         "Umsatzsteuer gesamt (BT-110) = {} – die USt-Aufschlüsselung ergibt {}."};
constexpr Rule kTaxInclusive{"error", "BR-CO-15", "Rechenregeln", "BT-112",
                             "Gesamtbetrag brutto (BT-112) = {} – erwartet BT-109 + BT-110 = {}."};
constexpr Rule kPayable{"error", "BR-CO-16", "Rechenregeln", "BT-115",
                        "Zahlbetrag (BT-115) = {} – erwartet BT-112 − BT-113 + BT-114 = {}."};
constexpr Rule kNoDueDate{"error", "BR-CO-25", "Pflichtangaben", "BT-9",
                          "Positiver Zahlbetrag, aber weder Fälligkeitsdatum (BT-9) noch Zahlungsbedingungen (BT-20) "
                          "angegeben."};
constexpr Rule kNoBreakdown{"error", "BR-CO-18", "Umsatzsteuer", "BG-23",
                            "Die Rechnung enthält keine Umsatzsteueraufschlüsselung."};

// Appends `rule` with both values unless they are the same amount.
void compare(const Rule& rule, const Decimal& stated, const Decimal& expected, Findings& findings) {
  // There is no tolerance beyond the rounding: 100.004 agrees with 100.00, but 100.01 does not.
  if (!same_amount(stated, expected)) emit(findings, rule, {format_amount_2(stated), format_amount_2(expected)});
}

// The sum of the allowances (or charges) must be stated when there is one, and must agree.
void check_allowance_sum(const ubl::Invoice& invoice, bool charges, const std::optional<std::string>& total,
                         const Rule& differs, const Rule& missing, Findings& findings) {
  Decimal sum;
  for (const ubl::AllowanceCharge& ac : invoice.allowancesCharges) {
    std::optional<Decimal> amount = parsed(ac.amount);
    // Both kinds share one list, so entries of the other kind are passed over here, as are amounts
    // that cannot be read.
    if (ac.isCharge == charges && amount) sum = plus(sum, *amount);
  }
  // A stated total is compared even when no entry of its kind exists; the sum is then zero, and a
  // stated 5.00 is reported.
  if (std::optional<Decimal> stated = parsed(total)) {
    compare(differs, *stated, sum, findings);
  } else if (!sum.is_zero()) {
    emit(findings, missing);
  }
}

// Lets an optional part of a sum drop out when it is absent or unreadable.
Decimal or_zero(const std::optional<Decimal>& value) { return value ? *value : Decimal{}; }

}  // namespace

std::vector<const ubl::InvoiceLine*> check_totals(const ubl::Invoice& invoice, const Flags& flags,
                                                  Findings& findings) {
  std::vector<const ubl::InvoiceLine*> top_lines;
  for (const ubl::InvoiceLine& line : invoice.lines) {
    // Purely informational lines stay out of the sums; a line without a status reason is kept. The
    // pointers are valid only as long as invoice.lines is unchanged.
    if (line.statusReason != "INFORMATION") top_lines.push_back(&line);
  }
  const ubl::Totals& totals = invoice.totals;
  std::optional<Decimal> line_total = parsed(totals.lineTotal);

  if (!flags.is_minimal_profile && !top_lines.empty() && line_total) {
    Decimal line_sum;
    for (const ubl::InvoiceLine* line : top_lines) line_sum = plus(line_sum, or_zero(parsed(line->netAmount)));
    // A second way to total the lines, from the lowest level of the tree. If a group line states
    // no amount but its two sub-lines have 60.00 and 40.00, line_sum is 0 and leaf_sum is 100.00.
    Decimal leaf_sum;
    for (const ubl::InvoiceLine* line : flatten_lines(invoice.lines)) {
      // A line with sub-lines or the status GROUP is left out, as its amount would count its
      // details twice.
      bool detail = line->subLines.empty() && line->statusReason != "INFORMATION" && line->statusReason != "GROUP";
      if (detail) leaf_sum = plus(leaf_sum, or_zero(parsed(line->netAmount)));
    }
    // Either way of totalling is accepted. Only when both fail is there a finding, and it names
    // the sum of the top-level lines.
    if (!same_amount(*line_total, line_sum) && !same_amount(*line_total, leaf_sum)) {
      compare(kLineTotal, *line_total, line_sum, findings);
    }
  }

  check_allowance_sum(invoice, false, totals.allowanceTotal, kAllowanceTotal, kAllowanceTotalMissing, findings);
  check_allowance_sum(invoice, true, totals.chargeTotal, kChargeTotal, kChargeTotalMissing, findings);

  std::optional<Decimal> tax_exclusive = parsed(totals.taxExclusive);
  if (line_total && tax_exclusive) {
    // With a line total of 100.00, allowances of 10.00 and charges of 5.00, the expected net total
    // is 95.00.
    Decimal expected = plus(minus(*line_total, or_zero(parsed(totals.allowanceTotal))), or_zero(parsed(totals.chargeTotal)));
    compare(kTaxExclusive, *tax_exclusive, expected, findings);
  }

  std::optional<Decimal> tax_total = parsed(totals.taxTotal);
  // Without a breakdown there is nothing to sum, and a comparison with zero would only add a
  // second finding to kNoBreakdown.
  if (tax_total && !invoice.vat.empty()) {
    Decimal tax_sum;
    for (const ubl::TaxSubtotal& entry : invoice.vat) tax_sum = plus(tax_sum, or_zero(parsed(entry.tax)));
    compare(kTaxTotal, *tax_total, tax_sum, findings);
  }

  std::optional<Decimal> tax_inclusive = parsed(totals.taxInclusive);
  if (tax_exclusive && tax_inclusive) {
    // An absent tax total counts as zero, so gross must then equal net. With 95.00 net and 18.05
    // tax, 113.05 is expected.
    compare(kTaxInclusive, *tax_inclusive, plus(*tax_exclusive, or_zero(tax_total)), findings);
  }

  std::optional<Decimal> payable = parsed(totals.payable);
  if (tax_inclusive && payable) {
    // The rounding amount carries its own sign and is added: 113.05 less 13.00 prepaid and with a
    // rounding of -0.05 gives 100.00.
    Decimal expected = plus(minus(*tax_inclusive, or_zero(parsed(totals.prepaid))), or_zero(parsed(totals.rounding)));
    compare(kPayable, *payable, expected, findings);
    // Zero has to be excluded separately, since it is not negative either. With nothing left to
    // pay, or a credit, no due date is demanded.
    bool positive = !payable->is_negative() && !payable->is_zero();
    // Either a due date or payment terms is enough.
    if (positive && !invoice.payment.dueDate && invoice.payment.terms.empty() && !flags.is_minimal_profile) {
      emit(findings, kNoDueDate);
    }
  }

  if (invoice.vat.empty() && !flags.is_minimal_profile) emit(findings, kNoBreakdown);
  return top_lines;
}

}  // namespace quorvel::validate
