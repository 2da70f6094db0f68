// Names and kinds of input files, from the path as given and the first bytes.
#include "file_names.hpp"

#include <optional>

#include "platform/text/unicode.hpp"

namespace quorvel::app {
namespace {

// Both views point into the name that was split, so they last only as long as its characters. "a."
// has an empty extension, "a" has none.
struct StemAndExtension {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

StemAndExtension split_extension(std::string_view name) {
  if (name.empty() || name == "..") return {name, std::nullopt};
  std::size_t dot = name.rfind('.');
  // A dot in first place starts no extension: ".xml" is all stem.
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::string_view last_component(std::string_view path) {
  std::string_view last;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    // Empty and "." parts leave the previous one standing, so "a/./b//" gives "b".
    if (!part.empty() && part != ".") last = part;
    pos = slash + 1;
  }
  // Only a final ".." empties the result; "a/../b" still gives "b".
  return last == ".." ? std::string_view() : last;
}

std::string_view file_stem(std::string_view path) { return split_extension(last_component(path)).stem; }

bool has_xml_extension(std::string_view path) {
  auto extension = split_extension(last_component(path)).extension;
  if (!extension || extension->size() != 3) return false;
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower((*extension)[0]) == 'x' && lower((*extension)[1]) == 'm' && lower((*extension)[2]) == 'l';
}

// "Rechnung.PDF" and "rechnung.xml" both give "rechnung" and so share a key.
std::string pairing_stem(std::string_view name) { return platform::text::to_lower(file_stem(name)); }

bool looks_like_pdf(std::string_view bytes) {
  if (bytes.size() < 5) return false;
  // The marker may start at offset 1019 at the latest, as its five bytes must end within the 1024.
  return bytes.substr(0, kPdfHeadSize).find("%PDF-") != std::string_view::npos;
}

}  // namespace quorvel::app
