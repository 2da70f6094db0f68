// Dates, code lists and the schemes of electronic addresses.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

constexpr const char* kDateHint =
    "Datumsangaben müssen gültige Kalenderdaten sein (UBL: JJJJ-MM-TT, CII: JJJJMMTT mit format=\"102\").";

// Each case sets one date through a captureless lambda, which converts to the plain function
// pointer in the table. A new date field needs just its setter and its term here.
TEST(Dates, EachDateThatNamesNoDayIsReportedWithItsTerm) {
  struct Case {
    void (*set)(ubl::Invoice&, std::string);
    const char* bt;
  };
  const Case cases[] = {
      {[](ubl::Invoice& i, std::string v) { i.issueDate = v; }, "BT-2"},
      {[](ubl::Invoice& i, std::string v) { i.payment.dueDate = v; }, "BT-9"},
      {[](ubl::Invoice& i, std::string v) { i.taxPointDate = v; }, "BT-7"},
      {[](ubl::Invoice& i, std::string v) { i.delivery.date = v; }, "BT-72"},
      {[](ubl::Invoice& i, std::string v) { i.invoicingPeriod.start = v; }, "BT-73"},
      {[](ubl::Invoice& i, std::string v) { i.invoicingPeriod.end = v; }, "BT-74"},
  };
  for (const Case& c : cases) {
    // 2024 is a leap year, so 29 February is a real day. This control shows that filling the field
    // does not itself cause a finding.
    ubl::Invoice good = sample_invoice();
    c.set(good, "2024-02-29");
    EXPECT_TRUE(only(run(good), "FORMAT-DATE").empty()) << c.bt;
    // In turn: a day the month lacks, a month 13, a month without a day, and a week date.
    for (const char* bad : {"2024-02-30", "2024-13-01", "2024-05", "2024-W05"}) {
      ubl::Invoice inv = sample_invoice();
      c.set(inv, bad);
      Findings f = only(run(inv), "FORMAT-DATE");
      ASSERT_EQ(f.size(), 1u) << c.bt << " " << bad;
      EXPECT_EQ(f[0], (Finding{"error", "FORMAT-DATE", "Format",
                               std::string("Ungültiges Datum „") + bad + "“ (" + c.bt + ").", c.bt, kDateHint}));
    }
  }
}

// The finding is filed under the end date, BT-74, and depends on both ends being real days.
TEST(Dates, AReversedInvoicingPeriodOnlyWhenBothAreDays) {
  ubl::Invoice inv = sample_invoice();
  inv.invoicingPeriod = {"2024-03-01", "2024-02-28"};
  Findings f = only(run(inv), "BR-29");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-29", "Pflichtangaben", "Ende des Abrechnungszeitraums liegt vor dessen Beginn.",
                           "BT-74", std::nullopt}));
  // A period of a single day is valid: the end must lie strictly before the start to be reported.
  inv.invoicingPeriod = {"2024-03-01", "2024-03-01"};
  EXPECT_TRUE(only(run(inv), "BR-29").empty());
  // As text, "2024-02-30" sorts before the start, but it names no day. The order is then not
  // judged, and the bad date is the one thing reported.
  inv.invoicingPeriod = {"2024-03-01", "2024-02-30"};
  EXPECT_EQ(rules_of(run(inv)), std::vector<std::string>{"FORMAT-DATE"});
}

// The clash goes by presence: 30 February is no date, yet it still excludes the code. Both
// findings appear, the date's own first.
TEST(Dates, TaxPointDateAndCodeExcludeEachOther) {
  ubl::Invoice inv = sample_invoice();
  inv.taxPointDate = "2024-02-30";
  inv.taxPointCode = "3";
  EXPECT_EQ(rules_of(run(inv)), (std::vector<std::string>{"FORMAT-DATE", "BR-CO-03"}));
  EXPECT_EQ(only(run(inv), "BR-CO-03")[0],
            (Finding{"error", "BR-CO-03", "Pflichtangaben",
                     "Steuerdatum (BT-7) und Code für das Steuerdatum (BT-8) schließen sich gegenseitig aus.", "BT-7",
                     std::nullopt}));
}

