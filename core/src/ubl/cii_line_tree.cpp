// The CII line tree: CII writes all lines flat and names a sub-line's parent by its line
// id. Places every line under the line with that id that the parent search meets first
// among the lines placed so far, through an index of line ids and without recursion.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {

namespace {

// The shape of the tree while it grows, one entry per line plus a virtual root (the last
// index) above the top-level lines. Lines are only ever added as last children, so the
// order of existing lines in the search never changes.
//
// The search checks the children of a line all together, and visits lines in depth-first
// order to do so; a line is therefore met before another when its parent comes first in
// depth-first order, or when both share a parent and it is the earlier child. Comparing
// two parents in depth-first order needs their lowest common ancestor, found through one
// skip pointer per line (each jump covers a run of levels whose lengths follow the skew
// binary numbers), which takes logarithmic time with constant memory per line.
class LineForest {
 public:
  explicit LineForest(std::uint32_t lines)
      : parent_(lines + 1, lines), jump_(lines + 1, lines), depth_(lines + 1, 0), rank_(lines + 1, 0),
        children_(lines + 1, 0) {}

  std::uint32_t root() const { return static_cast<std::uint32_t>(parent_.size() - 1); }

  void add(std::uint32_t line, std::uint32_t parent) {
    parent_[line] = parent;
    depth_[line] = depth_[parent] + 1;
    rank_[line] = children_[parent]++;
    const std::uint32_t up = jump_[parent];
    jump_[line] = depth_[parent] - depth_[up] == depth_[up] - depth_[jump_[up]] ? jump_[up] : parent;
  }

  std::uint32_t parent(std::uint32_t line) const { return parent_[line]; }

  // Whether the search meets `a` before `b` (two different placed lines).
  bool met_before(std::uint32_t a, std::uint32_t b) const {
    if (parent_[a] == parent_[b]) return rank_[a] < rank_[b];
    return preorder_before(parent_[a], parent_[b]);
  }

 private:
  std::uint32_t ancestor_at(std::uint32_t line, std::uint32_t depth) const {
    while (depth_[line] > depth) line = depth_[jump_[line]] >= depth ? jump_[line] : parent_[line];
    return line;
  }

  // Depth-first order of two different nodes: an ancestor comes first, otherwise the
  // earlier child of their lowest common ancestor decides.
  bool preorder_before(std::uint32_t a, std::uint32_t b) const {
    const std::uint32_t common = std::min(depth_[a], depth_[b]);
    std::uint32_t x = ancestor_at(a, common);
    std::uint32_t y = ancestor_at(b, common);
    if (x == y) return depth_[a] < depth_[b];
    // Same depth, so their skip pointers reach the same depth too.
    while (parent_[x] != parent_[y]) {
      if (jump_[x] != jump_[y]) {
        x = jump_[x];
        y = jump_[y];
      } else {
        x = parent_[x];
        y = parent_[y];
      }
    }
    return rank_[x] < rank_[y];
  }

  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> jump_;
  std::vector<std::uint32_t> depth_;
  std::vector<std::uint32_t> rank_;      // position among the parent's children
  std::vector<std::uint32_t> children_;  // number of children so far
};

}  // namespace

std::vector<InvoiceLine> place_cii_lines(std::vector<InvoiceLine> flat) {
  bool any_parent = false;
  for (const InvoiceLine& line : flat) any_parent = any_parent || line.parentLineId.has_value();
  if (!any_parent) return flat;

  const auto count = static_cast<std::uint32_t>(flat.size());
  LineForest forest(count);
  {
    // For each line id, the placed line with that id that the search meets first. The
    // keys view the ids in `flat`, which stay in place until the tree is assembled.
    std::unordered_map<std::string_view, std::uint32_t> first_with_id;
    first_with_id.reserve(flat.size());
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t parent = forest.root();
      if (flat[i].parentLineId) {
        auto found = first_with_id.find(*flat[i].parentLineId);
        if (found != first_with_id.end()) parent = found->second;
      }
      forest.add(i, parent);
      if (!flat[i].id) continue;
      auto [entry, inserted] = first_with_id.try_emplace(*flat[i].id, i);
      if (!inserted && forest.met_before(i, entry->second)) entry->second = i;
    }
  }

  // Children in placement order, grouped by parent (the root's are the top-level lines).
  const std::uint32_t nodes = count + 1;
  std::vector<std::uint32_t> start(nodes + 1, 0);
  for (std::uint32_t i = 0; i < count; ++i) ++start[forest.parent(i) + 1];
  for (std::uint32_t n = 0; n < nodes; ++n) start[n + 1] += start[n];
  std::vector<std::uint32_t> order(count);
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t i = 0; i < count; ++i) order[next[forest.parent(i)]++] = i;

  // A child always stands after its parent, so going backwards every line is complete
  // before it is moved into its parent.
  for (std::uint32_t i = count; i-- > 0;) {
    InvoiceLine& line = flat[i];
    line.subLines.reserve(start[i + 1] - start[i]);
    for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) line.subLines.push_back(std::move(flat[order[k]]));
  }
  std::vector<InvoiceLine> top;
  const std::uint32_t root = forest.root();
  top.reserve(start[root + 1] - start[root]);
  for (std::uint32_t k = start[root]; k < start[root + 1]; ++k) top.push_back(std::move(flat[order[k]]));
  return top;
}

}  // namespace quorvel::ubl
