// The printed report object, read out of the technical report's tree by key only, with
// the invoice summary from the model.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lib/finding.hpp"
#include "ubl/model.hpp"

namespace quorvel::app {

// The keys that come from the technical report's tree and the invoice: title, kind,
// files, pairNote, result, checks, summary, ruleSets and invoice (null without one).
// The report writer adds findings, pdf, compare, compareView, program, report and, with
// the XML-text flag, xmlText.
nlohmann::json build_output(const nlohmann::json& report, const ubl::Invoice* invoice);

// The seven-key short form of a party.
nlohmann::json party_summary(const ubl::Party& party);

// The thirteen-key short form of an invoice.
nlohmann::json invoice_summary(const ubl::Invoice& invoice);

// One printed finding as JSON text: its own keys and, for a known business term, btLabel.
void append_printed_finding(std::string& out, const Finding& finding);

// One file entry for each part that is not null, the PDF's first.
nlohmann::json file_entries(const nlohmann::json& pdf_part, const nlohmann::json& xml_part);

}  // namespace quorvel::app
