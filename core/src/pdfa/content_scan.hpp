// find_operator: reads a content stream just far enough to see its operators, each with
// its last name operand and, for an inline image, the names of its colour space.
// Strings, arrays, dictionaries, comments and inline image data are stepped over.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace quorvel::pdfa {

struct ContentOperator {
  std::string_view name;                     // "rg", "cs", "Do", ...; "BI" for a whole inline image
  std::string_view last_name;                // the last name operand before it, without its slash
  std::vector<std::string_view> image_space;  // for "BI": the names of its /CS or /ColorSpace value
};

// PDF white space: NUL, TAB, LF, FF, CR and space.
bool is_pdf_white(char c);
// The position of the first byte at or after `at` that is neither white space nor part of
// a comment (the text's size when there is none).
std::size_t skip_white_and_comments(std::string_view text, std::size_t at);

// Calls `visit` on each operator in content order until it returns true; tells whether
// one did.
bool find_operator(std::string_view content, const std::function<bool(const ContentOperator&)>& visit);

}  // namespace quorvel::pdfa
