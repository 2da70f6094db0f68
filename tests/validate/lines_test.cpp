// Line checks with the sub-line rule, and the document allowances and charges.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// The findings of an invoice whose only line is `line` (totals left to agree or not).
Findings line_findings(const ubl::InvoiceLine& line) {
  // Replacing the lines can upset the invoice totals. Those findings, and a possible "OK", are
  // dropped by the message prefix, so a line message that does not begin with "Position" would go
  // unseen here.
  ubl::Invoice inv = sample_invoice();
  inv.lines = {line};
  Findings out;
  for (const Finding& f : run(inv)) {
    if (f.message.starts_with("Position")) out.push_back(f);
  }
  return out;
}

// The spoiler is a plain function pointer, so the lambdas in the table cannot capture anything.
// The finding is compared in full, including an absent hint.
struct LineCase {
  void (*spoil)(ubl::InvoiceLine&);
  Finding finding;
};

// Each row breaks one thing in a fresh line and expects exactly one finding. This also shows that
// follow-up complaints stay away: a missing quantity, price or net amount does not raise LINE-CALC
// as well.
TEST(LineChecks, EachRuleWithItsMessage) {
  const LineCase cases[] = {
      {[](ubl::InvoiceLine& l) { l.quantity.reset(); },
       {"error", "BR-22", "Pflichtangaben", "Position 1: Menge fehlt.", "BT-129", {}}},
      {[](ubl::InvoiceLine& l) { l.unit.reset(); },
       {"error", "BR-23", "Pflichtangaben", "Position 1: Mengeneinheit fehlt.", "BT-130", {}}},
      {[](ubl::InvoiceLine& l) { l.netAmount.reset(); },
       {"error", "BR-24", "Pflichtangaben", "Position 1: Nettobetrag fehlt.", "BT-131", {}}},
      {[](ubl::InvoiceLine& l) { l.name.reset(); },
       {"error", "BR-25", "Pflichtangaben", "Position 1: Artikelname fehlt.", "BT-153", {}}},
      {[](ubl::InvoiceLine& l) { l.netPrice.reset(); },
       {"error", "BR-26", "Pflichtangaben", "Position 1: Nettopreis fehlt.", "BT-146", {}}},
      {[](ubl::InvoiceLine& l) {
         // Price and net amount change together. With the sample's quantity of 1 the product still
         // equals the net amount; changing the price alone would add a LINE-CALC finding.
         l.netPrice = "-5.50";
         l.netAmount = "-5.50";
       },
       {"error", "BR-27", "Pflichtangaben", "Position 1: Nettopreis darf nicht negativ sein (-5.50).", "BT-146", {}}},
      {[](ubl::InvoiceLine& l) { l.grossPrice = "-1"; },
       {"error", "BR-28", "Pflichtangaben", "Position 1: Bruttopreis darf nicht negativ sein.", "BT-148", {}}},
      {[](ubl::InvoiceLine& l) { l.vatCategory = "X"; },
       {"error", "BR-CL-18", "Codelisten", "Position 1: ungültige USt-Kategorie „X“.", "BT-151", {}}},
      {[](ubl::InvoiceLine& l) { l.vatCategory.reset(); },
       {"error", "BR-CO-04", "Umsatzsteuer", "Position 1: USt-Kategorie fehlt.", "BT-151", {}}},
      {[](ubl::InvoiceLine& l) { l.unit = "KGMX"; },
       {"error", "BR-CL-23", "Codelisten", "Position 1: ungültiger Einheiten-Code „KGMX“ (UN/ECE Rec. 20/21).",
        "BT-130", {}}},
      {[](ubl::InvoiceLine& l) { l.standardId = ubl::Identifier{"4012345678901", std::nullopt}; },
       {"error", "BR-64", "Pflichtangaben", "Position 1: Standardkennung ohne Schema-Kennung.", "BT-157", {}}},
      {[](ubl::InvoiceLine& l) { l.period = {"2024-03-02", "2024-03-01"}; },
       {"error", "BR-30", "Pflichtangaben", "Position 1: Ende des Leistungszeitraums liegt vor dessen Beginn.",
        "BT-135", {}}},
      {[](ubl::InvoiceLine& l) { l.netAmount = "100.02"; },
       {"warning", "LINE-CALC", "Rechenregeln",
        "Position 1: Nettobetrag 100.02 weicht von Menge × Preis ± Zu-/Abschläge = 100.00 ab.", "BT-131",
        "Menge (BT-129), Nettopreis (BT-146), Preisbasismenge (BT-149) und Positionsbetrag prüfen."}},
  };
  for (const LineCase& c : cases) {
    ubl::InvoiceLine line = sample_line("1", "100.00");
    c.spoil(line);
    // The filtered list is used because a changed net amount may also disturb the document totals.
    Findings f = line_findings(line);
    ASSERT_EQ(f.size(), 1u) << c.finding.rule;
    EXPECT_EQ(f[0], c.finding);
  }
}

