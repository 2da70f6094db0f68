// How the mappings read the XML tree: short step paths over local names, trimmed texts
// and attributes, and the FieldList that records every business-term value with the
// location of its element and the invoice line it belongs to.
//
// Paths: steps separated by "/" (empty steps skipped), alternatives of a step separated
// by "|"; an alternative counts from after its first ":", compared with an element's
// local name exactly. Prefixes and namespaces are never checked. Paths only go down to
// child elements.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ubl/model.hpp"
#include "xml/document.hpp"

namespace quorvel::ubl {

// Collects the records of one mapping run. `context` is given to every record made while
// it is set ("Position 3", "Position 3.1"). The records view texts kept in `texts`, which
// the invoice takes over with them. The location cache belongs to the run: it keeps
// locations linear in the document (sibling ranks are counted once per parent).
struct FieldList {
  std::vector<FieldRecord> records;
  std::optional<std::string_view> context;  // a literal or a text kept in `texts`
  std::shared_ptr<TextStore> texts = std::make_shared<TextStore>();

  // Sets the context to a kept copy of `text`.
  void set_context(std::string_view text) { context = texts->keep(text); }

  // Internal to record_field. Per node index, the sibling rank (0: not yet counted, 1: the
  // only child of its name, n + 1: the n-th of several), counted once per parent, and the
  // finished location of a parent of recorded elements; and, per element that declares
  // namespaces and per namespace URI, the prefixes bound to that URI there, nearest
  // first, worked out only as far as asked.
  struct PrefixCandidates {
    std::vector<std::string_view> found;     // nearest first
    std::vector<std::string_view> declared;  // prefixes the element declares, sorted
    xml::Node parent;                        // nearest declaring ancestor, or null
    std::size_t parent_taken = 0;            // entries of the parent's list looked at
    bool complete = false;
  };
  struct PrefixMemo {
    std::uint32_t declaring = 0;
    const char* uri = nullptr;  // null: unused
    std::size_t uri_size = 0;
    std::optional<std::string_view> prefix;
  };
  struct LocationCache {
    // By node index, for the children of ranked parents and the located elements; apart,
    // so that a parent with millions of children costs four bytes for each.
    std::vector<std::uint32_t> ranks;          // 0: not ranked yet
    std::vector<std::uint32_t> location_of;    // 0: not known; else 1 + its position in `locations`
    std::vector<std::uint32_t> name_count;  // scratch of the ranking, zero between parents
    std::vector<std::uint32_t> name_seen;
    std::vector<const PathStep*> locations;  // kept in the list's texts
    std::string step;                         // scratch: the step being written
    std::map<std::pair<std::uint32_t, std::string_view>, PrefixCandidates> prefixes;
    std::array<PrefixMemo, 4> prefix_memo;  // replaced in turn
    std::size_t next_memo = 0;
  } cache;
};

// Whether an alternative of `step` equals `local_name`.
bool step_matches(std::string_view step, std::string_view local_name);

// The child elements of `node` matched by `step`, in document order.
std::vector<xml::Node> children_by_step(xml::Node node, std::string_view step);

// The first child element matched by one step ("/" in it is no separator).
std::optional<xml::Node> first_by_path(xml::Node node, std::string_view step);

// The elements reached by `path`, in document order; a path without steps gives `node`.
std::vector<xml::Node> select_path(xml::Node node, std::string_view path);

// The first element reached by `path` (first_by_path for one step), or none.
std::optional<xml::Node> first_of_path(xml::Node node, std::string_view path);

// The element's text (all text of its subtree) trimmed of Unicode white space; none when
// that is empty.
std::optional<std::string> element_text(xml::Node element);

// The trimmed value of the element's first attribute with this local name; none when it
// is missing or blank (no later attribute is looked at), or for a node that is no element.
std::optional<std::string> attribute_value(xml::Node element, std::string_view local_name);

// The trimmed text of the first element reached by `path` (only the first counts);
// recorded under `bt` when present.
std::optional<std::string> text_by_path(FieldList& fields, xml::Node node, std::string_view path,
                                        std::string_view bt);

// The trimmed text of the first element reached by `path`, as text_by_path gives it, but
// not recorded.
std::optional<std::string> text_at(xml::Node node, std::string_view path);

// The untrimmed text of the first element reached by `path`, possibly empty; not recorded.
std::optional<std::string> raw_text_by_path(xml::Node node, std::string_view path);

// The element's text with its "schemeID" attribute as scheme; recorded as the text alone
// or as "text  [scheme]".
std::optional<Identifier> read_identifier(FieldList& fields, xml::Node element, std::string_view bt);

// read_identifier on the first element reached by `path`; none when nothing is reached.
std::optional<Identifier> identifier_by_path(FieldList& fields, xml::Node node, std::string_view path,
                                             std::string_view bt);

// Calls read(n) for the lines n = 0 .. count - 1. The lines of one invoice are much
// alike: after the first, the records get room for the others at its count (up to a
// bound), so that the list of a large invoice is not copied over and over as it grows.
template <class ReadLine>
void read_lines(FieldList& fields, std::size_t count, ReadLine read) {
  constexpr std::size_t kMaxReserved = std::size_t{1} << 20;
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t before = fields.records.size();
    read(n);
    if (n == 0 && count > 1) {
      const std::size_t per_line = fields.records.size() - before;
      fields.records.reserve(fields.records.size() + std::min(per_line * (count - 1), kMaxReserved));
    }
  }
}

// Appends one FieldRecord: label bt_label(bt), path the element's location, context the
// list's current context; the texts are kept in the list's store.
void record_field(FieldList& fields, std::string_view bt, std::string_view value, xml::Node element);

// The element's location: "/" and the steps from the root element down, each the
// (prefixed) name and "[n]" when the parent has several children of that local name.
std::string xml_location(xml::Node element);

// Decodes the Base64 content of an embedded attachment held by `element`. The caller has
// set `filename` and `mime`. Records BT-125 in every case; on success fills size, sha256
// and hasContent (and keeps the bytes in the invoice's attachmentContents), otherwise
// adds the parse warning "Anlage {}: Base64-Inhalt ist nicht dekodierbar.".
void decode_attachment(Invoice& invoice, Attachment& attachment, xml::Node element, FieldList& fields);

}  // namespace quorvel::ubl
