// Path helpers of the command line: display names, extensions, pairing stems, and the
// classification of an input file by its first bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::app {

// The last component of a path ("" for "", "/", "." or a path ending in "..");
// repeated and trailing separators and "." components do not count.
std::string_view last_component(std::string_view path);

// The stem of the last component: without its last extension. A component whose only
// "." is its first character keeps it whole.
std::string_view file_stem(std::string_view path);

// True when the last component's extension is "xml" in any letter case.
bool has_xml_extension(std::string_view path);

// The pairing key of a display name: its file stem, lower-cased (full Unicode mapping).
std::string pairing_stem(std::string_view name);

// How much of a file's head looks_like_pdf reads.
inline constexpr std::size_t kPdfHeadSize = 1024;

// "%PDF-" lies wholly within the first kPdfHeadSize bytes.
bool looks_like_pdf(std::string_view bytes);

}  // namespace quorvel::app
