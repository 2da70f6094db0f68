// Dates that are no calendar days and two date contradictions; currencies, countries, the
// invoice type and VAT categories against their code lists; the schemes of electronic addresses.
#include "lib/calendar_date.hpp"
#include "validate/code_lists.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

using ubl::Invoice;
using ubl::OptText;

// Judges dates, codes and electronic addresses, singly or against one related field. The three
// entry points read the invoice and append to the caller's findings, keeping no state between
// calls. Tables pair an accessor with its business term so that one loop serves several fields,
// and an absent date, code or address is passed over without a finding. Findings with a fixed
// business term are Rule constants; where the term changes with the field, the Rule is put
// together at the call from the message constants.
constexpr std::string_view kBadDateMessage = "Ungültiges Datum „{}“ ({}).";
constexpr std::string_view kBadDateHint =
    "Datumsangaben müssen gültige Kalenderdaten sein (UBL: JJJJ-MM-TT, CII: JJJJMMTT mit format=\"102\").";
// Has no placeholder in its text, so it goes through the emit overload without values.
constexpr Rule kPeriodReversed{"error", "BR-29", "Pflichtangaben", "BT-74",
                               "Ende des Abrechnungszeitraums liegt vor dessen Beginn."};
constexpr Rule kTaxPointBoth{"error", "BR-CO-03", "Pflichtangaben", "BT-7",
                             "Steuerdatum (BT-7) und Code für das Steuerdatum (BT-8) schließen sich gegenseitig aus."};

constexpr Rule kCurrency{"error", "BR-CL-04", "Codelisten", "BT-5",
                         "Unbekannter Währungscode „{}“ (ISO 4217 erwartet)."};
constexpr Rule kTaxCurrency{"error", "BR-CL-05", "Codelisten", "BT-6",
                            "Unbekannter Währungscode „{}“ für die Steuerwährung."};
constexpr Rule kNoTaxInTaxCurrency{
    "error", "BR-53", "Pflichtangaben", "BT-111",
    "Steuerwährung (BT-6) angegeben, aber Umsatzsteuerbetrag in Steuerwährung (BT-111) fehlt."};
constexpr std::string_view kCountryMessage = "Unbekannter Ländercode „{}“ (ISO 3166-1 alpha-2 erwartet).";
// A warning, unlike the other code list rules here, because the list is a selection and a code
// outside it may still exist.
constexpr Rule kTypeCode{"warning", "BR-CL-01", "Codelisten", "BT-3",
                         "Rechnungsart-Code „{}“ ist nicht in der gebräuchlichen UNTDID-1001-Auswahl."};
constexpr Rule kVatCategory{"error", "BR-CL-17", "Codelisten", "BT-118", "Ungültige USt-Kategorie „{}“.",
                            "Zulässig: S, Z, E, AE, K, G, O, L, M"};

constexpr std::string_view kNoSchemeMessage = "Elektronische Adresse „{}“ ohne Schema-Kennung (schemeID).";
constexpr std::string_view kNoSchemeHint = "z. B. EM für E-Mail oder 0204 für Leitweg-ID";
constexpr std::string_view kBadEmailMessage = "„{}“ ist keine gültige E-Mail-Adresse.";
constexpr std::string_view kUnknownSchemeMessage = "Unbekanntes EAS-Schema „{}“ der elektronischen Adresse.";

// The six dates in the order they are checked.
const std::pair<const OptText* (*)(const Invoice&), std::string_view> kDates[] = {
    {[](const Invoice& i) { return &i.issueDate; }, "BT-2"},
    {[](const Invoice& i) { return &i.payment.dueDate; }, "BT-9"},
    {[](const Invoice& i) { return &i.taxPointDate; }, "BT-7"},
    {[](const Invoice& i) { return &i.delivery.date; }, "BT-72"},
    {[](const Invoice& i) { return &i.invoicingPeriod.start; }, "BT-73"},
    {[](const Invoice& i) { return &i.invoicingPeriod.end; }, "BT-74"},
};

// Each accessor returns the address of a field inside the invoice, so no text is copied and the
// pointer is good as long as the invoice lives.
const std::pair<const OptText* (*)(const Invoice&), std::string_view> kCountries[] = {
    {[](const Invoice& i) { return &i.seller.address.country; }, "BT-40"},
    {[](const Invoice& i) { return &i.buyer.address.country; }, "BT-55"},
    {[](const Invoice& i) { return &i.delivery.address.country; }, "BT-80"},
};

