// The groups on colour, fonts and images: a PDF/A output intent with an ICC profile (or
// no need for one), every font embedded, no forbidden image or form properties.
#include <algorithm>

#include "lib/template_fill.hpp"
#include "pdfa/groups.hpp"
#include "pdfa/messages.hpp"

namespace quorvel::pdfa {
namespace {

using namespace pdf;

constexpr std::size_t kMaxColorPages = 200;
constexpr std::size_t kMaxPageContent = 16777216;  // 16 MiB

// Whether the page's content streams draw anything: any byte outside comments that is
// not white space. A content too large for the cap counts as drawing.
bool page_has_content(const Document& doc, Handle page) {
  if (!is_dict(page)) return false;
  std::vector<Handle> streams;
  Handle contents = entry(page, "/Contents");
  auto kind = kind_of(contents);
  if (kind == ::ot_stream) {
    streams.push_back(contents);
  } else if (kind == ::ot_array) {
    for (Handle item : contents.getArrayAsVector()) {
      if (is_reference(item)) streams.push_back(item);
    }
  }
  std::string buffer;
  for (Handle s : streams) {
    if (kind_of(s) != ::ot_stream) continue;
    std::size_t cap = kMaxPageContent > buffer.size() ? kMaxPageContent - buffer.size() : 0;
    Decoded d = decode_stream(doc, s, cap);
    if (d.bytes) {
      buffer += *d.bytes;
    } else if (d.cap_reached || stored_size(doc, s) > cap) {
      return true;
    } else {
      buffer += stored_prefix(s, cap);
    }
    buffer.push_back('\n');
  }
  bool in_comment = false;
  for (char c : buffer) {
    if (c == '\r' || c == '\n') {
      in_comment = false;
    } else if (c == '%') {
      in_comment = true;
    } else if (!in_comment && c != '\t' && c != '\f' && c != ' ') {
      return true;
    }
  }
  return false;
}

}  // namespace

PdfaCheck color_group(const GroupInputs& in) {
  Texts f;
  auto done = [&](std::string_view ok) {
    return make_check_group("color", "6.2.3", "Farbprofil (OutputIntent)", std::move(f), std::string(ok));
  };
  if (in.doc.catalog) {
    Handle intents = entry(*in.doc.catalog, "/OutputIntents");
    bool met = false;
    if (kind_of(intents) == ::ot_array) {
      for (Handle intent : intents.getArrayAsVector()) {
        if (!is_dict_like(intent) || dict_name(intent, "/S") != std::optional<std::string>("GTS_PDFA1")) continue;
        met = true;
        if (kind_of(entry(intent, "/DestOutputProfile")) != ::ot_stream) f.emplace_back(msg::kIntentWithoutProfile);
      }
    }
    if (met) return done(msg::kColorIntentOk);
  }
  for (Handle d : in.dicts) {
    if (has_key(d, "/DefaultGray") || has_key(d, "/DefaultRGB") || has_key(d, "/DefaultCMYK")) {
      return done(msg::kColorDefaultsOk);
    }
  }
  std::size_t n = std::min(in.doc.pages.size(), kMaxColorPages);
  for (std::size_t i = 0; i < n; ++i) {
    if (page_has_content(in.doc, in.doc.pages[i])) {
      f.emplace_back(msg::kNoIntent);
      return done(msg::kColorEmptyOk);
    }
  }
  return done(msg::kColorEmptyOk);
}

PdfaCheck fonts_group(const GroupInputs& in) {
  std::size_t counted = 0;
  DistinctTexts missing;
  for (Handle font : in.dicts) {
    if (dict_name(font, "/Type") != std::optional<std::string>("Font")) continue;
    std::string subtype = dict_name(font, "/Subtype").value_or("");
    if (subtype == "Type3") continue;
    bool embedded = false;
    if (subtype == "Type0") {
      Handle descendants = entry(font, "/DescendantFonts");
      if (kind_of(descendants) == ::ot_array) {
        for (Handle d : descendants.getArrayAsVector()) embedded = embedded || is_dict_like(d);
      }
    } else {
      ++counted;
      Handle descriptor = entry(font, "/FontDescriptor");
      embedded = is_dict_like(descriptor) && (has_key(descriptor, "/FontFile") || has_key(descriptor, "/FontFile2") ||
                                              has_key(descriptor, "/FontFile3"));
    }
    if (!embedded) missing.add(dict_name(font, "/BaseFont").value_or(std::string(msg::kUnnamedFont)));
  }
  Texts f;
  if (!missing.list.empty()) {
    if (missing.list.size() > 8) missing.list.resize(8);
    f.push_back(fill(msg::kNotEmbedded, {join(missing.list, ", ")}));
  }
  return make_check_group("fonts", "6.2.11", "Schriften eingebettet", std::move(f),
                          fill(msg::kFontsOk, {std::to_string(counted)}));
}

PdfaCheck images_group(const GroupInputs& in) {
  Texts f;
  if (!in.scan.image_properties.empty()) {
    Texts props = in.scan.image_properties;
    std::sort(props.begin(), props.end());
    props.erase(std::unique(props.begin(), props.end()), props.end());
    f.push_back(fill(msg::kForbiddenImage, {join(props, ", ")}));
  }
  return make_check_group("images", "6.2.8", "Bilder und Formulare", std::move(f), "keine unzulässigen Bildeigenschaften");
}

}  // namespace quorvel::pdfa
