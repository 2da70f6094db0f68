// Shared pieces of the comparison tests on real invoices: reading a file, an invoice XML through
// the intake, one item of a summary by its label, and the page text of the corpus credit notes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compare/comparison.hpp"
#include "ubl/invoice.hpp"
#include "validate/text.hpp"
#include "xml/decode.hpp"

namespace quorvel::compare::test_support {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline ubl::Invoice invoice_at(const std::string& path) {
  Result<std::string> text = xml::decode_xml_bytes(file_text(path));
  Result<ubl::Invoice> invoice = ubl::parse_invoice_xml(text.value());
  return invoice.value();
}

inline const CompareResult& item(const CompareSummary& summary, const std::string& label) {
  for (const CompareResult& entry : summary.items) {
    if (entry.label == label) return entry;
  }
  static const CompareResult none;
  ADD_FAILURE() << "no item " << label;
  return none;
}

// Page texts as the PDF's text layer gives them: one page per form feed, the last one closed
// by a form feed of its own.
inline std::vector<std::string> split_pages(const std::string& text) {
  std::vector<std::string> pages;
  for (std::string_view page : validate::split(text, '\f')) pages.emplace_back(page);
  if (!pages.empty() && pages.back().empty()) pages.pop_back();
  return pages;
}

inline const std::vector<std::string>& avoir_pages() {
  static const std::vector<std::string> pages =
      split_pages(file_text(std::string(QUORVEL_SOURCE_DIR) + "/tests/compare/fixtures/Avoir_FR_type381.pages.txt"));
  return pages;
}

}  // namespace quorvel::compare::test_support
