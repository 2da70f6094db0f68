// The frame of the CII mapping and its document-context, header, agreement and delivery
// blocks. The settlement (cii_settlement.cpp) and the lines (cii_lines.cpp) are read by
// their own files; the shared readers live in cii_readers.cpp.
#include "ubl/cii_mapping.hpp"

#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {

namespace {

// Walks a Cross Industry Invoice down from its root and fills one Invoice, while readers such as
// text_by_path also append what they find to the shared FieldList. extract_cii drives the walk:
// format identifiers and header first, then agreement, delivery, settlement and lines from inside
// the trade transaction. Records are appended as values are read, so moving a read also moves its
// record. An absent block leaves its part of the Invoice as it was; an absent transaction also
// adds the warning below and ends the walk.
constexpr std::string_view kNoTransactionWarning =
    "SupplyChainTradeTransaction fehlt – keine Handelsdaten vorhanden.";

// A single step with two names: the first child in document order that carries either name is
// taken, so the order of the names here gives no preference. If that child is empty, the other
// name is not tried.
constexpr std::string_view kIdOfDocument = "ram:IssuerAssignedID|ram:ID";

void read_context(xml::Node context, FieldList& fields, FormatInfo& format) {
  constexpr std::string_view kGuideline = "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID";
  format.businessProcess =
      text_by_path(fields, context, "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID", "BT-23");
  format.customizationId = text_by_path(fields, context, kGuideline, "BT-24");
  // This reader neither trims nor records. A guideline id written with spaces around it keeps them
  // here, while customizationId holds the trimmed text; an element of white space alone gives a
  // value here and none there.
  format.rawCustomizationId = raw_text_by_path(context, kGuideline);
}

void read_header(xml::Node header, FieldList& fields, Invoice& invoice) {
  static constexpr std::array<TextRow<Invoice>, 2> kRows{{
      {&Invoice::number, "ram:ID", "BT-1"},
      {&Invoice::typeCode, "ram:TypeCode", "BT-3"},
  }};
  read_rows(fields, header, invoice, kRows);
  invoice.issueDate = date_by_path(fields, header, "ram:IssueDateTime/udt:DateTimeString", "BT-2");
  for (xml::Node note : children_by_step(header, "ram:IncludedNote")) {
    OptText text = joined_text(fields, note, "ram:Content", "BT-22");
    // A note without content is dropped before its subject code is read, so that code leaves no
    // record either.
    if (!text) continue;
    OptText subject = text_by_path(fields, note, "ram:SubjectCode", "BT-21");
    invoice.notes.push_back(Note{std::move(subject), std::move(*text)});
  }
}

void read_referenced_document(xml::Node document, FieldList& fields, Invoice& invoice) {
  // text_at records nothing, as the code only chooses the target. An absent code equals neither
  // literal, so such a document becomes an attachment, like one with a code other than 50 or 130.
  const OptText code = text_at(document, "ram:TypeCode");
  if (code == "50") {
    invoice.tenderRef = text_by_path(fields, document, kIdOfDocument, "BT-17");
    return;
  }
  if (code == "130") {
    invoice.invoicedObject = text_by_path(fields, document, kIdOfDocument, "BT-18");
    return;
  }
  Attachment attachment;
  attachment.id = text_by_path(fields, document, kIdOfDocument, "BT-122");
  attachment.description = text_by_path(fields, document, "ram:Name", "BT-123");
  attachment.uri = text_by_path(fields, document, "ram:URIID", "BT-124");
  if (std::optional<xml::Node> object = first_by_path(document, "ram:AttachmentBinaryObject")) {
    attachment.mime = attribute_value(*object, "mimeCode");
    attachment.filename = attribute_value(*object, "filename");
    // Runs after mime and filename are filled and before the attachment is moved into the invoice,
    // since the moved-from object must not be used afterwards.
    decode_attachment(invoice, attachment, *object, fields);
  }
  // Added even without a binary object, so that a document given only by id, name or URI is kept.
  invoice.attachments.push_back(std::move(attachment));
}

void read_agreement(xml::Node agreement, FieldList& fields, Invoice& invoice) {
  invoice.buyerReference = text_by_path(fields, agreement, "ram:BuyerReference", "BT-10");
  if (std::optional<xml::Node> seller = first_by_path(agreement, "ram:SellerTradeParty")) {
    invoice.seller = read_cii_party(*seller, fields, CiiPartyRole::Seller);
  }
  if (std::optional<xml::Node> buyer = first_by_path(agreement, "ram:BuyerTradeParty")) {
    invoice.buyer = read_cii_party(*buyer, fields, CiiPartyRole::Buyer);
  }
  if (std::optional<xml::Node> representative = first_by_path(agreement, "ram:SellerTaxRepresentativeTradeParty")) {
    invoice.taxRepresentative = read_cii_party(*representative, fields, CiiPartyRole::TaxRepresentative);
  }
  // Paths are split at "/" before "|", so the alternatives belong to the last step alone: the
  // first row means IssuerAssignedID or ID, both inside SellerOrderReferencedDocument.
  static constexpr std::array<TextRow<Invoice>, 4> kRows{{
      {&Invoice::salesOrderRef, "ram:SellerOrderReferencedDocument/ram:IssuerAssignedID|ram:ID", "BT-14"},
      {&Invoice::orderRef, "ram:BuyerOrderReferencedDocument/ram:IssuerAssignedID|ram:ID", "BT-13"},
      {&Invoice::contractRef, "ram:ContractReferencedDocument/ram:IssuerAssignedID|ram:ID", "BT-12"},
      {&Invoice::projectRef, "ram:SpecifiedProcuringProject/ram:ID", "BT-11"},
  }};
  read_rows(fields, agreement, invoice, kRows);
  for (xml::Node document : children_by_step(agreement, "ram:AdditionalReferencedDocument")) {
    read_referenced_document(document, fields, invoice);
  }
}

void read_delivery(xml::Node delivery, FieldList& fields, Invoice& invoice) {
  if (std::optional<xml::Node> party = first_by_path(delivery, "ram:ShipToTradeParty")) {
    invoice.delivery.name = text_by_path(fields, *party, "ram:Name", "BT-70");
    // The plain ID is asked only when GlobalID is missing or has no text, so at most one
    // identifier is stored and recorded. read_cii_party differs: it collects both kinds.
    for (std::string_view step : {"ram:GlobalID", "ram:ID"}) {
      std::optional<xml::Node> id = first_by_path(*party, step);
      if (id) invoice.delivery.locationId = read_identifier(fields, *id, "BT-71");
      if (invoice.delivery.locationId) break;
    }
    if (std::optional<xml::Node> address = first_by_path(*party, "ram:PostalTradeAddress")) {
      invoice.delivery.address = read_cii_address(*address, fields, kDeliveryAddress);
    }
  }
  // The model gets the ISO form and the record the written text: "20240115" with format 102 is
  // stored as "2024-01-15" but recorded as "20240115".
  invoice.delivery.date = date_by_path(
      fields, delivery, "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime/udt:DateTimeString", "BT-72");
  static constexpr std::array<TextRow<Invoice>, 2> kRows{{
      {&Invoice::despatchAdviceRef, "ram:DespatchAdviceReferencedDocument/ram:IssuerAssignedID|ram:ID", "BT-16"},
      {&Invoice::receivingAdviceRef, "ram:ReceivingAdviceReferencedDocument/ram:IssuerAssignedID|ram:ID", "BT-15"},
  }};
  read_rows(fields, delivery, invoice, kRows);
}

}  // namespace

