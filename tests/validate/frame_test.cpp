// The frame of the plausibility checks, the profile notes and the mandatory data.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// The OK note stands alone and shows that the sample breaks no rule. Other tests rely on this,
// since they change one value and attribute what is found to that change.
TEST(ValidateInvoice, ACleanInvoiceGetsTheSingleOkNote) {
  Findings findings = run(sample_invoice());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0], (Finding{"info", "OK", "Format", "Alle geprüften Regeln sind erfüllt.", std::nullopt,
                                  std::nullopt}));
}

// One finding from each step that can give one, so that the order of the steps shows.
TEST(ValidateInvoice, TheStepsRunInTheirFixedOrder) {
  // Starts from the XRechnung sample because the later XRechnung step would otherwise have nothing
  // to report.
  ubl::Invoice inv = sample_xrechnung();
  // The syntax alone brings the ZF1 note and the softening. Standard and version stay as in the
  // sample, which is why no PROFIL warning is expected below.
  inv.format.syntax = "ZUGFeRD 1.0 (CII-Vorgänger)";           // profile notes, then the softening
  inv.parseWarnings = {"Warnung"};                              // profile notes
  inv.number.reset();                                           // mandatory data
  inv.payment.dueDate = "2024-13-01";                           // dates
  inv.currency = "eur";                                         // code lists
  inv.seller.endpoint = ubl::Identifier{"x@example.de", "XX01"};  // electronic addresses
  inv.lines[0].name.reset();                                    // lines
  // The charge lacks a reason, which is what BR-38 asks for. Its amount of zero leaves the sums as
  // they were, so it does not disturb the totals step.
  ubl::AllowanceCharge charge;                                  // document allowances and charges
  charge.isCharge = true;
  charge.amount = "0.00";
  charge.vatCategory = "S";
  charge.vatRate = "19";
  inv.allowancesCharges.push_back(charge);
  inv.totals.payable = "120.00";                                // totals
  inv.vat.push_back({"0.00", "0.00", "E", "0", "steuerfrei", std::nullopt});  // VAT breakdown
  inv.buyer.vatId = "de123";                                    // tax identifiers
  inv.attachments.push_back({});                                // payment means and attachments
  inv.seller.contact.phone = "12";                              // XRechnung rules
  // This can count as the future only if run() judges against a fixed earlier day and not the
  // system clock.
  inv.issueDate = "2024-05-20";                                 // issue date in the future
  // The same Leitweg-ID stands in the endpoint and in the buyer reference, yet the list below
  // expects it to be reported once.
  inv.buyer.endpoint = ubl::Identifier{"04011000-12345-78", "0204"};  // Leitweg-IDs
  inv.buyerReference = "04011000-12345-78";
  Findings f = run(inv);
  // The complete list is compared, so a missing, additional or swapped finding fails. A new check
  // that reacts to this invoice must be entered at the place of its step.
  EXPECT_EQ(rules_of(f), (std::vector<std::string>{"PARSE", "ZF1", "BR-02", "FORMAT-DATE", "BR-CL-04", "BR-CL-25",
                                                   "BR-25", "BR-38", "BR-CO-16", "BR-CO-VAT", "BR-CO-09", "BR-52",
                                                   "BR-DE-27", "DATE-FUTURE", "LEITWEG-PRÜFZIFFER"}));
  // Softening turns errors into warnings and marks their messages with the suffix. The comparison
  // works in both directions: the eight rules named must carry the suffix, and the others must
  // keep their text unchanged.
  for (const Finding& finding : f) {
    EXPECT_NE(finding.severity, "error") << finding.rule;
    EXPECT_EQ(finding.message.ends_with(" (ZUGFeRD 1.0)"),
              finding.rule == "BR-02" || finding.rule == "FORMAT-DATE" || finding.rule == "BR-CL-04" ||
                  finding.rule == "BR-25" || finding.rule == "BR-38" || finding.rule == "BR-CO-16" ||
                  finding.rule == "BR-CO-09" || finding.rule == "BR-52")
        << finding.rule;
  }
}

