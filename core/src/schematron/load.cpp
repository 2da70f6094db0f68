// Schematron loading: namespaces, global lets, the variable-pattern include, patterns
// with their rules and assertions, and xsl:function bodies turned into one XPath
// expression each. Four situations end the load; everything unknown is passed over.
#include "schematron/load.hpp"

#include <algorithm>

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "schematron/messages.hpp"

namespace quorvel::schematron {
namespace {

// Turns a parsed rule-set document into the lists of a CompiledSchema. load_schema walks the
// children of the root in document order and hands each to the reader for its kind; an include is
// loaded at its own place into the same schema. An empty LoadError means go on, and the first one
// that is set ends the walk and travels up to the caller, leaving in the schema what was added
// before it. Function bodies become text through function_body_to_xpath and choose_to_xpath, which
// call each other for nested choices.
constexpr std::string_view kSchematronNs = "http://purl.oclc.org/dsdl/schematron";
constexpr std::string_view kXsltNs = "http://www.w3.org/1999/XSL/Transform";
constexpr std::string_view kCommonSch = "common.sch";

// "function" is listed because the scan in read_function starts at the function element itself.
constexpr std::string_view kSupportedXslt[] = {"function", "param",     "variable", "choose",
                                               "when",     "otherwise", "sequence"};

// Gives a copy, so the value may outlive the document, as it must for an include, whose tree is
// gone once it is loaded. None means the attribute is absent.
std::optional<std::string> attribute(const Document& doc, NodeId element, std::string_view local) {
  const platform::xmltree::Attribute* attr = doc.find_attribute(element, local);
  if (attr == nullptr) return std::nullopt;
  return std::string(doc.value(*attr));
}

// The fallback stands in only for an absent attribute; one that is present but empty stays empty.
std::string attribute_or(const Document& doc, NodeId element, std::string_view local, std::string_view fallback) {
  return attribute(doc, element, local).value_or(std::string(fallback));
}

// Stops at the first error the visitor gives. Callers that ignore the result pass visitors that
// give none.
template <class Visit>
LoadError for_each_child_element(const Document& doc, NodeId parent, Visit visit) {
  for (NodeId child = doc.first_child(parent); child != platform::xmltree::kNoNode; child = doc.next_sibling(child)) {
    if (!doc.is_element(child)) continue;
    if (LoadError error = visit(child)) return error;
  }
  return std::nullopt;
}

// The text content with "[Element]" for every name element, then whitespace collapsed.
std::string assertion_message(const Document& doc, NodeId assertion) {
  std::string raw;
  // Nodes are numbered in document order, so this range is the whole subtree and text at any depth
  // counts.
  for (NodeId n = assertion + 1; n < doc.subtree_end(assertion); ++n) {
    if (doc.kind(n) == platform::xmltree::NodeKind::text) {
      raw.append(doc.text(n));
    } else if (doc.is_element(n) && doc.local_name(n) == "name") {
      raw.append(messages::kElementPlaceholder);
    }
  }
  std::string collapsed;
  std::size_t piece_start = std::string::npos;
  // Ends the open word, if there is one, and puts a blank before it unless it is the first. With
  // two blanks, "a", a line feed, a blank and "b", the word "a" is added at index 3 and "b" at the
  // end, giving "a b".
  auto flush = [&](std::size_t end) {
    if (piece_start == std::string::npos) return;
    if (!collapsed.empty()) collapsed.push_back(' ');
    collapsed.append(raw, piece_start, end - piece_start);
    piece_start = std::string::npos;
  };
  for (std::size_t i = 0; i < raw.size();) {
    platform::text::Utf8Step step = platform::text::decode_utf8_at(raw, i);
    if (platform::text::is_white_space(step.cp)) {
      flush(i);
    } else if (piece_start == std::string::npos) {
      piece_start = i;
    }
    i += step.length;
  }
  // The last word may have no white space after it and would otherwise be lost.
  flush(raw.size());
  return collapsed;
}

Assertion read_assertion(const Document& doc, NodeId element, bool is_report) {
  std::string test = attribute_or(doc, element, "test", "true()");
  // A report speaks up when its test is true, an assert when it is false. Negating the test lets
  // both be judged alike: "x = 1" becomes "not(x = 1)".
  if (is_report) test = fill("not({})", {test});
  return Assertion{attribute_or(doc, element, "id", ""), attribute_or(doc, element, "flag", "fatal"),
                   std::move(test), assertion_message(doc, element)};
}

SchemaVariable read_let(const Document& doc, NodeId let) {
  return SchemaVariable{attribute_or(doc, let, "name", ""), attribute_or(doc, let, "value", "()")};
}

// Reads one sch:rule; an abstract rule gives no value.
LoadError read_rule(const Document& doc, NodeId element, std::optional<SchematronRule>& rule) {
  rule.reset();
  // Looks for extends before anything else, so that it ends the load in an abstract rule too and
  // wherever it stands among the children.
  LoadError extends = for_each_child_element(doc, element, [&](NodeId child) -> LoadError {
    if (is_schematron_element(doc, child, "extends")) return std::string(messages::kExtendsUnsupported);
    return std::nullopt;
  });
  if (extends) return extends;
  if (attribute(doc, element, "abstract") == "true") return std::nullopt;
  SchematronRule read{attribute_or(doc, element, "context", "/"), {}, {}};
  for_each_child_element(doc, element, [&](NodeId child) -> LoadError {
    if (is_schematron_element(doc, child, "let")) {
      // Rule lets stay with their rule and skip the conflict check of add_variable, so two rules
      // may give one name different values.
      read.lets.push_back(read_let(doc, child));
    } else if (is_schematron_element(doc, child, "assert")) {
      read.assertions.push_back(read_assertion(doc, child, false));
    } else if (is_schematron_element(doc, child, "report")) {
      read.assertions.push_back(read_assertion(doc, child, true));
    }
    return std::nullopt;
  });
  rule = std::move(read);
  return std::nullopt;
}

// Chains the branches into one if expression. Branches a and b giving 1 and 2, with 3 otherwise,
// become "(if (a) then ((1)) else if (b) then ((2)) else ((3)))".
std::string choose_to_xpath(const Document& doc, NodeId choose) {
  std::string branches;
  // XPath requires an else, so a choice without an otherwise ends in the empty sequence.
  std::string fallback = "()";
  for_each_child_element(doc, choose, [&](NodeId child) -> LoadError {
    if (doc.local_name(child) == "when") {
      branches += fill("if ({}) then ({}) else ",
                       {attribute_or(doc, child, "test", "false()"), function_body_to_xpath(doc, child)});
    } else if (doc.local_name(child) == "otherwise") {
      fallback = function_body_to_xpath(doc, child);
    }
    return std::nullopt;
  });
  return fill("({}({}))", {branches, fallback});
}

LoadError read_function(CompiledSchema& schema, const Document& doc, NodeId element) {
  std::string name = attribute_or(doc, element, "name", "");
  // Checks the whole subtree first, because function_body_to_xpath passes over elements it does
  // not know and would silently leave them out. Elements of other namespaces are not checked.
  for (NodeId n = element; n < doc.subtree_end(element); ++n) {
    if (!doc.is_element(n) || doc.namespace_uri(n) != kXsltNs) continue;
    std::string_view local = doc.local_name(n);
    if (std::find(std::begin(kSupportedXslt), std::end(kSupportedXslt), local) == std::end(kSupportedXslt)) {
      return fill(messages::kXsltUnsupported, {name, local});
    }
  }
  SchemaFunction function;
  function.params = read_function_params(doc, element);
  // Must be copied before name is moved below. A function "u:check" gets the item name
  // "fn-u-check".
  function.item_name = name;
  std::replace(function.item_name.begin(), function.item_name.end(), ':', '-');
  function.item_name = fill("fn-{}", {function.item_name});
  function.name = std::move(name);
  function.as_type = attribute(doc, element, "as");
  function.body = function_body_to_xpath(doc, element);
  schema.functions.push_back(std::move(function));
  return std::nullopt;
}

// The text comes from the built-in artefacts, whatever folder the href named. Its root may be a
// single pattern or an element holding several parts, which is then loaded like a schema.
LoadError include_variable_pattern(CompiledSchema& schema) {
  std::optional<std::string_view> text = artefacts::rule_text("variable-pattern");
  if (!text) return fill(messages::kIncludeNotFound, {kCommonSch});
  platform::xmltree::ParseOptions options;
  options.max_nodes = kRuleSetNodeLimit;
  Result<Document> parsed = platform::xmltree::parse(*text, options);
  if (!parsed) return parsed.error();
  NodeId root = parsed->document_element();
  if (is_schematron_element(*parsed, root, "pattern")) return parse_pattern(schema, *parsed, root);
  return load_schema(schema, *parsed, root);
}

}  // namespace

bool is_schematron_element(const Document& doc, NodeId node, std::string_view local) {
  return doc.is_element(node) && doc.local_name(node) == local && doc.namespace_uri(node) == kSchematronNs;
}

bool is_xslt_element(const Document& doc, NodeId node, std::string_view local) {
  return doc.is_element(node) && doc.local_name(node) == local && doc.namespace_uri(node) == kXsltNs;
}

// Lets of the schema, its patterns and the include share one list, so a name has one value
// throughout. Repeating a let with the same value is accepted and adds nothing; values are
// compared as text, so "1" and "(1)" conflict.
LoadError add_variable(CompiledSchema& schema, const Document& doc, NodeId let) {
  SchemaVariable variable = read_let(doc, let);
  for (const SchemaVariable& existing : schema.variables) {
    if (existing.name != variable.name) continue;
    if (existing.value == variable.value) return std::nullopt;
    return fill(messages::kVariableConflict, {variable.name});
  }
  schema.variables.push_back(std::move(variable));
  return std::nullopt;
}

// Rules keep their document order, which decides which rule handles a node. Lets go straight to
// the schema and stay there even when a later rule fails; a pattern without usable rules is not
// added.
LoadError parse_pattern(CompiledSchema& schema, const Document& doc, NodeId pattern) {
  Pattern rules;
  LoadError error = for_each_child_element(doc, pattern, [&](NodeId child) -> LoadError {
    if (is_schematron_element(doc, child, "let")) return add_variable(schema, doc, child);
    if (!is_schematron_element(doc, child, "rule")) return std::nullopt;
    std::optional<SchematronRule> rule;
    if (LoadError rule_error = read_rule(doc, child, rule)) return rule_error;
    if (rule) rules.push_back(std::move(*rule));
    return std::nullopt;
  });
  if (error) return error;
  if (!rules.empty()) schema.patterns.push_back(std::move(rules));
  return std::nullopt;
}

LoadError load_schema(CompiledSchema& schema, const Document& doc, NodeId element) {
  return for_each_child_element(doc, element, [&](NodeId child) -> LoadError {
    if (is_schematron_element(doc, child, "ns")) {
      schema.namespaces.push_back({attribute_or(doc, child, "prefix", ""), attribute_or(doc, child, "uri", "")});
      return std::nullopt;
    }
    if (is_schematron_element(doc, child, "let")) return add_variable(schema, doc, child);
    if (is_schematron_element(doc, child, "include")) {
      std::string href = attribute_or(doc, child, "href", "");
      // Only the end of the href counts, so "abstract/common.sch" matches as well.
      if (href.size() >= kCommonSch.size() && href.ends_with(kCommonSch)) return include_variable_pattern(schema);
      return fill(messages::kIncludeNotFound, {href});
    }
    if (is_schematron_element(doc, child, "pattern")) return parse_pattern(schema, doc, child);
    if (is_xslt_element(doc, child, "function")) return read_function(schema, doc, child);
    return std::nullopt;
  });
}

// Takes direct children only, in the order declared; a parameter without a type keeps none.
std::vector<FunctionParam> read_function_params(const Document& doc, NodeId function) {
  std::vector<FunctionParam> params;
  for_each_child_element(doc, function, [&](NodeId child) -> LoadError {
    if (is_xslt_element(doc, child, "param")) {
      params.push_back(FunctionParam{attribute_or(doc, child, "name", ""), attribute(doc, child, "as")});
    }
    return std::nullopt;
  });
  return params;
}

// Also used for the branches of a choice, whose variables thus stay local to them. A variable x of
// "1 + 1" followed by a sequence "$x * 2" becomes "let $x := (1 + 1) return ($x * 2)"; a body
// without either gives "()".
std::string function_body_to_xpath(const Document& doc, NodeId element) {
  std::vector<std::string> bindings;
  std::string result = "()";
  for_each_child_element(doc, element, [&](NodeId child) -> LoadError {
    std::string_view local = doc.local_name(child);
    if (local == "variable") {
      // The parentheses keep a select such as "1, 2" together; bare, its comma would read as the
      // start of the next binding. Bindings keep their order, so each can use those before it.
      bindings.push_back(
          fill("${} := ({})", {attribute_or(doc, child, "name", "_"), attribute_or(doc, child, "select", "()")}));
    } else if (local == "sequence") {
      result = fill("({})", {attribute_or(doc, child, "select", "()")});
    } else if (local == "choose") {
      result = choose_to_xpath(doc, child);
    }
    return std::nullopt;
  });
  if (bindings.empty()) return result;
  std::string joined;
  for (const std::string& binding : bindings) {
    if (!joined.empty()) joined += ", ";
    joined += binding;
  }
  return fill("let {} return {}", {joined, result});
}

}  // namespace quorvel::schematron
