// The two search forms of a PDF page text, and of a value searched in it: letter case and
// the kind and amount of white space must never decide whether a value is found.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::compare {

struct PageText {
  std::string normalized;  // normalize_page_text of the page
  std::string compact;     // compact_text of the page
};

// Lower-cased; every run of white space one U+0020, none at either end.
std::string normalize_page_text(std::string_view text);

// Lower-cased; every white-space character removed.
std::string compact_text(std::string_view text);

PageText make_page_text(std::string_view text);

}  // namespace quorvel::compare
