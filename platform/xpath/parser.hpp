// Parses an XPath 3.1 expression text into an unresolved expression tree (XPST0003 on
// syntax errors, with the byte position). Nesting depth is bounded.
#pragma once

#include <string_view>

#include "platform/xpath/expr.hpp"

namespace quorvel::platform::xpath {

inline constexpr int kMaxNesting = 400;

ExprPtr parse_expression(std::string_view text);

}  // namespace quorvel::platform::xpath