TEST(CodeLists, CurrenciesCountriesTypesAndCategories) {
  struct Case {
    void (*spoil)(ubl::Invoice&);
    Finding finding;  // severity "" for no finding at all
  };
  // Codes are compared with regard to case, so "eur" and "de" fail. "XXX" is refused although ISO
  // 4217 defines it, as the code for no currency. In the other direction "XI" and "1A" pass
  // although ISO 3166-1 assigns them to no country. An unlisted invoice type gives a warning, not
  // an error.
  const Case cases[] = {
      {[](ubl::Invoice& i) { i.currency = "eur"; },
       {"error", "BR-CL-04", "Codelisten", "Unbekannter Währungscode „eur“ (ISO 4217 erwartet).", "BT-5", {}}},
      {[](ubl::Invoice& i) { i.currency = "XXX"; },
       {"error", "BR-CL-04", "Codelisten", "Unbekannter Währungscode „XXX“ (ISO 4217 erwartet).", "BT-5", {}}},
      {[](ubl::Invoice& i) { i.seller.address.country = "de"; },
       {"error", "BR-CL-14", "Codelisten", "Unbekannter Ländercode „de“ (ISO 3166-1 alpha-2 erwartet).", "BT-40", {}}},
      {[](ubl::Invoice& i) { i.buyer.address.country = "DEU"; },
       {"error", "BR-CL-14", "Codelisten", "Unbekannter Ländercode „DEU“ (ISO 3166-1 alpha-2 erwartet).", "BT-55", {}}},
      {[](ubl::Invoice& i) { i.delivery.address.country = "D"; },
       {"error", "BR-CL-14", "Codelisten", "Unbekannter Ländercode „D“ (ISO 3166-1 alpha-2 erwartet).", "BT-80", {}}},
      {[](ubl::Invoice& i) { i.typeCode = "71"; },
       {"warning", "BR-CL-01", "Codelisten",
        "Rechnungsart-Code „71“ ist nicht in der gebräuchlichen UNTDID-1001-Auswahl.", "BT-3", {}}},
      {[](ubl::Invoice& i) { i.seller.address.country = "XI"; }, {}},
      {[](ubl::Invoice& i) { i.buyer.address.country = "1A"; }, {}},
      {[](ubl::Invoice& i) { i.typeCode = "82"; }, {}},
  };
  for (const Case& c : cases) {
    ubl::Invoice inv = sample_invoice();
    c.spoil(inv);
    Findings f = run(inv);
    if (c.finding.severity.empty()) {
      // The complete list is compared, so an accepted code must not set off some other rule
      // either.
      EXPECT_EQ(rules_of(f), std::vector<std::string>{"OK"});
    } else {
      ASSERT_FALSE(f.empty());
      // Just the first finding is compared, which leaves room for further ones caused by the same
      // spoiled value.
      EXPECT_EQ(f[0], c.finding) << c.finding.rule;
    }
  }
}

// One field breaks two separate rules: "ABC" is no known currency, and a tax currency calls for a
// VAT total in that currency. The code list check reports first.
TEST(CodeLists, TaxCurrencyWithoutItsVatTotal) {
  ubl::Invoice inv = sample_invoice();
  inv.taxCurrency = "ABC";
  Findings f = run(inv);
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"BR-CL-05", "BR-53"}));
  EXPECT_EQ(f[0].message, "Unbekannter Währungscode „ABC“ für die Steuerwährung.");
  EXPECT_EQ(f[1], (Finding{"error", "BR-53", "Pflichtangaben",
                           "Steuerwährung (BT-6) angegeben, aber Umsatzsteuerbetrag in Steuerwährung (BT-111) fehlt.",
                           "BT-111", std::nullopt}));
  // A known code together with the total clears both findings.
  inv.taxCurrency = "EUR";
  inv.totals.taxTotalTaxCurrency = "19.00";
  EXPECT_EQ(rules_of(run(inv)), std::vector<std::string>{"OK"});
}

// Categories are case-sensitive too. The result is narrowed to one rule because a changed category
// can also upset the VAT checks.
TEST(CodeLists, BreakdownCategories) {
  ubl::Invoice inv = sample_invoice();
  inv.vat[0].category = "s";
  Findings f = only(run(inv), "BR-CL-17");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-CL-17", "Codelisten", "Ungültige USt-Kategorie „s“.", "BT-118",
                           "Zulässig: S, Z, E, AE, K, G, O, L, M"}));
}

TEST(ElectronicAddresses, Schemes) {
  struct Case {
    bool buyer;
    ubl::Identifier address;
    Finding finding;
  };
  // The scheme is checked first by its exact spelling: "em" is unknown, while "EM" is known and
  // brings the e-mail check with it, which "x@example" fails for want of a dot in the domain.
  // "12345" under "1234" passes. A missing scheme is an error whose rule depends on the party,
  // BR-62 for the seller and BR-63 for the buyer.
  const Case cases[] = {
      {false, {"x@example.de", "em"},
       {"warning", "BR-CL-25", "Codelisten", "Unbekanntes EAS-Schema „em“ der elektronischen Adresse.", "BT-34", {}}},
      {false, {"12345", "1234"}, {}},
      {false, {"x@example.de", "EM"}, {}},
      {true, {"x@example", "EM"},
       {"warning", "EAS-EM", "Format", "„x@example“ ist keine gültige E-Mail-Adresse.", "BT-49", {}}},
      {false, {"x@example.de", std::nullopt},
       {"error", "BR-62", "Pflichtangaben", "Elektronische Adresse „x@example.de“ ohne Schema-Kennung (schemeID).",
        "BT-34", "z. B. EM für E-Mail oder 0204 für Leitweg-ID"}},
      {true, {"x@example.de", std::nullopt},
       {"error", "BR-63", "Pflichtangaben", "Elektronische Adresse „x@example.de“ ohne Schema-Kennung (schemeID).",
        "BT-49", "z. B. EM für E-Mail oder 0204 für Leitweg-ID"}},
  };
  for (const Case& c : cases) {
    ubl::Invoice inv = sample_invoice();
    (c.buyer ? inv.buyer : inv.seller).endpoint = c.address;
    Findings f = run(inv);
    if (c.finding.severity.empty()) {
      EXPECT_EQ(rules_of(f), std::vector<std::string>{"OK"}) << c.address.value;
    } else {
      // Exactly one finding: an address without a scheme is not reported a second time as having
      // an unknown one.
      ASSERT_EQ(f.size(), 1u) << c.address.value;
      EXPECT_EQ(f[0], c.finding);
    }
  }
}

}  // namespace
}  // namespace quorvel::validate
