// CompiledSchema: one loaded Schematron rule set with its namespaces, global variables,
// XSLT functions and patterns. Expressions stay XPath text; nothing here evaluates.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::schematron {

struct SchemaNamespace {
  std::string prefix;  // empty when the prefix attribute is absent
  std::string uri;
};

// A global variable, or a let of one rule.
struct SchemaVariable {
  std::string name;
  std::string value;  // XPath text; "()" when absent
};

struct FunctionParam {
  std::string name;
  std::optional<std::string> as_type;
};

struct SchemaFunction {
  std::string name;       // as written, e.g. "u:mod11"
  std::string item_name;  // "fn-u-mod11": the variable the function item is bound to
  std::vector<FunctionParam> params;
  std::string body;  // one XPath expression
  std::optional<std::string> as_type;
};

struct Assertion {
  std::string id;
  std::string flag;  // "fatal" when absent
  std::string test;
  std::string message;  // text content, whitespace collapsed
};

struct SchematronRule {
  std::string context;  // "/" when absent
  std::vector<SchemaVariable> lets;
  std::vector<Assertion> assertions;
};

using Pattern = std::vector<SchematronRule>;

struct CompiledSchema {
  std::vector<SchemaNamespace> namespaces;
  std::vector<SchemaVariable> variables;
  std::vector<SchemaFunction> functions;
  std::vector<Pattern> patterns;  // only patterns with at least one rule
};

}  // namespace quorvel::schematron
