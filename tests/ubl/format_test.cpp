// Standard, version and profile from the specification identifier, and the label.
#include <gtest/gtest.h>

#include "ubl/format.hpp"

namespace quorvel::ubl {
namespace {

// Feeds specification identifiers through recognise_profile and then format_label, and compares
// six fields of the resulting FormatInfo with a table. In each row syntax, document and id are the
// input and the rest is expected output. The syntax matters as much as the identifier, because the
// same text can lead to a different standard under UBL and CII.
struct ProfileCase {
  const char* syntax;
  const char* document;
  // No value means the document has no identifier, which is not the same as an unrecognised one:
  // "something else" still gives a capable UBL document, the absent identifier does not.
  std::optional<std::string> id;
  const char* standard;
  std::optional<std::string> version;
  std::optional<std::string> profile;
  bool capable;
  // Independent of the profile: the row "x#conformant#y:kosit:extension" sets it although the
  // standard stays unrecognised, while the EXTENDED row leaves it false.
  bool extension;
  // The parts are joined by " · " and absent ones are skipped. XRechnung and Peppol rows leave the
  // profile name out, and a CreditNote is named in brackets after the syntax.
  const char* label;
};

// Several rows sit close together on purpose of contrast: "xrechnung_" without digits has no
// version, "basicwl" must not be taken for "basic", the upper-case identifier matches regardless
// of case, and "xrechnung_3.0" without the "kosit" part is just a CIUS of EN 16931. The Peppol
// version 3.0 is not the 1.0 at the end of its identifier.
const ProfileCase kCases[] = {
    {"UBL", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0", "XRechnung", "3.0",
     "XRechnung (CIUS)", true, false, "XRechnung 3.0 · UBL"},
    {"UBL", "Invoice",
     "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0#conformant#urn:xeinkauf.de:kosit:"
     "extension:xrechnung_3.0",
     "XRechnung", "3.0", "XRechnung Extension", true, true, "XRechnung 3.0 · Extension · UBL"},
    {"CII", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_", "XRechnung",
     std::nullopt, "XRechnung (CIUS)", true, false, "XRechnung · CII"},
    {"UBL", "CreditNote", "urn:fdc:peppol.eu:2017:poacc:billing:01:1.0", "Peppol BIS Billing", "3.0", "Peppol BIS",
     true, false, "Peppol BIS Billing 3.0 · UBL (CreditNote)"},
    {"CII", "Invoice", "urn:cen.eu:en16931:2017", "ZUGFeRD / Factur-X", std::nullopt, "EN 16931 (COMFORT)", true,
     false, "ZUGFeRD / Factur-X · EN 16931 (COMFORT) · CII"},
    {"UBL", "Invoice", "URN:CEN.EU:EN16931:2017", "EN 16931", std::nullopt, "EN 16931 (COMFORT)", true, false,
     "EN 16931 · EN 16931 (COMFORT) · UBL"},
    {"CII", "Invoice", "urn:factur-x.eu:1p0:minimum", "ZUGFeRD / Factur-X", std::nullopt, "MINIMUM", false, false,
     "ZUGFeRD / Factur-X · MINIMUM · CII"},
    {"CII", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basicwl", "ZUGFeRD / Factur-X",
     std::nullopt, "BASIC WL", false, false, "ZUGFeRD / Factur-X · BASIC WL · CII"},
    {"CII", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", "ZUGFeRD / Factur-X",
     std::nullopt, "BASIC", true, false, "ZUGFeRD / Factur-X · BASIC · CII"},
    {"CII", "Invoice", "urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended", "ZUGFeRD / Factur-X",
     std::nullopt, "EXTENDED", true, false, "ZUGFeRD / Factur-X · EXTENDED · CII"},
    {"ZUGFeRD 1.0 (CII-Vorgänger)", "Invoice", "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort", "ZUGFeRD", "1.0",
     "COMFORT", false, false, "ZUGFeRD 1.0 · COMFORT · CII 1.0"},
    {"ZUGFeRD 1.0 (CII-Vorgänger)", "Invoice", "urn:ferd:CrossIndustryDocument:invoice:1p0:premium", "ZUGFeRD",
     "1.0", "unbekannt", false, false, "ZUGFeRD 1.0 · unbekannt · CII 1.0"},
    {"UBL", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:other", "EN 16931", std::nullopt, "CIUS / Extension",
     true, false, "EN 16931 · CIUS / Extension · UBL"},
    {"UBL", "Invoice", "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:xrechnung_3.0", "EN 16931", std::nullopt,
     "CIUS / Extension", true, false, "EN 16931 · CIUS / Extension · UBL"},
    {"UBL", "Invoice", "something else", "EN 16931 (unbekannte Kennung)", std::nullopt, std::nullopt, true, false,
     "EN 16931 (unbekannte Kennung) · UBL"},
    {"UBL", "Invoice", "x#conformant#y:kosit:extension", "EN 16931 (unbekannte Kennung)", std::nullopt, std::nullopt,
     true, true, "EN 16931 (unbekannte Kennung) · Extension · UBL"},
    {"CII", "Invoice", std::nullopt, "unbekannt", std::nullopt, std::nullopt, false, false, "unbekannt · CII"},
};

TEST(ProfileRecognition, TableOfIdentifiers) {
  for (const ProfileCase& c : kCases) {
    // A fresh object for each row, so no result of an earlier row can hide a field that was not
    // set.
    FormatInfo format;
    format.syntax = c.syntax;
    format.document = c.document;
    format.customizationId = c.id;
    // Must run before format_label, whose text contains the standard, version and profile found
    // here.
    recognise_profile(format);
    format_label(format);
    const std::string name = c.id.value_or("(none)");
    EXPECT_EQ(format.standard, c.standard) << name;
    EXPECT_EQ(format.version, c.version) << name;
    EXPECT_EQ(format.profile, c.profile) << name;
    EXPECT_EQ(format.einvoiceCapable, c.capable) << name;
    EXPECT_EQ(format.extension, c.extension) << name;
    EXPECT_EQ(format.label, c.label) << name;
  }
}

}  // namespace
}  // namespace quorvel::ubl
