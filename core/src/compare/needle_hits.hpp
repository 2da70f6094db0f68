// Which pages of a comparison may hold what it searches: for the plain needles (the texts
// searched as they stand: names, their words, codes with letters), found for all needles in one
// pass per page form, the pages holding each; for printed numbers, the pages whose number index
// files their entry. A search then visits only those pages instead of every page.
#pragma once

#include <array>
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

  // The pages (0-based, ascending) that may hold `needle` in that form, searched bounded or as
  // it stands; nothing when that is not known here, and every page may hold it.
  std::optional<std::vector<std::uint32_t>> pages_with(PageForm form, std::string_view needle, bool bounded) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  // Per form and needle id (id * 2 + form): the pages holding the needle, ascending.
  std::vector<std::vector<std::uint32_t>> pages_of_;
  // Per form and kind of number entry (form * 2 + one number): hash above page, sorted, once
  // per page and hash; empty lists and numbers_known_ false when a page has no number index.
  std::array<std::vector<std::uint64_t>, 4> number_pages_;
  bool numbers_known_ = false;
};

}  // namespace quorvel::compare
