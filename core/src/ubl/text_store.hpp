// TextStore: the texts and location steps that the field records view, kept together in
// blocks. A record then costs no allocation of its own, and a large invoice's tens of
// thousands of records cost their characters and little more.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvel::ubl {

// One step of an element's location ("/cac:InvoiceLine[3]") below the location of its
// parent, so that the records below one element share everything above it.
struct PathStep {
  const PathStep* parent = nullptr;  // none at the root element
  std::string_view text;
};

class TextStore {
 public:
  TextStore() = default;
  // Views into the store would outlive a copy's source: it is moved or shared, never copied.
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // A lasting copy of the parts written one after the other. Blocks never move, so the
  // view stays valid as long as the store lives, also when the store object is moved.
  std::string_view keep(std::initializer_list<std::string_view> parts);
  std::string_view keep(std::string_view text) { return keep({text}); }
  // A lasting step with a kept copy of `text`; it stays where it is, as the texts do.
  const PathStep* keep_step(const PathStep* parent, std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::deque<PathStep> steps_;  // a deque never moves its elements
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace quorvel::ubl
