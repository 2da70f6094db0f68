// A complete, consistent invoice that passes every plausibility check, for the tests to spoil
// one field at a time, and small helpers to look at the findings.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "validate/validate.hpp"

namespace quorvel::validate::testing {

// Date that run hands to validate_invoice, so no finding depends on the real clock. It equals the
// sample's issue date; moving it shifts the limits in the issue date test, which accepts
// 2024-05-11 and reports 2024-05-12.
inline constexpr std::chrono::year_month_day kToday{std::chrono::year{2024}, std::chrono::month{5},
                                                    std::chrono::day{10}};

// The amount serves as net amount and as unit price, which with quantity 1 keeps the line
// consistent: 1 × 100.00 = 100.00.
inline ubl::InvoiceLine sample_line(std::string id, std::string net) {
  ubl::InvoiceLine line;
  line.id = std::move(id);
  line.quantity = "1";
  line.unit = "C62";
  line.netAmount = net;
  line.name = "Ware";
  line.netPrice = net;
  line.vatCategory = "S";
  line.vatRate = "19";
  return line;
}

// The amounts depend on each other: one line of 100.00, 19 % of it is 19.00, together 119.00 to
// pay. A test that changes one of them alone gets a finding for the mismatch.
inline ubl::Invoice sample_invoice() {
  ubl::Invoice inv;
  inv.format.syntax = "UBL";
  inv.format.document = "Invoice";
  inv.format.standard = "EN 16931";
  inv.format.profile = "EN 16931";
  inv.format.customizationId = "urn:cen.eu:en16931:2017";
  inv.number = "R-1";
  inv.issueDate = "2024-05-10";
  inv.typeCode = "380";
  inv.currency = "EUR";
  inv.seller.name = "Verkäufer GmbH";
  inv.seller.vatId = "DE123456789";
  inv.seller.address.line1 = "Hauptstraße 1";
  inv.seller.address.city = "Berlin";
  inv.seller.address.postcode = "10115";
  inv.seller.address.country = "DE";
  inv.buyer.name = "Käufer AG";
  inv.buyer.address.city = "Hamburg";
  inv.buyer.address.postcode = "20095";
  inv.buyer.address.country = "DE";
  inv.lines.push_back(sample_line("1", "100.00"));
  inv.totals.lineTotal = "100.00";
  inv.totals.taxExclusive = "100.00";
  inv.totals.taxTotal = "19.00";
  inv.totals.taxInclusive = "119.00";
  inv.totals.payable = "119.00";
  // Filled by position: taxable amount, tax, category, rate. These are all text, so swapped values
  // would still compile.
  inv.vat.push_back({"100.00", "19.00", "S", "19", std::nullopt, std::nullopt});
  // Needed because the payable amount is positive and the sample has no payment terms; without it
  // BR-CO-25 is reported.
  inv.payment.dueDate = "2024-06-10";
  ubl::PaymentMeans means;
  means.code = "58";
  means.transfers.push_back({"DE89370400440532013000", std::nullopt, std::nullopt});
  inv.payment.means.push_back(means);
  return inv;
}

// The sample as an XRechnung that passes the German rules as well.
inline ubl::Invoice sample_xrechnung() {
  // Amounts, addresses and bank transfer come from the basic sample; only the format and the
  // fields the German rules ask for are added. Dropping the reference, a contact field or an
  // endpoint brings up a BR-DE finding.
  ubl::Invoice inv = sample_invoice();
  inv.format.standard = "XRechnung";
  inv.format.version = "3.0";
  inv.format.profile = "XRechnung (CIUS)";
  inv.format.customizationId = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
  inv.buyerReference = "04011000-12345-03";
  inv.seller.contact.name = "Erika Muster";
  inv.seller.contact.phone = "+49 30 123456";
  inv.seller.contact.email = "erika@example.de";
  inv.seller.endpoint = ubl::Identifier{"rechnung@example.de", "EM"};
  inv.buyer.endpoint = ubl::Identifier{"04011000-12345-03", "0204"};
  return inv;
}

// Runs the whole validation, so tests of a single rule filter the result.
inline Findings run(const ubl::Invoice& invoice) { return validate_invoice(invoice, kToday); }

// Keeps order and duplicates, so comparing the list also checks how often and in which order the
// rules fired.
inline std::vector<std::string> rules_of(const Findings& findings) {
  std::vector<std::string> rules;
  for (const Finding& f : findings) rules.push_back(f.rule);
  return rules;
}

// The findings of one rule id, in order.
inline Findings only(const Findings& findings, std::string_view rule) {
  Findings out;
  for (const Finding& f : findings) {
    if (f.rule == rule) out.push_back(f);
  }
  return out;
}

}  // namespace quorvel::validate::testing
