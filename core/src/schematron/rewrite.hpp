// Text rewrites that let a plain XPath 3.1 engine run expressions written for an
// XSLT-based Schematron processor, and the preparation pass that applies them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schematron/model.hpp"

namespace quorvel::schematron {

// normalize-space() and string-length() get the context item explicitly.
std::string normalize_context_calls(std::string_view text);

// Each call name( of a rule-set function becomes a dynamic call $item_name( .
std::string rewrite_function_calls(std::string_view text, const std::vector<SchemaFunction>& functions);

// A function item calls itself through the extra parameter $self.
std::string rewrite_self_calls(std::string_view body, std::string_view item_name);

// Applies the three rewrites to a freshly loaded schema (and adds "self" to recursive functions).
void prepare_expressions(CompiledSchema& schema);

}  // namespace quorvel::schematron
