// The VAT breakdown, its grouping against lines and allowances, and the tax identifiers.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// Passing nullopt leaves that part of the entry out. The last two members stay empty; a test that
// needs an exemption reason sets it afterwards.
ubl::TaxSubtotal entry(std::optional<std::string> taxable, std::optional<std::string> tax,
                       std::optional<std::string> category, std::optional<std::string> rate) {
  return {std::move(taxable), std::move(tax), std::move(category), std::move(rate), std::nullopt, std::nullopt};
}

// The findings of the sample with its breakdown replaced, VAT layer only.
Findings vat_findings(ubl::Invoice inv, std::vector<ubl::TaxSubtotal> vat) {
  // The invoice is a copy, so a caller can use its own one again for the next breakdown. The
  // totals are not adapted to the new entries, and a tax of 17.10 against the sample's total of
  // 19.00 would bring up BR-CO-14; the layer filter below drops such findings.
  inv.vat = std::move(vat);
  Findings out;
  for (const Finding& f : run(inv)) {
    if (f.layer == "Umsatzsteuer") out.push_back(f);
  }
  return out;
}

// An empty entry is reported once for each of its four parts, in the order base, tax, category,
// rate. Other findings may follow, so only a minimum count is asked for. The missing category
// leaves a gap before the colon in the messages.
TEST(VatBreakdown, MandatoryPartsOfAnEntry) {
  Findings f = vat_findings(sample_invoice(), {entry(std::nullopt, std::nullopt, std::nullopt, std::nullopt)});
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-45", "Umsatzsteuer", "USt-Aufschlüsselung : Bemessungsgrundlage fehlt.", "BT-116", {}}));
  EXPECT_EQ(f[1], (Finding{"error", "BR-46", "Umsatzsteuer", "USt-Aufschlüsselung : Steuerbetrag fehlt.", "BT-117", {}}));
  EXPECT_EQ(f[2], (Finding{"error", "BR-47", "Umsatzsteuer", "USt-Aufschlüsselung ohne Kategorie.", "BT-118", {}}));
  EXPECT_EQ(f[3], (Finding{"error", "BR-48", "Umsatzsteuer", "USt-Aufschlüsselung : Steuersatz fehlt.", "BT-119", {}}));
}

// The line loses its rate together with the entry, so that both still fall into the same group and
// only the missing rate is left to report.
TEST(VatBreakdown, RateMissingExceptForOutOfScope) {
  ubl::Invoice inv = sample_invoice();
  inv.lines[0].vatRate.reset();
  // For the tax check a missing rate counts as 0, so the tax has to be 0.00 here; 19.00 would add
  // BR-CO-17.
  Findings s = vat_findings(inv, {entry("100.00", "0.00", "S", std::nullopt)});
  ASSERT_EQ(rules_of(s), std::vector<std::string>{"BR-48"});  // BR-CO-17 with rate 0 passes
  EXPECT_EQ(s[0].message, "USt-Aufschlüsselung S: Steuersatz fehlt.");

  // For an XRechnung the same gap is reported as BR-DE-14 instead of BR-48, still in the VAT
  // layer.
  ubl::Invoice xr = sample_xrechnung();
  xr.lines[0].vatRate.reset();
  EXPECT_EQ(rules_of(vat_findings(xr, {entry("100.00", "0.00", "S", std::nullopt)})),
            std::vector<std::string>{"BR-DE-14"});

  // Category O may go without a rate. The exemption reason is filled in so that the missing rate
  // is the only thing that could be reported.
  ubl::Invoice out = sample_invoice();
  out.lines[0].vatCategory = "O";
  out.lines[0].vatRate.reset();
  ubl::TaxSubtotal o = entry("100.00", "0.00", "O", std::nullopt);
  o.exemptionReason = "Nicht steuerbar";
  EXPECT_TRUE(vat_findings(out, {o}).empty());
}

