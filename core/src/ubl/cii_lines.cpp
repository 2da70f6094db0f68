// The invoice lines of a CII transaction: one InvoiceLine per line item, read with the
// context "Position n", then hung into the line tree by their parent line ids
// (cii_line_tree.cpp).
#include <string>

#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {

namespace {

// Copies the parts of each line item into an InvoiceLine and records most of the values under
// their business terms on the way. read_cii_lines goes through a table that pairs an element path
// with a reader, so a reader runs only when its element exists and an absent block leaves its
// members untouched. The readers share the field list and the line being filled; the two price
// readers also share the base quantity, which makes their order significant. The finished flat
// list is nested only after every item has been read.
void read_line_document(xml::Node document, FieldList& fields, InvoiceLine& line) {
  line.id = text_by_path(fields, document, "ram:LineID", "BT-126");
  // The parent id and the status reason are read without the field list, so they reach the line
  // but leave no recorded field.
  line.parentLineId = text_at(document, "ram:ParentLineID");
  line.statusReason = text_at(document, "ram:LineStatusReasonCode");
  line.note = joined_text(fields, document, "ram:IncludedNote/ram:Content", "BT-127");
}

// Single values come from the first matching element, while characteristics and class codes are
// collected as lists in the order in which they are found.
void read_product(xml::Node product, FieldList& fields, InvoiceLine& line) {
  if (std::optional<xml::Node> global = first_by_path(product, "ram:GlobalID")) {
    line.standardId = read_identifier(fields, *global, "BT-157");
  }
  static constexpr std::array<TextRow<InvoiceLineValues>, 4> kRows{{
      {&InvoiceLineValues::sellerItemId, "ram:SellerAssignedID", "BT-155"},
      {&InvoiceLineValues::buyerItemId, "ram:BuyerAssignedID", "BT-156"},
      {&InvoiceLineValues::name, "ram:Name", "BT-153"},
      {&InvoiceLineValues::description, "ram:Description", "BT-154"},
  }};
  read_rows<InvoiceLineValues>(fields, product, line, kRows);
  for (xml::Node characteristic : children_by_step(product, "ram:ApplicableProductCharacteristic")) {
    LineAttribute attribute;
    struct Part {
      std::string_view step;
      std::string_view bt;
      std::string LineAttribute::*member;
    };
    // The table fixes the order of recording: the name comes before the value, whatever their
    // order in the document.
    static constexpr Part kParts[] = {{"ram:Description", "BT-160", &LineAttribute::name},
                                      {"ram:Value", "BT-161", &LineAttribute::value}};
    for (const Part& part : kParts) {
      std::optional<xml::Node> element = first_by_path(characteristic, part.step);
      if (!element) continue;
      if (OptText text = element_text(*element)) {
        record_field(fields, part.bt, *text, *element);
        attribute.*part.member = std::move(*text);
      }
    }
    // Added even when a part is missing, so the line has one attribute per characteristic element;
    // the missing member stays as it was constructed.
    line.attributes.push_back(std::move(attribute));
  }
  for (xml::Node code : select_path(product, "ram:DesignatedProductClassification/ram:ClassCode")) {
    OptText text = element_text(code);
    if (!text) continue;
    // Recorded before the text is moved into the classification below.
    record_field(fields, "BT-158", *text, code);
    // The list identifier is kept as written; only a missing or empty one is absent.
    OptText scheme;
    if (std::optional<std::string_view> list_id = code.attribute("listID"); list_id && !list_id->empty()) {
      scheme = std::string(*list_id);
    }
    line.classifications.push_back(Identifier{std::move(*text), std::move(scheme)});
  }
  line.originCountry = text_by_path(fields, product, "ram:OriginTradeCountry/ram:ID", "BT-159");
}

void read_gross_price(xml::Node price, FieldList& fields, InvoiceLine& line) {
  line.grossPrice = text_by_path(fields, price, "ram:ChargeAmount", "BT-148");
  // The first allowance on the gross price is the price discount; charges are passed
  // over. Unlike a document allowance, only the exact lower-case "true" (and, as for
  // xs:boolean, "1") marks a charge here.
  for (xml::Node element : children_by_step(price, "ram:AppliedTradeAllowanceCharge")) {
    // A missing indicator equals neither value, so the element counts as an allowance, as does one
    // with "TRUE".
    const OptText indicator = text_at(element, "ram:ChargeIndicator/udt:Indicator");
    if (indicator == "true" || indicator == "1") continue;
    line.priceDiscount = text_by_path(fields, element, "ram:ActualAmount", "BT-147");
    // An allowance without an amount does not end the search. Given a charge, an allowance with no
    // amount and an allowance of 2.00, the discount is 2.00.
    if (line.priceDiscount) break;
  }
  // A provisional base quantity, so it is not recorded as BT-149. It stands only if the net price
  // brings none of its own.
  if (std::optional<xml::Node> basis = first_by_path(price, "ram:BasisQuantity")) {
    line.baseQuantity = element_text(*basis);
    line.baseUnit = attribute_value(*basis, "unitCode");
  }
}

// Runs after read_gross_price and overrides its base quantity: with 100 on the gross price and 10
// on the net price, the line ends with 10. Without a net quantity text it returns early, and the
// gross quantity and unit both stay.
void read_net_price(xml::Node price, FieldList& fields, InvoiceLine& line) {
  line.netPrice = text_by_path(fields, price, "ram:ChargeAmount", "BT-146");
  std::optional<xml::Node> basis = first_by_path(price, "ram:BasisQuantity");
  if (!basis) return;
  OptText quantity = element_text(*basis);
  if (!quantity) return;
  record_field(fields, "BT-149", *quantity, *basis);
  line.baseQuantity = std::move(quantity);
  // Replaced together with the quantity, even if the attribute is missing, so that a net quantity
  // is never paired with the unit of the gross price.
  line.baseUnit = attribute_value(*basis, "unitCode");
}

void read_line_agreement(xml::Node agreement, FieldList& fields, InvoiceLine& line) {
  line.orderLineRef = text_by_path(fields, agreement, "ram:BuyerOrderReferencedDocument/ram:LineID", "BT-132");
  if (std::optional<xml::Node> gross = first_by_path(agreement, "ram:GrossPriceProductTradePrice")) {
    read_gross_price(*gross, fields, line);
  }
  // Must follow the gross price, whose base quantity is only the fallback.
  if (std::optional<xml::Node> net = first_by_path(agreement, "ram:NetPriceProductTradePrice")) {
    read_net_price(*net, fields, line);
  }
}

void read_line_delivery(xml::Node delivery, FieldList& fields, InvoiceLine& line) {
  std::optional<xml::Node> quantity = first_by_path(delivery, "ram:BilledQuantity");
  if (!quantity) return;
  if (OptText text = element_text(*quantity)) {
    record_field(fields, "BT-129", *text, *quantity);
    line.quantity = std::move(text);
  }
  // Taken from the element itself, so the unit is kept even when the quantity has no text.
  line.unit = attribute_value(*quantity, "unitCode");
}

// Reads only the first tax, period and summation element, but every allowance or charge of the
// line.
void read_line_settlement(xml::Node settlement, FieldList& fields, InvoiceLine& line) {
  if (std::optional<xml::Node> tax = first_by_path(settlement, "ram:ApplicableTradeTax")) {
    static constexpr std::array<TextRow<InvoiceLineValues>, 2> kRows{{
      {&InvoiceLineValues::vatCategory, "ram:CategoryCode", "BT-151"},
      {&InvoiceLineValues::vatRate, "ram:RateApplicablePercent|ram:ApplicablePercent", "BT-152"},
  }};
    read_rows<InvoiceLineValues>(fields, *tax, line, kRows);
  }
  if (std::optional<xml::Node> period = first_by_path(settlement, "ram:BillingSpecifiedPeriod")) {
    line.period.start = date_by_path(fields, *period, "ram:StartDateTime/udt:DateTimeString", "BT-134");
    line.period.end = date_by_path(fields, *period, "ram:EndDateTime/udt:DateTimeString", "BT-135");
  }
  for (xml::Node element : children_by_step(settlement, "ram:SpecifiedTradeAllowanceCharge")) {
    line.allowancesCharges.push_back(read_cii_allowance_charge(element, fields, true));
  }
  if (std::optional<xml::Node> summation = first_by_path(
          settlement,
          "ram:SpecifiedTradeSettlementLineMonetarySummation|ram:SpecifiedTradeSettlementMonetarySummation")) {
    line.netAmount = text_by_path(fields, *summation, "ram:LineTotalAmount", "BT-131");
  }
  for (xml::Node document : children_by_step(settlement, "ram:AdditionalReferencedDocument")) {
    // A document without a type code is skipped too, since an absent value differs from "130". The
    // loop does not stop at a match, so the last matching document sets the object id.
    if (text_at(document, "ram:TypeCode") != "130") continue;
    line.objectId = text_by_path(fields, document, "ram:IssuerAssignedID|ram:ID", "BT-128");
  }
  line.accountingRef =
      text_by_path(fields, settlement, "ram:ReceivableSpecifiedTradeAccountingAccount/ram:ID", "BT-133");
}

// The blocks of one line item, each read when its element is present.
struct LineBlock {
  std::string_view step;
  void (*read)(xml::Node, FieldList&, InvoiceLine&);
};

// Blocks are read in table order, not document order, which also fixes the order of the recorded
// fields within a line. Where a path joins two names with "|", either element feeds the same
// reader.
constexpr LineBlock kLineBlocks[] = {
    {"ram:AssociatedDocumentLineDocument", read_line_document},
    {"ram:SpecifiedTradeProduct", read_product},
    {"ram:SpecifiedLineTradeAgreement|ram:SpecifiedSupplyChainTradeAgreement", read_line_agreement},
    {"ram:SpecifiedLineTradeDelivery|ram:SpecifiedSupplyChainTradeDelivery", read_line_delivery},
    {"ram:SpecifiedLineTradeSettlement|ram:SpecifiedSupplyChainTradeSettlement", read_line_settlement},
};

}  // namespace

// Positions count the flat list from 1, so a sub-line carries its place in the document rather
// than its place under its parent.
void read_cii_lines(xml::Node transaction, FieldList& fields, Invoice& invoice) {
  std::vector<xml::Node> items = children_by_step(transaction, "ram:IncludedSupplyChainTradeLineItem");
  std::vector<InvoiceLine> flat;
  flat.reserve(items.size());
  read_lines(fields, items.size(), [&](std::size_t n) {
    // Set before any block is read; the first item has n = 0 and becomes "Position 1".
    fields.set_context("Position " + std::to_string(n + 1));
    InvoiceLine& line = flat.emplace_back();
    for (const LineBlock& block : kLineBlocks) {
      if (std::optional<xml::Node> element = first_by_path(items[n], block.step)) block.read(*element, fields, line);
    }
  });
  // Clears the last position so that it does not stay set for whatever is recorded after the
  // lines.
  fields.context.reset();
  // Needs the complete list in document order: a line whose parent id matches no earlier line
  // stays at the top level. With ids 1 and 2, where 2 names 1 as its parent, the invoice gets one
  // line holding one sub-line.
  invoice.lines = place_cii_lines(std::move(flat));
}

}  // namespace quorvel::ubl
