// The German XRechnung rules and the note on an issue date in the future.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// Filters by layer and not by rule id. BR-DE-14 is reported in the VAT layer and therefore never
// shows up here.
Findings xr_findings(const ubl::Invoice& inv) {
  Findings out;
  for (const Finding& f : run(inv)) {
    if (f.layer == "XRechnung") out.push_back(f);
  }
  return out;
}

// The tests below rely on this: since the unspoiled sample gives nothing but OK, whatever they
// find comes from their own change.
TEST(Xrechnung, TheSampleIsClean) { EXPECT_EQ(rules_of(run(sample_xrechnung())), std::vector<std::string>{"OK"}); }

// Missing payment means and a type code outside the permitted list would both be findings in an
// XRechnung. The basic sample names EN 16931 as its standard, so the layer stays empty.
TEST(Xrechnung, OtherStandardsGetNoGermanRules) {
  ubl::Invoice inv = sample_invoice();
  inv.payment.means.clear();
  inv.typeCode = "71";
  EXPECT_TRUE(xr_findings(inv).empty());
}

// Stricter than the table for the totals: a change must lead to exactly one finding in this layer.
// A removed phone number, for example, may give BR-DE-6 but not also BR-DE-27 about too few
// digits.
TEST(Xrechnung, EachRuleWithItsMessage) {
  struct Case {
    void (*spoil)(ubl::Invoice&);
    Finding finding;
  };
  // Some cases sit on a limit. A city of blanks counts as missing. "-/-" is present but has no
  // digit, so it is a warning and not a missing number. With means code 54 the bank transfer is
  // still there, yet only the absent card data is reported. Type code 384 is permitted and merely
  // warns about the missing reference to the earlier invoice.
  const Case cases[] = {
      {[](ubl::Invoice& i) { i.payment.means.clear(); },
       {"error", "BR-DE-1", "XRechnung", "Zahlungsanweisungen (BG-16) fehlen.", "BG-16", {}}},
      {[](ubl::Invoice& i) { i.seller.address.city = "   "; },
       {"error", "BR-DE-3", "XRechnung", "Ort des Verkäufers (BT-37) fehlt.", "BT-37", {}}},
      {[](ubl::Invoice& i) { i.seller.address.postcode.reset(); },
       {"error", "BR-DE-4", "XRechnung", "PLZ des Verkäufers (BT-38) fehlt.", "BT-38", {}}},
      {[](ubl::Invoice& i) { i.seller.contact.name.reset(); },
       {"error", "BR-DE-5", "XRechnung", "Kontaktperson des Verkäufers (BT-41) fehlt.", "BT-41", {}}},
      {[](ubl::Invoice& i) { i.seller.contact.phone.reset(); },
       {"error", "BR-DE-6", "XRechnung", "Telefonnummer des Verkäufers (BT-42) fehlt.", "BT-42", {}}},
      {[](ubl::Invoice& i) { i.seller.contact.email.reset(); },
       {"error", "BR-DE-7", "XRechnung", "E-Mail-Adresse des Verkäufers (BT-43) fehlt.", "BT-43", {}}},
      {[](ubl::Invoice& i) { i.buyer.address.city.reset(); },
       {"error", "BR-DE-8", "XRechnung", "Ort des Käufers (BT-52) fehlt.", "BT-52", {}}},
      {[](ubl::Invoice& i) { i.buyer.address.postcode.reset(); },
       {"error", "BR-DE-9", "XRechnung", "PLZ des Käufers (BT-53) fehlt.", "BT-53", {}}},
      {[](ubl::Invoice& i) { i.buyerReference.reset(); },
       {"error", "BR-DE-15", "XRechnung", "Käuferreferenz / Leitweg-ID (BT-10) fehlt.", "BT-10", {}}},
      {[](ubl::Invoice& i) { i.typeCode = "393"; },
       {"error", "BR-DE-17", "XRechnung", "Rechnungsart „393“ ist in XRechnung nicht zulässig.", "BT-3",
        "Zulässig: 326, 380, 384, 389, 381, 875, 876, 877"}},
      {[](ubl::Invoice& i) { i.payment.means[0].transfers.clear(); },
       {"error", "BR-DE-23-a", "XRechnung", "Zahlungsart Überweisung, aber keine Überweisungsdaten (BG-17).", "BG-17", {}}},
      {[](ubl::Invoice& i) { i.payment.means[0].code = "54"; },
       {"error", "BR-DE-24-a", "XRechnung", "Zahlungsart Karte, aber keine Kartendaten (BG-18).", "BG-18", {}}},
      {[](ubl::Invoice& i) { i.typeCode = "384"; },
       {"warning", "BR-DE-26", "XRechnung",
        "Korrekturrechnung (384) ohne Verweis auf die vorausgegangene Rechnung (BG-3).", "BG-3", {}}},
      {[](ubl::Invoice& i) { i.seller.contact.phone = "-/-"; },
       {"warning", "BR-DE-27", "XRechnung", "Telefonnummer „-/-“ enthält weniger als drei Ziffern.", "BT-42", {}}},
      {[](ubl::Invoice& i) { i.seller.contact.email = "erika@example"; },
       {"warning", "BR-DE-28", "XRechnung", "E-Mail-Adresse „erika@example“ ist ungültig.", "BT-43", {}}},
      {[](ubl::Invoice& i) { i.seller.endpoint.reset(); },
       {"error", "BR-DE-XR-34", "XRechnung", "Elektronische Adresse des Verkäufers (BT-34) ist in XRechnung 3.0 Pflicht.",
        "BT-34", {}}},
      {[](ubl::Invoice& i) { i.buyer.endpoint.reset(); },
       {"error", "BR-DE-XR-49", "XRechnung", "Elektronische Adresse des Käufers (BT-49) ist in XRechnung 3.0 Pflicht.",
        "BT-49", {}}},
  };
  for (const Case& c : cases) {
    ubl::Invoice inv = sample_xrechnung();
    c.spoil(inv);
    Findings f = xr_findings(inv);
    // Prints the rules that did fire, as a wrong count alone would not tell which rule interfered.
    ASSERT_EQ(f.size(), 1u) << c.finding.rule << ": " << ::testing::PrintToString(rules_of(f));
    EXPECT_EQ(f[0], c.finding);
  }
}

