// invoice_to_json: nothing is computed, converted or sorted; absent values are null,
// except an identifier's scheme and a field record's context, which are left out.
#include "invoice_json.hpp"

#include <utility>

#include "platform/json/json.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

// With optional_text the key is written whether or not the value is there, so a reader finds the
// same set of keys in each record of a kind.
json optional_text(const ubl::OptText& text) { return platform::json::json_optional(text); }

json text(std::string_view value) { return platform::json::json_string(value); }

// Builds the array in the order of `items`, calling `writer` once per item. The writers are plain
// functions taking one record, so a new record kind needs only such a function to be listed.
template <class T, class Writer>
json list_of(const std::vector<T>& items, Writer writer) {
  // Starts as an array on purpose: a default-constructed json is null and would stay null for an
  // empty vector, where readers now get [].
  json array = json::array();
  for (const T& item : items) array.push_back(writer(item));
  return array;
}

json texts(const std::vector<std::string>& items) {
  json array = json::array();
  for (const std::string& item : items) array.push_back(text(item));
  return array;
}

// Both arms of the conditional have to be json, hence json(nullptr) and not a bare nullptr. A
// missing identifier is null as a whole, while one without a scheme is still an object holding its
// value.
json optional_identifier(const std::optional<ubl::Identifier>& identifier) {
  return identifier ? identifier_to_json(*identifier) : json(nullptr);
}

// For parties the model may lack altogether. A party that is present but has no details comes out
// as a full object of nulls and empty arrays, so the two cases stay distinguishable.
json optional_party(const std::optional<ubl::Party>& party) {
  return party ? party_to_json(*party) : json(nullptr);
}

json format_to_json(const ubl::FormatInfo& format) {
  json object = json::object();
  object["syntax"] = text(format.syntax);
  object["document"] = text(format.document);
  object["standard"] = text(format.standard);
  object["version"] = optional_text(format.version);
  object["profile"] = optional_text(format.profile);
  object["customizationId"] = optional_text(format.customizationId);
  object["businessProcess"] = optional_text(format.businessProcess);
  object["rootNamespace"] = text(format.rootNamespace);
  object["label"] = text(format.label);
  // This value and `extension` are assigned without text(), so their JSON type follows the type of
  // the model's field.
  object["einvoiceCapable"] = format.einvoiceCapable;
  object["extension"] = format.extension;
  return object;
}

json note_to_json(const ubl::Note& note) {
  // The braces make an object because each inner list is a pair that begins with a string. Adding
  // an entry of another shape would silently turn the whole result into an array.
  return json{{"subject", optional_text(note.subject)}, {"text", text(note.text)}};
}

json preceding_to_json(const ubl::PrecedingInvoice& preceding) {
  return json{{"id", text(preceding.id)}, {"date", optional_text(preceding.date)}};
}

// The invoice holds its delivery by value, so this object is written even when nothing is known
// about it: name, locationId and date are then null, and address is an object of nulls.
json delivery_to_json(const ubl::Delivery& delivery) {
  json object = json::object();
  object["name"] = optional_text(delivery.name);
  object["locationId"] = optional_identifier(delivery.locationId);
  object["date"] = optional_text(delivery.date);
  object["address"] = address_to_json(delivery.address);
  return object;
}

json transfer_to_json(const ubl::CreditTransfer& transfer) {
  json object = json::object();
  object["iban"] = optional_text(transfer.iban);
  object["accountName"] = optional_text(transfer.accountName);
  object["bic"] = optional_text(transfer.bic);
  return object;
}

json payment_means_to_json(const ubl::PaymentMeans& means) {
  json object = json::object();
  object["code"] = optional_text(means.code);
  object["text"] = optional_text(means.text);
  // Empty for a means that names no transfer, such as one with only card details; readers can loop
  // over it without a null test.
  object["transfers"] = list_of(means.transfers, transfer_to_json);
  object["cardNumber"] = optional_text(means.cardNumber);
  object["cardHolder"] = optional_text(means.cardHolder);
  object["mandateId"] = optional_text(means.mandateId);
  object["debitedAccount"] = optional_text(means.debitedAccount);
  return object;
}

