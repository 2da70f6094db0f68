// Reading a Schematron rule set, already parsed into a tree, into a CompiledSchema:
// the subset of ISO Schematron and XSLT 2.0 that the compiled-in rule sets use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xmltree/tree.hpp"
#include "schematron/model.hpp"

namespace quorvel::schematron {

using platform::xmltree::Document;
using platform::xmltree::NodeId;

// No value on success, else the German error text that ended the load.
using LoadError = std::optional<std::string>;

inline constexpr std::size_t kRuleSetNodeLimit = 5'000'000;

// Walks the children of `element` (a rule set's root, or the root of the included
// variable pattern when that is no pattern) and adds what it finds.
LoadError load_schema(CompiledSchema& schema, const Document& doc, NodeId element);
LoadError parse_pattern(CompiledSchema& schema, const Document& doc, NodeId pattern);
LoadError add_variable(CompiledSchema& schema, const Document& doc, NodeId let);

std::vector<FunctionParam> read_function_params(const Document& doc, NodeId function);
// The XPath text for the content of an xsl:function, xsl:when or xsl:otherwise.
std::string function_body_to_xpath(const Document& doc, NodeId element);

bool is_schematron_element(const Document& doc, NodeId node, std::string_view local);
bool is_xslt_element(const Document& doc, NodeId node, std::string_view local);

}  // namespace quorvel::schematron
