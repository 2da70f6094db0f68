// The UBL mapping's document level: header, notes, references, attachments, parties,
// delivery, payment, VAT totals and document totals, in the order their values are
// recorded. Lines and allowances/charges are read in ubl_lines.cpp.
#include "ubl/ubl_mapping.hpp"

#include <algorithm>
#include <array>

#include "ubl/messages.hpp"
#include "ubl/row_reader.hpp"
#include "platform/text/unicode.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::ubl {
namespace {

// read_rows works through a table from top to bottom, so the row order is also the order of the
// field records. The type code and the notes are read between this table and kHeaderAfterNotes,
// which is why the header is split in two.
const std::array<TextRow<Invoice>, 2> kHeaderAfterCustomization{{
    {&Invoice::number, "cbc:ID", "BT-1"},
    {&Invoice::issueDate, "cbc:IssueDate", "BT-2"},
}};

// The two currencies read here must be in the invoice before read_tax_totals runs, because it
// compares each amount's currency with them.
const std::array<TextRow<Invoice>, 5> kHeaderAfterNotes{{
    {&Invoice::taxPointDate, "cbc:TaxPointDate", "BT-7"},
    {&Invoice::currency, "cbc:DocumentCurrencyCode", "BT-5"},
    {&Invoice::taxCurrency, "cbc:TaxCurrencyCode", "BT-6"},
    {&Invoice::buyerAccountingRef, "cbc:AccountingCost", "BT-19"},
    {&Invoice::buyerReference, "cbc:BuyerReference", "BT-10"},
}};

const std::array<TextRow<Invoice>, 5> kDocumentReferences{{
    {&Invoice::despatchAdviceRef, "cac:DespatchDocumentReference/cbc:ID", "BT-16"},
    {&Invoice::receivingAdviceRef, "cac:ReceiptDocumentReference/cbc:ID", "BT-15"},
    {&Invoice::tenderRef, "cac:OriginatorDocumentReference/cbc:ID", "BT-17"},
    {&Invoice::contractRef, "cac:ContractDocumentReference/cbc:ID", "BT-12"},
    {&Invoice::projectRef, "cac:ProjectReference/cbc:ID", "BT-11"},
}};

// Applied once per cac:TaxSubtotal, so each subtotal becomes one VAT breakdown entry, with absent
// values left empty.
const std::array<TextRow<TaxSubtotal>, 6> kTaxSubtotal{{
    {&TaxSubtotal::taxable, "cbc:TaxableAmount", "BT-116"},
    {&TaxSubtotal::tax, "cbc:TaxAmount", "BT-117"},
    {&TaxSubtotal::category, "cac:TaxCategory/cbc:ID", "BT-118"},
    {&TaxSubtotal::rate, "cac:TaxCategory/cbc:Percent", "BT-119"},
    {&TaxSubtotal::exemptionCode, "cac:TaxCategory/cbc:TaxExemptionReasonCode", "BT-121"},
    {&TaxSubtotal::exemptionReason, "cac:TaxCategory/cbc:TaxExemptionReason", "BT-120"},
}};

// BT-110 and BT-111 have no row here: they stand in cac:TaxTotal and are filled by
// read_tax_totals.
const std::array<TextRow<Totals>, 8> kMonetaryTotal{{
    {&Totals::lineTotal, "cbc:LineExtensionAmount", "BT-106"},
    {&Totals::taxExclusive, "cbc:TaxExclusiveAmount", "BT-109"},
    {&Totals::taxInclusive, "cbc:TaxInclusiveAmount", "BT-112"},
    {&Totals::allowanceTotal, "cbc:AllowanceTotalAmount", "BT-107"},
    {&Totals::chargeTotal, "cbc:ChargeTotalAmount", "BT-108"},
    {&Totals::prepaid, "cbc:PrepaidAmount", "BT-113"},
    {&Totals::rounding, "cbc:PayableRoundingAmount", "BT-114"},
    {&Totals::payable, "cbc:PayableAmount", "BT-115"},
}};

// Explicit ASCII ranges do not depend on the locale, and they reject the bytes of multi-byte UTF-8
// characters, which may be negative as char.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A leading "#code#" of one to three ASCII letters or digits is the note's subject.
Note split_note(const std::string& text) {
  if (text.size() >= 2 && text[0] == '#') {
    const std::size_t second = text.find('#', 1);
    // `second` is the index of the closing "#", so the code has second - 1 characters and 2 to 4
    // means one to three of them. "#AAI# Text" has its second "#" at index 4, which gives the
    // subject "AAI" and the text "Text". "##" has it at index 1 and is no subject.
    if (second != std::string::npos && second >= 2 && second <= 4 &&
        std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(second), is_ascii_alnum)) {
      // When nothing follows the closing "#", substr starts exactly at the end, which is allowed,
      // and the note's text is empty.
      return Note{text.substr(1, second - 1), std::string(platform::text::trim_white_space(std::string_view(text).substr(second + 1)))};
    }
  }
  // Without a valid marker the whole text is kept, any "#" included.
  return Note{std::nullopt, text};
}

