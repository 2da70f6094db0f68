// The frame of the PDF/A-3 checks: one walk of the object table for the dictionary list
// and the stream pass, the group builder, the file-structure group, and the fixed order
// of the nine groups.
#include "pdfa/check_pdfa.hpp"

#include <utility>

#include "lib/template_fill.hpp"
#include "pdfa/content_scan.hpp"
#include "pdfa/groups.hpp"
#include "pdfa/messages.hpp"

namespace quorvel::pdfa {

using namespace pdf;

PdfaCheck make_check_group(std::string_view id, std::string_view clause, std::string_view label, Texts findings,
                           std::string ok_text) {
  PdfaCheck c{std::string(id), std::string(clause), std::string(label), "ok", std::move(ok_text)};
  if (!findings.empty()) {
    c.status = "fail";
    c.detail = join(findings, " ");
  }
  return c;
}

std::string join(const Texts& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += separator;
    out += texts[i];
  }
  return out;
}

// Iterative pre-order walk: arrays in element order, dictionaries in key order. qpdf
// hands out dictionary keys sorted by their bytes, so wherever the checks take the
// first met of something over a dictionary's keys, byte order is the order.
void collect_objects(Handle top, std::vector<Handle>& list) {
  std::vector<std::pair<Handle, int>> stack{{top, 0}};
  while (!stack.empty()) {
    auto [value, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxCollectDepth || list.size() > kMaxCollectedDicts) continue;
    if (depth > 0 && is_reference(value)) continue;  // every object of the table is walked on its own
    std::vector<Handle> children;
    try {
      auto kind = kind_of(value);
      if (kind == ::ot_array) {
        children = value.getArrayAsVector();
      } else if (kind == ::ot_dictionary || kind == ::ot_stream) {
        Handle dict = dict_of(value);
        list.push_back(dict);
        for (auto item : dict.ditems()) children.push_back(item.second);
      }
    } catch (const std::exception&) {
      continue;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
}

namespace {

// Counts one stream dictionary's filters, external data, PostScript and image properties.
void scan_stream(Handle d, StreamScan& s) {
  Handle filter = entry(d, "/Filter");
  std::vector<std::string> names;
  if (auto n = name_text(filter)) {
    names.push_back(*n);
  } else {
    names = filter_names(filter);
  }
  for (const auto& n : names) {
    if (n == "LZW" || n == "LZWDecode") {
      ++s.lzw_streams;
      break;
    }
  }
  if (has_key(d, "/F") && has_key(d, "/Length") && dict_name(d, "/Type") != std::optional<std::string>("EmbeddedFile")) {
    ++s.external_streams;
  }
  auto subtype = dict_name(d, "/Subtype");
  if (subtype == "PS") {
    ++s.postscript_objects;
  } else if (subtype == "Form") {
    if (is_name(direct_entry(d, "/Subtype2"), "PS")) ++s.postscript_objects;
    if (has_key(d, "/Ref")) s.image_properties.emplace_back(msg::kRefXObject);
  } else if (subtype == "Image") {
    if (has_key(d, "/Alternates")) s.image_properties.emplace_back(msg::kAlternates);
    if (has_key(d, "/OPI")) s.image_properties.emplace_back(msg::kOpi);
    Handle interpolate = entry(d, "/Interpolate");
    if (kind_of(interpolate) == ::ot_boolean && interpolate.getBoolValue()) {
      s.image_properties.emplace_back(msg::kInterpolate);
    }
  }
}

constexpr std::size_t kObjectLook = 256;

// Reads the unsigned number at `at` and steps past it and the white space after it.
bool read_number(std::string_view b, std::size_t& at, long long expected) {
  std::size_t start = at;
  long long v = 0;
  while (at < b.size() && at - start < 12 && b[at] >= '0' && b[at] <= '9') v = v * 10 + (b[at++] - '0');
  if (at == start || v != expected) return false;
  while (at < b.size() && is_pdf_white(b[at])) ++at;
  return true;
}

// Whether an object of the table may hold a dictionary (or is a stream). An object
// written in the file whose first token is neither "<<" nor "[" holds none, and qpdf
// need not parse it: a file of a million small numbers is walked at the cost of a look
// at each one's first bytes. Whatever does not read as expected is left to qpdf.
bool may_hold_dictionary(std::string_view bytes, QPDFObjGen id, const QPDFXRefEntry& e) {
  if (e.getType() != 1 || e.getOffset() < 0 || static_cast<std::size_t>(e.getOffset()) >= bytes.size()) return true;
  // Only the first bytes are looked at: objects whose headers sit in one another's
  // comments must not make the look quadratic.
  std::string_view b = bytes.substr(static_cast<std::size_t>(e.getOffset()), kObjectLook);
  std::size_t at = 0;
  if (!read_number(b, at, id.getObj()) || !read_number(b, at, id.getGen())) return true;
  if (b.substr(at, 3) != "obj") return true;
  at = skip_white_and_comments(b, at + 3);
  if (at >= b.size()) return true;
  return b[at] == '[' || b.substr(at, 2) == "<<";
}

// The objects of the table in key order: each one's dictionaries appended to `dicts`,
// each stream scanned.
void walk_object_table(std::string_view bytes, const Document& doc, std::vector<Handle>& dicts, StreamScan& scan) {
  for (const auto& [id, e] : doc.qpdf->getXRefTable()) {
    if (!may_hold_dictionary(bytes, id, e)) continue;
    try {
      Handle obj = doc.qpdf->getObject(id);
      collect_objects(obj, dicts);
      if (kind_of(obj) == ::ot_stream) scan_stream(dict_of(obj), scan);
    } catch (const std::exception&) {
    }
    drop_warnings(*doc.qpdf);
  }
}

bool binary_line_ok(std::string_view b) {
  std::size_t pos = b.find_first_of("\r\n");
  if (pos == std::string_view::npos) return false;
  pos = b.find_first_not_of("\r\n", pos);
  if (pos == std::string_view::npos) return false;
  std::size_t end = b.find_first_of("\r\n", pos);
  std::string_view line = b.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  if (line.empty() || line[0] != '%') return false;
  int high = 0;
  for (char c : line.substr(0, 64)) high += static_cast<unsigned char>(c) >= 128 ? 1 : 0;
  return high >= 4;
}

bool is_eol_or_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The last "%%EOF" in the last 1,024 bytes before any trailing white space must be
// followed by white space only. Its absence is a finding as well: a truncated file or
// more than 1 KB of trailing data is just what this test exists to catch; blank lines
// after the marker are neither.
std::optional<std::string_view> end_marker_finding(std::string_view b) {
  std::size_t end = b.size();
  while (end > 0 && is_eol_or_blank(b[end - 1])) --end;
  std::string_view window = b.substr(end - std::min<std::size_t>(end, 1024), std::min<std::size_t>(end, 1024));
  std::size_t at = window.rfind("%%EOF");
  if (at == std::string_view::npos) return msg::kNoEof;
  for (char c : window.substr(at + 5)) {
    if (!is_eol_or_blank(c)) return msg::kDataAfterEof;
  }
  return std::nullopt;
}

}  // namespace

PdfaCheck struct_group(const GroupInputs& in) {
  Texts f;
  if (in.bytes.size() < 5 || in.bytes.substr(0, 5) != "%PDF-") {
    f.emplace_back(msg::kNoHeader);
  } else if (!binary_line_ok(in.bytes)) {
    f.emplace_back(msg::kNoBinaryLine);
  }
  if (!has_key(in.doc.trailer, "/ID")) f.emplace_back(msg::kNoId);
  if (has_key(in.doc.trailer, "/Encrypt")) f.emplace_back(msg::kIsEncrypted);
  if (auto eof = end_marker_finding(in.bytes)) f.emplace_back(*eof);
  if (in.scan.lzw_streams > 0) f.push_back(fill(msg::kLzw, {std::to_string(in.scan.lzw_streams)}));
  if (in.scan.external_streams > 0) f.push_back(fill(msg::kExternal, {std::to_string(in.scan.external_streams)}));
  return make_check_group("struct", "6.1", "Dateistruktur", std::move(f), "Dateikopf, Dokument-ID und Filter in Ordnung");
}

PdfaChecks check_pdfa(std::string_view file_bytes, const Document& doc, const std::optional<std::string>& xmp) {
  GroupInputs in{file_bytes, doc, xmp, {}, {}};
  walk_object_table(file_bytes, doc, in.dicts, in.scan);
  PdfaChecks out;
  for (auto group : {struct_group, xmp_group, info_group, color_group, fonts_group, active_group, annots_group,
                     files_group, images_group}) {
    out.push_back(group(in));
  }
  return out;
}

}  // namespace quorvel::pdfa
