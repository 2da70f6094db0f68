// parse_invoice_xml: root elements, refusals and the CII namespace warning.
#include <gtest/gtest.h>

#include "ubl_helpers.hpp"
#include "xml/decode.hpp"

namespace quorvel::ubl {
namespace {

// Passes XML texts to parse_invoice_xml and checks which roots are accepted, how the others are
// refused, and what ends up in the format data. The table handles accepted and refused roots
// alike, with ok deciding how a row's texts are used. Later tests cover a missing CII namespace,
// the raw and trimmed specification identifier, and input decoded from three encodings before
// parsing.
struct RootCase {
  const char* text;
  bool ok;
  // For an accepted root this is the exact syntax; for a refused one it is the start of the error,
  // so the row for "<x>" need not repeat the XML parser's own details.
  const char* syntax_or_message;
  const char* document;
};

TEST(ParseInvoiceXml, RootElements) {
  // For UBL, name and namespace must fit together: an Invoice in the CreditNote namespace is
  // refused, as is one without a namespace. CrossIndustryDocument is accepted even under
  // "urn:other", and without a warning.
  const RootCase cases[] = {
      {"<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'/>", true, "UBL", "Invoice"},
      {"<CreditNote xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>", true, "UBL", "CreditNote"},
      {"<r:CrossIndustryInvoice xmlns:r='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'>"
       "<r:SupplyChainTradeTransaction/></r:CrossIndustryInvoice>",
       true,
       "CII", "Invoice"},
      {"<CrossIndustryDocument xmlns='urn:other'><SpecifiedSupplyChainTradeTransaction/></CrossIndustryDocument>",
       true, "ZUGFeRD 1.0 (CII-Vorgänger)", "Invoice"},
      {"<Order xmlns='urn:oasis:names:specification:ubl:schema:xsd:Order-2'/>", false,
       "Die Datei ist eine Bestellung (Order-X / UBL Order), keine Rechnung.", ""},
      {"<SCRDMCCBDACIOMessageStructure/>", false,
       "Die Datei ist eine Bestellung (Order-X / UBL Order), keine Rechnung.", ""},
      {"<Invoice xmlns='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'/>", false,
       "Unbekanntes XML-Format: Wurzelelement <Invoice> im Namensraum "
       "„urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2“. Unterstützt werden UBL 2.1 "
       "Invoice/CreditNote und UN/CEFACT CII.",
       ""},
      {"<Invoice/>", false,
       "Unbekanntes XML-Format: Wurzelelement <Invoice> im Namensraum „“. Unterstützt werden UBL 2.1 "
       "Invoice/CreditNote und UN/CEFACT CII.",
       ""},
      {"<x>", false, "XML ist nicht wohlgeformt: ", ""},
  };
  for (const RootCase& c : cases) {
    Result<Invoice> result = parse_invoice_xml(c.text);
    // Asserted, not just expected, because the value may be read only on success and the error
    // only on failure.
    ASSERT_EQ(result.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(result->format.syntax, c.syntax_or_message) << c.text;
      EXPECT_EQ(result->format.document, c.document) << c.text;
      EXPECT_TRUE(result->parseWarnings.empty()) << c.text;
    } else {
      EXPECT_TRUE(result.error().starts_with(c.syntax_or_message)) << result.error();
    }
  }
}

TEST(ParseInvoiceXml, CiiWithoutNamespaceIsReadWithAWarning) {
  const Invoice invoice =
      testing::parse_ok("<CrossIndustryInvoice><SupplyChainTradeTransaction/></CrossIndustryInvoice>");
  EXPECT_EQ(invoice.format.syntax, "CII");
  EXPECT_EQ(invoice.format.rootNamespace, "");
  // The warning ends with the namespace that was found. It is empty here, so the text stops after
  // the colon and space.
  EXPECT_EQ(invoice.parseWarnings, std::vector<std::string>{"Unerwarteter CII-Namensraum: "});
  EXPECT_EQ(invoice.format.label, "unbekannt · CII");
}

TEST(ParseInvoiceXml, SpecificationIdentifierIsTrimmedAndKeptRaw) {
  const Invoice padded = testing::parse_ok(testing::ubl_invoice("<cbc:CustomizationID> urn:cen.eu:en16931:2017 "
                                                                "</cbc:CustomizationID>"));
  EXPECT_EQ(padded.format.customizationId, "urn:cen.eu:en16931:2017");
  // The raw text keeps its spaces, while recognition works with the trimmed one.
  EXPECT_EQ(padded.format.rawCustomizationId, " urn:cen.eu:en16931:2017 ");
  EXPECT_EQ(padded.format.profile, "EN 16931 (COMFORT)");
  const Invoice blank = testing::parse_ok(testing::ubl_invoice("<cbc:CustomizationID>  </cbc:CustomizationID>"));
  // An identifier of spaces alone counts as absent, so the standard is "unbekannt", yet the raw
  // text still shows that the element was there.
  EXPECT_FALSE(blank.format.customizationId.has_value());
  EXPECT_EQ(blank.format.rawCustomizationId, "  ");
  EXPECT_EQ(blank.format.standard, "unbekannt");
  EXPECT_FALSE(blank.format.einvoiceCapable);
  const Invoice none = testing::parse_ok(testing::ubl_invoice(""));
  // With no element at all, the raw text is absent too, unlike in the blank case.
  EXPECT_FALSE(none.format.rawCustomizationId.has_value());
  EXPECT_TRUE(none.fields.empty());
}

}  // namespace
}  // namespace quorvel::ubl