void read_notes(xml::Node root, FieldList& fields, Invoice& invoice) {
  for (const xml::Node& note : children_by_step(root, "cbc:Note")) {
    std::optional<std::string> text = element_text(note);
    if (!text) continue;
    // The field record shows the note as written, marker included; only the model's Note is split
    // into subject and text.
    record_field(fields, "BT-22", *text, note);
    invoice.notes.push_back(split_note(*text));
  }
}

void read_additional_references(xml::Node root, FieldList& fields, Invoice& invoice) {
  for (const xml::Node& reference : children_by_step(root, "cac:AdditionalDocumentReference")) {
    // Type code 130 marks the invoiced object, which never becomes an attachment. With several
    // such references the last one decides BT-18. The type code itself is looked up without a
    // field record.
    if (text_at(reference, "cbc:DocumentTypeCode") == "130") {
      invoice.invoicedObject = text_by_path(fields, reference, "cbc:ID", "BT-18");
      continue;
    }
    Attachment attachment;
    attachment.id = text_by_path(fields, reference, "cbc:ID", "BT-122");
    attachment.description = text_by_path(fields, reference, "cbc:DocumentDescription", "BT-123");
    attachment.uri = text_by_path(fields, reference, "cac:Attachment/cac:ExternalReference/cbc:URI", "BT-124");
    if (const std::optional<xml::Node> object =
            first_of_path(reference, "cac:Attachment/cbc:EmbeddedDocumentBinaryObject")) {
      // Both attributes are set before decode_attachment receives the record, and the record joins
      // the list only after that call.
      attachment.mime = attribute_value(*object, "mimeCode");
      attachment.filename = attribute_value(*object, "filename");
      decode_attachment(invoice, attachment, *object, fields);
    }
    // Appended with or without an embedded object, so a reference that has just an identifier or a
    // URI is kept too.
    invoice.attachments.push_back(std::move(attachment));
  }
}

// The payee's SEPA identifier is the creditor identifier (BT-90), not a payee identifier.
void read_payee(xml::Node payee_element, FieldList& fields, Invoice& invoice) {
  // Filled locally and moved into the optional at the end: invoice.payee is set whenever the
  // element exists, even if no value was found in it.
  Party payee;
  payee.name = text_by_path(fields, payee_element, "cac:PartyName/cbc:Name", "BT-59");
  for (const xml::Node& id : select_path(payee_element, "cac:PartyIdentification/cbc:ID")) {
    // An exact comparison; an identifier without a schemeID does not match and is read as BT-60.
    if (attribute_value(id, "schemeID") == "SEPA") {
      // A SEPA identifier without text is dropped and does not fall through to BT-60. With several
      // that have text, the last one is kept.
      if (std::optional<std::string> text = element_text(id)) {
        // Has to come before the next line, which moves the text away.
        record_field(fields, "BT-90", *text, id);
        invoice.payment.creditorId = std::move(text);
      }
    } else if (std::optional<Identifier> identifier = read_identifier(fields, id, "BT-60")) {
      payee.ids.push_back(std::move(*identifier));
    }
  }
  payee.legalId = identifier_by_path(fields, payee_element, "cac:PartyLegalEntity/cbc:CompanyID", "BT-61");
  invoice.payee = std::move(payee);
}

