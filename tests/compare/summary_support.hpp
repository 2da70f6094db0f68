// Shared pieces of the comparison tests on real invoices: reading a file, an invoice XML through
// the intake, and one item of a summary by its label.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compare/comparison.hpp"
#include "ubl/invoice.hpp"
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

}  // namespace quorvel::compare::test_support
