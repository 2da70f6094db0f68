// The printed object of one run as the report writer completes it: build_output plus
// findings, pdf, compare, compareView, program, the plain-text report and, with the
// XML-text flag, xmlText, written as JSON text straight into the output.
#pragma once

#include <optional>
#include <string>

#include "compare/compare.hpp"
#include "technical_report.hpp"

namespace quorvel::app {

// Appends the printed object as compact JSON text (keys in byte order) to `out`.
// `comparison` is the result of comparing the invoice with the page texts, when the run
// made one (page texts given, a PDF part and an XML analysis present).
void write_report(std::string& out, const TechnicalReport& technical, bool xml_text,
                  std::optional<compare::CompareSummary> comparison);

}  // namespace quorvel::app