void read_tax_representative(xml::Node element, FieldList& fields, Invoice& invoice) {
  Party representative;
  representative.name = text_by_path(fields, element, "cac:PartyName/cbc:Name", "BT-62");
  // Read without a look at the tax scheme id, unlike the seller's and buyer's schemes in
  // read_party_tax_schemes.
  representative.vatId = text_by_path(fields, element, "cac:PartyTaxScheme/cbc:CompanyID", "BT-63");
  if (const std::optional<xml::Node> address = first_by_path(element, "cac:PostalAddress")) {
    representative.address = read_ubl_address(*address, fields, kTaxRepresentativeAddress);
  }
  invoice.taxRepresentative = std::move(representative);
}

// Writes straight into the invoice's delivery, which is not optional: a document without
// cac:Delivery leaves it with empty values.
void read_delivery(xml::Node element, FieldList& fields, Delivery& delivery) {
  delivery.date = text_by_path(fields, element, "cbc:ActualDeliveryDate", "BT-72");
  delivery.locationId = identifier_by_path(fields, element, "cac:DeliveryLocation/cbc:ID", "BT-71");
  if (const std::optional<xml::Node> address = first_of_path(element, "cac:DeliveryLocation/cac:Address")) {
    delivery.address = read_ubl_address(*address, fields, kDeliveryAddress);
  }
  delivery.name = text_by_path(fields, element, "cac:DeliveryParty/cac:PartyName/cbc:Name", "BT-70");
}

void read_payment_means(xml::Node root, FieldList& fields, Payment& payment) {
  for (const xml::Node& element : children_by_step(root, "cac:PaymentMeans")) {
    PaymentMeans means;
    // The code's "name" attribute (BT-82) is taken only when the code element exists, and it gets
    // no field record.
    if (const std::optional<xml::Node> code = first_by_path(element, "cbc:PaymentMeansCode")) {
      means.code = text_by_path(fields, element, "cbc:PaymentMeansCode", "BT-81");
      means.text = attribute_value(*code, "name");
    }
    // BT-83 exists once per invoice, while cac:PaymentMeans may repeat. The first one with a
    // payment identifier supplies it; after that, further cbc:PaymentID elements are neither read
    // nor recorded.
    if (!payment.remittanceInfo) payment.remittanceInfo = text_by_path(fields, element, "cbc:PaymentID", "BT-83");
    // One transfer per account, so IBAN, account name and BIC of the same account stay together.
    // An account without any of them still gives an entry.
    for (const xml::Node& account : children_by_step(element, "cac:PayeeFinancialAccount")) {
      CreditTransfer transfer;
      transfer.iban = text_by_path(fields, account, "cbc:ID", "BT-84");
      transfer.accountName = text_by_path(fields, account, "cbc:Name", "BT-85");
      transfer.bic = text_by_path(fields, account, "cac:FinancialInstitutionBranch/cbc:ID", "BT-86");
      means.transfers.push_back(std::move(transfer));
    }
    if (const std::optional<xml::Node> card = first_by_path(element, "cac:CardAccount")) {
      means.cardNumber = text_by_path(fields, *card, "cbc:PrimaryAccountNumberID", "BT-87");
      means.cardHolder = text_by_path(fields, *card, "cbc:HolderName", "BT-88");
    }
    if (const std::optional<xml::Node> mandate = first_by_path(element, "cac:PaymentMandate")) {
      means.mandateId = text_by_path(fields, *mandate, "cbc:ID", "BT-89");
      means.debitedAccount = text_by_path(fields, *mandate, "cac:PayerFinancialAccount/cbc:ID", "BT-91");
    }
    payment.means.push_back(std::move(means));
  }
}

// The seller's SEPA identifier gives the creditor identifier when the payee gave none;
// it is not recorded.
void read_seller_creditor_id(xml::Node root, Payment& payment) {
  // Must run after read_payee, whose creditor identifier takes precedence.
  if (payment.creditorId) return;
  for (const xml::Node& id :
       select_path(root, "cac:AccountingSupplierParty/cac:Party/cac:PartyIdentification/cbc:ID")) {
    // The loop does not stop at a match, so with several SEPA identifiers the last one decides.
    if (attribute_value(id, "schemeID") == "SEPA") payment.creditorId = element_text(id);
  }
}

