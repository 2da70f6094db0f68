// The invoice data model written as JSON, field by field under its own field names.
#pragma once

#include <nlohmann/json.hpp>

#include "ubl/model.hpp"

namespace quorvel::app {

nlohmann::json invoice_to_json(const ubl::Invoice& invoice);

// The writers of the record kinds, also used on their own.
nlohmann::json identifier_to_json(const ubl::Identifier& identifier);
nlohmann::json address_to_json(const ubl::Address& address);
nlohmann::json contact_to_json(const ubl::Contact& contact);
nlohmann::json period_to_json(const ubl::Period& period);
nlohmann::json party_to_json(const ubl::Party& party);
nlohmann::json allowance_charge_to_json(const ubl::AllowanceCharge& entry);
// A line with all its sub-lines; the tree is walked with a work list, not recursion,
// because its depth is whatever the input file makes it.
nlohmann::json invoice_line_to_json(const ubl::InvoiceLine& line);

}  // namespace quorvel::app
