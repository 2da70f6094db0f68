// The closing steps (the ZUGFeRD 1.0 softening, the Leitweg-ID checks of the buyer, the "OK"
// note) and the shape tests of Leitweg-IDs and e-mail addresses.
#include "platform/text/unicode.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

// Closes a run: softens errors for ZUGFeRD 1 files, checks the buyer's Leitweg-IDs and adds the
// "OK" note to an empty list. check_leitweg_ids picks the candidates from the electronic address
// and the buyer reference; check_leitweg_id then tests the structure and, if that holds, the check
// digits. looks_like_leitweg_id is deliberately looser than the structure test: it decides whether
// a reference is treated as an ID, so that a slightly wrong one still reaches the strict test.
// This struct carries the layer and hint that both findings share.
struct LeitwegCheckContext {
  std::string_view layer;
  std::string_view hint;
};

constexpr LeitwegCheckContext kLeitwegContext{
    "Leitweg-ID",
    "Leitweg-ID nach KoSIT-Formatspezifikation: Grobadressierung (2–12 Ziffern), optional Feinadressierung (bis 30 "
    "Buchstaben/Ziffern), Prüfziffer (2 Ziffern, ISO/IEC 7064 MOD 97-10). Bitte beim Rechnungsempfänger bzw. in "
    "dessen Bestellung prüfen."};

constexpr std::string_view kFormatMessage = "{} „{}“ ist keine gültig aufgebaute Leitweg-ID. {}";
// Takes the value first and the label second, the reverse of kFormatMessage, so the argument lists
// of the two emit calls differ.
constexpr std::string_view kCheckDigitMessage =
    "Die Prüfziffer der Leitweg-ID „{}“ ({}) stimmt nicht – bei diesem Aufbau wäre „{}“ zu erwarten. Vermutlich ist "
    "die Leitweg-ID falsch abgeschrieben; die Rechnung kann dann nicht zugestellt oder zugeordnet werden.";
constexpr std::string_view kReasonParts =
    "Erwartet wird Grobadressierung-[Feinadressierung-]Prüfziffer, z. B. 04011000-12345-03.";
constexpr std::string_view kReasonCoarse = "Die Grobadressierung (erster Teil) muss aus 2 bis 12 Ziffern bestehen.";
constexpr std::string_view kReasonFine =
    "Die Feinadressierung (mittlerer Teil) darf nur 1 bis 30 Buchstaben und Ziffern enthalten.";
constexpr std::string_view kReasonCheckDigits = "Die Prüfziffer (letzter Teil) muss aus genau 2 Ziffern bestehen.";

constexpr Rule kDifferentIds{"info", "LEITWEG-ABWEICHUNG", "Leitweg-ID", "BT-10",
                             "Käuferreferenz (BT-10) „{}“ und elektronische Adresse des Käufers (BT-49) „{}“ nennen "
                             "unterschiedliche Leitweg-IDs.",
                             "Bei Rechnungen an öffentliche Auftraggeber sind beide meist identisch."};
constexpr Rule kOk{"info", "OK", "Format", std::nullopt, "Alle geprüften Regeln sind erfüllt."};

// The reason why `parts` is no well-built Leitweg-ID, or empty when it is one.
std::string_view structure_fault(std::string_view value, const std::vector<std::string_view>& parts) {
  // 46 is the longest possible ID: 12 digits, 30 characters, 2 check digits and 2 hyphens. The
  // tests run from left to right and the first that fails supplies the reason.
  if (parts.size() < 2 || parts.size() > 3 || value.size() > 46) return kReasonParts;
  if (parts.front().size() < 2 || parts.front().size() > 12 || !all_ascii_digits(parts.front())) return kReasonCoarse;
  if (parts.size() == 3 && (parts[1].size() > 30 || !all_ascii_alnum(parts[1]))) return kReasonFine;
  if (parts.back().size() != 2 || !all_ascii_digits(parts.back())) return kReasonCheckDigits;
  return {};
}

