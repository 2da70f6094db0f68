// Building small CII documents in a test and reading them through parse_invoice_xml.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ubl/invoice.hpp"

namespace quorvel::ubl::testing {

// Helpers that build small CII invoices as strings and read them back through parse_invoice_xml.
// The settlement and agreement builders wrap their fragment and pass it to cii_with_transaction,
// which adds the root element. Fragments go in unescaped, so they must be well-formed and may use
// the prefixes declared here.
inline constexpr std::string_view kCiiOpen =
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\""
    " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\""
    " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\""
    " xmlns:qdt=\"urn:un:unece:uncefact:data:standard:QualifiedDataType:100\">";
inline constexpr std::string_view kCiiClose = "</rsm:CrossIndustryInvoice>";

// A CII invoice whose trade transaction holds `transaction`.
inline std::string cii_with_transaction(std::string_view transaction) {
  return std::string(kCiiOpen) + "<rsm:SupplyChainTradeTransaction>" + std::string(transaction) +
         "</rsm:SupplyChainTradeTransaction>" + std::string(kCiiClose);
}

inline std::string cii_with_settlement(std::string_view settlement) {
  // Gives a transaction with this one section; a test that needs an agreement as well has to pass
  // both to cii_with_transaction.
  return cii_with_transaction("<ram:ApplicableHeaderTradeSettlement>" + std::string(settlement) +
                              "</ram:ApplicableHeaderTradeSettlement>");
}

inline std::string cii_with_agreement(std::string_view agreement) {
  return cii_with_transaction("<ram:ApplicableHeaderTradeAgreement>" + std::string(agreement) +
                              "</ram:ApplicableHeaderTradeAgreement>");
}

inline Invoice parse_cii(std::string_view xml) {
  Result<Invoice> result = parse_invoice_xml(xml);
  if (!result) {
    // ADD_FAILURE is used because GoogleTest's fatal assertions need a function returning void.
    // The test is marked failed but goes on with an empty invoice.
    ADD_FAILURE() << result.error();
    return Invoice{};
  }
  return std::move(result).value();
}

// The business terms of the records, in record order.
inline std::vector<std::string> recorded_terms(const Invoice& invoice) {
  std::vector<std::string> terms;
  // One entry per record, so a term recorded twice appears twice.
  for (const FieldRecord& record : invoice.fields) terms.emplace_back(record.bt);
  return terms;
}

}  // namespace quorvel::ubl::testing
