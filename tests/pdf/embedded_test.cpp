// Embedded files: the name tree's bounds, which file specifications are listed and under
// which name, the content caps, and the XMP values that decide the container findings.
#include <gtest/gtest.h>

#include "pdf/hybrid_fixture.hpp"
#include "pdf/pdf_info.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::pdf {
namespace {

using namespace quorvel::testing;

// A failed read is reported without ending the test, and the caller goes on with an empty
// `PdfInfo`. Callers therefore assert the attachment count before they index into the list.
PdfInfo read_ok(const std::string& bytes) {
  auto r = read_pdf(bytes);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(*r) : PdfInfo{};
}

std::string ref(int n) { return std::to_string(n) + " 0 R"; }

// A hybrid whose catalog names its files through `names_tree` (an object number) and `af`.
std::string with_tree(PdfWriter w, int tree, const std::string& af) {
  // With an empty `af` the array names no file, so whatever is listed then was reached through the
  // name tree alone.
  w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /AF [" + af + "] /Names <</EmbeddedFiles " + ref(tree) + ">> >>");
  return w.finish();
}

// The first leaf uses up the limit of a thousand pairs, so the second leaf is not read. If it
// were, "zweite.xml" would appear as a second attachment.
TEST(EmbeddedFiles, OneLeafOfAThousandPairsAndNothingAfterIt) {
  PdfWriter w = hybrid_writer();
  std::string pairs;
  for (int i = 0; i < 1000; ++i) pairs += "(f" + std::to_string(i) + ") " + ref(kFileSpec) + " ";
  int leaf1 = w.add("<</Names [" + pairs + "]>>");
  int spec2 = w.add("<</UF (zweite.xml) /EF <</F 7 0 R>> >>");
  int leaf2 = w.add("<</Names [(z) " + ref(spec2) + "]>>");
  int root = w.add("<</Kids [" + ref(leaf1) + " " + ref(leaf2) + "]>>");
  PdfInfo info = read_ok(with_tree(std::move(w), root, ""));
  ASSERT_EQ(info.attachments.size(), 1u);  // the thousand keys name one file specification
  EXPECT_EQ(info.attachments[0].name, "factur-x.xml");
}

TEST(EmbeddedFiles, NodesBelowDepthSixteenAreNotRead) {
  for (int levels : {17, 18}) {  // 17 levels: the leaf is at depth 16; 18: at depth 17
    PdfWriter w = hybrid_writer();
    int node = w.add("<</Names [(x) " + ref(kFileSpec) + "]>>");
    // The leaf is already one level, hence the start at 1. Each pass puts a parent above it, and
    // the root counts as depth 0: 17 levels place the leaf at 17 - 1 = 16, the deepest that is
    // read.
    for (int i = 1; i < levels; ++i) node = w.add("<</Kids [" + ref(node) + "]>>");
    PdfInfo info = read_ok(with_tree(std::move(w), node, ""));
    EXPECT_EQ(info.attachments.size(), levels == 17 ? 1u : 0u) << levels;
  }
}

// Of the six tree entries and two AF entries, two files remain. `bare` is listed once although two
// keys and the AF array name it. Dropped are the specification without EF, the one whose EF/UF is
// no stream even though its F is usable, and the dictionaries written directly in the tree or in
// the AF array instead of being referenced.
TEST(EmbeddedFiles, WhichSpecificationsAreListedAndByWhichName) {
  PdfWriter w = hybrid_writer();
  int bare = w.add("<</Type/Filespec /EF <</F 7 0 R>> >>");                       // neither UF nor F
  int empty_uf = w.add("<</Type/Filespec /UF () /F (f.xml) /EF <</F 7 0 R>> >>");  // empty UF wins
  int no_ef = w.add("<</Type/Filespec /UF (ohne.xml) /Desc (x)>>");
  int uf_not_stream = w.add("<</UF (a.xml) /EF <</UF 5 0 R /F 7 0 R>> >>");
  int tree = w.add("<</Names [(key-one) " + ref(bare) + " (key-two) " + ref(bare) + " (e) " + ref(empty_uf) +
                   " (n) " + ref(no_ef) + " (u) " + ref(uf_not_stream) + " (direct) <</UF (d.xml) /EF <</F 7 0 R>> >>"
                   "]>>");
  PdfInfo info = read_ok(with_tree(std::move(w), tree, ref(bare) + " <</UF (inline.xml)>>"));
  ASSERT_EQ(info.attachments.size(), 2u);
  // Without UF and F the key of the name tree serves as the name, and the first of the two keys
  // wins.
  EXPECT_EQ(info.attachments[0].name, "key-one");
  EXPECT_TRUE(info.attachments[0].inAf);
  // A UF that is present but empty is taken as it is; neither F nor the key "e" replaces it.
  EXPECT_EQ(info.attachments[1].name, "");
  EXPECT_FALSE(info.attachments[1].inAf);
}

TEST(EmbeddedFiles, DecodedAboveSixtyFourMegabytesIsNotLoaded) {
  PdfWriter w = hybrid_writer();
  // One byte over the limit: 64 * 1,048,576 + 1 = 67,108,865 bytes, which pack into a small
  // stream.
  std::string packed = deflate(std::string((64u << 20) + 1, 'a'));
  w.set(kEmbedded, PdfWriter::stream("/Type/EmbeddedFile /Filter/FlateDecode", packed));
  PdfInfo info = read_ok(w.finish());
  ASSERT_EQ(info.attachments.size(), 1u);
  EXPECT_EQ(info.attachments[0].notExtracted,
            "Nicht geladen: Die Datei ist entpackt größer als 64 MB oder beschädigt (angegebene Größe = gepackte "
            "Größe).");
  // The inflated size is not known once decoding was given up, so the packed size is reported. The
  // entry stays listed but has no hash and cannot become the invoice.
  EXPECT_EQ(info.attachments[0].size, packed.size());
  EXPECT_EQ(info.attachments[0].sha256, "");
  EXPECT_FALSE(info.invoiceAttachment);
}

// The sum counts each listed file, even when several share one stream. Four files of 60 MB make
// 240 MB and are loaded; the fifth would bring 300 MB and is refused.
TEST(EmbeddedFiles, TogetherAtMost256Megabytes) {
  PdfWriter w = hybrid_writer();
  int big = w.add(PdfWriter::stream("/Type/EmbeddedFile /Filter/FlateDecode", deflate(std::string(60u << 20, 'x'))));
  int small = w.add(PdfWriter::stream("/Type/EmbeddedFile", std::string(1024, 'y')));
  std::string af;
  for (int i = 0; i < 6; ++i) {
    // The last file has only 1024 bytes and would still fit beside the 240 MB. It is refused as
    // well, so once the total is exceeded no later file is loaded.
    int stream = i < 5 ? big : small;
    af += ref(w.add("<</UF (f" + std::to_string(i) + ") /EF <</F " + ref(stream) + ">> >>")) + " ";
  }
  w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /AF [" + af + "]>>");
  PdfInfo info = read_ok(w.finish());
  ASSERT_EQ(info.attachments.size(), 6u);
  const std::string total = "Nicht geladen: Die eingebetteten Dateien dieser PDF überschreiten zusammen 256 MB.";
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(info.attachments[i].notExtracted) << i;
  EXPECT_EQ(info.attachments[4].notExtracted, total);
  // Here the inflated size is reported, 60 * 1,048,576 bytes, unlike a file that breaks the limit
  // for a single file.
  EXPECT_EQ(info.attachments[4].size, 62914560u);
  EXPECT_EQ(info.attachments[4].sha256, "");
  EXPECT_EQ(info.attachments[5].notExtracted, total);
  EXPECT_EQ(info.attachments[5].size, 1024u);
}

// Flate data is taken when it inflates to its last block, whatever its Adler-32 trailer
// says and even without one; data cut within its blocks or not deflate at all is refused.
TEST(EmbeddedFiles, FlateDataIsTakenWhenItInflatesToItsEnd) {
  // zlib data is a two-byte header, the deflate blocks and a four-byte Adler-32 sum. The cases
  // below cut or change exactly one of these parts.
  const std::string packed = deflate(kCiiInvoice);
  std::string wrong_sum = packed;
  // The last byte belongs to the checksum, so flipping bits in it leaves the blocks intact.
  wrong_sum.back() = static_cast<char>(wrong_sum.back() ^ 0x5A);
  // The "no deflate data" case has a valid zlib header, but the first bits of 0xFF announce a
  // reserved block type, so inflating fails at once. Without its header the same intact deflate
  // data is refused too.
  const struct {
    const char* name;
    std::string data;
    bool loaded;
  } cases[] = {
      {"intact", packed, true},
      {"wrong checksum", wrong_sum, true},
      {"no checksum", packed.substr(0, packed.size() - 4), true},
      {"half of the checksum", packed.substr(0, packed.size() - 2), true},
      {"cut in its blocks", packed.substr(0, packed.size() / 2), false},
      {"no deflate data", "x\x9C" + std::string(40, '\xFF'), false},
      {"no zlib header", packed.substr(2), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    w.set(kEmbedded, PdfWriter::stream("/Type/EmbeddedFile /Filter/FlateDecode", c.data));
    PdfInfo info = read_ok(w.finish());
    // Refused data does not remove the file from the list; only its content is missing.
    ASSERT_EQ(info.attachments.size(), 1u) << c.name;
    EXPECT_EQ(!info.attachments[0].notExtracted, c.loaded) << c.name;
    if (c.loaded) {
      EXPECT_EQ(info.attachments[0].content, kCiiInvoice) << c.name;
    }
  }
}

// An object stream whose checksum is wrong still gives its objects: the catalog in it is found.
TEST(EmbeddedFiles, ObjectStreamWithAWrongChecksumIsRead) {
  PdfWriter w;
  w.set(2, "<</Type/Pages /Kids [] /Count 0>>");
  w.set_compressed(1, 3, "<</Type/Catalog /Pages 2 0 R>>");
  w.trailer = "/Root 1 0 R";
  // An object stream opens with pairs of object number and offset: "1 0" says that object 1 starts
  // at offset 0 of the part after the pairs.
  std::string packed = deflate("1 0 <</Type/Catalog /Pages 2 0 R>> ");
  packed.back() = static_cast<char>(packed.back() ^ 0x5A);
  auto r = read_pdf(w.finish_with_xref_stream(4, "", packed));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->pages, 0u);
}

// Repeated values are not all treated alike. A blank `pdfaid:part` element leaves the "3" of the
// attribute standing, while an empty `fx:DocumentType` clears the earlier "INVOICE". The later
// conformance level replaces "BASIC", but the namespace stays the first one met.
TEST(XmpFields, LastMatchWinsAndEmptyValues) {
  const std::string body =
      "<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"3\"><pdfaid:part>  "
      "</pdfaid:part></rdf:Description>"
      "<rdf:Description xmlns:fx=\"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#\">"
      "<fx:ConformanceLevel>BASIC</fx:ConformanceLevel><fx:DocumentType>INVOICE</fx:DocumentType>"
      "</rdf:Description><rdf:Description xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">"
      "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel><fx:DocumentType/></rdf:Description>";
  PdfWriter w = hybrid_writer();
  // Text after the packet must not keep the fields from being read.
  w.set(kMetadata, PdfWriter::stream("/Type/Metadata", xmp_packet(body) + "\ntrailing text"));
  PdfInfo info = read_ok(w.finish());
  EXPECT_EQ(info.pdfaPart, "3");
  EXPECT_EQ(info.fxConformanceLevel, "EN 16931");
  EXPECT_FALSE(info.fxDocumentType);
  EXPECT_EQ(info.fxNamespace, "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#");
}

// A # without a usable digit after it stays as written. A single digit at the end still counts, so
// "#4" gives the byte 4, and a plus sign before a digit is accepted, so "#+F" gives 15.
TEST(EmbeddedFiles, MimeTypeEscapesAsWrittenInTheFile) {
  struct Case {
    std::string written;
    std::string mime;
  } cases[] = {{"/text#2Fxml", "text/xml"},
               {"/application#", "application#"},
               {"/a#zz", "a#zz"},
               {"/text#4", std::string("text\x04", 5)},
               {"/#+F", std::string("\x0F", 1)},
               {"/a#2341", "a#41"}};  // "#23" is one escape, decoded once
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    w.set(kEmbedded, PdfWriter::stream("/Type/EmbeddedFile /Subtype" + c.written, kCiiInvoice));
    PdfInfo info = read_ok(w.finish());
    ASSERT_EQ(info.attachments.size(), 1u) << c.written;
    EXPECT_EQ(info.attachments[0].mime, c.mime) << c.written;
  }
}

