// The text-only parts of rule evaluation: a rule context joined into one query, and
// the readable form of an engine path, also written straight from a node of the tree.
#include <string>
#include <vector>

#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "schematron/evaluate.hpp"

namespace quorvel::schematron {

std::string join_rule_context(std::string_view context) {
  std::vector<std::string_view> parts;
  auto take = [&parts](std::string_view part) {
    part = platform::text::trim_white_space(part);
    if (!part.empty()) parts.push_back(part);
  };
  char quote = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < context.size(); ++i) {
    char c = context[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == '|' && depth == 0) {
      take(context.substr(start, i - start));
      start = i + 1;
    }
  }
  take(context.substr(start));
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += " | ";
    // A relative part matches anywhere, as an XSLT match pattern would.
    joined += part.starts_with("/") ? std::string(part) : fill("//({})", {part});
  }
  return joined;
}

std::string readable_location(std::string_view path) {
  std::string copied;
  copied.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '{') {
      std::size_t close = path.find('}', i);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (path[i] != '}') {
      copied.push_back(path[i]);
    }
  }
  std::string out;
  out.reserve(copied.size());
  for (std::size_t i = 0; i < copied.size(); ++i) {
    if (copied.compare(i, 2, "/Q") == 0) {
      out.push_back('/');
      ++i;
    } else if (copied.compare(i, 3, "[1]") == 0) {
      i += 2;
    } else {
      out.push_back(copied[i]);
    }
  }
  return out;
}

namespace {

using platform::xmltree::NodeId;
using platform::xmltree::NodeKind;

void append_rank(std::string& out, std::uint32_t rank) {
  if (rank == 1) return;
  out += '[';
  out += std::to_string(rank);
  out += ']';
}

}  // namespace

// What readable_location makes of the engine's path, built from the tree at once: a failed
// assertion of a large invoice needs it for each of its failures. The two agree because no
// namespace name of a parsed tree holds a brace (the parser refuses such a name as no URI).
std::string readable_location(const platform::xpath::DocumentStore& store, const platform::xpath::NodeRef& node) {
  const platform::xmltree::Document& d = store.tree(node.doc);
  const platform::xmltree::Attribute* attribute =
      node.is_attribute() ? &d.attributes_all()[node.attr - 1] : nullptr;
  std::vector<NodeId> chain;
  for (NodeId n = attribute != nullptr ? attribute->owner : node.node; n != 0 && n != platform::xmltree::kNoNode;
       n = d.parent(n)) {
    chain.push_back(n);
  }
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const NodeId n = *it;
    switch (d.kind(n)) {
      case NodeKind::element:
        out += '/';
        out += d.local_name(n);
        break;
      case NodeKind::text:
        out += "/text()";
        break;
      case NodeKind::comment:
        out += "/comment()";
        break;
      case NodeKind::processing_instruction:
        out += "/processing-instruction(";
        out += d.local_name(n);
        out += ')';
        break;
      default:
        continue;
    }
    append_rank(out, store.sibling_rank(node.doc, n));
  }
  if (attribute != nullptr) {
    out += d.names().text(attribute->ns).empty() ? "/@" : "/@Q";
    out += d.names().text(attribute->local);
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace quorvel::schematron
