// Gathers the file specifications named by the AF array and the EmbeddedFiles name tree,
// loads their content within the per-file and total caps, and chooses the invoice XML.
// The name tree is walked with an explicit stack and a visited set, so neither its depth
// nor a cycle in its Kids can make the walk recurse or repeat.
#include "pdf/embedded.hpp"

#include <set>
#include <utility>

#include "pdf/invoice_names.hpp"
#include "pdf/messages.hpp"
#include "pdf/qpdf_filters.hpp"
#include "pdf/text_string.hpp"
#include "xml/digest.hpp"
#include "platform/text/utf8.hpp"
#include "xml/sniff.hpp"

namespace quorvel::pdf {
namespace {

std::optional<std::string> text_of(Handle value) {
  if (kind_of(value) == ::ot_string) return decode_pdf_text_string(string_bytes(value));
  if (kind_of(value) == ::ot_name) {
    std::string n = name_bytes(value);
    return decode_pdf_text_string(n.empty() ? n : n.substr(1));
  }
  return std::nullopt;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The two characters after a "#" as an unsigned number of one or two hex digits with an
// optional leading "+".
std::optional<int> escape_value(std::string_view two) {
  if (!two.empty() && two[0] == '+') two.remove_prefix(1);
  if (two.empty()) return std::nullopt;
  int v = 0;
  for (char c : two) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

void not_loaded(EmbeddedFile& file, std::string_view reason, std::uint64_t size) {
  file.notExtracted = std::string(reason);
  file.size = size;
  file.content.clear();
  file.sha256.clear();
}

void load_content(const Document& doc, Handle stream, EmbeddedFile& file, std::size_t& total) {
  std::size_t stored = stored_size(doc, stream);
  if (stored > kMaxEmbeddedFileBytes) {
    not_loaded(file, total > kMaxEmbeddedTotalBytes ? msg::kTotalTooLarge : msg::kFileTooLarge, stored);
    return;
  }
  std::string content;
  if (has_key(stream, "/Filter")) {
    Decoded d = decode_stream(doc, stream, kMaxEmbeddedFileBytes);
    if (!d.bytes) {
      not_loaded(file, total > kMaxEmbeddedTotalBytes ? msg::kTotalTooLarge : msg::kDecodeFailed, stored);
      return;
    }
    content = std::move(*d.bytes);
  } else if (total + stored > kMaxEmbeddedTotalBytes) {
    // Refused by the total whatever the bytes are; no need to copy them.
    total += stored;
    not_loaded(file, msg::kTotalTooLarge, stored);
    return;
  } else {
    content = stored_prefix(stream, stored);
  }
  total += content.size();
  if (total > kMaxEmbeddedTotalBytes) {
    not_loaded(file, msg::kTotalTooLarge, content.size());
    return;
  }
  file.sha256 = xml::sha256_hex(content);
  file.size = content.size();
  file.content = std::move(content);
  file.notExtracted.reset();
}

// One file specification made into a listed file, or none when it has no embedded stream.
std::optional<EmbeddedFile> read_file_spec(const Document& doc, Handle spec, const NameTreeEntry& candidate,
                                           bool in_af, std::size_t& total) {
  EmbeddedFile file;
  file.inAf = in_af;
  if (auto t = text_of(entry(spec, "/UF"))) {
    file.name = std::move(*t);
  } else if (auto f = text_of(entry(spec, "/F"))) {
    file.name = std::move(*f);
  } else {
    file.name = candidate.name;
  }
  file.description = text_of(entry(spec, "/Desc"));
  file.afRelationship = name_text(direct_entry(spec, "/AFRelationship"));

  Handle ef = entry(spec, "/EF");
  if (!is_dict(ef)) return std::nullopt;
  Handle stream;
  if (has_key(ef, "/UF")) {
    stream = entry(ef, "/UF");
  } else if (has_key(ef, "/F")) {
    stream = entry(ef, "/F");
  } else {
    return std::nullopt;
  }
  if (kind_of(stream) != ::ot_stream) return std::nullopt;
  // qpdf has already decoded the valid "#xx" escapes of the name and left a NUL byte
  // where a "#" began no valid escape: only those are decoded here, so no escape is
  // decoded twice and "a#zz" or "text#4" keep their "#".
  if (auto mime = name_text(direct_entry(stream, "/Subtype"))) file.mime = decode_name_escapes(*mime, '\0');
  load_content(doc, stream, file, total);
  return file;
}

}  // namespace

std::string decode_name_escapes(std::string_view text, char marker) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != marker) {
      out.push_back(text[i++]);
      continue;
    }
    std::string_view two = text.substr(i + 1, 2);
    if (auto v = escape_value(two)) {
      platform::text::append_utf8(out, static_cast<char32_t>(*v));
    } else {
      out.push_back('#');
      for (char c : two) out.push_back(c == marker ? '#' : c);
    }
    i += 1 + two.size();
  }
  return out;
}

