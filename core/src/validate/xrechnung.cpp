// The German national XRechnung rules that the data model can answer, and the note on an
// issue date in the future.
#include <set>

#include "lib/calendar_date.hpp"
#include "platform/text/unicode.hpp"
#include "validate/code_lists.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

using ubl::Invoice;
using ubl::OptText;

// Applies the national XRechnung rules to an already parsed invoice and appends one finding per
// violation. check_xrechnung_rules works through presence checks from a table, then tax
// identifiers, type code, payment terms, attachments and payment means, and lastly the preceding
// invoice, contact formats and endpoints. It relies on the TaxIdentifiers result of the VAT step,
// which therefore has to run first. check_issue_date_future is a separate entry point that takes
// "today" as an argument and adds only an informational note.
constexpr std::string_view kLayer = "XRechnung";

constexpr Rule kNoPaymentMeans{"error", "BR-DE-1", kLayer, "BG-16", "Zahlungsanweisungen (BG-16) fehlen."};
constexpr Rule kNoSellerContact{"error", "BR-DE-2", kLayer, "BG-6", "Kontaktdaten des Verkäufers (BG-6) fehlen."};
constexpr Rule kNoTaxId{"error", "BR-DE-16", kLayer, "BT-31",
                        "USt-IdNr. oder Steuernummer des Verkäufers (bzw. Steuervertreter) fehlt."};
// The hint spells out the permitted codes while the check reads kXrechnungTypeCodes, so a change
// to one needs the same change to the other.
constexpr Rule kTypeCode{"error", "BR-DE-17", kLayer, "BT-3", "Rechnungsart „{}“ ist in XRechnung nicht zulässig.",
                         "Zulässig: 326, 380, 384, 389, 381, 875, 876, 877"};
constexpr Rule kPaymentTerms{"error", "BR-DE-18", kLayer, "BT-20",
                             "Skonto-Angabe „{}“ entspricht nicht dem Format #SKONTO#TAGE=n#PROZENT=x.xx#."};
constexpr Rule kDuplicateFileName{"error", "BR-DE-22", kLayer, "BT-125",
                                  "Dateiname „{}“ der Anlagen ist nicht eindeutig."};
constexpr Rule kNoTransferData{"error", "BR-DE-23-a", kLayer, "BG-17",
                               "Zahlungsart Überweisung, aber keine Überweisungsdaten (BG-17)."};
constexpr Rule kNoCardData{"error", "BR-DE-24-a", kLayer, "BG-18",
                           "Zahlungsart Karte, aber keine Kartendaten (BG-18)."};
constexpr Rule kNoDirectDebitData{"error", "BR-DE-25-a", kLayer, "BG-19",
                                  "Zahlungsart SEPA-Lastschrift, aber keine Lastschriftdaten (BG-19)."};
constexpr Rule kNoCreditorId{"error", "BR-DE-30", kLayer, "BT-90", "SEPA-Lastschrift: Gläubiger-ID (BT-90) fehlt."};
constexpr Rule kNoDebitedAccount{"error", "BR-DE-31", kLayer, "BT-91",
                                 "SEPA-Lastschrift: belastetes Konto (BT-91) fehlt."};
constexpr Rule kNoPrecedingInvoice{"warning", "BR-DE-26", kLayer, "BG-3",
                                   "Korrekturrechnung (384) ohne Verweis auf die vorausgegangene Rechnung (BG-3)."};
constexpr Rule kPhoneDigits{"warning", "BR-DE-27", kLayer, "BT-42",
                            "Telefonnummer „{}“ enthält weniger als drei Ziffern."};
constexpr Rule kEmail{"warning", "BR-DE-28", kLayer, "BT-43", "E-Mail-Adresse „{}“ ist ungültig."};
constexpr Rule kNoSellerEndpoint{"error", "BR-DE-XR-34", kLayer, "BT-34",
                                 "Elektronische Adresse des Verkäufers (BT-34) ist in XRechnung 3.0 Pflicht."};
constexpr Rule kNoBuyerEndpoint{"error", "BR-DE-XR-49", kLayer, "BT-49",
                                "Elektronische Adresse des Käufers (BT-49) ist in XRechnung 3.0 Pflicht."};
// Filed under "Format" as an info rather than under kLayer, since it is a note and not a national
// rule.
constexpr Rule kFutureIssueDate{"info", "DATE-FUTURE", "Format", "BT-2", "Rechnungsdatum {} liegt in der Zukunft."};