// The running number counts from 1, so the line at index 2 is number 3. The "#" in later messages
// tells this number from an id written in the invoice.
TEST(LineChecks, ALineWithoutIdIsNamedByItsRunningNumber) {
  ubl::Invoice inv = sample_invoice();
  inv.lines = {sample_line("1", "50.00"), sample_line("2", "50.00"), sample_line("", "0")};
  inv.lines[1].subLines = {};
  inv.lines[2].id.reset();
  inv.lines[2].quantity.reset();
  Findings f = run(inv);
  // At least two, because further findings about the invoice do not matter to this test.
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-21", "Pflichtangaben", "Position 3 ohne Positionsnummer.", "BT-126", {}}));
  EXPECT_EQ(f[1].message, "Position #3: Menge fehlt.");
}

// A line counts as a group when it has sub-lines or when its status says GROUP. Either way the net
// amount remains mandatory.
TEST(LineChecks, GroupLinesNeedNoQuantityUnitOrPrice) {
  ubl::InvoiceLine group = sample_line("1", "100.00");
  group.quantity.reset();
  group.unit.reset();
  group.netPrice.reset();
  group.netAmount.reset();
  group.subLines = {sample_line("1.1", "100.00")};
  Findings f = line_findings(group);
  ASSERT_EQ(rules_of(f), std::vector<std::string>{"BR-24"});

  ubl::InvoiceLine by_status = sample_line("1", "100.00");
  by_status.statusReason = "GROUP";
  by_status.unit.reset();
  // Quantity and price are still present here, so the arithmetic is checked even for a group:
  // 90.00 against 100.00 gives LINE-CALC, while the missing unit stays unreported.
  by_status.netAmount = "90.00";
  EXPECT_EQ(rules_of(line_findings(by_status)), std::vector<std::string>{"LINE-CALC"});
}

// The status lifts the duty to give a category, not the check of a given one: absent passes, "X"
// does not.
TEST(LineChecks, InformationLinesNeedNoCategoryButAreCheckedAgainstTheList) {
  ubl::InvoiceLine info = sample_line("1", "100.00");
  info.statusReason = "INFORMATION";
  info.vatCategory.reset();
  EXPECT_TRUE(line_findings(info).empty());
  info.vatCategory = "X";
  EXPECT_EQ(rules_of(line_findings(info)), std::vector<std::string>{"BR-CL-18"});
}

// One to three characters pass here, four do not. "KÄ" fails although it takes three bytes in
// UTF-8, so the length alone does not decide; blanks and umlauts are turned down too.
TEST(LineChecks, UnitCodes) {
  const std::pair<const char*, bool> cases[] = {{"H87", true}, {"C62", true},  {"KGM", true},
                                                {"1", true},   {"ABCD", false}, {"K M", false}, {"KÄ", false}};
  for (auto [unit, ok] : cases) {
    ubl::InvoiceLine line = sample_line("1", "100.00");
    line.unit = unit;
    EXPECT_EQ(line_findings(line).empty(), ok) << unit;
  }
}

