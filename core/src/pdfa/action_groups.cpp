// The groups on active content, annotations and embedded files: no JavaScript or
// forbidden actions, annotations printable and with an appearance, every embedded file
// an associated file with the entries PDF/A-3 asks for.
#include <array>
#include <set>

#include "lib/template_fill.hpp"
#include "pdf/text_string.hpp"
#include "pdfa/groups.hpp"
#include "pdfa/messages.hpp"
#include "pdfa/page_parts.hpp"

namespace quorvel::pdfa {
namespace {

using namespace pdf;

constexpr std::array<std::string_view, 11> forbidden_actions = {
    "Launch", "Sound", "Movie", "ResetForm", "ImportData", "JavaScript", "Hide", "SetOCGState", "Rendition", "Trans",
    "GoTo3DView"};

bool is_forbidden_action(std::string_view s) {
  for (auto a : forbidden_actions) {
    if (a == s) return true;
  }
  return false;
}

// A rectangle without area (two equal x or two equal y, integers or reals) shows
// nothing, so it needs no appearance.
bool is_zero_rect(Handle annot) {
  Handle rect = entry(annot, "/Rect");
  if (kind_of(rect) != ::ot_array) return false;
  std::vector<Handle> items = rect.getArrayAsVector();
  if (items.size() != 4) return false;
  double v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    auto kind = kind_of(items[i]);
    if ((kind != ::ot_integer && kind != ::ot_real) || !items[i].getValueAsNumber(v[i])) return false;
  }
  return v[0] == v[2] || v[1] == v[3];
}

void check_annotation(Handle a, DistinctTexts& f) {
  Handle sub = entry(a, "/Subtype");
  std::string subtype = name_text(sub).value_or("");
  if (subtype == "Popup") return;
  Handle flags = entry(a, "/F");
  if (kind_of(flags) != ::ot_integer || (flags.getIntValue() & 39) != 4) f.add(fill(msg::kAnnotFlags, {subtype}));
  if (subtype != "Link" && !has_key(a, "/AP") && !is_zero_rect(a)) {
    f.add(fill(msg::kAnnotNoAppearance, {subtype}));
  }
}

std::optional<std::string> string_text(Handle v) {
  if (kind_of(v) != ::ot_string) return std::nullopt;
  return decode_pdf_text_string(string_bytes(v));
}

// The file specifications that some /AF array lists: of the document, a page, an
// annotation or any other object. Direct dictionaries in such arrays are told apart by
// their own object; only the first kMaxDirect of them are kept, so the test stays linear.
class AssociatedFiles {
 public:
  explicit AssociatedFiles(const std::vector<Handle>& dicts) {
    for (Handle d : dicts) {
      Handle af = entry(d, "/AF");
      if (kind_of(af) != ::ot_array) continue;
      for (Handle item : af.getArrayAsVector()) {
        if (is_reference(item)) {
          ids_.insert(item.getObjGen());
        } else if (is_dict(item) && direct_.size() < kMaxDirect) {
          direct_.push_back(item);
        }
      }
    }
  }
  bool holds(Handle spec) const {
    if (is_reference(spec)) return ids_.count(spec.getObjGen()) > 0;
    for (const Handle& d : direct_) {
      if (d.isSameObjectAs(spec)) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kMaxDirect = 1000;
  std::set<QPDFObjGen> ids_;
  std::vector<Handle> direct_;
};

}  // namespace

PdfaCheck active_group(const GroupInputs& in) {
  Texts f;
  if (in.doc.catalog) {
    Handle names = entry(*in.doc.catalog, "/Names");
    if (is_dict(names) && has_key(names, "/JavaScript")) f.emplace_back(msg::kJavascript);
    if (has_key(*in.doc.catalog, "/AA")) f.emplace_back(msg::kCatalogAa);
  }
  DistinctTexts met;
  for (Handle d : in.dicts) {
    auto s = dict_name(d, "/S");
    if (s && is_forbidden_action(*s)) met.add(*s);
  }
  if (!met.list.empty()) f.push_back(fill(msg::kForbiddenActions, {join(met.list, ", ")}));
  if (in.scan.postscript_objects > 0) f.emplace_back(msg::kPostScript);
  return make_check_group("active", "6.5", "Keine aktiven Inhalte", std::move(f),
                          "kein JavaScript, keine unzulässigen Aktionen");
}

PdfaCheck annots_group(const GroupInputs& in) {
  DistinctTexts f;
  std::size_t count = 0;
  OncePerObject once;  // an annotation or an /Annots array shared by pages is checked once
  for (Handle page : in.doc.pages) {
    if (!is_dict(page)) continue;
    if (has_key(page, "/AA")) f.add(std::string(msg::kPageAa));
    for (Handle a : page_annotations(page, once)) {
      ++count;
      check_annotation(a, f);
    }
  }
  std::string ok = count > 0 ? fill(msg::kAnnotsOk, {std::to_string(count)}) : std::string(msg::kNoAnnots);
  return make_check_group("annots", "6.3", "Anmerkungen", std::move(f.list), std::move(ok));
}

PdfaCheck files_group(const GroupInputs& in) {
  Texts f;
  std::size_t count = 0;
  AssociatedFiles associated(in.dicts);
  for (Handle d : in.dicts) {
    if (!has_key(d, "/EF")) continue;
    ++count;
    std::string name = string_text(entry(d, "/UF")).value_or(string_text(entry(d, "/F")).value_or("?"));
    Texts missing;
    if (!has_key(d, "/F")) missing.emplace_back(msg::kMissingF);
    if (!has_key(d, "/UF")) missing.emplace_back(msg::kMissingUf);
    if (!has_key(d, "/AFRelationship")) missing.emplace_back(msg::kMissingAfRel);
    Handle ef = entry(d, "/EF");
    if (is_dict_like(ef)) {
      Handle stream = entry(ef, "/F");
      if (kind_of(stream) == ::ot_stream) {
        if (!has_key(stream, "/Subtype")) missing.emplace_back(msg::kMissingSubtype);
        Handle params = entry(stream, "/Params");
        if (!is_dict_like(params) || !has_key(params, "/ModDate")) missing.emplace_back(msg::kMissingModDate);
      }
    }
    if (!missing.empty()) f.push_back(fill(msg::kFileMissing, {name, join(missing, ", ")}));
    if (!associated.holds(d)) f.push_back(fill(msg::kNotAssociated, {name}));
  }
  return make_check_group("files", "6.8", "Eingebettete Dateien", std::move(f),
                          fill(msg::kFilesOk, {std::to_string(count)}));
}

}  // namespace quorvel::pdfa
