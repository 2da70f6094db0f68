// The page-texts file of --pages: a JSON array of strings, one per PDF page.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::app {

inline constexpr std::size_t kMaxPageTexts = 500;

struct PageTextsFailure {
  std::string reason;  // goes into "Seitentexte nicht lesbar: {}"
};

using PageTextsOutcome = std::variant<std::vector<std::string>, PageTextsFailure>;

// Strict UTF-8 (a byte-order mark is refused), then a JSON array whose elements are all
// strings; the first 500 are kept.
PageTextsOutcome parse_page_texts(std::string_view bytes);

// Reads the file (bounded like every input file) and parses it.
PageTextsOutcome read_page_texts(const std::string& path);

}  // namespace quorvel::app
