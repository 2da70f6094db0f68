// Leitweg-IDs, e-mail shapes, the ZUGFeRD 1.0 softening and the closing "OK".
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// Expected hint of the Leitweg-ID structure and check-digit findings. It is compared whole, so any
// change to the wording, dashes or umlauts in the validator must be repeated here.
constexpr std::string_view kHint =
    "Leitweg-ID nach KoSIT-Formatspezifikation: Grobadressierung (2–12 Ziffern), optional Feinadressierung (bis 30 "
    "Buchstaben/Ziffern), Prüfziffer (2 Ziffern, ISO/IEC 7064 MOD 97-10). Bitte beim Rechnungsempfänger bzw. in "
    "dessen Bestellung prüfen.";
constexpr std::string_view kAddressLabel = "Elektronische Adresse des Käufers (Schema 0204)";

// Starts from the sample invoice and replaces just the buyer's endpoint, so a finding beyond "OK"
// comes from that address. The default scheme 0204 is the one that switches the Leitweg-ID check
// on.
ubl::Invoice addressed_to(std::string value, std::string scheme = "0204") {
  ubl::Invoice inv = sample_invoice();
  inv.buyer.endpoint = ubl::Identifier{std::move(value), std::move(scheme)};
  return inv;
}

// The size counts bytes, not characters: in UTF-8 each umlaut takes two and the long dash three,
// so 247 is more than the visible length.
TEST(Leitweg, TheHintHasItsLength) { EXPECT_EQ(kHint.size(), 247u); }

// Each row is one buyer address and the single finding it must give. The correct check digits for
// 04011000-12345 follow from 0401100012345 mod 97 = 64, then 64 × 100 mod 97 = 95 and 98 − 95 = 3,
// written "03". Letters count as two digits (T = 29), which is how 991-33333TEST yields 33. Outer
// blanks are ignored, but a blank inside the middle part is a format error.
TEST(Leitweg, StructureAndCheckDigitsOfTheBuyerAddress) {
  struct Case {
    const char* id;
    const char* rule;  // nullptr: correct
    const char* reason;
  };
  const Case cases[] = {
      {"04011000-12345-03", nullptr, nullptr},
      {"991-33333TEST-33", nullptr, nullptr},
      {"  04011000-12345-03 ", nullptr, nullptr},
      {"04011000-12345-78", "LEITWEG-PRÜFZIFFER", nullptr},
      {"04011000-12345-XX", "LEITWEG-FORMAT", "Die Prüfziffer (letzter Teil) muss aus genau 2 Ziffern bestehen."},
      {"1-12345-03", "LEITWEG-FORMAT", "Die Grobadressierung (erster Teil) muss aus 2 bis 12 Ziffern bestehen."},
      {"04011000-123-45-03", "LEITWEG-FORMAT",
       "Erwartet wird Grobadressierung-[Feinadressierung-]Prüfziffer, z. B. 04011000-12345-03."},
      {"04011000-12 345-03", "LEITWEG-FORMAT",
       "Die Feinadressierung (mittlerer Teil) darf nur 1 bis 30 Buchstaben und Ziffern enthalten."},
      {"04011000--03", "LEITWEG-FORMAT",
       "Die Feinadressierung (mittlerer Teil) darf nur 1 bis 30 Buchstaben und Ziffern enthalten."},
      {"04011000", "LEITWEG-FORMAT",
       "Erwartet wird Grobadressierung-[Feinadressierung-]Prüfziffer, z. B. 04011000-12345-03."},
  };
  for (const Case& c : cases) {
    Findings f = run(addressed_to(c.id));
    // An invoice without complaints does not return an empty list but exactly one finding, "OK".
    if (c.rule == nullptr) {
      EXPECT_EQ(rules_of(f), std::vector<std::string>{"OK"}) << c.id;
      continue;
    }
    // Exactly one finding means that a malformed ID is not also reported for its check digits.
    // ASSERT stops here before f[0] is read from an empty list.
    ASSERT_EQ(f.size(), 1u) << c.id;
    // A row without a reason expects the check-digit message, whose "03" is fixed text. It fits
    // because the one such row has the body 04011000-12345; a row with another body would need its
    // own expected digits.
    std::string message =
        c.reason ? std::string(kAddressLabel) + " „" + c.id + "“ ist keine gültig aufgebaute Leitweg-ID. " + c.reason
                 : std::string("Die Prüfziffer der Leitweg-ID „") + c.id + "“ (" + std::string(kAddressLabel) +
                       ") stimmt nicht – bei diesem Aufbau wäre „03“ zu erwarten. Vermutlich ist die Leitweg-ID "
                       "falsch abgeschrieben; die Rechnung kann dann nicht zugestellt oder zugeordnet werden.";
    EXPECT_EQ(f[0], (Finding{"warning", c.rule, "Leitweg-ID", message, "BT-49", std::string(kHint)})) << c.id;
  }
}

// "1-2" would break the format under scheme 0204, where the first part needs at least two digits.
// Under 9930 it passes untouched.
TEST(Leitweg, OtherSchemesAreNotChecked) { EXPECT_EQ(rules_of(run(addressed_to("1-2", "9930"))), std::vector<std::string>{"OK"}); }

