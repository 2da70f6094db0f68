// Every UBL file of the shared corpus decodes, parses and maps: the result is an invoice
// of the right document type whose field records all carry a label-consistent entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ubl/invoice.hpp"
#include "ubl/labels.hpp"
#include "xml/decode.hpp"
#include "xml/sniff.hpp"

namespace quorvel::ubl {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(UblCorpus, EveryUblFileMapsWithoutFailure) {
  const std::filesystem::path corpus = QUORVEL_CORPUS_DIR;
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::size_t mapped = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
    const std::string bytes = read_file(entry.path());
    const std::optional<std::string> syntax = xml::detect_syntax(bytes);
    if (syntax != "UBL" && syntax != "UBL-CN") continue;
    const std::string name = entry.path().lexically_relative(corpus).string();
    Result<std::string> text = xml::decode_xml_bytes(bytes);
    ASSERT_TRUE(text.ok()) << name << ": " << text.error();
    Result<Invoice> invoice = parse_invoice_xml(text.value());
    if (!invoice.ok()) {
      // Unit-test files of other roots may name a UBL root without its namespace.
      EXPECT_NE(invoice.error().find("Unbekanntes XML-Format"), std::string::npos) << name << ": " << invoice.error();
      continue;
    }
    ++mapped;
    EXPECT_EQ(invoice->format.syntax, "UBL") << name;
    EXPECT_EQ(invoice->format.document, syntax == "UBL" ? "Invoice" : "CreditNote") << name;
    EXPECT_FALSE(invoice->format.label.empty()) << name;
    for (const FieldRecord& record : invoice->fields) {
      ASSERT_EQ(record.label, bt_label(record.bt)) << name;
      ASSERT_TRUE(record.path().starts_with("/")) << name;
    }
  }
  EXPECT_GT(mapped, 100u);
}

}  // namespace
}  // namespace quorvel::ubl
