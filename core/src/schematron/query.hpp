// Query building: the let prefix that binds exactly the global variables and function
// items that an expression reaches, so that each query carries them itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "schematron/model.hpp"

namespace quorvel::schematron {

// The names after each "$" (ASCII letters, digits, "-", ".", ":", "_"); possibly empty.
std::unordered_set<std::string> variable_references(std::string_view expression);

// "" or "let <bindings> return "; the first expression is what the caller appends, the
// others only add references.
std::string build_query(const CompiledSchema& schema, const std::vector<std::string_view>& expressions);

using FunctionIndex = std::unordered_map<std::string, std::size_t>;

// Depth-first: appends `start` to `order` after the functions it calls.
void order_functions(std::size_t start, const CompiledSchema& schema, const FunctionIndex& index,
                     std::unordered_set<std::size_t>& visited, std::vector<std::size_t>& order);

}  // namespace quorvel::schematron