// Warnings from reading are passed on word for word, each as a finding of its own, ahead of the
// first rule finding.
TEST(ProfileNotes, ParseWarningsComeFirstInTheirOrder) {
  ubl::Invoice inv = sample_invoice();
  inv.parseWarnings = {"eins", "zwei", "drei"};
  inv.number.reset();
  Findings findings = run(inv);
  // Guards the fixed indexes up to 3 used below.
  ASSERT_GE(findings.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(findings[i], (Finding{"warning", "PARSE", "Format", inv.parseWarnings[i], std::nullopt,
                                    std::nullopt}));
  }
  EXPECT_EQ(findings[3].rule, "BR-02");
}

// The profile's name is built into the message, so both minimal profiles share one wording. The
// finding is a warning and does not replace the other checks.
TEST(ProfileNotes, MinimalProfilesAreNamedInTheirNote) {
  for (const char* profile : {"MINIMUM", "BASIC WL"}) {
    ubl::Invoice inv = sample_invoice();
    inv.format.profile = profile;
    Findings notes = only(run(inv), "PROFIL");
    ASSERT_EQ(notes.size(), 1u) << profile;
    EXPECT_EQ(notes[0].message, std::string("ZUGFeRD-Profil ") + profile +
                                    ": Dieses Profil enthält keine vollständigen Rechnungsdaten und erfüllt nicht die "
                                    "Anforderungen an eine E-Rechnung im B2B-Bereich (§ 14 UStG).");
    EXPECT_EQ(notes[0].hint, "Für den Rechnungsaustausch mindestens das Profil BASIC, EN 16931 oder EXTENDED bzw. "
                             "XRechnung verwenden.");
    EXPECT_EQ(notes[0].severity, "warning");
    EXPECT_EQ(notes[0].bt, "BT-24");
  }
  // "BASIC" must not be taken for "BASIC WL", and the names are compared with regard to case, so
  // "minimum" is not recognised.
  for (const char* profile : {"BASIC", "minimum"}) {
    ubl::Invoice inv = sample_invoice();
    inv.format.profile = profile;
    EXPECT_TRUE(only(run(inv), "PROFIL").empty()) << profile;
  }
}

// An empty version counts as a version that is not 3.0 and is reported; an absent one is not
// judged. "3.0.2" shows that the third number is ignored.
TEST(ProfileNotes, OutdatedXrechnungVersion) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"3.0.2", false}, {"2.3", true}, {"", true}, {std::nullopt, false}};
  for (const auto& [version, reported] : cases) {
    ubl::Invoice inv = testing::sample_xrechnung();
    inv.format.version = version;
    Findings notes = only(run(inv), "BR-DE-21");
    ASSERT_EQ(notes.size(), reported ? 1u : 0u) << version.value_or("(none)");
    if (reported) {
      EXPECT_EQ(notes[0].message, "Veraltete XRechnung-Version " + *version +
                                      ". Seit 01.02.2024 ist ausschließlich XRechnung 3.0.x gültig.");
      EXPECT_EQ(notes[0].hint, "Rechnung mit XRechnung 3.0 (urn:…:xrechnung_3.0) neu erzeugen lassen.");
      EXPECT_EQ(notes[0].layer, "XRechnung");
    }
  }
  // The same old version number means nothing outside XRechnung, so the plain sample gets no such
  // note.
  ubl::Invoice plain = sample_invoice();
  plain.format.version = "2.3";
  EXPECT_TRUE(only(run(plain), "BR-DE-21").empty());
}