// A comment splits an element's text into separate nodes, and only a text node in first place is
// read. An element that opens with a comment therefore acts like an empty one: the PDF/A part
// keeps its attribute value, the document type is lost.
TEST(XmpFields, OnlyALeadingTextChildIsTheValue) {
  const std::string body =
      "<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"3\">"
      "<pdfaid:part><!-- zwei -->2</pdfaid:part><pdfaid:conformance>B<!-- x -->A</pdfaid:conformance>"
      "</rdf:Description><rdf:Description xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">"
      "<fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentType><!-- c -->ORDER</fx:DocumentType>"
      "</rdf:Description>";
  PdfWriter w = hybrid_writer();
  w.set(kMetadata, PdfWriter::stream("/Type/Metadata", xmp_packet(body)));
  PdfInfo info = read_ok(w.finish());
  EXPECT_EQ(info.pdfaPart, "3");         // a comment first: no text, the value is kept
  EXPECT_EQ(info.pdfaConformance, "B");  // the first child's text alone
  EXPECT_FALSE(info.fxDocumentType);     // a comment first: no text, the value becomes none
}

// The UTF-8 text in UTF-16 or UTF-32 code units of the given order.
std::string encode_wide(const std::string& utf8, std::size_t unit, bool big_endian) {
  std::string out;
  // The position moves by the length of the decoded character, so a multi-byte sequence becomes
  // one code point before it is split into units.
  for (std::size_t i = 0; i < utf8.size();) {
    auto step = platform::text::decode_utf8_at(utf8, i);
    i += step.length;
    std::vector<char32_t> units{step.cp};
    // Above U+FFFF UTF-16 needs a surrogate pair. U+1F600 gives 0xF600 >> 10 = 0x3D, so 0xD83D,
    // and low bits 0x200, so 0xDE00. The low half needs no subtraction, because 0x10000 has no
    // bits in the lowest ten.
    if (unit == 2 && step.cp > 0xFFFF) units = {0xD800 + ((step.cp - 0x10000) >> 10), 0xDC00 + (step.cp & 0x3FF)};
    for (char32_t u : units) {
      for (std::size_t b = 0; b < unit; ++b) {
        // Big-endian order writes the highest byte first: for a four-byte unit the shifts run 24,
        // 16, 8, 0, and in little-endian order 0, 8, 16, 24.
        std::size_t shift = 8 * (big_endian ? unit - 1 - b : b);
        out.push_back(static_cast<char>((u >> shift) & 0xFF));
      }
    }
  }
  return out;
}