// One mandatory text field: how to reach it in the invoice and how to name it in the finding.
struct MissingRow {
  std::string_view rule;
  // A plain function pointer, so the accessors in the table must be lambdas without captures. They
  // return the address of a field inside the invoice, valid as long as the invoice is.
  const OptText* (*field)(const Invoice&);
  std::string_view label;
  std::string_view bt;
  bool delivery;  // only checked when a delivery address is given
};

// Findings appear in row order. The three contact rows are tested independently of the BG-6 check,
// so an absent contact is not reported by that check alone.
const MissingRow kMissingRows[] = {
    {"BR-DE-3", [](const Invoice& i) { return &i.seller.address.city; }, "Ort des Verkäufers", "BT-37", false},
    {"BR-DE-4", [](const Invoice& i) { return &i.seller.address.postcode; }, "PLZ des Verkäufers", "BT-38", false},
    {"BR-DE-5", [](const Invoice& i) { return &i.seller.contact.name; }, "Kontaktperson des Verkäufers", "BT-41", false},
    {"BR-DE-6", [](const Invoice& i) { return &i.seller.contact.phone; }, "Telefonnummer des Verkäufers", "BT-42", false},
    {"BR-DE-7", [](const Invoice& i) { return &i.seller.contact.email; }, "E-Mail-Adresse des Verkäufers", "BT-43",
     false},
    {"BR-DE-8", [](const Invoice& i) { return &i.buyer.address.city; }, "Ort des Käufers", "BT-52", false},
    {"BR-DE-9", [](const Invoice& i) { return &i.buyer.address.postcode; }, "PLZ des Käufers", "BT-53", false},
    {"BR-DE-10", [](const Invoice& i) { return &i.delivery.address.city; }, "Ort der Lieferanschrift", "BT-77", true},
    {"BR-DE-11", [](const Invoice& i) { return &i.delivery.address.postcode; }, "PLZ der Lieferanschrift", "BT-78",
     true},
    {"BR-DE-15", [](const Invoice& i) { return &i.buyerReference; }, "Käuferreferenz / Leitweg-ID", "BT-10", false},
};

// Categories whose presence demands a tax identifier. "O" is not among them, so a breakdown
// holding only "O" does not trigger BR-DE-16.
constexpr std::array<std::string_view, 8> kTaxIdCategories{"S", "Z", "E", "AE", "K", "G", "L", "M"};

// One field is enough to count as an address: a delivery country alone already makes the delivery
// city and postcode mandatory.
bool delivery_address_given(const ubl::Address& a) {
  return a.line1 || a.line2 || a.line3 || a.city || a.postcode || a.country;
}

// The structured payment terms: every non-empty line "#SKONTO#...#" or "#VERZUG#...#".
void check_payment_terms(std::string_view terms, Findings& findings) {
  // Terms that do not begin with "#" are free text and are accepted unchecked. Once they do, each
  // non-empty line has to be structured, so mixing in a plain sentence is reported.
  if (!platform::text::trim_white_space(terms).starts_with("#")) return;
  for (std::string_view raw : split(terms, '\n')) {
    std::string_view line = platform::text::trim_white_space(raw);
    if (line.empty()) continue;
    // Only the frame is tested, not the values inside: "#SKONTO#TAGE=14#PROZENT=2.00#" passes,
    // while "#SKONTO#TAGE=14" fails for want of the closing "#".
    bool valid = line.size() >= 8 && (line.starts_with("#SKONTO#") || line.starts_with("#VERZUG#")) &&
                 line.ends_with("#");
    if (!valid) emit(findings, kPaymentTerms, {line});
  }
}

// Checks that each payment means carries the data its code calls for. The tests run per means, so
// two faulty entries give two sets of findings.
void check_means(const ubl::Invoice& invoice, Findings& findings) {
  for (const ubl::PaymentMeans& means : invoice.payment.means) {
    // Every code handled below has two characters, so absent codes and other lengths have nothing
    // to test.
    if (!means.code || means.code->size() != 2) continue;
    const std::string& code = *means.code;
    if ((code == "30" || code == "58") && means.transfers.empty()) emit(findings, kNoTransferData);
    if ((code == "48" || code == "54" || code == "55") && !means.cardNumber) emit(findings, kNoCardData);
    if (code == "59") {
      // Either the mandate or the debited account counts as direct debit data. With both absent,
      // this finding and the one for the account appear together.
      if (!means.mandateId && !means.debitedAccount) emit(findings, kNoDirectDebitData);
      // The creditor id belongs to the payment as a whole, so its absence is reported once for
      // each direct debit entry.
      if (!invoice.payment.creditorId) emit(findings, kNoCreditorId);
      if (!means.debitedAccount) emit(findings, kNoDebitedAccount);
    }
  }
}

