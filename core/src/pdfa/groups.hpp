// What the nine check groups share: the inputs of one call, the dictionary list, the
// stream pass, and the group builder. Internal to the PDF/A checks.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"
#include "pdfa/pdfa_check.hpp"

namespace quorvel::pdfa {

using pdf::Handle;

inline constexpr int kMaxCollectDepth = 32;
inline constexpr std::size_t kMaxCollectedDicts = 2000000;

struct StreamScan {
  std::size_t lzw_streams = 0;
  std::size_t external_streams = 0;
  std::size_t postscript_objects = 0;
  std::vector<std::string> image_properties;
};

struct GroupInputs {
  std::string_view bytes;
  const pdf::Document& doc;
  const std::optional<std::string>& xmp;
  std::vector<Handle> dicts;  // every dictionary of the document, stream dictionaries included
  StreamScan scan;
};

using Texts = std::vector<std::string>;

PdfaCheck make_check_group(std::string_view id, std::string_view clause, std::string_view label, Texts findings,
                           std::string ok_text);

// A list of texts without repeats, in the order first met; the set keeps the test cheap
// when a hostile file makes thousands of distinct texts.
struct DistinctTexts {
  Texts list;
  std::set<std::string> seen;
  void add(std::string text) {
    if (seen.insert(text).second) list.push_back(std::move(text));
  }
};
// The texts joined by `separator`.
std::string join(const Texts& texts, std::string_view separator);

void collect_objects(Handle value, std::vector<Handle>& list);

PdfaCheck struct_group(const GroupInputs& in);
PdfaCheck xmp_group(const GroupInputs& in);
PdfaCheck info_group(const GroupInputs& in);
PdfaCheck color_group(const GroupInputs& in);
PdfaCheck fonts_group(const GroupInputs& in);
PdfaCheck active_group(const GroupInputs& in);
PdfaCheck annots_group(const GroupInputs& in);
PdfaCheck files_group(const GroupInputs& in);
PdfaCheck images_group(const GroupInputs& in);

}  // namespace quorvel::pdfa
