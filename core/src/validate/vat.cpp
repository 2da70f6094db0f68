// The VAT breakdown entry by entry and against the net amounts grouped by category and rate,
// and the tax identifiers that the VAT categories require.
#include <array>
#include <map>
#include <set>

#include "lib/template_fill.hpp"
#include "validate/code_lists.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

// Checks the VAT part of an invoice in two passes that share the findings list.
// check_vat_breakdown sums line nets and document-level allowances and charges by category and
// rate, tests each breakdown entry alone and against its group, then looks for groups that no
// entry covers. check_tax_identifiers asks which identifiers the breakdown's categories require,
// and returns those categories with a has-tax-id flag for later steps. Both sides of the group
// comparison get their keys from vat_group_key, so differently written rates still meet. The
// tables here drive the category-dependent tests.
constexpr std::array<std::string_view, 6> kZeroTaxCategories{"E", "G", "K", "O", "Z", "AE"};
// The zero-tax list without "Z": zero-rated goods must show no tax, but they need no exemption
// reason.
constexpr std::array<std::string_view, 5> kExemptCategories{"E", "G", "K", "O", "AE"};

constexpr Rule kNoTaxable{"error", "BR-45", "Umsatzsteuer", "BT-116", "USt-Aufschlüsselung {}: Bemessungsgrundlage fehlt."};
constexpr Rule kNoTax{"error", "BR-46", "Umsatzsteuer", "BT-117", "USt-Aufschlüsselung {}: Steuerbetrag fehlt."};
constexpr Rule kNoCategory{"error", "BR-47", "Umsatzsteuer", "BT-118", "USt-Aufschlüsselung ohne Kategorie."};
// A bare message instead of a Rule, because the rule id depends on whether the invoice is an
// XRechnung.
constexpr std::string_view kNoRateMessage = "USt-Aufschlüsselung {}: Steuersatz fehlt.";
constexpr Rule kTaxAmount{"error", "BR-CO-17", "Umsatzsteuer", "BT-117",
                          "USt-Kategorie {} {}%: Steuerbetrag {} ≠ Bemessungsgrundlage × Satz = {}."};
// A breakdown entry without lines is only a warning, while lines without a breakdown entry
// (kNoBreakdownEntry) are an error under the same rule id.
constexpr Rule kNoMatchingLines{"warning", "BR-CO-VAT", "Umsatzsteuer", "BT-118",
                                "USt-Aufschlüsselung {} {}% hat keine passenden Positionen."};
// This and the next two messages stand alone because emit_category_rule builds their rule ids from
// the category.
constexpr std::string_view kGroupSumMessage =
    "USt-Kategorie {} {}%: Bemessungsgrundlage {} ≠ Summe der Positionen/Zu-/Abschläge dieser Kategorie = {}.";
constexpr std::string_view kZeroTaxMessage = "Für USt-Kategorie {} muss der Steuerbetrag 0 sein (ist {}).";
constexpr std::string_view kExemptionMessage = "USt-Kategorie {}: Befreiungsgrund (BT-120 oder BT-121) fehlt.";
constexpr std::string_view kExemptionHint =
    "z. B. „Steuerschuldnerschaft des Leistungsempfängers“ oder Code VATEX-EU-AE";
constexpr Rule kNoBreakdownEntry{"error", "BR-CO-VAT", "Umsatzsteuer", "BG-23",
                                 "Für USt-Kategorie {} {}% gibt es Positionen, aber keine USt-Aufschlüsselung."};

constexpr Rule kStandardRateNoId{"error", "BR-S-02", "Umsatzsteuer", "BT-31",
                                 "Bei Normalsatz (S) ist die USt-IdNr. oder Steuernummer des Verkäufers erforderlich."};
constexpr Rule kReverseChargeSeller{"error", "BR-AE-02", "Umsatzsteuer", "BT-31",
                                    "Reverse Charge (AE): USt-IdNr. des Verkäufers fehlt."};
