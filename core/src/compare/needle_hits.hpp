// Which of a comparison's plain needles (the texts searched as they stand: names, their words,
// codes with letters) occur in which page form, found for all needles in one pass per form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compare/page_text.hpp"

namespace quorvel::compare {

enum class PageForm : std::uint8_t { normalized, compact };

class NeedleHits {
 public:
  NeedleHits() = default;
  // Reads each form of each page once, whatever the number of needles.
  NeedleHits(const std::vector<PageText>& pages, const std::vector<std::string>& needles);

  // Whether `needle` occurs in that form of page `page` (0-based); nothing when the needle
  // was not among those searched, and the caller must read the page itself.
  std::optional<bool> occurs(std::size_t page, PageForm form, std::string_view needle) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  // Per page and form (page * 2 + form): the ids of the needles occurring there, sorted.
  std::vector<std::vector<std::uint32_t>> present_;
};

}  // namespace quorvel::compare
