// The groups on colour, fonts and images: a PDF/A output intent with an ICC profile (or
// no need for one), every font the pages use embedded, no forbidden image or form
// properties.
#include <algorithm>

#include "lib/template_fill.hpp"
#include "pdf/qpdf_filters.hpp"
#include "pdfa/colour_use.hpp"
#include "pdfa/groups.hpp"
#include "pdfa/messages.hpp"
#include "pdfa/used_fonts.hpp"

namespace quorvel::pdfa {
namespace {

using namespace pdf;

// Builds three check groups, each collecting texts of what is wrong and passing them to
// make_check_group with a text for the good case. The colour group goes from cheap to costly:
// output intents, then default colour spaces in the collected dictionaries, and only then the
// pages, up to this limit. The image group reads what the stream scan gathered, so in.dicts and
// in.scan must be filled before the calls.
constexpr std::size_t kMaxColorPages = 200;

// A font program is embedded when one of the font-file keys leads to a stream.
bool has_font_file(Handle descriptor) {
  if (!is_dict_like(descriptor)) return false;
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
    if (kind_of(entry(descriptor, key)) == ::ot_stream) return true;
  }
  return false;
}

}  // namespace

PdfaCheck color_group(const GroupInputs& in) {
  Texts f;
  // Moves f away, so it is called once, directly in a return.
  auto done = [&](std::string_view ok) {
    return make_check_group("color", "6.2.3", "Farbprofil (OutputIntent)", std::move(f), std::string(ok));
  };
  if (in.doc.catalog) {
    Handle intents = entry(*in.doc.catalog, "/OutputIntents");
    // Set by the /S name alone: an intent without a profile still ends the check here, with its
    // own finding, and the pages are not read.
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
  // Stays in force until the function returns, so it covers the page reads below.
  DecodePurposeScope purpose(DecodePurpose::page_content);
  DeviceColourUse colour(in.doc);
  std::size_t n = std::min(in.doc.pages.size(), kMaxColorPages);
  for (std::size_t i = 0; i < n; ++i) {
    // The first page with device colour settles the result, so kNoIntent is added once.
    if (colour.page_uses(in.doc.pages[i])) {
      f.emplace_back(msg::kNoIntent);
      return done(msg::kColorEmptyOk);
    }
  }
  return done(msg::kColorEmptyOk);
}

PdfaCheck fonts_group(const GroupInputs& in) {
  std::size_t counted = 0;
  DistinctTexts missing;
  for (Handle font : used_fonts(in.doc)) {
    std::string subtype = dict_name(font, "/Subtype").value_or("");
    // Type3 glyphs are drawn by content streams in the font itself, so there is no font program to
    // embed.
    if (subtype == "Type3") continue;
    bool embedded = false;
    if (subtype == "Type0") {
      Handle descendants = entry(font, "/DescendantFonts");
      if (kind_of(descendants) == ::ot_array) {
        for (Handle d : descendants.getArrayAsVector()) embedded = embedded || is_dict_like(d);
      }
    } else {
      ++counted;
      embedded = has_font_file(entry(font, "/FontDescriptor"));
    }
    if (!embedded) missing.add(dict_name(font, "/BaseFont").value_or(std::string(msg::kUnnamedFont)));
  }
  Texts f;
  if (!missing.list.empty()) {
    // Cut after repeats are gone: twelve distinct names leave the first eight met.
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
    // unique removes only neighbours, so the copy is sorted first: b, a, b becomes a, b.
    std::sort(props.begin(), props.end());
    props.erase(std::unique(props.begin(), props.end()), props.end());
    f.push_back(fill(msg::kForbiddenImage, {join(props, ", ")}));
  }
  return make_check_group("images", "6.2.8", "Bilder und Formulare", std::move(f), "keine unzulässigen Bildeigenschaften");
}

}  // namespace quorvel::pdfa