// With standard and version set as well, the PROFIL warning joins the ZF1 note, which the syntax
// alone already brings. The warning comes first, and no OK note follows, as there are findings.
TEST(ProfileNotes, Zugferd1GetsItsProfileWarningThenItsNote) {
  ubl::Invoice inv = sample_invoice();
  inv.format.syntax = "ZUGFeRD 1.0 (CII-Vorgänger)";
  inv.format.standard = "ZUGFeRD";
  inv.format.version = "1.0";
  Findings findings = run(inv);
  ASSERT_EQ(rules_of(findings), (std::vector<std::string>{"PROFIL", "ZF1"}));
  EXPECT_EQ(findings[0].message,
            "ZUGFeRD 1.0: Dieses Format beruht nicht auf der EN 16931. Für dieses Profil wird keine vollständige "
            "EN-16931-Prüfung durchgeführt. Ein abschließendes Prüfurteil wird nicht erteilt.");
  EXPECT_EQ(findings[0].hint,
            "Hybride Rechnungen müssen mindestens ZUGFeRD 2.0.1 mit Profil BASIC, EN 16931 oder EXTENDED verwenden.");
  EXPECT_EQ(findings[1], (Finding{"info", "ZF1", "Profil",
                                  "ZUGFeRD 1.0 ist ein Vorgängerformat (2014) und nicht EN-16931-konform. Die "
                                  "Anzeige erfolgt bestmöglich.",
                                  "BT-24", std::nullopt}));
}

// `spoil` takes away one value from a valid sample; `bt` names the term or, for the lines, the
// group the finding is filed under.
struct MandatoryCase {
  const char* rule;
  void (*spoil)(ubl::Invoice&);
  const char* bt;
  const char* message;
};

// Some cases blank the value with spaces or a tab instead of removing it, because a blank text
// counts as missing. BR-08 and BR-10 are not in the table: they concern the address as a whole and
// have their own test below.
const MandatoryCase kMandatoryCases[] = {
    {"BR-01", [](ubl::Invoice& i) { i.format.customizationId.reset(); }, "BT-24", "Spezifikationskennung (BT-24) fehlt."},
    {"BR-02", [](ubl::Invoice& i) { i.number = "   "; }, "BT-1", "Rechnungsnummer (BT-1) fehlt."},
    {"BR-03", [](ubl::Invoice& i) { i.issueDate.reset(); }, "BT-2", "Rechnungsdatum (BT-2) fehlt."},
    {"BR-04", [](ubl::Invoice& i) { i.typeCode.reset(); }, "BT-3", "Rechnungsart (BT-3) fehlt."},
    {"BR-05", [](ubl::Invoice& i) { i.currency = "\t"; }, "BT-5", "Rechnungswährung (BT-5) fehlt."},
    {"BR-06", [](ubl::Invoice& i) { i.seller.name.reset(); }, "BT-27", "Name des Verkäufers (BT-27) fehlt."},
    {"BR-07", [](ubl::Invoice& i) { i.buyer.name.reset(); }, "BT-44", "Name des Käufers (BT-44) fehlt."},
    {"BR-09", [](ubl::Invoice& i) { i.seller.address.country.reset(); }, "BT-40",
     "Ländercode des Verkäufers (BT-40) fehlt."},
    {"BR-11", [](ubl::Invoice& i) { i.buyer.address.country = " "; }, "BT-55", "Ländercode des Käufers (BT-55) fehlt."},
    {"BR-12", [](ubl::Invoice& i) { i.totals.lineTotal.reset(); }, "BT-106", "Summe der Positionen (BT-106) fehlt."},
    {"BR-13", [](ubl::Invoice& i) { i.totals.taxExclusive.reset(); }, "BT-109", "Gesamtbetrag netto (BT-109) fehlt."},
    {"BR-14", [](ubl::Invoice& i) { i.totals.taxInclusive.reset(); }, "BT-112", "Gesamtbetrag brutto (BT-112) fehlt."},
    {"BR-15", [](ubl::Invoice& i) { i.totals.payable.reset(); }, "BT-115", "Zahlbetrag (BT-115) fehlt."},
    {"BR-16", [](ubl::Invoice& i) { i.lines.clear(); }, "BG-25", "Die Rechnung enthält keine Rechnungsposition."},
};