// A tax total in the tax currency (differing from the document currency) is BT-111;
// every other one BT-110. A later one replaces an earlier one's value.
void read_tax_totals(xml::Node root, FieldList& fields, Invoice& invoice) {
  for (const xml::Node& total : children_by_step(root, "cac:TaxTotal")) {
    if (const std::optional<xml::Node> amount_element = first_by_path(total, "cbc:TaxAmount")) {
      if (std::optional<std::string> amount = element_text(*amount_element)) {
        const std::optional<std::string> currency = attribute_value(*amount_element, "currencyID");
        // With document currency EUR and tax currency PLN, an amount in PLN is BT-111 and one in
        // EUR is BT-110. An amount without currencyID is BT-110, and so is each amount when both
        // currencies are EUR. A missing document currency counts as different, because an empty
        // optional never equals a set one.
        const bool in_tax_currency = invoice.taxCurrency && currency && currency != invoice.currency &&
                                     currency == invoice.taxCurrency;
        // Recorded first, because the assignment below moves the amount away.
        record_field(fields, in_tax_currency ? "BT-111" : "BT-110", *amount, *amount_element);
        (in_tax_currency ? invoice.totals.taxTotalTaxCurrency : invoice.totals.taxTotal) = std::move(amount);
      }
    }
    // Subtotals of all tax totals go into the one list, also when the total itself has no amount.
    for (const xml::Node& subtotal_element : children_by_step(total, "cac:TaxSubtotal")) {
      TaxSubtotal subtotal;
      read_rows(fields, subtotal_element, subtotal, kTaxSubtotal);
      invoice.vat.push_back(std::move(subtotal));
    }
  }
}

// VAT identifier and tax number are told apart by the tax scheme id "VAT"; with several
// schemes of one class the last one wins.
void read_party_tax_schemes(xml::Node party, FieldList& fields, bool is_seller, Party& out) {
  for (const xml::Node& scheme : children_by_step(party, "cac:PartyTaxScheme")) {
    // Only looked up to choose the business term; the scheme id gets no field record.
    const std::optional<std::string> id = text_at(scheme, "cac:TaxScheme/cbc:ID");
    // Compared without regard to ASCII case, so "vat" and "Vat" match as well. A scheme without an
    // id is not VAT and, for the seller, counts as a tax number.
    if (id && ascii_lower(*id) == "vat") {
      out.vatId = text_by_path(fields, scheme, "cbc:CompanyID", is_seller ? "BT-31" : "BT-48");
    } else if (is_seller) {
      // BT-32 exists for the seller alone; a buyer's other schemes are passed over and leave
      // taxRegId empty.
      out.taxRegId = text_by_path(fields, scheme, "cbc:CompanyID", "BT-32");
    }
  }
}

}  // namespace

Address read_ubl_address(xml::Node address, FieldList& fields, const AddressTerms& terms) {
  Address out;
  out.line1 = text_by_path(fields, address, "cbc:StreetName", terms[0]);
  out.line2 = text_by_path(fields, address, "cbc:AdditionalStreetName", terms[1]);
  out.line3 = text_by_path(fields, address, "cac:AddressLine/cbc:Line", terms[2]);
  out.city = text_by_path(fields, address, "cbc:CityName", terms[3]);
  out.postcode = text_by_path(fields, address, "cbc:PostalZone", terms[4]);
  out.subdivision = text_by_path(fields, address, "cbc:CountrySubentity", terms[5]);
  out.country = text_by_path(fields, address, "cac:Country/cbc:IdentificationCode", terms[6]);
  return out;
}