// A default entry is an allowance; setting isCharge makes it a charge with its own rule numbers.
// Findings follow the order of the entries, the amount before the reason. The exact list also
// shows that missing amounts cause no LINE-CALC finding.
TEST(LineChecks, LineAllowancesAndCharges) {
  ubl::InvoiceLine line = sample_line("1", "100.00");
  line.allowancesCharges = {ubl::AllowanceCharge{}, ubl::AllowanceCharge{}};
  line.allowancesCharges[1].isCharge = true;
  Findings f = line_findings(line);
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"BR-41", "BR-42", "BR-43", "BR-44"}));
  EXPECT_EQ(f[0], (Finding{"error", "BR-41", "Pflichtangaben", "Position 1: Betrag des Positions-Abschlags fehlt.",
                           "BT-136", {}}));
  // The missing reason carries no field number, unlike the missing amount.
  EXPECT_EQ(f[1], (Finding{"error", "BR-42", "Pflichtangaben", "Position 1: Grund des Positions-Abschlags fehlt.",
                           std::nullopt, {}}));
  EXPECT_EQ(f[2].message, "Position 1: Betrag des Positions-Zuschlags fehlt.");
  EXPECT_EQ(f[2].bt, "BT-141");
  EXPECT_EQ(f[3].message, "Position 1: Grund des Positions-Zuschlags fehlt.");
}

// The expected amount is 3 × 10.00 / 2 + 1.00 − 0.50 = 15.50. A net amount of 15.51 is within the
// tolerance, 15.52 is not. Both entries have a reason so that no BR-42 or BR-44 mixes in.
TEST(LineCalc, PriceBaseQuantityAndLineAllowances) {
  auto line_with = [](const char* net, const char* base) {
    ubl::InvoiceLine line = sample_line("1", net);
    line.quantity = "3";
    line.netPrice = "10.00";
    line.baseQuantity = base;
    ubl::AllowanceCharge charge;
    charge.isCharge = true;
    charge.amount = "1.00";
    charge.reason = "Fracht";
    ubl::AllowanceCharge allowance;
    allowance.amount = "0.50";
    allowance.reason = "Rabatt";
    line.allowancesCharges = {charge, allowance};
    return line;
  };
  EXPECT_TRUE(line_findings(line_with("15.51", "2")).empty());
  Findings f = line_findings(line_with("15.52", "2"));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].message, "Position 1: Nettobetrag 15.52 weicht von Menge × Preis ± Zu-/Abschläge = 15.50 ab.");
  // Without the division the sum is 30.00 + 1.00 − 0.50 = 30.50.
  EXPECT_TRUE(line_findings(line_with("30.50", "0")).empty());  // a base quantity of 0 counts as 1
}

// The product is already 10^24, and dividing by the tiny base quantity makes it far larger. Any
// computed result would disagree with the net amount of 1, so an empty list means that the
// comparison was left out rather than made with a wrong value.
TEST(LineCalc, IsSkippedWhenTheArithmeticLeavesTheRange) {
  ubl::InvoiceLine line = sample_line("1", "1");
  line.quantity = "1000000000000";
  line.netPrice = "1000000000000";
  line.baseQuantity = "0.0000000000000000000000000001";
  EXPECT_TRUE(line_findings(line).empty());
}

// Nesting decides what a sub-line is, not the id. Softened errors get the suffix
// "(Unterposition)", at any depth, whereas LINE-CALC is a warning from the start and keeps its
// text.
TEST(SubLines, ErrorsOfSubLinesBecomeWarnings) {
  ubl::Invoice inv = sample_invoice();
  ubl::InvoiceLine child = sample_line("1", "100.00");  // same id as its parent: still a sub-line
  // The child has a sub-line of its own and so counts as a group, but a negative price is reported
  // whenever one is given.
  child.netPrice = "-100.00";
  child.netAmount = "-100.00";
  ubl::InvoiceLine grandchild = sample_line("1.1.1", "100.00");
  grandchild.unit.reset();
  grandchild.netAmount = "99.00";
  child.subLines = {grandchild};
  inv.lines[0].subLines = {child};
  Findings f = run(inv);
  Finding br27{"warning", "BR-27", "Pflichtangaben",
               "Position 1: Nettopreis darf nicht negativ sein (-100.00). (Unterposition)", "BT-146", {}};
  Finding br23{"warning", "BR-23", "Pflichtangaben", "Position 1.1.1: Mengeneinheit fehlt. (Unterposition)", "BT-130",
               {}};
  Findings lines;
  for (const Finding& x : f) {
    if (x.message.starts_with("Position")) lines.push_back(x);
  }
  // The findings come in depth-first order: the child's first, then both of the grandchild's.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], br27);
  EXPECT_EQ(lines[1], br23);
  EXPECT_EQ(lines[2].rule, "LINE-CALC");
  EXPECT_EQ(lines[2].message, "Position 1.1.1: Nettobetrag 99.00 weicht von Menge × Preis ± Zu-/Abschläge = 100.00 ab.");

  // The same defect on a top-level line is the counterpart: it remains an error and gets no
  // suffix.
  ubl::Invoice top = sample_invoice();
  top.lines[0].netPrice = "-100.00";
  top.lines[0].netAmount = "-100.00";
  Findings t = only(run(top), "BR-27");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].severity, "error");
  EXPECT_EQ(t[0].message, "Position 1: Nettopreis darf nicht negativ sein (-100.00).");
}

