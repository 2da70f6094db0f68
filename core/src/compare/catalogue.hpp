// The catalogue of compared invoice values, walked in its fixed order.
#pragma once

#include <vector>

#include "compare/compare.hpp"
#include "compare/page_text.hpp"
#include "ubl/model.hpp"

namespace quorvel::compare {

// One result per present, non-blank catalogue value, in catalogue order.
std::vector<CompareResult> walk_catalogue(const ubl::Invoice& invoice, const std::vector<PageText>& pages);

}  // namespace quorvel::compare
