// Hand-built input sets of each kind for the report tests: a small invoice with one
// line and a sub-line, its analysis, PDF facts with and without an embedded invoice.
#pragma once

#include "check_inputs.hpp"
#include "compare/compare.hpp"

namespace quorvel::app::fixture {

ubl::Invoice small_invoice();
XmlAnalysis clean_analysis();
FileRecord record(std::string name, std::optional<std::string> path, std::uint64_t size);
pdf::PdfInfo pdf_info(bool with_invoice_xml);
compare::CompareSummary comparison();

// kind: "xml", "pdf", "zugferd", "pair", "empty", "unreadable" (an XML that did not parse).
CheckInputs inputs_of_kind(std::string_view kind);

}  // namespace quorvel::app::fixture