constexpr Rule kReverseChargeBuyer{"error", "BR-AE-02", "Umsatzsteuer", "BT-48",
                                   "Reverse Charge (AE): USt-IdNr. des Käufers fehlt."};
constexpr Rule kIntraCommunitySeller{"error", "BR-IC-02", "Umsatzsteuer", "BT-31",
                                     "Innergemeinschaftliche Lieferung (K): USt-IdNr. des Verkäufers fehlt."};
constexpr Rule kIntraCommunityBuyer{"error", "BR-IC-02", "Umsatzsteuer", "BT-48",
                                    "Innergemeinschaftliche Lieferung (K): USt-IdNr. des Käufers fehlt."};
constexpr Rule kIntraCommunityDate{"error", "BR-IC-11", "Umsatzsteuer", "BT-72",
                                   "Innergemeinschaftliche Lieferung (K): Lieferdatum oder Abrechnungszeitraum fehlt."};
constexpr Rule kNoSellerId{"error", "BR-CO-26", "Pflichtangaben", "BT-29",
                           "Weder Verkäuferkennung (BT-29), Registernummer (BT-30) noch USt-IdNr. (BT-31) angegeben.",
                           "Mindestens eine Kennung des Verkäufers angeben."};
constexpr std::string_view kCountryPrefixMessage = "USt-IdNr. „{}“ beginnt nicht mit einem Länderpräfix (z. B. DE).";

using VatGroups = std::map<VatGroupKey, Decimal>;

// Sums net amounts per VAT group. The given lines are taken as they are, without descending into
// sub-lines. Lines of 100 and 50 at S 19% with an allowance of 10 in the same group give 140.
VatGroups line_vat_groups(const ubl::Invoice& invoice, const std::vector<const ubl::InvoiceLine*>& top_lines) {
  VatGroups groups;
  for (const ubl::InvoiceLine* line : top_lines) {
    // An amount that yields no number is left out, and its line alone creates no group.
    if (std::optional<Decimal> net = parsed(line->netAmount)) {
      // operator[] creates the group on first use, so a group exists even when its amounts cancel
      // out to zero.
      Decimal& sum = groups[vat_group_key(line->vatCategory, line->vatRate)];
      sum = plus(sum, *net);
    }
  }
  for (const ubl::AllowanceCharge& ac : invoice.allowancesCharges) {
    if (std::optional<Decimal> amount = parsed(ac.amount)) {
      Decimal& sum = groups[vat_group_key(ac.vatCategory, ac.vatRate)];
      // Charges raise the taxable amount and allowances lower it. A group made of allowances alone
      // therefore ends up negative.
      sum = ac.isCharge ? plus(sum, *amount) : minus(sum, *amount);
    }
  }
  return groups;
}

// The rule family of a VAT category as the official rule sets name it ("BR-E-09"): three
// categories are named by their meaning, not their code letter. Any other code keeps
// its letters and gives an own rule without official twin.
std::string_view rule_family(std::string_view category) {
  static constexpr std::pair<std::string_view, std::string_view> kFamilies[] = {
      {"K", "IC"}, {"L", "AF"}, {"M", "AG"}};
  for (const auto& [code, family] : kFamilies) {
    if (category == code) return family;
  }
  // The result may be the argument itself, so it must not outlive the text behind `category`.
  return category;
}

// Pushes a finding whose rule id is built from the category's family.
void emit_category_rule(Findings& findings, std::string_view rule_template, std::string_view category,
                        std::string_view bt, std::string message, std::optional<std::string_view> hint = std::nullopt) {
  // With the template "BR-{}-09", category "K" gives "BR-IC-09", while "Z" passes through
  // unchanged and gives "BR-Z-09".
  push_finding(findings, "error", fill(rule_template, {rule_family(category)}), "Umsatzsteuer", bt, std::move(message),
               hint);
}

