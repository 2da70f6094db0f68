// Page-text normalisation: the normalised form (lower case, white space collapsed to single
// blanks) and the compact form (lower case, no white space) that every search reads.
#include "compare/page_text.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::compare {

namespace text = platform::text;

namespace {

// Calls `piece` for each maximal run of non-white-space bytes of a lower-cased text. The
// lower-casing repairs invalid UTF-8, so the steps below see whole characters only.
template <typename Piece>
void for_each_piece(std::string_view lowered, Piece&& piece) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < lowered.size()) {
    text::Utf8Step step = text::decode_utf8_at(lowered, i);
    if (text::is_white_space(step.cp)) {
      if (i > start) piece(lowered.substr(start, i - start));
      start = i + step.length;
    }
    i += step.length;
  }
  if (i > start) piece(lowered.substr(start, i - start));
}

}  // namespace

// No-break, thin and narrow no-break spaces carry White_Space, so collapsing the runs
// turns them into blanks as well.
std::string normalize_page_text(std::string_view input) {
  std::string lowered = text::to_lower(input);
  std::string out;
  out.reserve(lowered.size());
  for_each_piece(lowered, [&](std::string_view piece) {
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  });
  return out;
}

std::string compact_text(std::string_view input) {
  std::string lowered = text::to_lower(input);
  std::string out;
  out.reserve(lowered.size());
  for_each_piece(lowered, [&](std::string_view piece) { out.append(piece); });
  return out;
}

PageText make_page_text(std::string_view input) {
  PageText page{normalize_page_text(input), compact_text(input), {}, {}};
  page.normalized_numbers = NumberIndex(page.normalized);
  page.compact_numbers = NumberIndex(page.compact);
  return page;
}

}  // namespace quorvel::compare
