// Small builders for UBL test documents.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ubl/invoice.hpp"

namespace quorvel::ubl::testing {

inline constexpr const char* kUblNamespaces =
    " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
    " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"";

// A UBL Invoice (default namespace) with `body` as the root's content.
inline std::string ubl_invoice(const std::string& body) {
  return std::string("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"") + kUblNamespaces +
         ">" + body + "</Invoice>";
}

inline Invoice parse_ok(const std::string& text) {
  Result<Invoice> result = parse_invoice_xml(text);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? std::move(result).value() : Invoice{};
}

}  // namespace quorvel::ubl::testing
