// The step tree of accepted violation locations: one entry per distinct (parent, step),
// found through an open-addressing table over the steps' texts.
#include "xsd/accepted_locations.hpp"

#include <functional>

namespace quorvel::xsd {
namespace {

// Marks a free slot; it can never be mistaken for an entry as long as the indices stay below it.
constexpr std::uint32_t kEmptySlot = 0xFFFF'FFFFu;

// The product is formed first, then the parent is mixed into the low bits that pick the slot, so
// one step under different parents tends to start at different slots.
std::uint64_t hash_of(AcceptedLocations::Node parent, std::string_view step) {
  return std::hash<std::string_view>{}(step) * 0x9E37'79B9'7F4A'7C15ull ^ parent;
}

}  // namespace

// From kTop, "/a/b" becomes the steps "", "a" and "b"; descending from the node of "/a" with "/b"
// reaches the same node. An empty location below kTop still gets its own node, with an empty step.
AcceptedLocations::Node AcceptedLocations::descend(Node parent, std::string_view rest) {
  if (parent != kTop) {
    if (rest.empty()) return parent;
    rest.remove_prefix(1);  // the "/" that joins the first step to the parent's location
  }
  Node node = parent;
  for (;;) {
    const std::size_t end = rest.find('/');
    node = child(node, rest.substr(0, end));
    if (end == std::string_view::npos) return node;
    rest.remove_prefix(end + 1);
  }
}

// Whole steps are compared through the tree, so an accepted "/a" encloses "/a/b" but not "/ab".
bool AcceptedLocations::encloses(Node node) const {
  for (; node != kTop; node = entries_[node - 1].parent) {
    if (entries_[node - 1].accepted) return true;
  }
  return false;
}

void AcceptedLocations::accept(Node node) {
  if (node != kTop) entries_[node - 1].accepted = true;
}

AcceptedLocations::Node AcceptedLocations::child(Node parent, std::string_view step) {
  const std::uint64_t hash = hash_of(parent, step);
  if (!slots_.empty()) {
    // Linear probing ends at a free slot, which exists because the table is kept at most half
    // full.
    for (std::size_t slot = hash & (slots_.size() - 1); slots_[slot] != kEmptySlot;
         slot = (slot + 1) & (slots_.size() - 1)) {
      const Entry& entry = entries_[slots_[slot]];
      if (entry.hash == hash && entry.parent == parent &&
          std::string_view(text_).substr(entry.offset, entry.length) == step) {
        return slots_[slot] + 1;
      }
    }
  }
  // Must run before the new entry is added, since grow places every entry present and the new one
  // would otherwise be placed twice. With 64 slots, the 33rd entry triggers it.
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  entries_.push_back(Entry{parent, false, text_.size(), step.size(), hash});
  text_.append(step);
  place(entries_.size() - 1);
  return static_cast<Node>(entries_.size());
}

void AcceptedLocations::place(std::size_t index) {
  std::size_t slot = entries_[index].hash & (slots_.size() - 1);
  while (slots_[slot] != kEmptySlot) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = static_cast<std::uint32_t>(index);
}

void AcceptedLocations::grow() {
  // The size stays a power of two, which the masking with size - 1 relies on.
  slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kEmptySlot);
  for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
}

}  // namespace quorvel::xsd
