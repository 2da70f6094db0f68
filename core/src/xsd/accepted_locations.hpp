// The locations of accepted schema violations, held as a tree of their steps: a step
// shared by many locations is stored once, so that keeping every accepted location costs
// memory in proportion to the elements named, however long their ancestors' names are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::xsd {

class AcceptedLocations {
 public:
  // A location; kTop stands above every location, the empty one included.
  using Node = std::uint32_t;
  static constexpr Node kTop = 0;

  // The location of `parent` followed by `rest`, split into steps at every "/" (below
  // kTop, `rest` is a whole location; below any other node it starts with "/").
  Node descend(Node parent, std::string_view rest);

  // Whether the node or one of the locations above it was accepted: an earlier location
  // that is this one or a prefix of it followed by "/".
  bool encloses(Node node) const;
  void accept(Node node);

 private:
  struct Entry {
    Node parent;
    bool accepted;
    std::size_t offset;  // of the step's text in text_
    std::size_t length;
    std::uint64_t hash;
  };
  Node child(Node parent, std::string_view step);
  void place(std::size_t index);
  void grow();

  std::string text_;
  std::vector<Entry> entries_;        // node n is entries_[n - 1]
  std::vector<std::uint32_t> slots_;  // indices into entries_ by (parent, step), open addressing
};

}  // namespace quorvel::xsd
