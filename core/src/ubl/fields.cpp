// The mappings' only way into the XML tree: step paths over local names, trimmed texts
// and attributes, and the recording of every business-term value with its location.
// Attachments are decoded in attachment.cpp.
#include "ubl/fields.hpp"

#include <algorithm>
#include <charconv>

#include <boost/container/small_vector.hpp>

#include "ubl/labels.hpp"
#include "platform/text/unicode.hpp"

namespace quorvel::ubl {
namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Calls `visit` with each non-empty part of `text` between separators.
template <class Visit>
void for_each_part(std::string_view text, char separator, Visit visit) {
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin) {
      if (!visit(text.substr(begin, end - begin))) return;
    }
    begin = end + 1;
  }
}

// The text trimmed of Unicode white space. Most values begin and end with an ASCII
// character other than white space, and then the Unicode properties need no look.
std::string_view trimmed(std::string_view text) {
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && byte != ' ' && (byte < '\t' || byte > '\r');
  };
  if (!text.empty() && plain(text.front()) && plain(text.back())) return text;
  return platform::text::trim_white_space(text);
}

std::string_view local_part(std::string_view alternative) {
  const std::size_t colon = alternative.find(':');
  return colon == std::string_view::npos ? alternative : alternative.substr(colon + 1);
}

// Ranks the element children of `parent` among the children of the same local name.
// Counted once per parent, so that the locations of the thousands of lines of a large
// invoice stay linear.
void rank_children(FieldList::LocationCache& cache, xml::Node parent) {
  // Per local name id: how many children carry it, then how many of them were ranked so
  // far. Both are set back to zero for the names seen, so each parent costs its children.
  std::vector<std::uint32_t>& count = cache.name_count;
  std::vector<std::uint32_t>& seen = cache.name_seen;
  std::uint32_t last = 0;
  bool any = false;
  for (xml::Node child = parent.first_child(); child; child = child.next_sibling()) {
    if (!child.is_element()) continue;
    const std::uint32_t name = child.local_name_id();
    if (count.size() <= name) {
      count.resize(name + 1, 0);
      seen.resize(name + 1, 0);
    }
    ++count[name];
    last = child.index();
    any = true;
  }
  if (!any) return;
  if (cache.ranks.size() <= last) cache.ranks.resize(last + 1);
  for (xml::Node child = parent.first_child(); child; child = child.next_sibling()) {
    if (!child.is_element()) continue;
    const std::uint32_t name = child.local_name_id();
    const std::uint32_t rank = ++seen[name];
    cache.ranks[child.index()] = count[name] >= 2 ? rank + 1 : 1;
  }
  for (xml::Node child = parent.first_child(); child; child = child.next_sibling()) {
    if (!child.is_element()) continue;
    count[child.local_name_id()] = 0;
    seen[child.local_name_id()] = 0;
  }
}

// The nearest element at or above `element` that declares namespaces, or none.
std::optional<xml::Node> nearest_declaring(xml::Node element) {
  for (xml::Node at = element; at && at.is_element(); at = at.parent()) {
    if (at.declares_namespaces()) return at;
  }
  return std::nullopt;
}

// The entry of a declaring element for one URI, made with the element's own bindings on
// first use; its parent's entry is made only when it is asked for.
FieldList::PrefixCandidates& candidates_at(FieldList::LocationCache& cache, xml::Node declaring,
                                           std::string_view uri) {
  auto [it, inserted] = cache.prefixes.try_emplace({declaring.index(), uri});
  FieldList::PrefixCandidates& entry = it->second;
  if (!inserted) return entry;
  for (const xml::NamespaceDeclaration& d : declaring.namespace_declarations()) {
    if (!d.prefix.empty() && d.uri == uri) entry.found.push_back(d.prefix);
    entry.declared.push_back(d.prefix);
  }
  std::sort(entry.declared.begin(), entry.declared.end());
  if (const std::optional<xml::Node> parent = nearest_declaring(declaring.parent())) entry.parent = *parent;
  return entry;
}