// The same wrong check digits are ignored in the plain sample invoice but reported for an
// XRechnung.
TEST(Leitweg, TheBuyerReferenceIsCheckedForXrechnungOrBesideA0204Address) {
  ubl::Invoice plain = sample_invoice();
  plain.buyerReference = "04011000-12345-78";
  EXPECT_TRUE(only(run(plain), "LEITWEG-PRÜFZIFFER").empty());

  ubl::Invoice xr = testing::sample_xrechnung();
  // With the address gone, the finding can come from the buyer reference alone, hence BT-10
  // instead of BT-49.
  xr.buyer.endpoint.reset();
  xr.buyerReference = "04011000-12345-78";
  Findings f = only(run(xr), "LEITWEG-PRÜFZIFFER");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].bt, "BT-10");
  EXPECT_NE(f[0].message.find("(Käuferreferenz)"), std::string::npos);

  ubl::Invoice order = addressed_to("04011000-12345-03");
  // Even beside a 0204 address, free text that does not have the rough shape of a Leitweg-ID is
  // left alone, so an ordinary order number raises nothing.
  order.buyerReference = "Bestellung 4711";
  EXPECT_EQ(rules_of(run(order)), std::vector<std::string>{"OK"});
}

TEST(Leitweg, ReferenceAndAddressAreComparedIgnoringLetterCase) {
  ubl::Invoice same = addressed_to("991-33333TEST-33");
  same.buyerReference = "991-33333test-33";
  EXPECT_EQ(rules_of(run(same)), std::vector<std::string>{"OK"});

  // Both IDs are correct on their own, so the mismatch is the sole finding, and as an "info" it
  // does not make the invoice wrong.
  ubl::Invoice differ = addressed_to("991-33333TEST-33");
  differ.buyerReference = "04011000-12345-03";
  Findings f = run(differ);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"info", "LEITWEG-ABWEICHUNG", "Leitweg-ID",
                           "Käuferreferenz (BT-10) „04011000-12345-03“ und elektronische Adresse des Käufers (BT-49) "
                           "„991-33333TEST-33“ nennen unterschiedliche Leitweg-IDs.",
                           "BT-10", "Bei Rechnungen an öffentliche Auftraggeber sind beide meist identisch."}));
}

// The quick shape is looser than the full check: "04-x y-1" passes here although a blank in the
// middle part is a format error there. It wants at least two leading digits and a hyphen, and it
// turns down a third hyphen or letters at the end.
TEST(LooksLikeLeitwegId, QuickShape) {
  const std::pair<const char*, bool> cases[] = {
      {"04011000-12345-03", true}, {"04011000-", true}, {"04-x y-1", true},  {"4-12", false},
      {"Bestellung 4711", false},  {"0401", false},     {"04-1-2-3", false}, {"04-ab", false},
  };
  for (auto [text, looks] : cases) EXPECT_EQ(looks_like_leitweg_id(text), looks) << text;
}

// Outer blanks are tolerated, inner ones are not. The dot must stand inside the domain, neither
// first nor last, so "a.b@example" fails although it contains one.
TEST(Email, Shapes) {
  const std::pair<const char*, bool> cases[] = {
      {"rechnung@example.de", true}, {"  rechnung@example.de ", true}, {"@example.de", false},
      {"a@.example.de", false},      {"a@example", false},             {"a@example.de.", false},
      {"a b@example.de", false},     {"a@b@example.de", false},        {"a.b@example", false},
      {"a@b.c", true},
  };
  for (auto [text, plausible] : cases) EXPECT_EQ(is_plausible_email(text), plausible) << text;
}

ubl::Invoice zugferd1() {
  ubl::Invoice inv = sample_invoice();
  inv.format.syntax = "ZUGFeRD 1.0 (CII-Vorgänger)";
  return inv;
}

// Three defects are planted at once: no BT-24, an odd payment code and wrong check digits. The
// softening lowers an error to a warning and appends "(ZUGFeRD 1.0)". BR-CL-16 is a warning to
// begin with, so its text gets no suffix.
TEST(Zugferd1, ErrorsBecomeWarningsButLeitwegFindingsStayAsTheyAre) {
  ubl::Invoice inv = zugferd1();
  inv.format.customizationId.reset();
  inv.payment.means[0].code = "zzz";
  inv.buyer.endpoint = ubl::Identifier{"04011000-12345-78", "0204"};
  Findings f = run(inv);
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"ZF1", "BR-01", "BR-CL-16", "LEITWEG-PRÜFZIFFER"}));
  EXPECT_EQ(f[1].severity, "warning");
  EXPECT_EQ(f[1].message, "Spezifikationskennung (BT-24) fehlt. (ZUGFeRD 1.0)");
  EXPECT_EQ(f[2].message, "Zahlungsart-Code „zzz“ ist ungewöhnlich (UNTDID 4461).");
  EXPECT_FALSE(f[3].message.ends_with("(ZUGFeRD 1.0)"));
}

}  // namespace
}  // namespace quorvel::validate
