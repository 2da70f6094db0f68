// UBL invoice lines with their nested sub-lines, and allowances and charges at document
// and line level. Sub-lines are read with an explicit work list instead of recursion, so
// the nesting of a hostile file cannot exhaust the stack.
#include <array>
#include <vector>

#include "ubl/messages.hpp"
#include "ubl/row_reader.hpp"
#include "ubl/ubl_mapping.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::ubl {
namespace {

// Business terms of one kind of allowance or charge, in the order amount, base amount,
// percent, VAT category, VAT rate, reason, reason code; empty where the level has none.
using ChargeTerms = std::array<std::string_view, 7>;

constexpr ChargeTerms kDocumentAllowance{"BT-92", "BT-93", "BT-94", "BT-95", "BT-96", "BT-97", "BT-98"};
constexpr ChargeTerms kDocumentCharge{"BT-99", "BT-100", "BT-101", "BT-102", "BT-103", "BT-104", "BT-105"};
constexpr ChargeTerms kLineAllowance{"BT-136", "BT-137", "BT-138", "", "", "BT-139", "BT-140"};
constexpr ChargeTerms kLineCharge{"BT-141", "BT-142", "BT-143", "", "", "BT-144", "BT-145"};

// xs:boolean: "true" (any ASCII case) and "1" are a charge; everything else, "0" and
// "false" included, an allowance. Reading "1" as an allowance would flip the sign of the
// amount in every total.
bool is_charge_indicator(const std::optional<std::string>& text) {
  return text && (ascii_lower(*text) == "true" || *text == "1");
}

const std::array<TextRow<InvoiceLineValues>, 2> kLineHead{{
    {&InvoiceLineValues::netAmount, "cbc:LineExtensionAmount", "BT-131"},
    {&InvoiceLineValues::accountingRef, "cbc:AccountingCost", "BT-133"},
}};

const std::array<TextRow<InvoiceLineValues>, 2> kLineReferences{{
    {&InvoiceLineValues::orderLineRef, "cac:OrderLineReference/cbc:LineID", "BT-132"},
    {&InvoiceLineValues::objectId, "cac:DocumentReference/cbc:ID", "BT-128"},
}};

const std::array<TextRow<InvoiceLineValues>, 4> kItemHead{{
    {&InvoiceLineValues::description, "cbc:Description", "BT-154"},
    {&InvoiceLineValues::name, "cbc:Name", "BT-153"},
    {&InvoiceLineValues::buyerItemId, "cac:BuyersItemIdentification/cbc:ID", "BT-156"},
    {&InvoiceLineValues::sellerItemId, "cac:SellersItemIdentification/cbc:ID", "BT-155"},
}};

void read_item(xml::Node item, FieldList& fields, InvoiceLineValues& line) {
  read_rows(fields, item, line, kItemHead);
  line.standardId = identifier_by_path(fields, item, "cac:StandardItemIdentification/cbc:ID", "BT-157");
  line.originCountry = text_by_path(fields, item, "cac:OriginCountry/cbc:IdentificationCode", "BT-159");
  for (const xml::Node& code : select_path(item, "cac:CommodityClassification/cbc:ItemClassificationCode")) {
    std::optional<std::string> text = element_text(code);
    if (!text) continue;
    record_field(fields, "BT-158", *text, code);
    line.classifications.push_back(Identifier{std::move(*text), attribute_value(code, "listID")});
  }
  line.vatCategory = text_by_path(fields, item, "cac:ClassifiedTaxCategory/cbc:ID", "BT-151");
  line.vatRate = text_by_path(fields, item, "cac:ClassifiedTaxCategory/cbc:Percent", "BT-152");
  for (const xml::Node& property : children_by_step(item, "cac:AdditionalItemProperty")) {
    LineAttribute attribute;
    attribute.name = text_by_path(fields, property, "cbc:Name", "BT-160").value_or("");
    attribute.value = text_by_path(fields, property, "cbc:Value", "BT-161").value_or("");
    line.attributes.push_back(std::move(attribute));
  }
}

// BT-147 and BT-148 come from the price's first allowance or charge, whatever its
// indicator.
void read_price(xml::Node price, FieldList& fields, InvoiceLineValues& line) {
  line.netPrice = text_by_path(fields, price, "cbc:PriceAmount", "BT-146");
  if (const std::optional<xml::Node> base = first_by_path(price, "cbc:BaseQuantity")) {
    line.baseQuantity = text_by_path(fields, price, "cbc:BaseQuantity", "BT-149");
    line.baseUnit = attribute_value(*base, "unitCode");
  }
  if (const std::optional<xml::Node> discount = first_by_path(price, "cac:AllowanceCharge")) {
    line.priceDiscount = text_by_path(fields, *discount, "cbc:Amount", "BT-147");
    line.grossPrice = text_by_path(fields, *discount, "cbc:BaseAmount", "BT-148");
  }
}

// The values of one line element itself, its sub-lines not included.
void read_line_values(xml::Node line, FieldList& fields, bool is_credit_note, InvoiceLineValues& out) {
  out.id = text_by_path(fields, line, "cbc:ID", "BT-126");
  out.note = text_by_path(fields, line, "cbc:Note", "BT-127");
  const std::string_view quantity_step = is_credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity";
  if (const std::optional<xml::Node> quantity = first_by_path(line, quantity_step)) {
    out.quantity = text_by_path(fields, line, quantity_step, "BT-129");
    out.unit = attribute_value(*quantity, "unitCode");
  }
  read_rows(fields, line, out, kLineHead);
  if (const std::optional<xml::Node> period = first_by_path(line, "cac:InvoicePeriod")) {
    out.period.start = text_by_path(fields, *period, "cbc:StartDate", "BT-134");
    out.period.end = text_by_path(fields, *period, "cbc:EndDate", "BT-135");
  }
  read_rows(fields, line, out, kLineReferences);
  for (const xml::Node& element : children_by_step(line, "cac:AllowanceCharge")) {
    out.allowancesCharges.push_back(read_ubl_allowance_charge(element, fields, true));
  }
  if (const std::optional<xml::Node> item = first_by_path(line, "cac:Item")) read_item(*item, fields, out);
  if (const std::optional<xml::Node> price = first_by_path(line, "cac:Price")) read_price(*price, fields, out);
}

}  // namespace