// What prefix_for(uri) gives for an element whose nearest declaring element is
// `declaring`: the first of that element's candidate prefixes, which are the prefixes it
// binds to the URI, then the candidates of its own nearest declaring ancestor that it
// does not redeclare. The lists are shared by everything below one declaring element and
// grow only as far as asked, so a file with many declarations above many records stays
// linear; asked afresh for each record, the walk over every declaration in scope took
// minutes on such a file.
std::optional<std::string_view> prefix_from_candidates(FieldList::LocationCache& cache, xml::Node declaring,
                                                       std::string_view uri) {
  FieldList::PrefixCandidates& start = candidates_at(cache, declaring, uri);
  // A work list instead of recursion: the last entry needs one more candidate than it
  // has, and asks its parent for the next one of the parent's list.
  std::vector<FieldList::PrefixCandidates*> pending;
  if (start.found.empty()) pending.push_back(&start);
  while (!pending.empty()) {
    FieldList::PrefixCandidates& entry = *pending.back();
    if (entry.complete || !entry.parent) {
      entry.complete = true;
      pending.pop_back();
      continue;
    }
    FieldList::PrefixCandidates& parent = candidates_at(cache, entry.parent, uri);
    if (entry.parent_taken < parent.found.size()) {
      const std::string_view candidate = parent.found[entry.parent_taken++];
      // A prefix that the element declares itself hides the parent's binding of it.
      if (!std::binary_search(entry.declared.begin(), entry.declared.end(), candidate)) {
        entry.found.push_back(candidate);
        pending.pop_back();
      }
    } else if (parent.complete) {
      entry.complete = true;
      pending.pop_back();
    } else {
      pending.push_back(&parent);
    }
  }
  if (start.found.empty()) return std::nullopt;
  return start.found.front();
}

// prefix_from_candidates for `element`, remembered for the last few declaring elements.
std::optional<std::string_view> prefix_of(FieldList::LocationCache& cache, xml::Node element, std::string_view uri) {
  const std::optional<xml::Node> declaring = nearest_declaring(element);
  if (!declaring) return std::nullopt;
  // Nearly every record asks for one of the few URIs of one declaring element. An equal
  // URI is the same text of the name table, so the memo compares two integers and a pointer.
  for (const FieldList::PrefixMemo& memo : cache.prefix_memo) {
    if (memo.declaring == declaring->index() && memo.uri == uri.data() && memo.uri_size == uri.size()) {
      return memo.prefix;
    }
  }
  const std::optional<std::string_view> prefix = prefix_from_candidates(cache, *declaring, uri);
  cache.prefix_memo[cache.next_memo] = {declaring->index(), uri.data(), uri.size(), prefix};
  cache.next_memo = (cache.next_memo + 1) % cache.prefix_memo.size();
  return prefix;
}

void append_step(FieldList::LocationCache& cache, xml::Node element, std::string& out) {
  out += "/";
  const std::string_view uri = element.namespace_uri();
  if (!uri.empty()) {
    const std::optional<std::string_view> prefix =
        uri == kXmlNamespace ? element.prefix_for(uri) : prefix_of(cache, element, uri);
    if (prefix && !prefix->empty()) {
      out.append(*prefix).append(":");
    }
  }
  out += element.local_name();
  const xml::Node parent = element.parent();
  if (!parent) return;
  if (cache.ranks.size() <= element.index() || cache.ranks[element.index()] == 0) rank_children(cache, parent);
  if (const std::uint32_t rank = cache.ranks[element.index()]; rank > 1) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, rank - 1).ptr;
    out.append("[").append(digits, end).append("]");
  }
}

// The element's own step, in the cache's scratch text.
std::string_view step_of(FieldList::LocationCache& cache, xml::Node element) {
  cache.step.clear();
  append_step(cache, element, cache.step);
  return cache.step;
}

