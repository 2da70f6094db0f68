// TextStore: block allocation of the kept texts; a text larger than a block gets a block
// of its own.
#include "ubl/text_store.hpp"

#include <cstring>

namespace quorvel::ubl {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

std::string_view TextStore::keep(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  if (size == 0) return {};
  char* start = nullptr;
  if (size > kBlockBytes) {
    // The current block keeps its free room for the texts after this one.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    start = blocks_.back().get();
  } else {
    if (size > left_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
      free_ = blocks_.back().get();
      left_ = kBlockBytes;
    }
    start = free_;
    free_ += size;
    left_ -= size;
  }
  char* at = start;
  for (std::string_view part : parts) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  }
  return {start, size};
}

const PathStep* TextStore::keep_step(const PathStep* parent, std::string_view text) {
  return &steps_.emplace_back(PathStep{parent, keep(text)});
}

}  // namespace quorvel::ubl
