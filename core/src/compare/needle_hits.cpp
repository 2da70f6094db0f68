// NeedleHits: an automaton over all needles (a trie with failure links) run once over each
// page form. Each needle is reported once per form: the walk down the chain of needles ending
// at a place stops at the first one already seen, since every needle below it in the chain
// (a suffix of it) was reported together with it, so a text of repeats stays linear.
#include "compare/needle_hits.hpp"

#include <algorithm>
#include <array>

namespace quorvel::compare {

namespace {

constexpr std::int32_t kNone = -1;

// The automaton costs about 24 bytes per needle byte. Invoices need a few hundred kilobytes at
// most; a needle beyond this budget (only in invoices of huge texts) is left to the caller,
// which reads the pages for it, so memory stays bounded without changing any result.
constexpr std::size_t kMostNeedleBytes = 8u << 20;

class Automaton {
 public:
  explicit Automaton(const std::vector<std::string_view>& needles) {
    nodes_.emplace_back();
    for (std::uint32_t id = 0; id < needles.size(); ++id) insert(needles[id], id);
    link();
    seen_.assign(needles.size(), 0);
  }

  // Calls found(id) once for each needle occurring in `text`.
  template <typename Found>
  void scan(std::string_view text, Found&& found) {
    ++epoch_;
    std::int32_t state = 0;
    for (const char c : text) {
      state = next(state, static_cast<unsigned char>(c));
      for (std::int32_t x = output_at(state); x != kNone && seen_[nodes_[x].needle] != epoch_; x = nodes_[x].dict) {
        seen_[nodes_[x].needle] = epoch_;
        found(nodes_[x].needle);
      }
    }
  }

 private:
  // Children as a list through their siblings, so a long needle costs one small node per byte
  // and no allocation of its own; the root's children are a table.
  struct Node {
    std::int32_t first_child = kNone;
    std::int32_t next_sibling = kNone;
    std::int32_t fail = 0;
    std::int32_t dict = kNone;  // nearest node down the failure chain that ends a needle
    std::int32_t needle = kNone;
    unsigned char byte = 0;
  };

  std::int32_t child(std::int32_t node, unsigned char c) const {
    if (node == 0) return root_[c];
    for (std::int32_t x = nodes_[node].first_child; x != kNone; x = nodes_[x].next_sibling) {
      if (nodes_[x].byte == c) return x;
    }
    return kNone;
  }

  void insert(std::string_view needle, std::uint32_t id) {
    std::int32_t node = 0;
    for (const char ch : needle) {
      const auto c = static_cast<unsigned char>(ch);
      std::int32_t to = child(node, c);
      if (to == kNone) {
        to = static_cast<std::int32_t>(nodes_.size());
        nodes_.emplace_back();
        nodes_[to].byte = c;
        if (node == 0) {
          root_[c] = to;
        } else {
          nodes_[to].next_sibling = nodes_[node].first_child;
          nodes_[node].first_child = to;
        }
      }
      node = to;
    }
    nodes_[node].needle = static_cast<std::int32_t>(id);
  }

  std::int32_t next(std::int32_t state, unsigned char c) const {
    while (true) {
      const std::int32_t to = child(state, c);
      if (to != kNone) return to;
      if (state == 0) return 0;
      state = nodes_[state].fail;
    }
  }

  // Failure and output links, breadth first so that every shorter suffix is linked before;
  // the root's children keep the root as their failure link.
  void link() {
    std::vector<std::int32_t> queue;
    for (std::int32_t to : root_) {
      if (to != kNone) queue.push_back(to);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const std::int32_t node = queue[head];
      const std::int32_t fail = nodes_[node].fail;
      nodes_[node].dict = nodes_[fail].needle != kNone ? fail : nodes_[fail].dict;
      for (std::int32_t to = nodes_[node].first_child; to != kNone; to = nodes_[to].next_sibling) {
        nodes_[to].fail = next(fail, nodes_[to].byte);
        queue.push_back(to);
      }
    }
  }

  std::int32_t output_at(std::int32_t state) const {
    return nodes_[state].needle != kNone ? state : nodes_[state].dict;
  }

  std::vector<Node> nodes_;
  std::array<std::int32_t, 256> root_ = [] {
    std::array<std::int32_t, 256> none{};
    none.fill(kNone);
    return none;
  }();
  std::vector<std::uint32_t> seen_;
  std::uint32_t epoch_ = 0;
};

}  // namespace

NeedleHits::NeedleHits(const std::vector<PageText>& pages, const std::vector<std::string>& needles) {
  numbers_known_ = std::all_of(pages.begin(), pages.end(), [](const PageText& page) {
    return page.normalized_numbers.built() && page.compact_numbers.built();
  });
  if (numbers_known_) {
    for (std::uint32_t i = 0; i < pages.size(); ++i) {
      for (const PageForm form : {PageForm::normalized, PageForm::compact}) {
        const NumberIndex& numbers = form == PageForm::normalized ? pages[i].normalized_numbers : pages[i].compact_numbers;
        for (const bool one_number : {false, true}) {
          auto& list = number_pages_[static_cast<std::size_t>(form) * 2 + one_number];
          for (const std::uint32_t hash : numbers.hashes(one_number)) list.push_back(std::uint64_t{hash} << 32 | i);
        }
      }
    }
    for (auto& list : number_pages_) std::sort(list.begin(), list.end());
  }

  std::vector<std::string_view> distinct;
  std::size_t held = 0;
  for (const std::string& needle : needles) {
    if (needle.empty() || held + needle.size() > kMostNeedleBytes) continue;
    if (ids_.emplace(needle, static_cast<std::uint32_t>(distinct.size())).second) {
      distinct.push_back(needle);
      held += needle.size();
    }
  }
  if (distinct.empty()) return;
  Automaton automaton(distinct);
  pages_of_.resize(distinct.size() * 2);
  for (std::uint32_t i = 0; i < pages.size(); ++i) {
    for (const PageForm form : {PageForm::normalized, PageForm::compact}) {
      automaton.scan(form == PageForm::normalized ? pages[i].normalized : pages[i].compact,
                     [&](std::uint32_t id) { pages_of_[id * 2 + static_cast<std::size_t>(form)].push_back(i); });
    }
  }
}

std::optional<bool> NeedleHits::occurs(std::size_t page, PageForm form, std::string_view needle) const {
  const auto it = ids_.find(needle);
  if (it == ids_.end()) return std::nullopt;
  const std::vector<std::uint32_t>& holding = pages_of_[it->second * 2 + static_cast<std::size_t>(form)];
  return std::binary_search(holding.begin(), holding.end(), static_cast<std::uint32_t>(page));
}

std::optional<std::vector<std::uint32_t>> NeedleHits::pages_with(PageForm form, std::string_view needle,
                                                                 bool bounded) const {
  if (!bounded) {
    const auto it = ids_.find(needle);
    if (it == ids_.end()) return std::nullopt;
    return pages_of_[it->second * 2 + static_cast<std::size_t>(form)];
  }
  if (!numbers_known_ || !NumberIndex::serves(needle)) return std::nullopt;
  const NumberIndex::Lookup lookup = NumberIndex::lookup(needle);
  const auto& list = number_pages_[static_cast<std::size_t>(form) * 2 + lookup.one_number];
  const std::uint64_t hash = std::uint64_t{lookup.hash} << 32;
  std::vector<std::uint32_t> out;
  for (auto it = std::lower_bound(list.begin(), list.end(), hash); it != list.end() && (*it >> 32) == lookup.hash; ++it) {
    out.push_back(static_cast<std::uint32_t>(*it));
  }
  return out;
}

}  // namespace quorvel::compare