// Counts digits 0 to 9 only and ignores signs, blanks and brackets: "+49 (0)" has three.
std::size_t ascii_digit_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += is_ascii_digit(c) ? 1 : 0;
  return count;
}

}  // namespace

// Appends findings in a fixed order and changes neither the invoice nor the tax result.
void check_xrechnung_rules(const Invoice& invoice, const TaxIdentifiers& tax, Findings& findings) {
  const ubl::Contact& contact = invoice.seller.contact;
  if (invoice.payment.means.empty()) emit(findings, kNoPaymentMeans);
  // Reported only when name, phone and e-mail are all absent; a partly filled contact is left to
  // the table rows.
  if (!contact.name && !contact.phone && !contact.email) emit(findings, kNoSellerContact);
  const bool delivery_given = delivery_address_given(invoice.delivery.address);
  for (const MissingRow& row : kMissingRows) {
    // Without any delivery address its city and postcode are optional.
    if (row.delivery && !delivery_given) continue;
    if (is_missing(*row.field(invoice))) {
      emit(findings, {"error", row.rule, kLayer, row.bt, kMissingTemplate}, {row.label, row.bt});
    }
  }
  bool needs_tax_id = false;
  // A single listed category is enough, whatever the other breakdown entries are.
  for (std::string_view category : tax.breakdown_categories) needs_tax_id = needs_tax_id || in_list(category, kTaxIdCategories);
  if (needs_tax_id && !tax.has_tax_id) emit(findings, kNoTaxId);
  // An absent type code is not reported here; only a code outside the list is.
  if (invoice.typeCode && !in_list(*invoice.typeCode, kXrechnungTypeCodes)) emit(findings, kTypeCode, {*invoice.typeCode});
  for (const std::string& terms : invoice.payment.terms) check_payment_terms(terms, findings);

  std::set<std::string> file_names;
  for (const ubl::Attachment& attachment : invoice.attachments) {
    if (!attachment.filename) continue;
    // insert() reports false for a name already seen. Names are compared in lower case, so
    // "Plan.pdf" and "plan.PDF" collide, and each repetition after the first gives its own finding
    // in its original spelling.
    if (!file_names.insert(platform::text::to_lower(*attachment.filename)).second) {
      emit(findings, kDuplicateFileName, {*attachment.filename});
    }
  }
  check_means(invoice, findings);
  // Comparing an empty optional with a text is false, so an invoice without a type code passes by.
  if (invoice.typeCode == "384" && invoice.preceding.empty()) emit(findings, kNoPrecedingInvoice);
  if (contact.phone && ascii_digit_count(*contact.phone) < 3) emit(findings, kPhoneDigits, {*contact.phone});
  if (contact.email && !is_plausible_email(*contact.email)) emit(findings, kEmail, {*contact.email});
  if (!invoice.seller.endpoint) emit(findings, kNoSellerEndpoint);
  if (!invoice.buyer.endpoint) emit(findings, kNoBuyerEndpoint);
}

// Takes the current date from outside, which keeps the result reproducible in tests.
void check_issue_date_future(const Invoice& invoice, std::chrono::year_month_day today, Findings& findings) {
  std::optional<std::chrono::year_month_day> issued =
      invoice.issueDate ? parse_calendar_date(*invoice.issueDate) : std::nullopt;
  // A date that is absent or cannot be parsed gives no note.
  if (!issued) return;
  // Counting in sys_days carries over month and year ends. An issue date of tomorrow is tolerated;
  // the note starts with the day after.
  std::chrono::sys_days tomorrow = std::chrono::sys_days{today} + std::chrono::days{1};
  if (std::chrono::sys_days{*issued} > tomorrow) emit(findings, kFutureIssueDate, {*invoice.issueDate});
}

}  // namespace quorvel::validate