// 19 % of 100.00 is 19.00: 19.01 is one cent off and passes, 19.02 is two cents off and fails. The
// rate "19.00" still matches the line's "19" and is printed as 19%, so rates are compared by value
// and not as text.
TEST(VatBreakdown, TaxAmountWithinOneCent) {
  ubl::Invoice inv = sample_invoice();
  EXPECT_TRUE(vat_findings(inv, {entry("100.00", "19.01", "S", "19")}).empty());
  Findings f = vat_findings(inv, {entry("100.00", "19.02", "S", "19.00")});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-CO-17", "Umsatzsteuer",
                           "USt-Kategorie S 19%: Steuerbetrag 19.02 ≠ Bemessungsgrundlage × Satz = 19.00.", "BT-117", {}}));
}

// The line of 100.00 less the allowance of 10.00 gives a base of 90.00, and 19 % of that is 17.10.
// The second entry is correct in itself, 19.00 on 100.00, but ignores the allowance, so only the
// group comparison fails.
TEST(VatBreakdown, GroupsOfLinesAndAllowances) {
  ubl::Invoice inv = sample_invoice();
  // isCharge keeps its default, which has to mean an allowance: the expected base is 90.00 and not
  // 110.00.
  ubl::AllowanceCharge allowance;
  allowance.amount = "10.00";
  allowance.reason = "Rabatt";
  allowance.vatCategory = "S";
  allowance.vatRate = "19";
  inv.allowancesCharges = {allowance};
  EXPECT_TRUE(vat_findings(inv, {entry("90.00", "17.10", "S", "19")}).empty());
  Findings f = vat_findings(inv, {entry("100.00", "19.00", "S", "19")});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-S-08", "Umsatzsteuer",
                           "USt-Kategorie S 19%: Bemessungsgrundlage 100.00 ≠ Summe der Positionen/Zu-/Abschläge dieser "
                           "Kategorie = 90.00.",
                           "BT-116", {}}));
}

// The lines form the groups S 19 and S 7, the entries are S 19 and S 19.5. An entry without lines
// is only a warning, a group without an entry is an error, and the entries are reported first. The
// tax of 1.95 is 19.5 % of 10.00, which keeps BR-CO-17 out of the list.
TEST(VatBreakdown, EntriesAndGroupsWithoutCounterpart) {
  ubl::Invoice inv = sample_invoice();
  inv.lines.push_back(sample_line("2", "50.00"));
  inv.lines[1].vatRate = "7";
  Findings f = vat_findings(inv, {entry("100.00", "19.00", "S", "19"), entry("10.00", "1.95", "S", "19.5")});
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"BR-CO-VAT", "BR-CO-VAT"}));
  EXPECT_EQ(f[0], (Finding{"warning", "BR-CO-VAT", "Umsatzsteuer",
                           "USt-Aufschlüsselung S 19.5% hat keine passenden Positionen.", "BT-118", {}}));
  EXPECT_EQ(f[1], (Finding{"error", "BR-CO-VAT", "Umsatzsteuer",
                           "Für USt-Kategorie S 7% gibt es Positionen, aber keine USt-Aufschlüsselung.", "BG-23", {}}));

  // A line without a category forms no group that would call for an entry.
  ubl::Invoice uncategorised = sample_invoice();
  uncategorised.lines[0].vatCategory.reset();
  for (const Finding& x : vat_findings(uncategorised, {})) EXPECT_NE(x.rule, "BR-CO-VAT");
}

// A base of 5.00 against a line of 100.00 would normally fail, but this profile skips the
// comparison. The tax of 0.95 is 19 % of 5.00, so the entry itself is consistent.
TEST(VatBreakdown, MinimalProfilesSkipTheGroupComparison) {
  ubl::Invoice inv = sample_invoice();
  inv.format.profile = "MINIMUM";
  EXPECT_TRUE(vat_findings(inv, {entry("5.00", "0.95", "S", "19")}).empty());
}

