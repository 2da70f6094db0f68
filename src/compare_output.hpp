// The comparison with the page texts as the report prints it, and its reader view.
#pragma once

#include <nlohmann/json.hpp>

#include "compare/compare.hpp"

namespace quorvel::app {

// The `compare` object: the summary written field by field.
nlohmann::json compare_to_json(compare::CompareSummary summary);

// The `compareView` object: headline, explanatory sentence with the hit rate, the fixed
// notes and status labels. Reads the `compare` object leniently.
nlohmann::json build_compare_view(const nlohmann::json& compare);

}  // namespace quorvel::app