// Tests one breakdown entry. The tests are independent, so a single entry can yield several
// findings; `groups` is consulted only when compare_groups is set.
void check_entry(const ubl::TaxSubtotal& entry, const VatGroups& groups, bool compare_groups, const Flags& flags,
                 Findings& findings) {
  // An absent category becomes an empty text, which is in none of the category lists and shows up
  // as a gap in the messages.
  const std::string_view cat = entry.category ? std::string_view(*entry.category) : std::string_view();
  if (!entry.taxable) emit(findings, kNoTaxable, {cat});
  if (!entry.tax) emit(findings, kNoTax, {cat});
  if (!entry.category) emit(findings, kNoCategory);
  // Category "O" is the one case where a missing rate is accepted.
  if (!entry.rate && cat != "O") {
    emit(findings, {"error", flags.is_xrechnung ? "BR-DE-14" : "BR-48", "Umsatzsteuer", "BT-119", kNoRateMessage}, {cat});
  }
  std::optional<Decimal> taxable = parsed(entry.taxable);
  std::optional<Decimal> tax = parsed(entry.tax);
  // The comparisons need both amounts as numbers. Missing fields were reported above, and the
  // exemption test below runs regardless.
  if (taxable && tax) {
    // A rate that yields no number counts as zero, so an "O" entry without a rate is expected to
    // carry zero tax.
    Decimal rate = parsed(entry.rate).value_or(Decimal{});
    std::string rate_text = rate.normalized().to_string();
    static const Decimal kHundred = *parse_decimal("100");
    static const Decimal kTolerance = *parse_decimal("0.01");
    // The checked operations return no value when they cannot represent the result; the tax
    // comparison is then skipped rather than made with a wrong number.
    std::optional<Decimal> product = taxable->checked_mul(rate);
    std::optional<Decimal> quotient = product ? product->checked_div(kHundred) : std::nullopt;
    if (quotient) {
      // For 200.10 at 19% the quotient 38.019 rounds to 38.02. A stated tax of 38.03 is still
      // within the tolerance of 0.01, while 38.04 is reported.
      Decimal expected = round2(*quotient);
      std::optional<Decimal> difference = round2(*tax).checked_sub(expected);
      if (difference && difference->abs() > kTolerance) {
        emit(findings, kTaxAmount, {cat, rate_text, format_amount_2(*tax), format_amount_2(expected)});
      }
    }
    if (compare_groups) {
      // The key must come from vat_group_key here too, since comparing raw rate texts would
      // separate "19" from "19.00".
      auto group = groups.find(vat_group_key(entry.category, entry.rate));
      if (group == groups.end()) {
        emit(findings, kNoMatchingLines, {cat, rate_text});
      } else if (!same_amount(group->second, *taxable)) {
        // Without a category the rule id becomes "BR-?-08", so that it never has an empty middle
        // part.
        emit_category_rule(findings, "BR-{}-08", cat.empty() ? "?" : cat, "BT-116",
                           fill(kGroupSumMessage, {cat, rate_text, format_amount_2(*taxable),
                                                   format_amount_2(group->second)}));
      }
    }
    // The tax must be exactly zero here; the tolerance of the calculation test does not apply.
    if (in_list(cat, kZeroTaxCategories) && !tax->is_zero()) {
      emit_category_rule(findings, "BR-{}-09", cat, "BT-117", fill(kZeroTaxMessage, {cat, format_amount_2(*tax)}));
    }
  }
  // Either the reason text or the reason code is enough. This stands outside the amount block so
  // that it also applies to entries with missing amounts.
  if (in_list(cat, kExemptCategories) && !entry.exemptionReason && !entry.exemptionCode) {
    emit_category_rule(findings, "BR-{}-10", cat, "BT-120", fill(kExemptionMessage, {cat}), kExemptionHint);
  }
}

// Looks only at the first two bytes, which must be capitals A to Z: "DE123" passes and "de123"
// does not. Whether the letters name a real country is not tested.
bool has_country_prefix(std::string_view vat_id) {
  auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  return vat_id.size() >= 2 && capital(vat_id[0]) && capital(vat_id[1]);
}

}  // namespace