// Nests two lists: payment holds `means`, and each of these holds its own `transfers`. The due
// date and the terms belong to the payment as a whole, not to a single means.
json payment_to_json(const ubl::Payment& payment) {
  json object = json::object();
  object["means"] = list_of(payment.means, payment_means_to_json);
  object["remittanceInfo"] = optional_text(payment.remittanceInfo);
  object["creditorId"] = optional_text(payment.creditorId);
  object["terms"] = texts(payment.terms);
  object["dueDate"] = optional_text(payment.dueDate);
  return object;
}

// Amounts go out as text and not as JSON numbers, so an amount such as "100.00" keeps its two
// decimals and no binary rounding can creep in.
json totals_to_json(const ubl::Totals& totals) {
  json object = json::object();
  object["lineTotal"] = optional_text(totals.lineTotal);
  object["allowanceTotal"] = optional_text(totals.allowanceTotal);
  object["chargeTotal"] = optional_text(totals.chargeTotal);
  object["taxExclusive"] = optional_text(totals.taxExclusive);
  object["taxTotal"] = optional_text(totals.taxTotal);
  object["taxTotalTaxCurrency"] = optional_text(totals.taxTotalTaxCurrency);
  object["taxInclusive"] = optional_text(totals.taxInclusive);
  object["prepaid"] = optional_text(totals.prepaid);
  object["rounding"] = optional_text(totals.rounding);
  object["payable"] = optional_text(totals.payable);
  return object;
}

json tax_subtotal_to_json(const ubl::TaxSubtotal& subtotal) {
  json object = json::object();
  object["taxable"] = optional_text(subtotal.taxable);
  object["tax"] = optional_text(subtotal.tax);
  object["category"] = optional_text(subtotal.category);
  object["rate"] = optional_text(subtotal.rate);
  object["exemptionReason"] = optional_text(subtotal.exemptionReason);
  object["exemptionCode"] = optional_text(subtotal.exemptionCode);
  return object;
}

// Describes the attachment without its bytes: hasContent, size and sha256 are what the JSON says
// about the content.
json attachment_to_json(const ubl::Attachment& attachment) {
  json object = json::object();
  object["id"] = optional_text(attachment.id);
  object["description"] = optional_text(attachment.description);
  object["uri"] = optional_text(attachment.uri);
  object["filename"] = optional_text(attachment.filename);
  object["mime"] = optional_text(attachment.mime);
  // A number, so optional_text does not fit. The test is for presence, not for the value: a size
  // of 0 is written as 0, and only an unknown size becomes null.
  object["size"] = attachment.size ? json(*attachment.size) : json(nullptr);
  object["sha256"] = optional_text(attachment.sha256);
  object["hasContent"] = attachment.hasContent;
  return object;
}

json attribute_to_json(const ubl::LineAttribute& attribute) {
  return json{{"name", text(attribute.name)}, {"value", text(attribute.value)}};
}

json field_record_to_json(const ubl::FieldRecord& record) {
  json object = json::object();
  object["bt"] = text(record.bt);
  object["label"] = text(record.label);
  object["value"] = text(record.value);
  // The path comes from a call on the record, unlike its neighbours, which are plain fields.
  object["path"] = text(record.path());
  // The test has to guard the whole assignment, since operator[] on a json object creates the key
  // as soon as it is used.
  if (record.context) object["context"] = text(*record.context);
  return object;
}

