// Table rows of plain text reads: a model member, a step path and a business term. The
// mappings list runs of such reads as tables and apply them in order.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ubl/fields.hpp"

namespace quorvel::ubl {

template <class Record>
struct TextRow {
  OptText Record::*member;
  std::string_view path;
  std::string_view bt;
};

// Assigns each row's text_by_path (absent included) to its member, in row order.
template <class Record, std::size_t N>
void read_rows(FieldList& fields, xml::Node from, Record& record, const std::array<TextRow<Record>, N>& rows) {
  for (const TextRow<Record>& row : rows) record.*row.member = text_by_path(fields, from, row.path, row.bt);
}

// ASCII letters lower-cased, everything else kept (for case-blind code comparisons).
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace quorvel::ubl
