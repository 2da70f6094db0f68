// The two search forms of a PDF page text, and of a value searched in it: letter case and
// the kind and amount of white space must never decide whether a value is found.
#pragma once

#include <string>
#include <string_view>

#include "compare/number_index.hpp"

namespace quorvel::compare {

struct PageText {
  std::string normalized;  // normalize_page_text of the page
  std::string compact;     // compact_text of the page
  // Built by make_page_text; a page without them is searched by reading its forms in full,
  // with the same results.
  NumberIndex normalized_numbers;
  NumberIndex compact_numbers;
};

// Lower-cased; every run of white space one U+0020, none at either end.
std::string normalize_page_text(std::string_view text);

// Lower-cased; every white-space character removed.
std::string compact_text(std::string_view text);

// Both forms with their number indexes.
PageText make_page_text(std::string_view text);

}  // namespace quorvel::compare