TEST(MandatoryFields, EachMissingValueGivesItsRule) {
  for (const MandatoryCase& c : kMandatoryCases) {
    // A fresh sample for each case keeps the removals from adding up. The result is filtered by
    // rule, as one missing value may break further rules, such as those on the totals.
    ubl::Invoice inv = sample_invoice();
    c.spoil(inv);
    Findings found = only(run(inv), c.rule);
    ASSERT_EQ(found.size(), 1u) << c.rule;
    EXPECT_EQ(found[0], (Finding{"error", c.rule, "Pflichtangaben", c.message, c.bt, std::nullopt})) << c.rule;
  }
}

// The seller has just a subdivision and the buyer nothing at all, and both are treated alike: the
// address is reported as missing.
TEST(MandatoryFields, AnAddressWithOnlyASubdivisionCountsAsNoAddress) {
  ubl::Invoice inv = sample_invoice();
  inv.seller.address = {};
  inv.seller.address.subdivision = "BY";
  inv.buyer.address = {};
  Findings findings = run(inv);
  Findings br08 = only(findings, "BR-08");
  ASSERT_EQ(br08.size(), 1u);
  EXPECT_EQ(br08[0], (Finding{"error", "BR-08", "Pflichtangaben", "Postanschrift des Verkäufers fehlt.", "BG-5",
                              std::nullopt}));
  // The missing country is reported in addition to the missing address; one finding does not
  // suppress the other.
  EXPECT_EQ(only(findings, "BR-09").size(), 1u);
  EXPECT_EQ(only(findings, "BR-10")[0].message, "Postanschrift des Käufers fehlt.");
  EXPECT_EQ(only(findings, "BR-11").size(), 1u);

  // A postcode is enough for an address to exist, so BR-08 falls silent while the country is still
  // asked for.
  ubl::Invoice postcode_only = sample_invoice();
  postcode_only.seller.address = {};
  postcode_only.seller.address.postcode = "10115";
  Findings f2 = run(postcode_only);
  EXPECT_TRUE(only(f2, "BR-08").empty());
  EXPECT_EQ(only(f2, "BR-09").size(), 1u);
}

// Presence depends on the text not being blank, so "0" must not be taken for an empty value.
TEST(MandatoryFields, TheNumberZeroIsPresent) {
  ubl::Invoice inv = sample_invoice();
  inv.number = "0";
  EXPECT_TRUE(only(run(inv), "BR-02").empty());
}

// A minimal profile has no lines and no full addresses, so BR-08 to BR-12 and BR-16 are left out,
// while the header, the names and the remaining totals are still required.
TEST(MandatoryFields, AMinimalProfileChecksOnlyTheHeaderAndTotals) {
  ubl::Invoice inv;
  inv.format.profile = "MINIMUM";
  Findings findings = run(inv);
  std::vector<std::string> mandatory;
  for (const Finding& f : findings) {
    // Five characters fit "BR-01" but not longer names such as "BR-CO-03", which share the layer
    // and would otherwise mix into the list.
    if (f.layer == "Pflichtangaben" && f.rule.starts_with("BR-") && f.rule.size() == 5) mandatory.push_back(f.rule);
  }
  EXPECT_EQ(mandatory, (std::vector<std::string>{"BR-01", "BR-02", "BR-03", "BR-04", "BR-05", "BR-06", "BR-07",
                                                 "BR-13", "BR-14", "BR-15"}));
}

// Without a profile nothing is left out, and all sixteen rules appear in rising order, each once.
// A rule added to the mandatory data, or moved within it, must be changed here as well.
TEST(MandatoryFields, AnEmptyInvoiceListsTheRulesInTableOrder) {
  Findings findings = run(ubl::Invoice{});
  std::vector<std::string> mandatory;
  for (const Finding& f : findings) {
    if (f.layer == "Pflichtangaben" && f.rule.size() == 5) mandatory.push_back(f.rule);
  }
  EXPECT_EQ(mandatory, (std::vector<std::string>{"BR-01", "BR-02", "BR-03", "BR-04", "BR-05", "BR-06", "BR-07",
                                                 "BR-08", "BR-09", "BR-10", "BR-11", "BR-12", "BR-13", "BR-14",
                                                 "BR-15", "BR-16"}));
}

}  // namespace
}  // namespace quorvel::validate