// Seller and buyer have the same structure in UBL, so one function reads both and `term` chooses
// between the two business terms. Where the buyer has no counterpart (BT-32, BT-33), the value is
// read for the seller only.
Party read_ubl_party(xml::Node party, FieldList& fields, bool is_seller) {
  const auto term = [is_seller](std::string_view seller, std::string_view buyer) {
    return is_seller ? seller : buyer;
  };
  Party out;
  out.endpoint = identifier_by_path(fields, party, "cbc:EndpointID", term("BT-34", "BT-49"));
  for (const xml::Node& id : select_path(party, "cac:PartyIdentification/cbc:ID")) {
    // Skipped before read_identifier, so it appears neither in ids nor as BT-29;
    // read_seller_creditor_id looks at it later. A buyer's identifier with this scheme is kept as
    // an ordinary BT-46.
    if (is_seller && attribute_value(id, "schemeID") == "SEPA") continue;  // the creditor id
    if (std::optional<Identifier> identifier = read_identifier(fields, id, term("BT-29", "BT-46"))) {
      out.ids.push_back(std::move(*identifier));
    }
  }
  // cac:PartyName holds the trading name; the legal name comes from cac:PartyLegalEntity below.
  out.tradingName = text_by_path(fields, party, "cac:PartyName/cbc:Name", term("BT-28", "BT-45"));
  if (const std::optional<xml::Node> address = first_by_path(party, "cac:PostalAddress")) {
    out.address = read_ubl_address(*address, fields, is_seller ? kSellerAddress : kBuyerAddress);
  }
  read_party_tax_schemes(party, fields, is_seller, out);
  if (const std::optional<xml::Node> legal = first_by_path(party, "cac:PartyLegalEntity")) {
    out.name = text_by_path(fields, *legal, "cbc:RegistrationName", term("BT-27", "BT-44"));
    out.legalId = identifier_by_path(fields, *legal, "cbc:CompanyID", term("BT-30", "BT-47"));
    if (is_seller) out.legalInfo = text_by_path(fields, *legal, "cbc:CompanyLegalForm", "BT-33");
  }
  // Needs both names to have been read. A seller with only cac:PartyName "Muster" gets "Muster" as
  // name and as trading name, but the field records show it just once, as BT-28.
  if (!out.name && out.tradingName) out.name = out.tradingName;
  if (const std::optional<xml::Node> contact = first_by_path(party, "cac:Contact")) {
    out.contact.name = text_by_path(fields, *contact, "cbc:Name", term("BT-41", "BT-56"));
    out.contact.phone = text_by_path(fields, *contact, "cbc:Telephone", term("BT-42", "BT-57"));
    out.contact.email = text_by_path(fields, *contact, "cbc:ElectronicMail", term("BT-43", "BT-58"));
  }
  return out;
}

void read_ubl_format(xml::Node root, FieldList& fields, FormatInfo& format) {
  format.customizationId = text_by_path(fields, root, "cbc:CustomizationID", "BT-24");
  // Reads the same element again, untrimmed and without a second field record. This keeps a blank
  // element distinguishable from a missing one.
  format.rawCustomizationId = raw_text_by_path(root, "cbc:CustomizationID");
  format.businessProcess = text_by_path(fields, root, "cbc:ProfileID", "BT-23");
}

