// The embedded official texts are byte-identical to the files they came from and parse as XML.
#include "lib/artefacts.hpp"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives lowercase hex with the high half of each byte first, so 0xaf becomes "af". The recorded
// hashes are compared as text and must have the same form.
std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// An unreadable file gives an empty string, which then shows up as a size and hash mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EmbeddedArtefacts, EqualTheirSourceFilesAndAreWellFormed) {
  using quorvel::artefacts::ArtefactKind;
  // Anything that is not a schema is counted as a rule text.
  int schemas = 0;
  int rules = 0;
  for (const auto& artefact : quorvel::artefacts::all()) {
    SCOPED_TRACE(std::string(artefact.source));
    (artefact.kind == ArtefactKind::schemas ? schemas : rules)++;
    const std::string original = read_file(std::string(QUORVEL_ARTEFACTS_DIR) + "/" + std::string(artefact.source));
    EXPECT_EQ(artefact.bytes.size(), original.size());
    EXPECT_EQ(sha256(artefact.bytes), sha256(original));
    // The recorded hash is checked as well as the file, so a stale record is noticed even when
    // both texts agree.
    EXPECT_EQ(sha256(artefact.bytes), artefact.sha256);
    // NONET keeps the parser from fetching anything over the network. Text that is not well-formed
    // gives a null document, which xmlFreeDoc accepts, so the loop can go on to the next artefact.
    xmlDocPtr doc = xmlReadMemory(artefact.bytes.data(), static_cast<int>(artefact.bytes.size()), "artefact.xml",
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
  }
  // Adding or removing an embedded text means changing these totals.
  EXPECT_EQ(schemas, 20);
  EXPECT_EQ(rules, 5);
}

TEST(EmbeddedArtefacts, AreFoundByName) {
  EXPECT_TRUE(quorvel::artefacts::schema_file("UBL-Invoice-2.1.xsd").has_value());
  EXPECT_TRUE(quorvel::artefacts::schema_file("CrossIndustryInvoice_100pD16B.xsd").has_value());
  // Names are not resolved as paths: a known file name behind "../" is not found.
  EXPECT_FALSE(quorvel::artefacts::schema_file("../UBL-Invoice-2.1.xsd").has_value());
  for (const char* key : {"en16931-ubl", "en16931-cii", "xrechnung-ubl", "xrechnung-cii", "variable-pattern"}) {
    EXPECT_TRUE(quorvel::artefacts::rule_text(key).has_value()) << key;
  }
  EXPECT_FALSE(quorvel::artefacts::rule_text("unknown").has_value());
}

}  // namespace
