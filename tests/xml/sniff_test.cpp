// Root-element sniffing of input files.
#include <gtest/gtest.h>

#include <string>

#include "xml/sniff.hpp"

namespace quorvel::xml {
namespace {

// The rows build bytes from plain literals, so a text ends at its first NUL and UTF-16 input needs
// its own test; nullopt in code means no known syntax.
struct SniffCase {
  std::string bytes;
  std::optional<std::string> code;
};

TEST(DetectSyntax, TableOfRoots) {
  // The prefix and its namespace play no part, since x:Invoice bound to "other" is still UBL, but
  // letter case does.
  const SniffCase cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- note -->\n<rsm:CrossIndustryInvoice xmlns:rsm=\"x\">", "CII"},
      {"<?xml version=\"1.0\"?><!DOCTYPE Invoice><Invoice/>", std::nullopt},
      {"<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">", "UBL"},
      {"<Invoice>", "UBL"},
      {"<x:Invoice\txmlns:x=\"other\"/>", "UBL"},
      {"<invoice/>", std::nullopt},
      {"\xEF\xBB\xBF  <CreditNote/>", "UBL-CN"},
      {"\xE2\x80\x83<rsm:CrossIndustryDocument>", "ZF1"},
      {"<?pi without end", std::nullopt},
      {"<!-- no end <Invoice>", std::nullopt},
      {"<Invoice", std::nullopt},
      {"", std::nullopt},
      {"<", std::nullopt},
      {"<Order/>", std::nullopt},
  };
  for (const SniffCase& c : cases) EXPECT_EQ(detect_syntax(c.bytes), c.code) << c.bytes;
}

TEST(DetectSyntax, UtfSixteenAndCutCharacters) {
  using namespace std::string_literals;
  EXPECT_EQ(detect_syntax("\xFF\xFE<\0I\0n\0v\0o\0i\0c\0e\0>\0"s), "UBL");
  // A 1 MiB cut inside a multi-byte character falls back to the lossy reading.
  std::string big = "<Invoice>" + std::string(kSniffBytes - 10, 'a') + "\xC3\xA4";
  // The text is 9 + (kSniffBytes - 10) + 2 = kSniffBytes + 1 bytes, so the cut keeps 0xC3 and
  // drops 0xA4.
  EXPECT_EQ(detect_syntax(big), "UBL");
}

}  // namespace
}  // namespace quorvel::xml
