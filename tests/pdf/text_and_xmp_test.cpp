// The small text operations of the PDF reading: text strings, name escapes, the XMP
// packet cut, single XMP properties and entity replacement.
#include <gtest/gtest.h>

#include "pdf/embedded.hpp"
#include "pdf/text_string.hpp"
#include "pdf/xmp.hpp"

namespace quorvel::pdf {
namespace {

// Checks the string helpers directly on short literals, so no PDF is built here. The tables pair
// raw bytes with the expected UTF-8 text, and the XMP cases keep an absent result apart from an
// empty one.
TEST(PdfTextString, MarksAndPdfDocEncoding) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {std::string("\xFE\xFF\x00T\x00" "e\xD8\x00\x00" "A", 10), "Te\xEF\xBF\xBD" "A"},
      {std::string("\xFE\xFF\x00" "A\x00", 5), "A"},
      {"\xE9", "é"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", "ï»"},
      {"\xEF\xBB\xBF" "a\xFF", "a\xEF\xBF\xBD"},
      {"Preis \xA0 5 \x85 \x92", "Preis € 5 – ™"},  // PDFDocEncoding, not Latin-1
      {"\x18\x9F", "˘\xC2\x9F"},                       // 0x9F is undefined and stays itself
  };
  // The marks FE FF and EF BB BF select UTF-16BE and UTF-8; other input is PDFDocEncoding. A lone
  // surrogate such as D8 00 becomes U+FFFD and the "A" after it survives, while an odd last byte
  // is dropped.
  for (const auto& c : cases) EXPECT_EQ(decode_pdf_text_string(c.bytes), c.text) << c.bytes;
}

TEST(PdfNames, HashEscapes) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {{"text#2Fxml", "text/xml"}, {"application#", "application#"}, {"a#zz", "a#zz"},
               {"text#4", std::string("text\x04", 5)}, {"#+F", std::string("\x0F", 1)}};
  // A # without hex digits stays as written, but "#4" at the end is read with its one digit as
  // 0x04, and "#+F" gives 0x0F.
  for (const auto& c : cases) EXPECT_EQ(decode_name_escapes(c.in), c.out) << c.in;
}

TEST(XmpText, PacketCutAndEntities) {
  EXPECT_EQ(cut_xmp_packet("  <a/>  "), "<a/>");
  EXPECT_FALSE(cut_xmp_packet("<?xpacket begin=\"\"?>   <?xpacket end=\"w\"?>"));
  EXPECT_EQ(cut_xmp_packet(" <?xpacket begin=\"\"?><x/><?xpacket end=\"w\"?>"), "<x/>");
  // Replacement is a single pass: "&amp;lt;" becomes "&lt;" and is not decoded again. Numeric
  // references stay as they are.
  EXPECT_EQ(unescape_xml_entities("&amp;lt; &lt;&gt;&quot;&apos; &#65;"), "&lt; <>\"' &#65;");
}

TEST(XmpText, SingleProperties) {
  const std::string alt =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li> Eins </rdf:li>"
      "<rdf:li>Zwei</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The first list item is taken, with the spaces around it removed.
  EXPECT_EQ(read_xmp_property(alt, "dc:title"), "Eins");
  EXPECT_FALSE(read_xmp_property(alt, "dc:creator"));
  EXPECT_FALSE(read_xmp_property(alt, "foo:bar"));
  EXPECT_FALSE(read_xmp_property(alt, "title"));
  // Not XML: the plain-text search.
  EXPECT_EQ(read_xmp_property("<broken dc:title=\"A &amp;amp; B\"", "dc:title"), "A &amp; B");
  // An empty element gives an empty string, not an absent value.
  EXPECT_EQ(read_xmp_property("<broken <dc:title/> <", "dc:title"), "");
  EXPECT_EQ(read_xmp_property("<<dc:title><rdf:li x> T </rdf:li></dc:title>", "dc:title"), "T");
}

}  // namespace
}  // namespace quorvel::pdf