// Without a context element, `format` stays untouched.
void read_cii_format(xml::Node root, FieldList& fields, FormatInfo& format) {
  if (std::optional<xml::Node> context =
          first_by_path(root, "rsm:ExchangedDocumentContext|rsm:SpecifiedExchangedDocumentContext")) {
    read_context(*context, fields, format);
  }
}

void extract_cii(xml::Node root, FieldList& fields, Invoice& invoice) {
  // The identifiers and the header are read before the transaction is looked for, so an invoice
  // without trade data still carries its format, number and issue date.
  read_cii_format(root, fields, invoice.format);
  if (std::optional<xml::Node> header = first_by_path(root, "rsm:ExchangedDocument|rsm:HeaderExchangedDocument")) {
    read_header(*header, fields, invoice);
  }
  std::optional<xml::Node> transaction =
      first_by_path(root, "rsm:SupplyChainTradeTransaction|rsm:SpecifiedSupplyChainTradeTransaction");
  if (!transaction) {
    invoice.parseWarnings.emplace_back(kNoTransactionWarning);
    return;
  }
  if (std::optional<xml::Node> agreement = first_by_path(
          *transaction, "ram:ApplicableHeaderTradeAgreement|ram:ApplicableSupplyChainTradeAgreement")) {
    read_agreement(*agreement, fields, invoice);
  }
  if (std::optional<xml::Node> delivery = first_by_path(
          *transaction, "ram:ApplicableHeaderTradeDelivery|ram:ApplicableSupplyChainTradeDelivery")) {
    read_delivery(*delivery, fields, invoice);
  }
  if (std::optional<xml::Node> settlement = first_by_path(
          *transaction, "ram:ApplicableHeaderTradeSettlement|ram:ApplicableSupplyChainTradeSettlement")) {
    read_cii_settlement(*settlement, fields, invoice);
  }
  // Takes the whole transaction because the line items are its direct children, beside the header
  // blocks read above.
  read_cii_lines(*transaction, fields, invoice);
}

}  // namespace quorvel::ubl
