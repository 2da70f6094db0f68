// The checks of every invoice line, sub-lines included (mandatory data, codes, line allowances
// and charges, the recomputed net amount), and of the document-level allowances and charges.
#include <functional>

#include "lib/decimal.hpp"
#include "validate/code_lists.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

using ubl::InvoiceLine;

struct LineView {
  const InvoiceLine& line;
  bool is_group;
  std::string number;  // running number in the flattened order
};

// One line check: `value` gives nothing when the line passes, otherwise the value the message
// names after the prefix (or the running number for a message without prefix).
struct LineRow {
  std::string_view rule;
  std::string_view layer;
  std::string_view bt;
  bool prefixed;
  std::optional<std::string> (*value)(const LineView&);
  std::string_view message;
};

std::optional<std::string> fails_if(bool condition) { return condition ? std::optional<std::string>("") : std::nullopt; }

std::optional<std::string> negative_number(const std::optional<std::string>& text) {
  // A negative number is written with a minus sign; nearly every price has none and
  // needs no reading.
  if (!text || text->find('-') == std::string::npos) return std::nullopt;
  std::optional<Decimal> value = parse_decimal(*text);
  if (!value || !value->is_negative()) return std::nullopt;
  return value->to_string();
}

bool is_unit_code(std::string_view unit) { return unit.size() <= 3 && all_ascii_alnum(unit); }

const LineRow kLineRows[] = {
    {"BR-21", "Pflichtangaben", "BT-126", false,
     [](const LineView& v) { return v.line.id ? std::nullopt : std::optional<std::string>(v.number); },
     "Position {} ohne Positionsnummer."},
    {"BR-22", "Pflichtangaben", "BT-129", true,
     [](const LineView& v) { return fails_if(!v.is_group && !v.line.quantity); }, "{}Menge fehlt."},
    {"BR-23", "Pflichtangaben", "BT-130", true,
     [](const LineView& v) { return fails_if(!v.is_group && !v.line.unit); }, "{}Mengeneinheit fehlt."},
    {"BR-24", "Pflichtangaben", "BT-131", true, [](const LineView& v) { return fails_if(!v.line.netAmount); },
     "{}Nettobetrag fehlt."},
    {"BR-25", "Pflichtangaben", "BT-153", true, [](const LineView& v) { return fails_if(!v.line.name); },
     "{}Artikelname fehlt."},
    {"BR-26", "Pflichtangaben", "BT-146", true,
     [](const LineView& v) { return fails_if(!v.is_group && !v.line.netPrice); }, "{}Nettopreis fehlt."},
    {"BR-27", "Pflichtangaben", "BT-146", true, [](const LineView& v) { return negative_number(v.line.netPrice); },
     "{}Nettopreis darf nicht negativ sein ({})."},
    {"BR-28", "Pflichtangaben", "BT-148", true,
     [](const LineView& v) { return fails_if(negative_number(v.line.grossPrice).has_value()); },
     "{}Bruttopreis darf nicht negativ sein."},
    // A present category is only tested against the code list, an absent one only for BR-CO-04.
    {"BR-CL-18", "Codelisten", "BT-151", true,
     [](const LineView& v) {
       const auto& c = v.line.vatCategory;
       return c && !in_list(*c, kVatCategoryCodes) ? c : std::nullopt;
     },
     "{}ungültige USt-Kategorie „{}“."},
    {"BR-CO-04", "Umsatzsteuer", "BT-151", true,
     [](const LineView& v) { return fails_if(!v.line.vatCategory && v.line.statusReason != "INFORMATION"); },
     "{}USt-Kategorie fehlt."},
    {"BR-CL-23", "Codelisten", "BT-130", true,
     [](const LineView& v) { return v.line.unit && !is_unit_code(*v.line.unit) ? v.line.unit : std::nullopt; },
     "{}ungültiger Einheiten-Code „{}“ (UN/ECE Rec. 20/21)."},
    {"BR-64", "Pflichtangaben", "BT-157", true,
     [](const LineView& v) { return fails_if(v.line.standardId && !v.line.standardId->scheme); },
     "{}Standardkennung ohne Schema-Kennung."},
};

constexpr std::string_view kLineAmountMissing = "{}Betrag des Positions-{} fehlt.";
constexpr std::string_view kLineReasonMissing = "{}Grund des Positions-{} fehlt.";
constexpr std::string_view kLinePeriodReversed = "{}Ende des Leistungszeitraums liegt vor dessen Beginn.";
constexpr Rule kLineCalc{"warning", "LINE-CALC", "Rechenregeln", "BT-131",
                         "{}Nettobetrag {} weicht von Menge × Preis ± Zu-/Abschläge = {} ab.",
                         "Menge (BT-129), Nettopreis (BT-146), Preisbasismenge (BT-149) und Positionsbetrag prüfen."};

// The line's net amount recomputed from quantity, price, base quantity and its own allowances
// and charges; none when a number is missing or unreadable, or when the arithmetic leaves the
// range of the decimal type (then the check is skipped for this line).
std::optional<Decimal> recomputed_net(const InvoiceLine& line, const Decimal& quantity, const Decimal& price) {
  static const Decimal kOne = *parse_decimal("1");
  const std::optional<Decimal> base = line.baseQuantity ? parse_decimal(*line.baseQuantity) : std::nullopt;
  // Nearly every line has no base quantity or one of 1, and the exact division, the
  // dearest step of all line checks, would give the price's own value.
  std::optional<Decimal> unit_price =
      !base || base->is_zero() || *base == kOne ? std::optional<Decimal>(price) : price.checked_div(*base);
  std::optional<Decimal> amount = unit_price ? unit_price->checked_mul(quantity) : std::nullopt;
  if (!amount) return std::nullopt;
  Decimal computed = round2(*amount);
  for (const ubl::AllowanceCharge& ac : line.allowancesCharges) {
    std::optional<Decimal> value = ac.amount ? parse_decimal(*ac.amount) : std::nullopt;
    if (!value) continue;
    std::optional<Decimal> next = ac.isCharge ? computed.checked_add(*value) : computed.checked_sub(*value);
    if (!next) return std::nullopt;
    computed = *next;
  }
  return round2(computed);
}

