// DeviceColourUse: whether a page paints in a device-dependent colour space: a device
// colour operator, a Device* space set for painting, or an image in such a space, in
// its content, its form XObjects or its annotations' appearance streams. Verdicts of
// shared contents, forms and annotations are remembered, so each is read once.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/document.hpp"
#include "pdfa/page_parts.hpp"

namespace quorvel::pdfa {

inline constexpr std::size_t kMaxPageContent = 16777216;      // 16 MiB of content per page or form
inline constexpr std::size_t kMaxScannedContent = 1073741824;  // 1 GiB of content read per document

class DeviceColourUse {
 public:
  explicit DeviceColourUse(const pdf::Document& doc) : doc_(doc) {}

  // A content that is too large to read within its cap counts as using device colour.
  bool page_uses(Handle page);

 private:
  using Key = std::pair<QPDFObjGen, QPDFObjGen>;  // the content's and the resources' identity

  bool content_uses(std::string_view content, Handle resources, int depth);
  bool form_uses(Handle form, Handle resources, int depth);
  bool remembered(Handle identity, Handle resources, int depth, const std::function<std::vector<Handle>()>& streams);

  const pdf::Document& doc_;
  std::map<Key, bool> verdicts_;
  OncePerObject annotations_seen_;
  std::size_t scanned_ = 0;
};

}  // namespace quorvel::pdfa