// The missing quantity would give BR-22 in the sample's own profile. The loop also passes on an
// empty list, since the test asks just for the absence of line messages.
TEST(SubLines, AMinimalProfileGetsNoLineFindings) {
  ubl::Invoice inv = sample_invoice();
  inv.format.profile = "MINIMUM";
  inv.lines[0].quantity.reset();
  for (const Finding& f : run(inv)) EXPECT_FALSE(f.message.starts_with("Position")) << f.message;
}

// Two empty entries give three findings each, in the order of the entries: amount, reason, VAT
// category. As on lines, a missing reason has no field number.
TEST(DocumentAllowancesCharges, AmountReasonAndCategory) {
  ubl::Invoice inv = sample_invoice();
  ubl::AllowanceCharge charge;
  charge.isCharge = true;
  ubl::AllowanceCharge allowance;
  inv.allowancesCharges = {charge, allowance};
  Findings f = run(inv);
  std::vector<Finding> doc;
  for (const Finding& x : f) {
    // The shared ending of the messages picks these six out; findings about totals or VAT groups
    // that the entries may also cause are ignored.
    if (x.message.ends_with("auf Belegebene fehlt.")) doc.push_back(x);
  }
  ASSERT_EQ(doc.size(), 6u);
  EXPECT_EQ(doc[0], (Finding{"error", "BR-36", "Pflichtangaben", "Betrag für Zuschlag auf Belegebene fehlt.", "BT-99", {}}));
  EXPECT_EQ(doc[1], (Finding{"error", "BR-38", "Pflichtangaben", "Grund für Zuschlag auf Belegebene fehlt.",
                             std::nullopt, {}}));
  EXPECT_EQ(doc[2], (Finding{"error", "BR-37", "Umsatzsteuer", "USt-Kategorie für Zuschlag auf Belegebene fehlt.",
                             "BT-102", {}}));
  EXPECT_EQ(doc[3], (Finding{"error", "BR-31", "Pflichtangaben", "Betrag für Abschlag auf Belegebene fehlt.", "BT-92", {}}));
  EXPECT_EQ(doc[4], (Finding{"error", "BR-33", "Pflichtangaben", "Grund für Abschlag auf Belegebene fehlt.",
                             std::nullopt, {}}));
  EXPECT_EQ(doc[5], (Finding{"error", "BR-32", "Umsatzsteuer", "USt-Kategorie für Abschlag auf Belegebene fehlt.",
                             "BT-95", {}}));

  // In the MINIMUM profile the VAT category is no longer demanded, so BR-37 drops out while amount
  // and reason stay mandatory.
  inv.format.profile = "MINIMUM";
  inv.allowancesCharges = {charge};
  std::vector<std::string> minimal;
  for (const Finding& x : run(inv)) {
    if (x.message.ends_with("auf Belegebene fehlt.")) minimal.push_back(x.rule);
  }
  EXPECT_EQ(minimal, (std::vector<std::string>{"BR-36", "BR-38"}));
}

}  // namespace
}  // namespace quorvel::validate
