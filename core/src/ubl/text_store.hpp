// TextStore: the texts that the field records view, kept together in blocks. A record
// then costs no allocation of its own, and a large invoice's tens of thousands of
// records cost their characters and little more.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvel::ubl {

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

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace quorvel::ubl