namespace quorvel::ubl {
namespace {

// The decoded text reaches the tree once: the declaration's encoding is not applied again.
TEST(ParseInvoiceXml, DecodedTextsOfEveryEncodingMapAlike) {
  // The literal is split before "brutto" because a hex escape takes in every hex digit that
  // follows, and "b" is one.
  const std::string body = "<cbc:Note>Preis 5 \xE2\x82\xAC \xE2\x80\x9E" "brutto\xE2\x80\x9C \xC3\xA4</cbc:Note>";
  const std::string utf8 = testing::ubl_invoice(body);
  // The byte order mark for little-endian, which the low-byte-first output below must match.
  std::string utf16 = "\xFF\xFE";
  const std::string utf16_source = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + utf8;
  // Only BMP characters here: each UTF-8 sequence becomes one UTF-16 unit.
  for (std::size_t i = 0; i < utf16_source.size();) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the comparisons below.
    const unsigned char c = static_cast<unsigned char>(utf16_source[i]);
    char32_t cp = c;
    std::size_t length = 1;
    // Three-byte sequences are tested first, since their lead bytes also satisfy the check for
    // 0xC0. E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC, the euro sign.
    if (c >= 0xE0) {
      cp = ((c & 0x0F) << 12) | ((utf16_source[i + 1] & 0x3F) << 6) | (utf16_source[i + 2] & 0x3F);
      length = 3;
    } else if (c >= 0xC0) {
      // C3 A4 gives 0xC0 | 0x24 = 0xE4, the letter ä.
      cp = ((c & 0x1F) << 6) | (utf16_source[i + 1] & 0x3F);
      length = 2;
    }
    // Low byte first: 0x20AC is written as AC 20.
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
    i += length;
  }
  // The same note in single bytes: 80 is the euro sign, 84 and 93 are the quotation marks, and E4
  // is ä.
  const std::string cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" +
                             testing::ubl_invoice("<cbc:Note>Preis 5 \x80 \x84" "brutto\x93 \xE4</cbc:Note>");
  for (const std::string& bytes : {utf8, utf16, cp1252}) {
    Result<std::string> text = xml::decode_xml_bytes(bytes);
    ASSERT_TRUE(text.ok()) << text.error();
    const Invoice invoice = testing::parse_ok(text.value());
    ASSERT_EQ(invoice.notes.size(), 1u);
    EXPECT_EQ(invoice.notes[0].text, "Preis 5 € „brutto“ ä");
  }
}

}  // namespace
}  // namespace quorvel::ubl