// An empty contact is reported as a missing group and again for each of its three fields. As soon
// as one field is filled the group exists, so BR-DE-2 goes away and only the fields still missing
// remain. "+49 30" has four digits and so stays clear of the warning for fewer than three.
TEST(Xrechnung, SellerContact) {
  ubl::Invoice inv = sample_xrechnung();
  inv.seller.contact = {};
  EXPECT_EQ(rules_of(xr_findings(inv)), (std::vector<std::string>{"BR-DE-2", "BR-DE-5", "BR-DE-6", "BR-DE-7"}));
  EXPECT_EQ(xr_findings(inv)[0],
            (Finding{"error", "BR-DE-2", "XRechnung", "Kontaktdaten des Verkäufers (BG-6) fehlen.", "BG-6", {}}));
  inv.seller.contact.phone = "+49 30";
  EXPECT_EQ(rules_of(xr_findings(inv)), (std::vector<std::string>{"BR-DE-5", "BR-DE-7"}));
}

// A delivery date and a subdivision do not yet make a delivery address. The country does, and from
// then on city and postcode are required.
TEST(Xrechnung, DeliveryAddressOnlyWhenGiven) {
  ubl::Invoice inv = sample_xrechnung();
  inv.delivery.date = "2024-05-01";
  inv.delivery.address.subdivision = "BY";
  EXPECT_TRUE(xr_findings(inv).empty());
  inv.delivery.address.country = "DE";
  Findings f = xr_findings(inv);
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"BR-DE-10", "BR-DE-11"}));
  EXPECT_EQ(f[0].message, "Ort der Lieferanschrift (BT-77) fehlt.");
  EXPECT_EQ(f[1].message, "PLZ der Lieferanschrift (BT-78) fehlt.");
}

// A register number does not stand in for a tax identifier here either. The invoice has a
// breakdown entry of category S, so the VAT layer objects as well; the filter picks out the German
// rule.
TEST(Xrechnung, TaxIdentifierOfTheSeller) {
  ubl::Invoice inv = sample_xrechnung();
  inv.seller.vatId.reset();
  inv.seller.legalId = ubl::Identifier{"HRB 1", std::nullopt};
  Findings f = only(run(inv), "BR-DE-16");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-DE-16", "XRechnung",
                           "USt-IdNr. oder Steuernummer des Verkäufers (bzw. Steuervertreter) fehlt.", "BT-31", {}}));
}

