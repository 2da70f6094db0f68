// The printed object of one run as the report writer completes it: build_output plus
// findings, pdf, compare, compareView, program, the plain-text report and, with the
// XML-text flag, xmlText, written as JSON text straight into the output.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "compare/compare.hpp"
#include "technical_report.hpp"

namespace quorvel::app {

// Takes what has been written so far and empties the text; called whenever it has grown
// past a piece's size, so that a large answer is never held whole.
using Drain = std::function<void(std::string&)>;

// Appends the printed object as compact JSON text (keys in byte order) to `out`, handing
// it to `drain` piece by piece when one is given. `comparison` is the result of comparing
// the invoice with the page texts, when the run made one (page texts given, a PDF part
// and an XML analysis present).
void write_report(std::string& out, const TechnicalReport& technical, bool xml_text,
                  std::optional<compare::CompareSummary> comparison, const Drain& drain = {});

}  // namespace quorvel::app