AllowanceCharge read_ubl_allowance_charge(xml::Node element, FieldList& fields, bool is_line) {
  AllowanceCharge out;
  const std::optional<xml::Node> indicator = first_by_path(element, "cbc:ChargeIndicator");
  out.isCharge = indicator && is_charge_indicator(element_text(*indicator));
  const ChargeTerms& terms = is_line ? (out.isCharge ? kLineCharge : kLineAllowance)
                                     : (out.isCharge ? kDocumentCharge : kDocumentAllowance);
  out.amount = text_by_path(fields, element, "cbc:Amount", terms[0]);
  out.baseAmount = text_by_path(fields, element, "cbc:BaseAmount", terms[1]);
  out.percent = text_by_path(fields, element, "cbc:MultiplierFactorNumeric", terms[2]);
  if (!is_line) {
    out.vatCategory = text_by_path(fields, element, "cac:TaxCategory/cbc:ID", terms[3]);
    out.vatRate = text_by_path(fields, element, "cac:TaxCategory/cbc:Percent", terms[4]);
  }
  out.reason = text_by_path(fields, element, "cbc:AllowanceChargeReason", terms[5]);
  out.reasonCode = text_by_path(fields, element, "cbc:AllowanceChargeReasonCode", terms[6]);
  return out;
}

InvoiceLine read_ubl_line(xml::Node line, FieldList& fields, bool is_credit_note, std::string_view context,
                          std::vector<std::string>& warnings) {
  const std::string_view sub_step = is_credit_note ? "cac:SubCreditNoteLine" : "cac:SubInvoiceLine";
  struct Pending {
    xml::Node element;
    InvoiceLine* target;
    std::string_view context;  // kept in the list's texts
    std::size_t depth;  // 0 for the line itself
  };
  InvoiceLine top;
  // Last in, first out with the children pushed in reverse: the lines are read depth
  // first, each parent before its sub-lines, which is the order of the field records.
  std::vector<Pending> pending{{line, &top, context, 0}};
  bool cut = false;
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    fields.context = at.context;
    read_line_values(at.element, fields, is_credit_note, *at.target);
    const std::vector<xml::Node> subs = children_by_step(at.element, sub_step);
    if (subs.empty()) continue;
    if (at.depth == kMaxSubLineDepth) {
      if (!cut) warnings.push_back(quorvel::fill(messages::kSubLinesTooDeep, {at.context, std::to_string(kMaxSubLineDepth)}));
      cut = true;
      continue;
    }
    // Sized once before any pointer into it is queued, so the pointers stay valid.
    at.target->subLines.resize(subs.size());
    for (std::size_t k = subs.size(); k-- > 0;) {
      pending.push_back({subs[k], &at.target->subLines[k],
                         fields.texts->keep(quorvel::fill(messages::kSubLineContext, {at.context, std::to_string(k + 1)})),
                         at.depth + 1});
    }
  }
  fields.context = context;
  return top;
}

}  // namespace quorvel::ubl