// Reads the whole document from its root in a fixed order, which is also the order of
// invoice.fields. Some steps depend on earlier ones: the currencies must be known before
// read_tax_totals, and the payee must be read before read_seller_creditor_id. Moving a step
// changes at least the order of the records.
void extract_ubl(xml::Node root, FieldList& fields, Invoice& invoice) {
  // Any other root name is read as an invoice. The flag selects the type code, due date and line
  // elements here, and the quantity and sub-line elements in read_ubl_line.
  const bool is_credit_note = root.local_name() == "CreditNote";
  // Document-level records carry no line context, so one left in the list from earlier must not
  // reach them.
  fields.context.reset();

  read_ubl_format(root, fields, invoice.format);
  read_rows(fields, root, invoice, kHeaderAfterCustomization);
  invoice.typeCode =
      text_by_path(fields, root, is_credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode", "BT-3");

  read_notes(root, fields, invoice);
  read_rows(fields, root, invoice, kHeaderAfterNotes);
  // A CreditNote has no root due date; its BT-9 is the first payment means' due date.
  invoice.payment.dueDate = text_by_path(
      fields, root, is_credit_note ? "cac:PaymentMeans/cbc:PaymentDueDate" : "cbc:DueDate", "BT-9");

  if (const std::optional<xml::Node> period = first_by_path(root, "cac:InvoicePeriod")) {
    invoice.invoicingPeriod.start = text_by_path(fields, *period, "cbc:StartDate", "BT-73");
    invoice.invoicingPeriod.end = text_by_path(fields, *period, "cbc:EndDate", "BT-74");
    // The tax point code is a child of the period element, so without cac:InvoicePeriod BT-8 stays
    // empty.
    invoice.taxPointCode = text_by_path(fields, *period, "cbc:DescriptionCode", "BT-8");
  }
  if (const std::optional<xml::Node> order = first_by_path(root, "cac:OrderReference")) {
    invoice.orderRef = text_by_path(fields, *order, "cbc:ID", "BT-13");
    invoice.salesOrderRef = text_by_path(fields, *order, "cbc:SalesOrderID", "BT-14");
  }
  for (const xml::Node& reference : select_path(root, "cac:BillingReference/cac:InvoiceDocumentReference")) {
    std::optional<std::string> id = text_by_path(fields, reference, "cbc:ID", "BT-25");
    // A preceding invoice needs its number. Without one the reference is skipped before its date
    // is read, so no BT-26 is recorded on its own.
    if (!id) continue;
    std::optional<std::string> date = text_by_path(fields, reference, "cbc:IssueDate", "BT-26");
    invoice.preceding.push_back(PrecedingInvoice{std::move(*id), std::move(date)});
  }
  read_rows(fields, root, invoice, kDocumentReferences);
  read_additional_references(root, fields, invoice);

  // Without this element invoice.seller keeps its default state with empty values; the same holds
  // for the buyer below.
  if (const std::optional<xml::Node> seller = first_of_path(root, "cac:AccountingSupplierParty/cac:Party")) {
    invoice.seller = read_ubl_party(*seller, fields, true);
  }
  if (const std::optional<xml::Node> buyer = first_of_path(root, "cac:AccountingCustomerParty/cac:Party")) {
    invoice.buyer = read_ubl_party(*buyer, fields, false);
  }
  if (const std::optional<xml::Node> payee = first_by_path(root, "cac:PayeeParty")) {
    read_payee(*payee, fields, invoice);
  }
  if (const std::optional<xml::Node> representative = first_by_path(root, "cac:TaxRepresentativeParty")) {
    read_tax_representative(*representative, fields, invoice);
  }
  if (const std::optional<xml::Node> delivery = first_by_path(root, "cac:Delivery")) {
    read_delivery(*delivery, fields, invoice.delivery);
  }
  // Appends to the payment that already holds the due date and perhaps the payee's creditor
  // identifier; it changes neither.
  read_payment_means(root, fields, invoice.payment);
  // Each note stays a separate entry in terms; they are not joined into one text.
  for (const xml::Node& note : select_path(root, "cac:PaymentTerms/cbc:Note")) {
    if (std::optional<std::string> text = element_text(note)) {
      record_field(fields, "BT-20", *text, note);
      invoice.payment.terms.push_back(std::move(*text));
    }
  }
  // The seller is only the fallback for BT-90, so this follows the payee.
  read_seller_creditor_id(root, invoice.payment);

  for (const xml::Node& element : children_by_step(root, "cac:AllowanceCharge")) {
    // `false` selects the document-level business terms (BT-92 to BT-105) and has the VAT category
    // and rate read too.
    invoice.allowancesCharges.push_back(read_ubl_allowance_charge(element, fields, false));
  }
  // Uses the document and tax currency from kHeaderAfterNotes.
  read_tax_totals(root, fields, invoice);
  if (const std::optional<xml::Node> totals = first_by_path(root, "cac:LegalMonetaryTotal")) {
    read_rows(fields, *totals, invoice.totals, kMonetaryTotal);
  }

  const std::vector<xml::Node> lines =
      children_by_step(root, is_credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine");
  invoice.lines.reserve(lines.size());  // a line is a large record: grow the list once
  // n counts from 0, the label from 1: the first line is "Position 1" and its second sub-line
  // "Position 1.2". The filled label is a temporary, so it is kept in the text store, where the
  // views held by the field records stay valid. The callback appends instead of writing at index
  // n, so the lines match the document only if n rises one by one.
  read_lines(fields, lines.size(), [&](std::size_t n) {
    const std::string_view context =
        fields.texts->keep(quorvel::fill(messages::kLineContext, {std::to_string(n + 1)}));
    invoice.lines.push_back(read_ubl_line(lines[n], fields, is_credit_note, context, invoice.parseWarnings));
  });
  // read_ubl_line leaves the context of its line in place when it returns. Without this reset,
  // later records would seem to belong to the last line.
  fields.context.reset();
}

}  // namespace quorvel::ubl