// Exempt category E needs a tax of 0 and a reason for the exemption. With 0.00 only the reason is
// missing; with 5.00 the tax also contradicts both the rate of 0 and the category, which gives
// three findings in a fixed order.
TEST(VatBreakdown, ZeroTaxAndExemptCategories) {
  ubl::Invoice inv = sample_invoice();
  inv.lines[0].vatCategory = "E";
  inv.lines[0].vatRate = "0";
  Findings only_reason = vat_findings(inv, {entry("100.00", "0.00", "E", "0")});
  ASSERT_EQ(only_reason.size(), 1u);
  EXPECT_EQ(only_reason[0], (Finding{"error", "BR-E-10", "Umsatzsteuer",
                                     "USt-Kategorie E: Befreiungsgrund (BT-120 oder BT-121) fehlt.", "BT-120",
                                     "z. B. „Steuerschuldnerschaft des Leistungsempfängers“ oder Code VATEX-EU-AE"}));
  Findings taxed = vat_findings(inv, {entry("100.00", "5.00", "E", "0")});
  ASSERT_EQ(rules_of(taxed), (std::vector<std::string>{"BR-CO-17", "BR-E-09", "BR-E-10"}));
  EXPECT_EQ(taxed[1], (Finding{"error", "BR-E-09", "Umsatzsteuer", "Für USt-Kategorie E muss der Steuerbetrag 0 sein (ist 5.00).",
                               "BT-117", {}}));

  // Category Z has to be free of tax as well but needs no reason, so the third finding is gone.
  inv.lines[0].vatCategory = "Z";
  EXPECT_EQ(rules_of(vat_findings(inv, {entry("100.00", "5.00", "Z", "0")})),
            (std::vector<std::string>{"BR-CO-17", "BR-Z-09"}));
}

// The category rules carry the ids of the official rule sets, which name K, L and M by
// their meaning; a code they do not know keeps its letters.
TEST(VatBreakdown, CategoryRulesUseTheOfficialFamilies) {
  // The last pair, B, stands for a code without a name of its own in the rule sets: its letter
  // goes into the rule id unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"S", "BR-S-08"}, {"Z", "BR-Z-08"},   {"E", "BR-E-08"},   {"AE", "BR-AE-08"}, {"K", "BR-IC-08"},
      {"G", "BR-G-08"}, {"O", "BR-O-08"},   {"L", "BR-AF-08"},  {"M", "BR-AG-08"},  {"B", "BR-B-08"},
  };
  for (const auto& [category, rule] : cases) {
    ubl::Invoice inv = sample_invoice();
    inv.lines[0].vatCategory = category;
    inv.lines[0].vatRate = "0";
    // A base of 90.00 against the line's 100.00 provokes the group rule in every category, while
    // 0.00 tax at rate 0 keeps the tax check quiet. Some categories also report a missing
    // exemption reason, so only the wanted rule is counted.
    const Findings f = vat_findings(inv, {entry("90.00", "0.00", category, "0")});
    EXPECT_EQ(only(f, rule).size(), 1u) << category;
  }
  ubl::Invoice k = sample_invoice();
  k.lines[0].vatCategory = "K";
  k.lines[0].vatRate = "0";
  // The base is right this time; the tax of 5.00 and the missing reason show that the other rules
  // of category K use the same IC family.
  const Findings taxed = vat_findings(k, {entry("100.00", "5.00", "K", "0")});
  EXPECT_EQ(only(taxed, "BR-IC-09").size(), 1u);
  EXPECT_EQ(only(taxed, "BR-IC-10").size(), 1u);
}

TEST(VatBreakdown, AnEntryWithoutCategoryGetsAQuestionMarkRule) {
  ubl::Invoice inv = sample_invoice();
  inv.lines[0].vatCategory.reset();
  inv.lines[0].vatRate = "19";
  Findings f = vat_findings(inv, {entry("90.00", "17.10", std::nullopt, "19")});
  Findings q = only(f, "BR-?-08");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].message,
            "USt-Kategorie  19%: Bemessungsgrundlage 90.00 ≠ Summe der Positionen/Zu-/Abschläge dieser Kategorie = 100.00.");
}