void check_leitweg_id(const LeitwegCheckContext& context, Findings& findings, std::string_view bt,
                      std::string_view label, std::string_view value) {
  std::vector<std::string_view> parts = split(value, '-');
  // The arithmetic below needs well-formed parts, so a structural fault ends the check with this
  // single finding.
  if (std::string_view reason = structure_fault(value, parts); !reason.empty()) {
    emit(findings, {"warning", "LEITWEG-FORMAT", context.layer, bt, kFormatMessage, context.hint},
         {label, value, reason});
    return;
  }
  // Joins the parts before the check digits without hyphens and in upper case: "04011000-12345-03"
  // gives "0401100012345".
  std::string base;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) base += parts[i];
  base = ascii_upper(base);
  // With its check digits appended, a correct ID leaves the remainder 1 modulo 97.
  if (mod97_10(base + std::string(parts.back())) == 1) return;
  // In the example the base with "00" leaves 95, so 98 - 95 = 3 is expected, and 95 + 3 = 98
  // leaves 1. Remainders run from 0 to 96, so the result lies between 2 and 98 and fits two
  // digits.
  int expected = 98 - mod97_10(base + "00");
  // Writes both digits out, so that 3 becomes "03".
  std::string digits{static_cast<char>('0' + expected / 10), static_cast<char>('0' + expected % 10)};
  emit(findings, {"warning", "LEITWEG-PRÜFZIFFER", context.layer, bt, kCheckDigitMessage, context.hint},
       {value, label, digits});
}

}  // namespace

// Sets no upper lengths and ignores the middle part. "04011000-12345-3" passes here and is then
// reported for its one-digit ending; an empty last part passes too, so an ID that breaks off after
// its hyphen is also reported.
bool looks_like_leitweg_id(std::string_view text) {
  std::vector<std::string_view> parts = split(text, '-');
  if (parts.size() < 2 || parts.size() > 3) return false;
  if (parts.front().size() < 2 || !all_ascii_digits(parts.front())) return false;
  return parts.back().empty() || all_ascii_digits(parts.back());
}

bool is_plausible_email(std::string_view text) {
  std::string_view t = platform::text::trim_white_space(text);
  std::size_t at = t.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (t.find('.', at + 1) == std::string_view::npos) return false;
  // The index exists because the search above found a dot at or after this position.
  if (t[at + 1] == '.') return false;
  if (t.ends_with('.')) return false;
  if (t.find(' ') != std::string_view::npos) return false;
  return t.find('@', at + 1) == std::string_view::npos;
}

void downgrade_zugferd1_findings(const ubl::FormatInfo& format, Findings& findings) {
  if (!format.syntax.starts_with("ZUGFeRD 1")) return;
  for (Finding& f : findings) {
    if (f.severity != "error") continue;
    f.severity = "warning";
    f.message += " (ZUGFeRD 1.0)";
  }
}

void check_leitweg_ids(const ubl::Invoice& invoice, bool is_xrechnung, Findings& findings) {
  std::optional<std::string_view> e;
  const std::optional<ubl::Identifier>& endpoint = invoice.buyer.endpoint;
  // With scheme 0204 the address claims to be a Leitweg-ID, so it is checked below whatever it
  // looks like.
  if (endpoint && endpoint->scheme == "0204") e = platform::text::trim_white_space(endpoint->value);
  std::optional<std::string_view> r;
  if (!is_missing(invoice.buyerReference)) r = platform::text::trim_white_space(*invoice.buyerReference);

  if (e) check_leitweg_id(kLeitwegContext, findings, "BT-49", "Elektronische Adresse des Käufers (Schema 0204)", *e);
  bool r_looks_like_id = r && looks_like_leitweg_id(*r);
  // A reference equal to the address is skipped, so one wrong ID used in both fields is reported
  // once, under BT-49. Without such an address, the reference is checked for XRechnung invoices
  // alone.
  if (r_looks_like_id && (e || is_xrechnung) && r != e) {
    check_leitweg_id(kLeitwegContext, findings, "BT-10", "Käuferreferenz", *r);
  }
  // Ignores letter case, unlike the comparison above: two IDs differing just in case are both
  // checked but not reported as different.
  if (r_looks_like_id && e && !ascii_iequals(*r, *e)) emit(findings, kDifferentIds, {*r, *e});
}

// Notes and warnings count as well, so the list must be entirely empty; this is why the step runs
// last.
void add_ok_finding(Findings& findings) {
  if (findings.empty()) emit(findings, kOk);
}

}  // namespace quorvel::validate
