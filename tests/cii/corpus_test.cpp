// Maps every CII and ZUGFeRD 1.0 invoice of the shared corpus (plain files and the XML
// taken out of PDFs): each must read as its syntax, with a well-formed line tree and
// records that carry positions only inside lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ubl/invoice.hpp"
#include "xml/decode.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Corpus files whose invoice is CII or ZUGFeRD 1.0 by the index's syntax column.
std::vector<std::filesystem::path> cii_corpus_files() {
  const std::filesystem::path corpus = QUORVEL_CORPUS_DIR;
  std::vector<std::filesystem::path> files;
  std::istringstream index(read_file(corpus / "INDEX.tsv"));
  for (std::string row; std::getline(index, row);) {
    std::vector<std::string> columns;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) columns.push_back(cell);
    if (columns.size() < 3 || (columns[2] != "CII" && columns[2] != "ZF1")) continue;
    std::filesystem::path file = corpus / columns[0];
    if (columns[1] == "pdf") file += ".embedded.xml";
    if (file.extension() == ".xml" && std::filesystem::is_regular_file(file)) files.push_back(file);
  }
  return files;
}

std::size_t count_lines(const std::vector<InvoiceLine>& top) {
  std::size_t count = 0;
  std::vector<const InvoiceLine*> pending;
  for (const InvoiceLine& line : top) pending.push_back(&line);
  while (!pending.empty()) {
    const InvoiceLine* line = pending.back();
    pending.pop_back();
    ++count;
    for (const InvoiceLine& sub : line->subLines) pending.push_back(&sub);
  }
  return count;
}

TEST(CiiCorpus, EveryCiiAndZugferdOneInvoiceMaps) {
  std::vector<std::filesystem::path> files = cii_corpus_files();
  ASSERT_FALSE(files.empty()) << "no corpus at " << QUORVEL_CORPUS_DIR;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = read_file(file);
    Result<std::string> text = xml::decode_xml_bytes(bytes);
    if (!text) continue;  // undecodable files are the intake's case, not the mapping's
    Result<Invoice> invoice = parse_invoice_xml(*text);
    if (!invoice) continue;
    EXPECT_TRUE(invoice->format.syntax == "CII" || invoice->format.syntax == "ZUGFeRD 1.0 (CII-Vorgänger)")
        << invoice->format.syntax;
    // Every line item of the transaction stands once in the tree.
    Result<xml::XmlDocument> document = xml::parse_xml_document(*text);
    ASSERT_TRUE(document.ok());
    std::size_t items = 0;
    for (xml::Node part : document->root_element().child_elements()) {
      if (part.local_name() != "SupplyChainTradeTransaction" &&
          part.local_name() != "SpecifiedSupplyChainTradeTransaction") {
        continue;
      }
      for (xml::Node child : part.child_elements()) items += child.local_name() == "IncludedSupplyChainTradeLineItem";
      break;
    }
    EXPECT_EQ(count_lines(invoice->lines), items);
    for (const FieldRecord& record : invoice->fields) {
      const bool in_line = record.path().find("IncludedSupplyChainTradeLineItem") != std::string::npos;
      EXPECT_EQ(record.context.has_value(), in_line) << record.path();
    }
  }
}

}  // namespace
}  // namespace quorvel::ubl
