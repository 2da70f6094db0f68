// Profile recognition from the specification identifier (BT-24) and the display label.
// The identifier table is read top to bottom and the first row that holds decides, so
// the order of the rows is part of the rule ("basicwl" before "basic", XRechnung before
// the plain EN 16931 identifiers it begins with).
#include "ubl/format.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/unicode.hpp"

namespace quorvel::ubl {
namespace {

enum class Test { Contains, Equals, BeginsWith, NotEmpty, Empty };

// Marks the rows whose result needs more than the fixed columns; recognise_profile applies the
// matching adjustment after it has copied those columns.
enum class Special { None, XRechnung, Zugferd1, En16931Plain };

struct ProfileRow {
  Test test;
  std::string_view first;
  std::string_view second;  // an alternative text for Contains; empty when none
  std::string_view standard;
  std::optional<std::string_view> version;
  std::optional<std::string_view> profile;
  bool einvoiceCapable;
  Special special;
};

constexpr std::string_view kCen = "urn:cen.eu:en16931:2017";
constexpr std::string_view kZf = "ZUGFeRD / Factur-X";

// The texts are in lower case because recognise_profile lowers the identifier before comparing. A
// new row has to stand above every more general one:
// "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic" also satisfies the BeginsWith row
// and is reported as BASIC only because its Contains row comes first. The NotEmpty and Empty rows
// at the end cover whatever is left, so a search through the table finds a row for any identifier.
const std::array<ProfileRow, 11> kProfileRows{{
    {Test::Contains, "kosit:xrechnung", "", "XRechnung", std::nullopt, std::nullopt, true, Special::XRechnung},
    {Test::Contains, "factur-x.eu:1p0:minimum", "zugferd.de:2p0:minimum", kZf, std::nullopt, "MINIMUM", false,
     Special::None},
    {Test::Contains, "factur-x.eu:1p0:basicwl", "zugferd.de:2p0:basicwl", kZf, std::nullopt, "BASIC WL", false,
     Special::None},
    {Test::Contains, "factur-x.eu:1p0:basic", "zugferd.de:2p0:basic", kZf, std::nullopt, "BASIC", true,
     Special::None},
    {Test::Contains, "factur-x.eu:1p0:extended", "zugferd.de:2p0:extended", kZf, std::nullopt, "EXTENDED", true,
     Special::None},
    {Test::Contains, "urn:ferd:cross", "ferd:crossindustrydocument", "ZUGFeRD", "1.0", std::nullopt, false,
     Special::Zugferd1},
    {Test::Contains, "peppol.eu:2017:poacc:billing", "", "Peppol BIS Billing", "3.0", "Peppol BIS", true,
     Special::None},
    {Test::Equals, kCen, "", "EN 16931", std::nullopt, "EN 16931 (COMFORT)", true, Special::En16931Plain},
    {Test::BeginsWith, kCen, "", "EN 16931", std::nullopt, "CIUS / Extension", true, Special::None},
    {Test::NotEmpty, "", "", "EN 16931 (unbekannte Kennung)", std::nullopt, std::nullopt, true, Special::None},
    {Test::Empty, "", "", "unbekannt", std::nullopt, std::nullopt, false, Special::None},
}};

// An empty part counts as not contained, although find would report it at position 0. Without
// this, a row with an empty `second` would hold for every identifier.
bool contains(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

bool row_holds(const ProfileRow& row, std::string_view id) {
  switch (row.test) {
    case Test::Contains: return contains(id, row.first) || contains(id, row.second);
    case Test::Equals: return id == row.first;
    case Test::BeginsWith: return id.starts_with(row.first);
    case Test::NotEmpty: return !id.empty();
    case Test::Empty: return id.empty();
  }
  return false;
}

// The leading run of digits and points of the piece between the first "xrechnung_" and
// the next one (or the end).
std::optional<std::string> xrechnung_version(std::string_view id) {
  constexpr std::string_view kMark = "xrechnung_";
  std::size_t at = id.find(kMark);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view piece = id.substr(at + kMark.size());
  // Without a second mark find gives npos and substr keeps the whole rest. For
  // "kosit:xrechnung_3.0#conformant#" the piece is "3.0#conformant#" and the scan below stops at
  // "#", leaving "3.0".
  piece = piece.substr(0, piece.find(kMark));
  std::size_t length = 0;
  while (length < piece.size() && ((piece[length] >= '0' && piece[length] <= '9') || piece[length] == '.')) ++length;
  // A mark without a number after it gives no version rather than an empty one, so the label gets
  // no stray blank.
  if (length == 0) return std::nullopt;
  return std::string(piece.substr(0, length));
}

// Expects the lowered identifier and looks at its end only; anything behind the profile name leads
// to "unbekannt".
std::string zugferd1_profile(std::string_view id) {
  if (id.ends_with(":basic")) return "BASIC";
  if (id.ends_with(":comfort")) return "COMFORT";
  if (id.ends_with(":extended")) return "EXTENDED";
  return "unbekannt";
}

std::optional<std::string> to_text(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace

void recognise_profile(FormatInfo& format) {
  // A missing identifier is handled like an empty one and ends at the Empty row.
  const std::string id = format.customizationId ? platform::text::to_lower(*format.customizationId) : std::string();
  // Both markers are required. This is set before the table search because the XRechnung case
  // below chooses its profile text by it.
  format.extension = contains(id, "#conformant#") && contains(id, "kosit:extension");
  for (const ProfileRow& row : kProfileRows) {
    if (!row_holds(row, id)) continue;
    format.standard = std::string(row.standard);
    format.version = to_text(row.version);
    format.profile = to_text(row.profile);
    format.einvoiceCapable = row.einvoiceCapable;
    switch (row.special) {
      case Special::XRechnung:
        // Replaces the empty version copied from the row; it stays empty when the identifier
        // carries no number.
        format.version = xrechnung_version(id);
        format.profile = format.extension ? "XRechnung Extension" : "XRechnung (CIUS)";
        break;
      case Special::Zugferd1: format.profile = zugferd1_profile(id); break;
      case Special::En16931Plain:
        // The bare EN 16931 identifier names no product, so the syntax decides: in CII the
        // standard becomes ZUGFeRD / Factur-X, otherwise it stays EN 16931. The caller must
        // therefore have set `syntax` beforehand.
        if (format.syntax == "CII") format.standard = std::string(kZf);
        break;
      case Special::None: break;
    }
    return;
  }
}

void format_label(FormatInfo& format) {
  const std::string_view syntax = format.syntax;
  // The long syntax text of the CrossIndustryDocument root is shortened for display only;
  // `format.syntax` keeps it.
  const std::string_view syntax_part =
      syntax.size() > 8 && syntax.starts_with("ZUGFeRD 1") ? std::string_view("CII 1.0") : syntax;
  std::string label = format.standard;
  if (format.version) label += " " + *format.version;
  // Other standards show no profile. An XRechnung extension in UBL thus reads "XRechnung 3.0 ·
  // Extension · UBL", its extension coming from the flag below and not from the profile text.
  if (format.profile && (format.standard.starts_with("ZUGFeRD") || format.standard.starts_with("EN 16931"))) {
    label += " · " + *format.profile;
  }
  if (format.extension) label += " · Extension";
  label += " · ";
  label += syntax_part;
  if (format.document == "CreditNote") label += " (CreditNote)";
  format.label = std::move(label);
}

}  // namespace quorvel::ubl