// The location of an element whose descendants are recorded, kept for its siblings'
// and descendants' records. Built downwards from the nearest known ancestor.
const PathStep* parent_location(FieldList::LocationCache& cache, TextStore& texts, xml::Node element) {
  std::vector<xml::Node> chain;
  const PathStep* location = nullptr;
  for (xml::Node at = element; at && at.is_element(); at = at.parent()) {
    if (at.index() < cache.location_of.size()) {
      if (const std::uint32_t known = cache.location_of[at.index()]; known != 0) {
        location = cache.locations[known - 1];
        break;
      }
    }
    chain.push_back(at);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    location = texts.keep_step(location, step_of(cache, *it));
    if (cache.location_of.size() <= it->index()) cache.location_of.resize(it->index() + 1);
    cache.locations.push_back(location);
    cache.location_of[it->index()] = static_cast<std::uint32_t>(cache.locations.size());
  }
  return location;
}

// The location of the element's parent, none for the root element.
const PathStep* location_above(FieldList::LocationCache& cache, TextStore& texts, xml::Node element) {
  const xml::Node parent = element.parent();
  return parent && parent.is_element() ? parent_location(cache, texts, parent) : nullptr;
}

// One step's alternatives as the name ids of the document at hand, so that the step text
// is split once per lookup and each child is tested by comparing integers; re-splitting
// the text for every child made a root with millions of children take seconds per path.
class StepNames {
 public:
  StepNames(xml::Node in, std::string_view step) {
    for_each_part(step, '|', [&](std::string_view alternative) {
      // The empty name (id 0) is what text and other non-element nodes give as their
      // name id, and no element has it: leaving it out lets match() test the id alone.
      const std::string_view name = local_part(alternative);
      if (name.empty()) return true;
      if (const std::optional<std::uint32_t> id = in.find_name_id(name)) ids_.push_back(*id);
      return true;
    });
  }
  // No element of the document carries any of the names.
  bool matches_nothing() const { return ids_.empty(); }
  bool match(xml::Node child) const {
    return std::find(ids_.begin(), ids_.end(), child.local_name_id()) != ids_.end();
  }
  // `from` or the first matching sibling after it; a null handle when none.
  xml::Node first_match_from(xml::Node from) const {
    xml::Node child = from;
    while (child && !match(child)) child = child.next_sibling();
    return child;
  }

 private:
  // Steps have one or two alternatives: held inline, a lookup allocates nothing.
  boost::container::small_vector<std::uint32_t, 4> ids_;
};

}  // namespace

bool step_matches(std::string_view step, std::string_view local_name) {
  bool matched = false;
  for_each_part(step, '|', [&](std::string_view alternative) {
    matched = local_part(alternative) == local_name;
    return !matched;
  });
  return matched;
}

std::vector<xml::Node> children_by_step(xml::Node node, std::string_view step) {
  std::vector<xml::Node> out;
  const StepNames names(node, step);
  if (names.matches_nothing()) return out;
  for (xml::Node child = node.first_child(); child; child = child.next_sibling()) {
    if (names.match(child)) out.push_back(child);
  }
  return out;
}

std::optional<xml::Node> first_by_path(xml::Node node, std::string_view step) {
  const StepNames names(node, step);
  if (names.matches_nothing()) return std::nullopt;
  for (xml::Node child = node.first_child(); child; child = child.next_sibling()) {
    if (names.match(child)) return child;
  }
  return std::nullopt;
}

std::vector<xml::Node> select_path(xml::Node node, std::string_view path) {
  std::vector<xml::Node> current{node};
  for_each_part(path, '/', [&](std::string_view step) {
    const StepNames names(node, step);
    std::vector<xml::Node> next;
    if (!names.matches_nothing()) {
      for (const xml::Node& at : current) {
        for (xml::Node child = at.first_child(); child; child = child.next_sibling()) {
          if (names.match(child)) next.push_back(child);
        }
      }
    }
    current = std::move(next);
    return !current.empty();
  });
  return current;
}

