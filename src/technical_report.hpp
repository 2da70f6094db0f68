// The technical report: the internal JSON tree of one run from which the printed object
// is read. It merges, filters and counts the findings and holds the verdict.
#pragma once

#include <nlohmann/json.hpp>

#include "check_inputs.hpp"
#include "lib/finding.hpp"

namespace quorvel::app {

// The eleven keys: title, kind, pdf, xml, invoice, findings, summary, conformance,
// official, xmlError, pairNote.
nlohmann::json build_technical_report(const CheckInputs& inputs);

// The same with the container findings already made (they are made only when the PDF
// was read and the XML part is absent or came out of it).
nlohmann::json assemble_technical_report(const CheckInputs& inputs, const Findings& container);

// "xml", "pdf", "zugferd", "pair" or "empty", from the parts present.
std::string input_kind(const CheckInputs& inputs);

nlohmann::json finding_to_json(const Finding& finding);
nlohmann::json pdf_info_to_json(const pdf::PdfInfo& info);

}  // namespace quorvel::app
