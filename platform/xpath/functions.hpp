// The function library as a table: each built-in function is one FunctionDef row with its
// name, arity range and implementation. The rows live in functions/*.cpp by area.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

struct EvalContext;
using FunctionImpl = Sequence (*)(EvalContext& cx, std::vector<Sequence>& args);

inline constexpr std::string_view kFnNs = "http://www.w3.org/2005/xpath-functions";
inline constexpr std::string_view kMathNs = "http://www.w3.org/2005/xpath-functions/math";
inline constexpr std::string_view kXsNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kMapNs = "http://www.w3.org/2005/xpath-functions/map";
inline constexpr std::string_view kArrayNs = "http://www.w3.org/2005/xpath-functions/array";
inline constexpr std::string_view kErrNs = "http://www.w3.org/2005/xqt-errors";

struct FunctionDef {
  std::string_view ns;
  std::string_view local;
  int min_arity;
  int max_arity;  // -1: any number (concat)
  FunctionImpl impl;
  bool focus = false;  // reads the focus (an omitted argument defaults to the context item)
};

// The rows of each area.
std::span<const FunctionDef> string_functions();
std::span<const FunctionDef> numeric_functions();
std::span<const FunctionDef> sequence_functions();
std::span<const FunctionDef> node_functions();
std::span<const FunctionDef> datetime_functions();
std::span<const FunctionDef> regex_functions();
std::span<const FunctionDef> higher_order_functions();
std::span<const FunctionDef> map_array_functions();

// The function of that name admitting that arity, or nullptr.
const FunctionDef* find_function(std::string_view ns, std::string_view local, int arity);
// Whether any arity of the name exists (to tell XPST0017 causes apart).
bool function_name_exists(std::string_view ns, std::string_view local);

}  // namespace quorvel::platform::xpath