TEST(TaxIdentifiers, CategoriesRequireIdentifiers) {
  // The register number identifies the seller but does not replace a tax identifier.
  ubl::Invoice s = sample_invoice();
  s.seller.vatId.reset();
  s.seller.legalId = ubl::Identifier{"HRB 1", std::nullopt};
  // A second S entry must not repeat the finding; the rule fires once for the invoice.
  s.vat.push_back(s.vat[0]);
  Findings f = only(run(s), "BR-S-02");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-S-02", "Umsatzsteuer",
                           "Bei Normalsatz (S) ist die USt-IdNr. oder Steuernummer des Verkäufers erforderlich.", "BT-31", {}}));

  // The sample's buyer has no VAT id, so removing the seller's yields both findings, seller first.
  // Only the entry becomes AE while the line stays S, which brings up group findings that the
  // filter hides.
  ubl::Invoice ae = sample_invoice();
  ae.seller.vatId.reset();
  ae.seller.legalId = ubl::Identifier{"HRB 1", std::nullopt};
  ae.vat[0].category = "AE";
  Findings a = only(run(ae), "BR-AE-02");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], (Finding{"error", "BR-AE-02", "Umsatzsteuer", "Reverse Charge (AE): USt-IdNr. des Verkäufers fehlt.",
                           "BT-31", {}}));
  EXPECT_EQ(a[1], (Finding{"error", "BR-AE-02", "Umsatzsteuer", "Reverse Charge (AE): USt-IdNr. des Käufers fehlt.",
                           "BT-48", {}}));
  // For reverse charge the mere presence of a tax representative, even an empty one, settles the
  // seller's side, and a register number settles the buyer's.
  ae.taxRepresentative = ubl::Party{};
  ae.buyer.legalId = ubl::Identifier{"HRB 2", std::nullopt};
  EXPECT_TRUE(only(run(ae), "BR-AE-02").empty());

  // Unlike reverse charge, an intra-community supply does not accept the buyer's register number
  // in place of the VAT id.
  ubl::Invoice k = sample_invoice();
  k.seller.vatId.reset();
  k.seller.legalId = ubl::Identifier{"HRB 1", std::nullopt};
  k.buyer.legalId = ubl::Identifier{"HRB 2", std::nullopt};
  // An end date without a start does not count as an invoicing period, so BR-IC-11 is still
  // expected.
  k.invoicingPeriod.end = "2024-05-31";
  k.vat[0].category = "K";
  Findings ic = run(k);
  Findings ic02 = only(ic, "BR-IC-02");
  ASSERT_EQ(ic02.size(), 2u);
  EXPECT_EQ(ic02[0].message, "Innergemeinschaftliche Lieferung (K): USt-IdNr. des Verkäufers fehlt.");
  EXPECT_EQ(ic02[1], (Finding{"error", "BR-IC-02", "Umsatzsteuer",
                              "Innergemeinschaftliche Lieferung (K): USt-IdNr. des Käufers fehlt.", "BT-48", {}}));
  // The count is not checked beforehand, so at() is used, which throws if the finding is absent.
  EXPECT_EQ(only(ic, "BR-IC-11").at(0),
            (Finding{"error", "BR-IC-11", "Umsatzsteuer",
                     "Innergemeinschaftliche Lieferung (K): Lieferdatum oder Abrechnungszeitraum fehlt.", "BT-72", {}}));
}

// A tax number does not identify the seller under BR-CO-26, which names only the seller id, the
// register number and the VAT id. The MINIMUM profile is exempt from the rule.
TEST(TaxIdentifiers, SellerIdentificationAndCountryPrefix) {
  ubl::Invoice inv = sample_invoice();
  inv.seller.vatId.reset();
  inv.seller.taxRegId = "12/345/67890";
  Findings f = only(run(inv), "BR-CO-26");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-CO-26", "Pflichtangaben",
                           "Weder Verkäuferkennung (BT-29), Registernummer (BT-30) noch USt-IdNr. (BT-31) angegeben.",
                           "BT-29", "Mindestens eine Kennung des Verkäufers angeben."}));
  inv.format.profile = "MINIMUM";
  EXPECT_TRUE(only(run(inv), "BR-CO-26").empty());

  // Lower-case letters, no letters at all, a single letter, and a letter outside A to Z. The
  // buyer's id is spoiled while the seller's stays valid, so there is exactly one finding and it
  // points to BT-48.
  for (const char* bad : {"de123456789", "123456789", "D", "ÄT123"}) {
    ubl::Invoice v = sample_invoice();
    v.buyer.vatId = bad;
    Findings b = only(run(v), "BR-CO-09");
    ASSERT_EQ(b.size(), 1u) << bad;
    EXPECT_EQ(b[0], (Finding{"error", "BR-CO-09", "Umsatzsteuer",
                             std::string("USt-IdNr. „") + bad + "“ beginnt nicht mit einem Länderpräfix (z. B. DE).",
                             "BT-48", {}}));
  }
}

}  // namespace
}  // namespace quorvel::validate