void walk_name_tree(const Document&, Handle root, std::vector<NameTreeEntry>& out, int root_depth) {
  std::vector<std::pair<Handle, int>> stack{{root, root_depth}};
  std::set<QPDFObjGen> visited;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxNameTreeDepth || out.size() > kMaxNameTreeEntries) continue;
    if (is_reference(node) && !visited.insert(node.getObjGen()).second) continue;
    Handle names = entry(node, "/Names");
    if (kind_of(names) == ::ot_array) {
      std::vector<Handle> items = names.getArrayAsVector();
      for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        NameTreeEntry e;
        e.name = text_of(items[i]).value_or("");
        if (is_reference(items[i + 1])) {
          e.by_ref = true;
          e.id = items[i + 1].getObjGen();
        }
        out.push_back(std::move(e));
      }
    }
    Handle kids = entry(node, "/Kids");
    if (kind_of(kids) != ::ot_array) continue;
    std::vector<Handle> items = kids.getArrayAsVector();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (is_dict(*it)) stack.emplace_back(*it, depth + 1);
    }
  }
}

std::vector<EmbeddedFile> collect_embedded_files(const Document& doc, Handle catalog) {
  DecodePurposeScope purpose(DecodePurpose::embedded_files);
  std::set<QPDFObjGen> af_set;
  std::vector<QPDFObjGen> af_order;
  Handle af = entry(catalog, "/AF");
  if (kind_of(af) == ::ot_array) {
    for (Handle item : af.getArrayAsVector()) {
      if (is_reference(item) && af_set.insert(item.getObjGen()).second) af_order.push_back(item.getObjGen());
    }
  }
  std::vector<NameTreeEntry> candidates;
  Handle names = entry(catalog, "/Names");
  if (is_dict(names)) {
    Handle tree = entry(names, "/EmbeddedFiles");
    if (is_dict(tree)) walk_name_tree(doc, tree, candidates, 0);
  }
  std::set<QPDFObjGen> from_tree;
  for (const auto& c : candidates) {
    if (c.by_ref) from_tree.insert(c.id);
  }
  for (const auto& id : af_order) {  // AF-only candidates in their order in the AF array
    if (!from_tree.count(id)) candidates.push_back(NameTreeEntry{true, id, ""});
  }

  std::vector<EmbeddedFile> files;
  std::set<QPDFObjGen> seen;
  std::size_t total = 0;
  for (const auto& c : candidates) {
    if (!c.by_ref || !seen.insert(c.id).second) continue;
    auto spec = dict_by_identity(doc, c.id);
    if (!spec) continue;
    if (auto file = read_file_spec(doc, *spec, c, af_set.count(c.id) > 0, total)) files.push_back(std::move(*file));
  }
  return files;
}

std::optional<std::size_t> choose_invoice_attachment(std::vector<EmbeddedFile>& files) {
  std::optional<std::size_t> chosen;
  for (std::string_view preferred : invoice_file_names) {
    for (std::size_t i = 0; i < files.size() && !chosen; ++i) {
      if (ascii_iequal(files[i].name, preferred) && xml::detect_syntax(files[i].content)) chosen = i;
    }
    if (chosen) break;
  }
  for (std::size_t i = 0; i < files.size() && !chosen; ++i) {
    if (xml::detect_syntax(files[i].content)) chosen = i;
  }
  if (chosen) files[*chosen].isInvoiceXml = true;
  return chosen;
}

}  // namespace quorvel::pdf
