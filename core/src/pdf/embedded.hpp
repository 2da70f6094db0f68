// The embedded files of a PDF (associated files and the EmbeddedFiles name tree) and the
// choice of the one that carries the invoice XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/document.hpp"
#include "pdf/pdf_info.hpp"

namespace quorvel::pdf {

inline constexpr std::size_t kMaxEmbeddedFileBytes = 67108864;     // 64 MiB
inline constexpr std::size_t kMaxEmbeddedTotalBytes = 268435456;   // 256 MiB
inline constexpr int kMaxNameTreeDepth = 16;
inline constexpr std::size_t kMaxNameTreeEntries = 500;

struct NameTreeEntry {
  bool by_ref = false;
  QPDFObjGen id;
  std::string name;
};

// Appends the candidates of the tree below `node` (depth first, pre-order).
void walk_name_tree(const Document& doc, Handle node, std::vector<NameTreeEntry>& out, int depth);
std::vector<EmbeddedFile> collect_embedded_files(const Document& doc, Handle catalog);
std::optional<std::size_t> choose_invoice_attachment(std::vector<EmbeddedFile>& files);

// A Subtype name with its "#xx" escapes decoded ("text#2Fxml" -> "text/xml"); an escape
// begins at `marker` (a "#" in a name as written), and an escape that is none keeps "#".
std::string decode_name_escapes(std::string_view text, char marker = '#');

}  // namespace quorvel::pdf