// A packet in UTF-16 or UTF-32 is read when its byte-order mark opens it, alone or as the
// packet header's begin value; without a mark the bytes stay UTF-8 and give no fields.
TEST(XmpFields, PacketsInUtf16AndUtf32WithTheirMark) {
  const std::string packet = xmp_packet(kHybridXmpBody);  // its header holds the mark
  // The 10 is the length of "<x:xmpmeta", which is written again in front. This drops the packet
  // header and leaves the mark as the very first character; `encode_wide` later turns it into the
  // mark of the chosen encoding.
  const std::string marked = "\xEF\xBB\xBF<x:xmpmeta" + packet.substr(packet.find("<x:xmpmeta") + 10);
  const std::string unmarked = "<x:xmpmeta" + packet.substr(packet.find("<x:xmpmeta") + 10);
  const struct {
    std::size_t unit;
    bool big_endian;
    const std::string& text;
    bool read;
  } cases[] = {
      {2, true, packet, true},  {2, false, packet, true},   {4, true, packet, true},    {4, false, packet, true},
      {2, true, marked, true},  {2, false, marked, true},   {4, true, marked, true},    {4, false, marked, true},
      {2, true, unmarked, false}, {4, false, unmarked, false},
  };
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    w.set(kMetadata, PdfWriter::stream("/Type/Metadata /Subtype/XML", encode_wide(c.text, c.unit, c.big_endian)));
    PdfInfo info = read_ok(w.finish());
    std::string label = std::to_string(c.unit * 8) + (c.big_endian ? " BE " : " LE ") + c.text.substr(0, 12);
    // The part number stands for the whole packet: if it is missing where no read is expected, the
    // other fields are not looked at.
    EXPECT_EQ(info.pdfaPart == "3", c.read) << label;
    if (!c.read) continue;
    EXPECT_EQ(info.fxDocumentType, "INVOICE") << label;
    // The en dash takes three bytes in UTF-8, so finding it shows that the kept packet was
    // converted and not merely stripped of zero bytes.
    EXPECT_NE(info.xmp->find("Rechnung \xE2\x80\x93 1"), std::string::npos) << label;
    for (const auto& g : info.pdfaChecks) {
      if (g.id == "xmp") {
        EXPECT_EQ(g.status, "ok") << label << ": " << g.detail;
      }
    }
  }
}

TEST(XmpFields, MetadataThatIsNoStreamOrTooLarge) {
  PdfWriter w = hybrid_writer();
  // The metadata object exists but is a plain dictionary, so there are no bytes to keep and `xmp`
  // stays none.
  w.set(kMetadata, "<</Type/Metadata>>");
  EXPECT_FALSE(read_ok(w.finish()).xmp);
  PdfWriter big = hybrid_writer();
  // The added blanks push the inflated packet over the size limit while the stream in the file
  // stays small. The packet itself is valid, so only its size can keep the fields from being read.
  std::string packed = deflate(xmp_packet(kHybridXmpBody) + std::string(5u << 20, ' '));
  big.set(kMetadata, PdfWriter::stream("/Type/Metadata /Filter/FlateDecode", packed));
  PdfInfo info = read_ok(big.finish());
  ASSERT_TRUE(info.xmp);
  EXPECT_FALSE(info.pdfaPart);  // the compressed bytes, read as text, hold no packet
}

}  // namespace
}  // namespace quorvel::pdf