// One line's own values; `subLines` is filled by the caller's walk.
json line_values_to_json(const ubl::InvoiceLine& line) {
  json object = json::object();
  object["id"] = optional_text(line.id);
  object["note"] = optional_text(line.note);
  object["objectId"] = optional_text(line.objectId);
  object["quantity"] = optional_text(line.quantity);
  object["unit"] = optional_text(line.unit);
  object["netAmount"] = optional_text(line.netAmount);
  object["orderLineRef"] = optional_text(line.orderLineRef);
  object["accountingRef"] = optional_text(line.accountingRef);
  object["period"] = period_to_json(line.period);
  object["allowancesCharges"] = list_of(line.allowancesCharges, allowance_charge_to_json);
  object["netPrice"] = optional_text(line.netPrice);
  object["priceDiscount"] = optional_text(line.priceDiscount);
  object["grossPrice"] = optional_text(line.grossPrice);
  object["baseQuantity"] = optional_text(line.baseQuantity);
  object["baseUnit"] = optional_text(line.baseUnit);
  object["vatCategory"] = optional_text(line.vatCategory);
  object["vatRate"] = optional_text(line.vatRate);
  object["name"] = optional_text(line.name);
  object["description"] = optional_text(line.description);
  object["sellerItemId"] = optional_text(line.sellerItemId);
  object["buyerItemId"] = optional_text(line.buyerItemId);
  object["standardId"] = optional_identifier(line.standardId);
  object["classifications"] = list_of(line.classifications, identifier_to_json);
  object["originCountry"] = optional_text(line.originCountry);
  object["attributes"] = list_of(line.attributes, attribute_to_json);
  // Has to be an array already: write_line_tree takes it by get_ref as an array, which throws on
  // null. A line without sub-lines keeps it as [].
  object["subLines"] = json::array();
  object["statusReason"] = optional_text(line.statusReason);
  return object;
}

// Writes `lines` into `target` (an array) with all their sub-lines. Each array is
// sized once before its elements are filled, so the element addresses kept in the
// work list stay valid.
void write_line_tree(const std::vector<ubl::InvoiceLine>& lines, json& target) {
  // Pairs each line still to be written with the element that receives it. Both pointers are
  // borrowed, so neither the model nor the target array may be changed from outside during the
  // walk.
  std::vector<std::pair<const ubl::InvoiceLine*, json*>> work;
  auto schedule = [&work](const std::vector<ubl::InvoiceLine>& children, json& array) {
    // Three children turn [] into [null, null, null]; each null is replaced when its entry is
    // taken from the work list.
    array.get_ref<json::array_t&>().resize(children.size());
    // Pushed from last to first because the list is taken from its end: for two children index 1
    // goes in, then index 0, and index 0 comes out first. Testing before decrementing keeps the
    // unsigned index from wrapping and skips an empty list. The output order rests on the slots,
    // not on this visiting order.
    for (std::size_t i = children.size(); i-- > 0;) work.emplace_back(&children[i], &array[i]);
  };
  schedule(lines, target);
  while (!work.empty()) {
    // Copies the two pointers out. A reference to the entry would dangle after pop_back, and
    // schedule may also reallocate the list.
    auto [line, slot] = work.back();
    work.pop_back();
    *slot = line_values_to_json(*line);
    // Must follow the assignment to *slot, which replaces the element's whole value and would wipe
    // out sub-lines placed there before. It also creates the array that is sized here. For a line
    // with children A and B, where A has child A1, the order is A, A1, B.
    schedule(line->subLines, (*slot)["subLines"]);
  }
}

}  // namespace

// Declared in the header, as are the other writers from here on, which lets the helpers above call
// them before their definitions.
json identifier_to_json(const ubl::Identifier& identifier) {
  json object = json::object();
  object["value"] = text(identifier.value);
  if (identifier.scheme) object["scheme"] = text(*identifier.scheme);
  return object;
}

// An address without any details is an object of seven nulls, not null, so a reader can go to a
// member without testing the address first.
json address_to_json(const ubl::Address& address) {
  json object = json::object();
  object["line1"] = optional_text(address.line1);
  object["line2"] = optional_text(address.line2);
  object["line3"] = optional_text(address.line3);
  object["city"] = optional_text(address.city);
  object["postcode"] = optional_text(address.postcode);
  object["subdivision"] = optional_text(address.subdivision);
  object["country"] = optional_text(address.country);
  return object;
}

json contact_to_json(const ubl::Contact& contact) {
  json object = json::object();
  object["name"] = optional_text(contact.name);
  object["phone"] = optional_text(contact.phone);
  object["email"] = optional_text(contact.email);
  return object;
}

json period_to_json(const ubl::Period& period) {
  return json{{"start", optional_text(period.start)}, {"end", optional_text(period.end)}};
}