std::optional<xml::Node> first_of_path(xml::Node node, std::string_view path) {
  boost::container::small_vector<StepNames, 6> steps;
  bool reachable = true;
  for_each_part(path, '/', [&](std::string_view step) {
    steps.emplace_back(node, step);
    reachable = !steps.back().matches_nothing();
    return reachable;
  });
  if (!reachable) return std::nullopt;
  if (steps.empty()) return node;
  // The first element of select_path's list, found depth first without building the
  // lists: below each candidate of a step, its own first match of the remaining steps.
  // The stack holds one position per step, so its depth is the path's length.
  boost::container::small_vector<xml::Node, 6> at{steps[0].first_match_from(node.first_child())};
  while (!at.empty()) {
    if (!at.back()) {
      at.pop_back();
      if (!at.empty()) at.back() = steps[at.size() - 1].first_match_from(at.back().next_sibling());
      continue;
    }
    if (at.size() == steps.size()) return at.back();
    at.push_back(steps[at.size()].first_match_from(at.back().first_child()));
  }
  return std::nullopt;
}

std::optional<std::string> element_text(xml::Node element) {
  // Most elements hold one text node: trimmed straight from the document, copied once.
  std::string joined;
  std::string_view text;
  if (const std::optional<std::string_view> view = element.text_view()) {
    text = *view;
  } else {
    joined = element.text();
    text = joined;
  }
  const std::string_view value = trimmed(text);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> attribute_value(xml::Node element, std::string_view local_name) {
  const std::optional<std::string_view> value = element.attribute(local_name);
  if (!value) return std::nullopt;
  const std::string_view text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> text_by_path(FieldList& fields, xml::Node node, std::string_view path,
                                        std::string_view bt) {
  const std::optional<xml::Node> element = first_of_path(node, path);
  if (!element) return std::nullopt;
  std::optional<std::string> text = element_text(*element);
  if (text) record_field(fields, bt, *text, *element);
  return text;
}

std::optional<std::string> text_at(xml::Node node, std::string_view path) {
  const std::optional<xml::Node> element = first_of_path(node, path);
  if (!element) return std::nullopt;
  return element_text(*element);
}

std::optional<std::string> raw_text_by_path(xml::Node node, std::string_view path) {
  const std::optional<xml::Node> element = first_of_path(node, path);
  if (!element) return std::nullopt;
  return element->text();
}

std::optional<Identifier> read_identifier(FieldList& fields, xml::Node element, std::string_view bt) {
  std::optional<std::string> text = element_text(element);
  if (!text) return std::nullopt;
  Identifier identifier{*text, attribute_value(element, "schemeID")};
  const std::string_view value =
      identifier.scheme ? fields.texts->keep({*text, "  [", *identifier.scheme, "]"}) : std::string_view(*text);
  record_field(fields, bt, value, element);
  return identifier;
}

std::optional<Identifier> identifier_by_path(FieldList& fields, xml::Node node, std::string_view path,
                                             std::string_view bt) {
  const std::optional<xml::Node> element = first_of_path(node, path);
  if (!element) return std::nullopt;
  return read_identifier(fields, *element, bt);
}

void record_field(FieldList& fields, std::string_view bt, std::string_view value, xml::Node element) {
  TextStore& texts = *fields.texts;
  const PathStep* above = location_above(fields.cache, texts, element);
  fields.records.push_back(FieldRecord{texts.keep(bt), bt_label(bt), texts.keep(value), above,
                                       texts.keep(step_of(fields.cache, element)), fields.context});
}

std::string xml_location(xml::Node element) {
  FieldList fields;
  record_field(fields, "", "", element);
  return fields.records.back().path();
}

}  // namespace quorvel::ubl