// False for an absent value as well as for an unreadable one, so a caller that wants to report bad
// dates has to test presence itself.
bool is_date(const OptText& value) { return value && parse_calendar_date(*value); }

// `scheme_rule` is the official rule that asks this party's address for a scheme.
void check_address_of(const ubl::Party& party, std::string_view bt, std::string_view scheme_rule,
                      Findings& findings) {
  if (!party.endpoint) return;
  const ubl::Identifier& address = *party.endpoint;
  if (!address.scheme) {
    // The branches exclude each other, so an address gets at most one finding. Without a scheme
    // there is no way to tell which format the value should have, and the check ends here.
    emit(findings, {"error", scheme_rule, "Pflichtangaben", bt, kNoSchemeMessage, kNoSchemeHint}, {address.value});
  } else if (*address.scheme == "EM") {
    // EM has to be handled before the digit test below, which it would fail and so be reported as
    // an unknown scheme.
    if (!is_plausible_email(address.value)) emit(findings, {"warning", "EAS-EM", "Format", bt, kBadEmailMessage}, {address.value});
  } else if (!(address.scheme->size() == 4 && all_ascii_digits(*address.scheme))) {
    // Tests the shape of the scheme, not a table: four digits such as "0204" pass, while "204" or
    // a present but empty scheme is reported.
    emit(findings, {"warning", "BR-CL-25", "Codelisten", bt, kUnknownSchemeMessage}, {*address.scheme});
  }
}

}  // namespace

void check_dates(const Invoice& invoice, Findings& findings) {
  for (const auto& [get, bt] : kDates) {
    const OptText& value = *get(invoice);
    if (value && !is_date(value)) {
      emit(findings, {"error", "FORMAT-DATE", "Format", bt, kBadDateMessage, kBadDateHint}, {*value, bt});
    }
  }
  const ubl::Period& period = invoice.invoicingPeriod;
  // The two texts are compared, not parsed days. That matches calendar order when both are written
  // year first in the same fixed width, as "2024-02-28" before "2024-03-01". A period that starts
  // and ends on one day passes, and the is_date tests keep an unreadable date, already reported
  // above, from raising a second finding.
  if (is_date(period.start) && is_date(period.end) && *period.end < *period.start) emit(findings, kPeriodReversed);
  // Presence alone decides; the content of the two fields plays no part.
  if (invoice.taxPointDate && invoice.taxPointCode) emit(findings, kTaxPointBoth);
}

void check_code_lists(const Invoice& invoice, Findings& findings) {
  if (invoice.currency && !in_list(*invoice.currency, kCurrencyCodes)) emit(findings, kCurrency, {*invoice.currency});
  if (invoice.taxCurrency) {
    if (!in_list(*invoice.taxCurrency, kCurrencyCodes)) emit(findings, kTaxCurrency, {*invoice.taxCurrency});
    // Independent of the list test above, so an unknown tax currency without its tax amount gives
    // two findings.
    if (!invoice.totals.taxTotalTaxCurrency) emit(findings, kNoTaxInTaxCurrency);
  }
  for (const auto& [get, bt] : kCountries) {
    const OptText& country = *get(invoice);
    if (country && !in_list(*country, kCountryCodes)) {
      emit(findings, {"error", "BR-CL-14", "Codelisten", bt, kCountryMessage}, {*country});
    }
  }
  if (invoice.typeCode && !in_list(*invoice.typeCode, kInvoiceTypeCodes)) emit(findings, kTypeCode, {*invoice.typeCode});
  // Runs per breakdown entry, so the same bad category in two entries is reported twice.
  for (const ubl::TaxSubtotal& entry : invoice.vat) {
    if (entry.category && !in_list(*entry.category, kVatCategoryCodes)) emit(findings, kVatCategory, {*entry.category});
  }
}

void check_electronic_addresses(const Invoice& invoice, Findings& findings) {
  check_address_of(invoice.seller, "BT-34", "BR-62", findings);
  check_address_of(invoice.buyer, "BT-49", "BR-63", findings);
}

}  // namespace quorvel::validate
