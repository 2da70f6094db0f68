// Builds the prefix of one query: variables in list order first, then the needed
// functions ordered so that each follows the ones it calls, with typed parameters
// converted from their atomised values.
#include "schematron/query.hpp"

#include <algorithm>

#include "lib/template_fill.hpp"

namespace quorvel::schematron {
namespace {

bool is_reference_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':' || c == '_';
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// A parameter x typed xs:decimal? with body $x * 2 gives function($x) { let $x := (for $x in
// data($x) return xs:decimal($x)) return ($x * 2) }; with no typed parameter the body goes in
// unchanged.
std::string function_binding(const SchemaFunction& function) {
  std::vector<std::string> params;
  std::vector<std::string> conversions;
  for (const FunctionParam& param : function.params) {
    params.push_back("$" + param.name);
    if (!param.as_type || param.as_type->empty()) continue;
    std::string type = *param.as_type;
    while (!type.empty() && (type.back() == '?' || type.back() == '+' || type.back() == '*')) type.pop_back();
    if (type.size() >= 3 && type.starts_with("xs:")) {
      // The constructor takes at most one item, so the loop converts item by item: an empty
      // argument stays empty and a sequence keeps its length. The new binding shadows the
      // parameter, so the body needs no rewriting.
      conversions.push_back(fill("${} := (for $x in data(${}) return {}($x))", {param.name, param.name, type}));
    }
  }
  std::string body =
      conversions.empty() ? function.body : fill("let {} return ({})", {join(conversions, ", "), function.body});
  return fill("${} := function({}) { {} }", {function.item_name, join(params, ", "), body});
}

}  // namespace

// A plain text scan that does not parse XPath: a dollar sign inside a string literal or a locally
// bound variable yields a name too, and build_query drops names it finds in neither index.
std::unordered_set<std::string> variable_references(std::string_view expression) {
  std::unordered_set<std::string> names;
  std::size_t pos = 0;
  while ((pos = expression.find('$', pos)) != std::string_view::npos) {
    std::size_t start = ++pos;
    while (pos < expression.size() && is_reference_character(expression[pos])) ++pos;
    names.emplace(expression.substr(start, pos - start));
  }
  return names;
}

void order_functions(std::size_t start, const CompiledSchema& schema, const FunctionIndex& index,
                     std::unordered_set<std::size_t>& visited, std::vector<std::size_t>& order) {
  // Marking before descending ends the recursion when functions call each other in a cycle. The
  // push after the loop puts callees first: if f calls g, starting at f gives g, f.
  if (!visited.insert(start).second) return;
  for (const std::string& name : variable_references(schema.functions[start].body)) {
    auto it = index.find(name);
    if (it != index.end() && it->second != start) order_functions(it->second, schema, index, visited, order);
  }
  order.push_back(start);
}

std::string build_query(const CompiledSchema& schema, const std::vector<std::string_view>& expressions) {
  std::unordered_map<std::string_view, std::size_t> variable_index;
  // For a repeated name the last position wins.
  for (std::size_t i = 0; i < schema.variables.size(); ++i) variable_index[schema.variables[i].name] = i;
  FunctionIndex function_index;
  for (std::size_t i = 0; i < schema.functions.size(); ++i) function_index[schema.functions[i].item_name] = i;

  std::vector<std::string_view> work(expressions.begin(), expressions.end());
  std::unordered_set<std::size_t> needed_variables;
  std::unordered_set<std::size_t> needed_functions;
  while (!work.empty()) {
    std::string_view text = work.back();
    work.pop_back();
    for (const std::string& name : variable_references(text)) {
      if (auto v = variable_index.find(name); v != variable_index.end()) {
        // Each value is queued only on its first insertion, so circular references cannot keep the
        // loop running.
        if (needed_variables.insert(v->second).second) work.push_back(schema.variables[v->second].value);
      } else if (auto f = function_index.find(name); f != function_index.end()) {
        if (needed_functions.insert(f->second).second) work.push_back(schema.functions[f->second].body);
      }
    }
  }
  if (needed_variables.empty() && needed_functions.empty()) return {};

  std::vector<std::string> bindings;
  // Walking the schema list, not the set, keeps declaration order, which matters because a let
  // binding sees only those before it.
  for (std::size_t i = 0; i < schema.variables.size(); ++i) {
    if (needed_variables.contains(i)) {
      bindings.push_back(fill("${} := ({})", {schema.variables[i].name, schema.variables[i].value}));
    }
  }
  std::vector<std::size_t> starts(needed_functions.begin(), needed_functions.end());
  // Set iteration order is unspecified; sorting makes the starting points follow the schema.
  std::sort(starts.begin(), starts.end());
  std::unordered_set<std::size_t> visited;
  std::vector<std::size_t> order;
  for (std::size_t start : starts) order_functions(start, schema, function_index, visited, order);
  for (std::size_t position : order) bindings.push_back(function_binding(schema.functions[position]));
  // Ends in "return " so that the caller can append its expression directly, just as it can to the
  // empty prefix.
  return fill("let {} return ", {join(bindings, ", ")});
}

}  // namespace quorvel::schematron