// Each text is paired with the lines that must be rejected, in order; an empty list means no
// finding. The third text lacks only the closing "#". The last one mixes line endings, a blank
// line and outer spaces, all of which are tolerated, and its VERZUG line is accepted. Plain text
// is fine on its own, but is rejected when it stands beside structured lines.
TEST(Xrechnung, StructuredPaymentTerms) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"#SKONTO#TAGE=14#PROZENT=2.00#", {}},
      {"Zahlbar sofort", {}},
      {"#SKONTO#TAGE=14#PROZENT=2.00", {"#SKONTO#TAGE=14#PROZENT=2.00"}},
      {"  #SKONTO#TAGE=14#PROZENT=2.00#\r\n\r\n netto 30 Tage \n#VERZUG#TAGE=30#", {"netto 30 Tage"}},
  };
  for (const auto& [terms, lines] : cases) {
    ubl::Invoice inv = sample_xrechnung();
    inv.payment.terms = {terms};
    Findings f = only(run(inv), "BR-DE-18");
    // Has to hold before the loop, which reads f at every index of the expected lines.
    ASSERT_EQ(f.size(), lines.size()) << terms;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(f[i], (Finding{"error", "BR-DE-18", "XRechnung",
                               "Skonto-Angabe „" + lines[i] + "“ entspricht nicht dem Format #SKONTO#TAGE=n#PROZENT=x.xx#.",
                               "BT-20", {}}));
    }
  }
}

// Three of the four names are equal when case is ignored. The first one is accepted and each
// repetition is reported, which makes two findings. The message quotes the name as written, so the
// first finding shows "rechnung.PDF".
TEST(Xrechnung, AttachmentFileNamesIgnoringCase) {
  ubl::Invoice inv = sample_xrechnung();
  for (const char* name : {"Rechnung.pdf", "rechnung.PDF", "RECHNUNG.pdf", "Anlage.pdf"}) {
    ubl::Attachment a;
    a.id = "A";
    a.filename = name;
    inv.attachments.push_back(a);
  }
  Findings f = only(run(inv), "BR-DE-22");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-DE-22", "XRechnung", "Dateiname „rechnung.PDF“ der Anlagen ist nicht eindeutig.",
                           "BT-125", {}}));
}

// Direct debit without its data gives one finding for the group and one each for creditor id and
// debited account. The transfers are cleared so that only direct debit is at issue.
TEST(Xrechnung, DirectDebit) {
  ubl::Invoice inv = sample_xrechnung();
  inv.payment.means[0].code = "59";
  inv.payment.means[0].transfers.clear();
  Findings f = xr_findings(inv);
  ASSERT_EQ(rules_of(f), (std::vector<std::string>{"BR-DE-25-a", "BR-DE-30", "BR-DE-31"}));
  EXPECT_EQ(f[0].message, "Zahlungsart SEPA-Lastschrift, aber keine Lastschriftdaten (BG-19).");
  EXPECT_EQ(f[1], (Finding{"error", "BR-DE-30", "XRechnung", "SEPA-Lastschrift: Gläubiger-ID (BT-90) fehlt.", "BT-90", {}}));
  EXPECT_EQ(f[2], (Finding{"error", "BR-DE-31", "XRechnung", "SEPA-Lastschrift: belastetes Konto (BT-91) fehlt.", "BT-91", {}}));
  // The leading zero is not dropped: "059" is not taken for 59, so no rule for direct debit
  // applies.
  inv.payment.means[0].code = "059";
  EXPECT_TRUE(xr_findings(inv).empty());
}

// Measured from kToday, 2024-05-10: the next day still passes and 2024-05-12 is the first to be
// reported. The last date is later still, but not written as year-month-day, so this rule leaves
// it alone.
TEST(IssueDate, OnlyAfterTomorrowIsInTheFuture) {
  const std::pair<const char*, bool> cases[] = {
      {"2024-05-10", false}, {"2024-05-11", false}, {"2024-05-12", true}, {"12.05.2025", false}};
  for (auto [date, future] : cases) {
    ubl::Invoice inv = sample_invoice();
    inv.issueDate = date;
    Findings f = only(run(inv), "DATE-FUTURE");
    ASSERT_EQ(f.size(), future ? 1u : 0u) << date;
    if (future) {
      // The message contains a fixed date, so a second case marked true would need its own text
      // here.
      EXPECT_EQ(f[0], (Finding{"info", "DATE-FUTURE", "Format", "Rechnungsdatum 2024-05-12 liegt in der Zukunft.", "BT-2", {}}));
    }
  }
}

// OK is given only when there is nothing else to report; even a finding of the mildest level,
// info, replaces it.
TEST(OkFinding, NotWhenAnInfoWasFound) {
  ubl::Invoice inv = sample_invoice();
  inv.issueDate = "2024-06-01";
  EXPECT_EQ(rules_of(run(inv)), std::vector<std::string>{"DATE-FUTURE"});
}

}  // namespace
}  // namespace quorvel::validate
