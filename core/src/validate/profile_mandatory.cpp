// The first two steps: parse warnings and what the recognised format means for the checks,
// then the mandatory header data, parties, addresses, totals and lines (BR-01 to BR-16).
#include "validate/steps.hpp"

namespace quorvel::validate {

namespace {

using ubl::Address;
using ubl::Invoice;

// Turns the recognised format and the absence of mandatory data into findings, without reading
// those already present. check_profile_notes passes on the parser's warnings and adds notes on the
// profile and version. check_mandatory_fields runs a table whose rows pair a rule with a test
// function, so a new mandatory field needs a new row and no new control flow. The caller's flags
// decide which rows apply to a minimal profile.
constexpr Rule kMinimalProfile{
    "warning", "PROFIL", "Profil", "BT-24",
    "ZUGFeRD-Profil {}: Dieses Profil enthält keine vollständigen Rechnungsdaten und erfüllt nicht die "
    "Anforderungen an eine E-Rechnung im B2B-Bereich (§ 14 UStG).",
    "Für den Rechnungsaustausch mindestens das Profil BASIC, EN 16931 oder EXTENDED bzw. XRechnung verwenden."};
constexpr Rule kZugferd1Profile{
    "warning", "PROFIL", "Profil", "BT-24",
    "ZUGFeRD 1.0: Dieses Format beruht nicht auf der EN 16931. Für dieses Profil wird keine vollständige "
    "EN-16931-Prüfung durchgeführt. Ein abschließendes Prüfurteil wird nicht erteilt.",
    "Hybride Rechnungen müssen mindestens ZUGFeRD 2.0.1 mit Profil BASIC, EN 16931 oder EXTENDED verwenden."};
constexpr Rule kOutdatedXrechnung{
    "warning", "BR-DE-21", "XRechnung", "BT-24",
    "Veraltete XRechnung-Version {}. Seit 01.02.2024 ist ausschließlich XRechnung 3.0.x gültig.",
    "Rechnung mit XRechnung 3.0 (urn:…:xrechnung_3.0) neu erzeugen lassen."};
constexpr Rule kZugferd1Syntax{"info", "ZF1", "Profil", "BT-24",
                               "ZUGFeRD 1.0 ist ein Vorgängerformat (2014) und nicht EN-16931-konform. Die "
                               "Anzeige erfolgt bestmöglich."};

// Looks only at whether a field is present, whereas is_missing also rejects blank text. An address
// whose only field is a country of one space therefore passes BR-08 and is still reported by
// BR-09.
bool no_postal_address(const Address& a) {
  return !a.line1 && !a.line2 && !a.line3 && !a.city && !a.postcode && !a.country;
}

// One mandatory-data rule: a label gives the message "{label} ({bt}) fehlt.", otherwise the
// fixed message is used.
struct MandatoryRow {
  std::string_view rule;
  // True for data that a minimal profile is not required to carry; such a row is skipped there.
  bool full_only;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It gives true
  // when the value is missing.
  bool (*missing)(const Invoice&);
  // Goes into the finding itself and, for a row with a label, into the message text as well.
  std::string_view bt;
  // Each row fills either the label or the message and leaves the other empty; an empty label is
  // what selects the fixed message.
  std::string_view label;
  std::string_view message;
};

// The order of the rows is the order in which the findings appear.
const MandatoryRow kMandatoryRows[] = {
    {"BR-01", false, [](const Invoice& i) { return is_missing(i.format.customizationId); }, "BT-24",
     "Spezifikationskennung", {}},
    {"BR-02", false, [](const Invoice& i) { return is_missing(i.number); }, "BT-1", "Rechnungsnummer", {}},
    {"BR-03", false, [](const Invoice& i) { return is_missing(i.issueDate); }, "BT-2", "Rechnungsdatum", {}},
    {"BR-04", false, [](const Invoice& i) { return is_missing(i.typeCode); }, "BT-3", "Rechnungsart", {}},
    {"BR-05", false, [](const Invoice& i) { return is_missing(i.currency); }, "BT-5", "Rechnungswährung", {}},
    {"BR-06", false, [](const Invoice& i) { return is_missing(i.seller.name); }, "BT-27", "Name des Verkäufers", {}},
    {"BR-07", false, [](const Invoice& i) { return is_missing(i.buyer.name); }, "BT-44", "Name des Käufers", {}},
    {"BR-08", true, [](const Invoice& i) { return no_postal_address(i.seller.address); }, "BG-5", {},
     "Postanschrift des Verkäufers fehlt."},
    // An address without any field has no country either, so BR-09 follows BR-08 by itself.
    {"BR-09", true, [](const Invoice& i) { return is_missing(i.seller.address.country); }, "BT-40",
     "Ländercode des Verkäufers", {}},
    {"BR-10", true, [](const Invoice& i) { return no_postal_address(i.buyer.address); }, "BG-8", {},
     "Postanschrift des Käufers fehlt."},
    {"BR-11", true, [](const Invoice& i) { return is_missing(i.buyer.address.country); }, "BT-55",
     "Ländercode des Käufers", {}},
    {"BR-12", true, [](const Invoice& i) { return is_missing(i.totals.lineTotal); }, "BT-106",
     "Summe der Positionen", {}},
    {"BR-13", false, [](const Invoice& i) { return is_missing(i.totals.taxExclusive); }, "BT-109",
     "Gesamtbetrag netto", {}},
    {"BR-14", false, [](const Invoice& i) { return is_missing(i.totals.taxInclusive); }, "BT-112",
     "Gesamtbetrag brutto", {}},
    {"BR-15", false, [](const Invoice& i) { return is_missing(i.totals.payable); }, "BT-115", "Zahlbetrag", {}},
    {"BR-16", true, [](const Invoice& i) { return i.lines.empty(); }, "BG-25", {},
     "Die Rechnung enthält keine Rechnungsposition."},
};

}  // namespace

void check_profile_notes(const Invoice& invoice, const Flags& flags, Findings& findings) {
  const ubl::FormatInfo& format = invoice.format;
  for (const std::string& warning : invoice.parseWarnings) {
    push_finding_text(findings, "warning", "PARSE", "Format", std::nullopt, warning);
  }
  if (flags.is_minimal_profile) emit(findings, kMinimalProfile, {flags.profile});
  // The comparison with "1.0" is exact, and an absent version does not match.
  if (format.standard == "ZUGFeRD" && format.version == "1.0") emit(findings, kZugferd1Profile);
  // The version must be tested for presence before it is read, so an XRechnung without a version
  // gets no note here. Only the beginning counts: "3.0.2" passes, "2.3" is reported.
  if (format.version && flags.is_xrechnung && !format.version->starts_with("3")) {
    emit(findings, kOutdatedXrechnung, {*format.version});
  }
  // Goes by the syntax and not by the standard and version tested above, so one invoice can
  // receive both ZUGFeRD 1.0 notes.
  if (format.syntax.starts_with("ZUGFeRD 1")) emit(findings, kZugferd1Syntax);
}

void check_mandatory_fields(const Invoice& invoice, const Flags& flags, Findings& findings) {
  for (const MandatoryRow& row : kMandatoryRows) {
    if (row.full_only && flags.is_minimal_profile) continue;
    if (!row.missing(invoice)) continue;
    // BR-02 has a label and gives "Rechnungsnummer (BT-1) fehlt."; BR-08 has none and uses its own
    // sentence. The rule holds views into the static table, so nothing is copied for it.
    Rule rule{"error", row.rule, "Pflichtangaben", row.bt, row.label.empty() ? row.message : kMissingTemplate};
    if (row.label.empty()) {
      emit(findings, rule);
    } else {
      emit(findings, rule, {row.label, row.bt});
    }
  }
}

}  // namespace quorvel::validate
