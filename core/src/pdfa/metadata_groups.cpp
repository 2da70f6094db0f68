// The metadata groups: xmp (the packet exists, marks PDF/A-3 and is well-formed) and
// info (what /Info says, the XMP says alike).
#include <array>

#include "lib/template_fill.hpp"
#include "pdf/text_string.hpp"
#include "pdf/xmp.hpp"
#include "pdfa/groups.hpp"
#include "pdfa/messages.hpp"
#include "platform/text/unicode.hpp"
#include "xml/document.hpp"

namespace quorvel::pdfa {
namespace {

using namespace pdf;

// Checks the XMP packet on its own in xmp_group and against the trailer's /Info dictionary in
// info_group; neither needs the other to have run. Both read the same text in in.xmp. The rows of
// this type drive the second check: they pair an /Info key with its XMP property, give the German
// label for findings and tell whether the values must match or merely exist.
struct InfoXmpPair {
  std::string_view key;
  std::string_view property;
  std::string_view label;
  bool compare_value;
};

// The dates are tested for presence only: /Info writes D:YYYYMMDD and XMP YYYY-MM-DD, so equal
// dates would differ as text.
constexpr std::array<InfoXmpPair, 8> info_xmp_pairs = {{
    {"/Title", "dc:title", "Titel", true},
    {"/Author", "dc:creator", "Autor", true},
    {"/Producer", "pdf:Producer", "Hersteller", true},
    {"/Creator", "xmp:CreatorTool", "Erstellprogramm", true},
    {"/Subject", "dc:description", "Thema", true},
    {"/Keywords", "pdf:Keywords", "Stichwörter", true},
    {"/CreationDate", "xmp:CreateDate", "Erstelldatum", false},
    {"/ModDate", "xmp:ModifyDate", "Änderungsdatum", false},
}};

std::optional<std::string> xmp_part(const GroupInputs& in) {
  if (!in.xmp) return std::nullopt;
  return read_xmp_property(*in.xmp, "pdfaid:part");
}

}  // namespace

PdfaCheck xmp_group(const GroupInputs& in) {
  Texts f;
  if (in.doc.catalog && kind_of(entry(*in.doc.catalog, "/Metadata")) != ::ot_stream) f.emplace_back(msg::kNoMetadata);
  if (in.xmp) {
    auto part = xmp_part(in);
    if (!part) {
      f.emplace_back(msg::kNoPart);
    } else {
      if (*part != "3" && *part != "4") f.push_back(fill(msg::kNotPart3, {*part}));
      // Asked only when a part exists, so an unmarked packet gets kNoPart alone.
      if (!read_xmp_property(*in.xmp, "pdfaid:conformance")) f.emplace_back(msg::kNoConformance);
    }
    auto packet = cut_xmp_packet(*in.xmp);
    if (!packet || !xml::parse_xml_document(*packet)) f.emplace_back(msg::kXmpNotWellFormed);
  }
  return make_check_group("xmp", "6.6", "XMP-Metadaten", std::move(f), "vorhanden und als PDF/A-3 gekennzeichnet");
}

PdfaCheck info_group(const GroupInputs& in) {
  Texts f;
  auto done = [&] { return make_check_group("info", "6.6", "Info-Verzeichnis = XMP", std::move(f), "Angaben stimmen überein"); };
  // Without XMP there is nothing to compare, and part 4 is exempt; both end without findings.
  if (!in.xmp || xmp_part(in) == std::optional<std::string>("4")) return done();
  Handle written = entry(in.doc.trailer, "/Info");
  // The lookup below goes by object number, which a direct dictionary does not have.
  if (!is_reference(written)) return done();
  auto info = dict_by_identity(in.doc, written.getObjGen());
  if (!info) return done();
  for (const auto& row : info_xmp_pairs) {
    Handle v = entry(*info, row.key);
    if (kind_of(v) != ::ot_string) continue;
    auto xmp_value = read_xmp_property(*in.xmp, row.property);
    if (!row.compare_value) {
      if (!xmp_value) f.push_back(fill(msg::kInfoMissingInXmp, {row.label}));
      continue;
    }
    std::string text(platform::text::trim_white_space(decode_pdf_text_string(string_bytes(v))));
    // A blank /Info entry asks nothing of the XMP, even when the property is missing there.
    if (text.empty()) continue;
    if (!xmp_value) {
      f.push_back(fill(msg::kInfoMissingInXmp, {row.label}));
      continue;
    }
    std::string_view xmp_text = platform::text::trim_white_space(*xmp_value);
    if (xmp_text != text) f.push_back(fill(msg::kInfoDiffers, {row.label, text, xmp_text}));
  }
  return done();
}

}  // namespace quorvel::pdfa
