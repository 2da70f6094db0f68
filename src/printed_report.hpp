// The printed report object, read out of the technical report by key only.
#pragma once

#include <nlohmann/json.hpp>

namespace quorvel::app {

// The keys that come from the technical report: title, kind, files, pairNote, result,
// checks, summary, findings, ruleSets, invoice and, with the XML-text flag, xmlText.
// The run driver adds pdf, compare, compareView, program and report.
nlohmann::json build_output(const nlohmann::json& report, bool xml_text);

// The seven-key short form of a party object (or of null).
nlohmann::json party_summary(const nlohmann::json& party);

// One file entry for each part that is not null, the PDF's first.
nlohmann::json file_entries(const nlohmann::json& pdf_part, const nlohmann::json& xml_part);

}  // namespace quorvel::app