// Compares in both directions: entries against groups first, then groups against entries. Findings
// of the second direction follow in key order.
void check_vat_breakdown(const ubl::Invoice& invoice, const std::vector<const ubl::InvoiceLine*>& top_lines,
                         const Flags& flags, Findings& findings) {
  // The minimal profile gets an empty map, which also turns the reverse loop below into a no-op.
  const VatGroups groups = flags.is_minimal_profile ? VatGroups{} : line_vat_groups(invoice, top_lines);
  // Without top lines the entries are not compared with groups, although allowances and charges
  // may still have formed some.
  const bool compare_groups = !flags.is_minimal_profile && !top_lines.empty();
  for (const ubl::TaxSubtotal& entry : invoice.vat) check_entry(entry, groups, compare_groups, flags, findings);
  // A set of the breakdown's keys keeps this linear-logarithmic for many entries and groups.
  std::set<VatGroupKey> listed;
  for (const ubl::TaxSubtotal& entry : invoice.vat) listed.insert(vat_group_key(entry.category, entry.rate));
  for (const auto& [key, sum] : groups) {
    // Groups without a category are passed over because no breakdown entry could be named for
    // them.
    if (!key.category.empty() && !listed.contains(key)) emit(findings, kNoBreakdownEntry, {key.category, key.rate});
  }
}

// Collects the breakdown's categories first, since every category-dependent test below asks that
// list. The returned result is the input of check_xrechnung_rules.
TaxIdentifiers check_tax_identifiers(const ubl::Invoice& invoice, const Flags& flags, Findings& findings) {
  TaxIdentifiers result;
  for (const ubl::TaxSubtotal& entry : invoice.vat) {
    if (entry.category) result.breakdown_categories.push_back(*entry.category);
  }
  const ubl::Party& seller = invoice.seller;
  const ubl::Party& buyer = invoice.buyer;
  // Any one of three identifiers suffices: the seller's VAT id, the seller's tax registration, or
  // the VAT id of a tax representative.
  result.has_tax_id = seller.vatId || seller.taxRegId || (invoice.taxRepresentative && invoice.taxRepresentative->vatId);
  auto some_category = [&result](std::string_view code) { return in_list(code, result.breakdown_categories); };

  if (some_category("S") && !result.has_tax_id) emit(findings, kStandardRateNoId);
  // Narrower than has_tax_id: for AE and K the seller's tax registration does not replace a VAT
  // id.
  const bool seller_lacks_vat_id = !seller.vatId && !invoice.taxRepresentative;
  if (some_category("AE")) {
    if (seller_lacks_vat_id) emit(findings, kReverseChargeSeller);
    // A legal registration of the buyer is accepted in place of the VAT id for reverse charge, but
    // not for category K below.
    if (!buyer.vatId && !buyer.legalId) emit(findings, kReverseChargeBuyer);
  }
  if (some_category("K")) {
    if (seller_lacks_vat_id) emit(findings, kIntraCommunitySeller);
    if (!buyer.vatId) emit(findings, kIntraCommunityBuyer);
    // A delivery date or the start of the invoicing period satisfies this rule; the period's end
    // is not consulted.
    if (!invoice.delivery.date && !invoice.invoicingPeriod.start) emit(findings, kIntraCommunityDate);
  }
  if (!flags.is_minimal_profile && seller.ids.empty() && !seller.vatId && !seller.legalId) emit(findings, kNoSellerId);
  // The pairs hold references into the invoice, so the optional texts are not copied.
  const std::pair<const std::optional<std::string>&, std::string_view> vat_ids[] = {{seller.vatId, "BT-31"},
                                                                                    {buyer.vatId, "BT-48"}};
  for (const auto& [vat_id, bt] : vat_ids) {
    if (vat_id && !has_country_prefix(*vat_id)) {
      emit(findings, {"error", "BR-CO-09", "Umsatzsteuer", bt, kCountryPrefixMessage}, {*vat_id});
    }
  }
  return result;
}

}  // namespace quorvel::validate
