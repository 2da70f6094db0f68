// The printed object of one run as the run driver completes it: build_output plus pdf,
// compare, compareView, program and, last, the plain-text report.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "compare/compare.hpp"

namespace quorvel::app {

// `comparison` is the result of comparing the invoice with the page texts, when the run
// made one (page texts given, a PDF part and an XML analysis present).
nlohmann::json complete_report(const nlohmann::json& technical, bool xml_text,
                               std::optional<compare::CompareSummary> comparison);

}  // namespace quorvel::app