// Serves seller and buyer directly, and payee and tax representative through optional_party, so a
// change here shows in all four.
json party_to_json(const ubl::Party& party) {
  json object = json::object();
  object["name"] = optional_text(party.name);
  object["tradingName"] = optional_text(party.tradingName);
  object["ids"] = list_of(party.ids, identifier_to_json);
  object["legalId"] = optional_identifier(party.legalId);
  object["vatId"] = optional_text(party.vatId);
  object["taxRegId"] = optional_text(party.taxRegId);
  object["legalInfo"] = optional_text(party.legalInfo);
  object["endpoint"] = optional_identifier(party.endpoint);
  object["address"] = address_to_json(party.address);
  object["contact"] = contact_to_json(party.contact);
  return object;
}

// Used for the entries of the whole invoice and for those of a single line. Only isCharge tells a
// charge from an allowance; the amount is written as the model holds it, with no sign added.
json allowance_charge_to_json(const ubl::AllowanceCharge& entry) {
  json object = json::object();
  object["isCharge"] = entry.isCharge;
  object["amount"] = optional_text(entry.amount);
  object["baseAmount"] = optional_text(entry.baseAmount);
  object["percent"] = optional_text(entry.percent);
  object["vatCategory"] = optional_text(entry.vatCategory);
  object["vatRate"] = optional_text(entry.vatRate);
  object["reason"] = optional_text(entry.reason);
  object["reasonCode"] = optional_text(entry.reasonCode);
  return object;
}

json invoice_line_to_json(const ubl::InvoiceLine& line) {
  // Writes the line's own values first, as this creates the "subLines" array that the walk then
  // fills in place.
  json object = line_values_to_json(line);
  write_line_tree(line.subLines, object["subLines"]);
  return object;
}

json invoice_to_json(const ubl::Invoice& invoice) {
  // nlohmann::json keeps an object's keys sorted, so the order of the assignments below does not
  // show in the output and can be changed freely.
  json object = json::object();
  object["format"] = format_to_json(invoice.format);
  object["number"] = optional_text(invoice.number);
  object["issueDate"] = optional_text(invoice.issueDate);
  object["typeCode"] = optional_text(invoice.typeCode);
  object["currency"] = optional_text(invoice.currency);
  object["taxCurrency"] = optional_text(invoice.taxCurrency);
  object["taxPointDate"] = optional_text(invoice.taxPointDate);
  object["taxPointCode"] = optional_text(invoice.taxPointCode);
  object["buyerReference"] = optional_text(invoice.buyerReference);
  object["projectRef"] = optional_text(invoice.projectRef);
  object["contractRef"] = optional_text(invoice.contractRef);
  object["orderRef"] = optional_text(invoice.orderRef);
  object["salesOrderRef"] = optional_text(invoice.salesOrderRef);
  object["receivingAdviceRef"] = optional_text(invoice.receivingAdviceRef);
  object["despatchAdviceRef"] = optional_text(invoice.despatchAdviceRef);
  object["tenderRef"] = optional_text(invoice.tenderRef);
  object["invoicedObject"] = optional_text(invoice.invoicedObject);
  object["buyerAccountingRef"] = optional_text(invoice.buyerAccountingRef);
  object["notes"] = list_of(invoice.notes, note_to_json);
  object["preceding"] = list_of(invoice.preceding, preceding_to_json);
  object["seller"] = party_to_json(invoice.seller);
  object["buyer"] = party_to_json(invoice.buyer);
  object["payee"] = optional_party(invoice.payee);
  object["taxRepresentative"] = optional_party(invoice.taxRepresentative);
  object["delivery"] = delivery_to_json(invoice.delivery);
  object["invoicingPeriod"] = period_to_json(invoice.invoicingPeriod);
  object["payment"] = payment_to_json(invoice.payment);
  object["allowancesCharges"] = list_of(invoice.allowancesCharges, allowance_charge_to_json);
  object["totals"] = totals_to_json(invoice.totals);
  object["vat"] = list_of(invoice.vat, tax_subtotal_to_json);
  object["attachments"] = list_of(invoice.attachments, attachment_to_json);
  object["lines"] = json::array();
  // Fills the array made just above, which has to exist first. An invoice without lines leaves it
  // as [], and sub-lines appear inside their parent line, not as further entries here.
  write_line_tree(invoice.lines, object["lines"]);
  object["fields"] = list_of(invoice.fields, field_record_to_json);
  // Plain texts in the order the model holds them, [] when there are none.
  object["parseWarnings"] = texts(invoice.parseWarnings);
  return object;
}

}  // namespace quorvel::app
