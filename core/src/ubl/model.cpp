// The line tree's copy and destruction, and the field record's location. All walk with a
// work list on the heap, because a tree built from a hostile file can be far deeper than
// the stack.
#include "ubl/model.hpp"

#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel::ubl {

// Lists of lines move their elements when they grow; a copy there would be slow and deep.
static_assert(std::is_nothrow_move_constructible_v<InvoiceLine>);

InvoiceLine::InvoiceLine(const InvoiceLine& other) : InvoiceLineValues(other) {
  // Each pending pair is a source line whose sub-lines still have to be copied into the
  // matching destination line. Destinations are reserved in full before their pairs are
  // queued, so the pointers stay valid.
  std::vector<std::pair<const InvoiceLine*, InvoiceLine*>> pending{{&other, this}};
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    target->subLines.reserve(source->subLines.size());
    for (const InvoiceLine& child : source->subLines) {
      InvoiceLine copy;
      static_cast<InvoiceLineValues&>(copy) = child;
      target->subLines.push_back(std::move(copy));
    }
    for (std::size_t i = 0; i < source->subLines.size(); ++i) {
      pending.emplace_back(&source->subLines[i], &target->subLines[i]);
    }
  }
}

InvoiceLine& InvoiceLine::operator=(const InvoiceLine& other) {
  if (this != &other) {
    InvoiceLine copy(other);
    *this = std::move(copy);
  }
  return *this;
}

InvoiceLine::~InvoiceLine() {
  if (subLines.empty()) return;
  // Detach every descendant into one flat list before it dies, so that each line is
  // destroyed with no sub-lines left and no destructor calls another one.
  std::vector<InvoiceLine> pending = std::move(subLines);
  subLines.clear();
  while (!pending.empty()) {
    InvoiceLine last = std::move(pending.back());
    pending.pop_back();
    for (InvoiceLine& child : last.subLines) pending.push_back(std::move(child));
    last.subLines.clear();
  }
}

std::string FieldRecord::path() const {
  std::vector<std::string_view> above;
  for (const PathStep* at = parent; at != nullptr; at = at->parent) above.push_back(at->text);
  std::string out;
  for (auto it = above.rbegin(); it != above.rend(); ++it) out += *it;
  return out += step;
}

bool FieldRecord::operator==(const FieldRecord& other) const {
  return bt == other.bt && label == other.label && value == other.value && path() == other.path() &&
         context == other.context;
}

}  // namespace quorvel::ubl
