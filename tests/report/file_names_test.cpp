// Display names, extensions, pairing stems and the PDF header test of input files.
#include <gtest/gtest.h>

#include "file_names.hpp"
#include "page_texts.hpp"

namespace quorvel::app {
namespace {

// A trailing slash and a final "." are skipped, so "dir/sub/." still gives "sub". A final ".."
// names no file and gives an empty text, as do the root and an empty path.
TEST(FileNames, LastComponentFollowsPathComponents) {
  EXPECT_EQ(last_component("dir/Rechnung.xml"), "Rechnung.xml");
  EXPECT_EQ(last_component("Rechnung.xml"), "Rechnung.xml");
  EXPECT_EQ(last_component("dir/sub/"), "sub");
  EXPECT_EQ(last_component("dir/sub/."), "sub");
  EXPECT_EQ(last_component("dir/.."), "");
  EXPECT_EQ(last_component(".."), "");
  EXPECT_EQ(last_component("/"), "");
  EXPECT_EQ(last_component(""), "");
}

// Only the last extension counts, so "x.xml.gz" fails. A leading dot begins a name and not an
// extension: ".xml" has none, while ".a.xml" does.
TEST(FileNames, XmlExtensionInAnyLetterCase) {
  EXPECT_TRUE(has_xml_extension("a/x.XML"));
  EXPECT_TRUE(has_xml_extension("x.xMl"));
  EXPECT_TRUE(has_xml_extension(".a.xml"));
  EXPECT_FALSE(has_xml_extension(".xml"));
  EXPECT_FALSE(has_xml_extension("x.xml.gz"));
  EXPECT_FALSE(has_xml_extension("xml"));
  EXPECT_FALSE(has_xml_extension("dir.xml/.."));
}

TEST(FileNames, PairingStemIsTheLowerCasedStem) {
  // A PDF and an XML pair up by equal stems, so both the extension and the letter case must drop
  // out.
  EXPECT_EQ(pairing_stem("Rechnung-1.PDF"), pairing_stem("rechnung-1.xml"));
  // Lower-casing has to reach beyond ASCII, or names with umlauts would pair only in identical
  // case.
  EXPECT_EQ(pairing_stem("ÄRGER.xml"), "ärger");
  EXPECT_EQ(pairing_stem("a.tar.gz"), "a.tar");
  EXPECT_EQ(pairing_stem(".hidden"), ".hidden");
  EXPECT_EQ(pairing_stem(".."), "");
  EXPECT_NE(pairing_stem("A"), pairing_stem("B"));
}

TEST(FileNames, PdfHeaderMustLieWhollyInTheFirst1024Bytes) {
  // "%PDF-" has 5 bytes: after 1019 others it ends at byte 1024 and still counts, after 1020 it
  // would end at byte 1025.
  std::string at_1019 = std::string(1019, 'x') + "%PDF-1.7";
  std::string at_1020 = std::string(1020, 'x') + "%PDF-1.7";
  EXPECT_TRUE(looks_like_pdf(at_1019));
  EXPECT_FALSE(looks_like_pdf(at_1020));
  EXPECT_TRUE(looks_like_pdf("%PDF-"));
  EXPECT_FALSE(looks_like_pdf("%PDF"));
}

TEST(PageTexts, KeepTheFirst500Texts) {
  std::string json = " [\n";
  // Builds 600 texts with a tab after each comma, and whitespace around the array, which the
  // parser has to accept.
  for (int i = 0; i < 600; ++i) json += (i ? ",\t\"" : "\"") + std::to_string(i) + "\"";
  json += "]\r\n";
  auto outcome = parse_page_texts(json);
  auto* texts = std::get_if<std::vector<std::string>>(&outcome);
  ASSERT_NE(texts, nullptr);
  // The surplus 100 texts are dropped without turning the result into a failure.
  ASSERT_EQ(texts->size(), 500u);
  EXPECT_EQ(texts->front(), "0");
  EXPECT_EQ(texts->back(), "499");
}

TEST(PageTexts, EmptyArrayGivesNoTexts) {
  // An empty array is a success with no texts, distinct from the failure alternative of the
  // outcome.
  auto outcome = parse_page_texts("[]");
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(outcome));
  EXPECT_TRUE(std::get<std::vector<std::string>>(outcome).empty());
}

TEST(PageTexts, DeepNestingIsRefusedAtOnce) {
  // 100000 open brackets would cost a parser that recurses per level one stack frame each. The
  // refusal has to come as a failure value, not as a crash.
  auto outcome = parse_page_texts(std::string(100000, '['));
  EXPECT_TRUE(std::holds_alternative<PageTextsFailure>(outcome));
}

}  // namespace
}  // namespace quorvel::app