void check_line_calc(const InvoiceLine& line, std::string_view prefix, Findings& findings) {
  if (!line.quantity || !line.netPrice || !line.netAmount) return;
  std::optional<Decimal> quantity = parse_decimal(*line.quantity);
  std::optional<Decimal> price = parse_decimal(*line.netPrice);
  std::optional<Decimal> net = parse_decimal(*line.netAmount);
  if (!quantity || !price || !net) return;
  std::optional<Decimal> computed = recomputed_net(line, *quantity, *price);
  if (!computed) return;
  std::optional<Decimal> difference = net->checked_sub(*computed);
  static const Decimal kTolerance = *parse_decimal("0.01");
  if (!difference || difference->abs() <= kTolerance || !line.subLines.empty()) return;
  emit(findings, kLineCalc, {prefix, format_amount_2(*net), format_amount_2(*computed)});
}

void check_line(const LineView& view, Findings& findings) {
  const InvoiceLine& line = view.line;
  const std::string label = line.id ? *line.id : "#" + view.number;
  const std::string prefix = "Position " + label + ": ";
  for (const LineRow& row : kLineRows) {
    std::optional<std::string> value = row.value(view);
    if (!value) continue;
    Rule rule{"error", row.rule, row.layer, row.bt, row.message};
    if (row.prefixed) {
      emit(findings, rule, {prefix, *value});
    } else {
      emit(findings, rule, {*value});
    }
  }
  for (const ubl::AllowanceCharge& ac : line.allowancesCharges) {
    std::string_view kind = ac.isCharge ? "Zuschlags" : "Abschlags";
    if (!ac.amount) {
      emit(findings, {"error", ac.isCharge ? "BR-43" : "BR-41", "Pflichtangaben", ac.isCharge ? "BT-141" : "BT-136",
                      kLineAmountMissing},
           {prefix, kind});
    }
    if (!ac.reason && !ac.reasonCode) {
      emit(findings, {"error", ac.isCharge ? "BR-44" : "BR-42", "Pflichtangaben", std::nullopt, kLineReasonMissing},
           {prefix, kind});
    }
  }
  const ubl::Period& period = line.period;
  if (period.start && period.end && period.start->size() == 10 && period.end->size() == 10 &&
      *period.end < *period.start) {
    emit(findings, {"error", "BR-30", "Pflichtangaben", "BT-135", kLinePeriodReversed}, {prefix});
  }
  check_line_calc(line, prefix, findings);
}

struct DocumentRow {
  std::string_view allowance_rule;
  std::string_view charge_rule;
  std::string_view layer;
  std::optional<std::string_view> allowance_bt;
  std::optional<std::string_view> charge_bt;
  bool (*fails)(const ubl::AllowanceCharge&, const Flags&);
  std::string_view message;
};

const DocumentRow kDocumentRows[] = {
    {"BR-31", "BR-36", "Pflichtangaben", "BT-92", "BT-99",
     [](const ubl::AllowanceCharge& ac, const Flags&) { return !ac.amount; }, "Betrag für {} auf Belegebene fehlt."},
    {"BR-33", "BR-38", "Pflichtangaben", std::nullopt, std::nullopt,
     [](const ubl::AllowanceCharge& ac, const Flags&) { return !ac.reason && !ac.reasonCode; },
     "Grund für {} auf Belegebene fehlt."},
    {"BR-32", "BR-37", "Umsatzsteuer", "BT-95", "BT-102",
     [](const ubl::AllowanceCharge& ac, const Flags& flags) { return !ac.vatCategory && !flags.is_minimal_profile; },
     "USt-Kategorie für {} auf Belegebene fehlt."},
};

}  // namespace

void check_lines(const ubl::Invoice& invoice, Findings& findings) {
  const std::vector<InvoiceLine>& top = invoice.lines;
  std::size_t number = 0;
  for (const InvoiceLine* line : flatten_lines(top)) {
    // By identity in the tree: a sub-line with the id of a top-level line is still a sub-line.
    bool is_sub_line = top.empty() || std::less<>{}(line, top.data()) || !std::less<>{}(line, top.data() + top.size());
    std::size_t from = findings.size();
    bool is_group = !line->subLines.empty() || line->statusReason == "GROUP";
    check_line({*line, is_group, std::to_string(++number)}, findings);
    if (is_sub_line) soften_sub_line_findings(findings, from);
  }
}

void check_document_allowances_charges(const ubl::Invoice& invoice, const Flags& flags, Findings& findings) {
  for (const ubl::AllowanceCharge& ac : invoice.allowancesCharges) {
    std::string_view label = ac.isCharge ? "Zuschlag" : "Abschlag";
    for (const DocumentRow& row : kDocumentRows) {
      if (!row.fails(ac, flags)) continue;
      emit(findings,
           {"error", ac.isCharge ? row.charge_rule : row.allowance_rule, row.layer,
            ac.isCharge ? row.charge_bt : row.allowance_bt, row.message},
           {label});
    }
  }
}

}  // namespace quorvel::validate
