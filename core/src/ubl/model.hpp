// The invoice data model: a plain tree of records, lists and texts that the CII and UBL
// mappings fill and every later step only reads. Values are the trimmed texts found in
// the XML; an absent value is an empty optional. No behaviour lives here beyond the
// line tree's special members, which must not recurse on the depth of the tree, and the
// field record's location joined from its steps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ubl/text_store.hpp"

namespace quorvel::ubl {

using OptText = std::optional<std::string>;

// What was recognised of the document. syntax, document, standard, version, profile,
// rootNamespace, label, einvoiceCapable and extension are set by parse_invoice_xml;
// customizationId, businessProcess and rawCustomizationId by the mappings.
struct FormatInfo {
  std::string syntax;    // "UBL", "CII" or "ZUGFeRD 1.0 (CII-Vorgänger)"
  std::string document;  // "Invoice" or "CreditNote"
  std::string standard;  // "XRechnung", "ZUGFeRD / Factur-X", "EN 16931", "unbekannt", ...
  OptText version;
  OptText profile;
  OptText customizationId;  // BT-24, trimmed
  OptText businessProcess;  // BT-23
  std::string rootNamespace;  // empty when the root element has no namespace
  std::string label;
  bool einvoiceCapable = false;
  bool extension = false;
  // BT-24 exactly as written (present whenever the element exists, also when blank).
  // Never written to JSON.
  OptText rawCustomizationId;
};

struct Note {
  OptText subject;   // BT-21
  std::string text;  // BT-22
};

struct PrecedingInvoice {
  std::string id;  // BT-25
  OptText date;    // BT-26
};

struct Identifier {
  std::string value;  // never empty
  OptText scheme;     // scheme identifier attribute (list identifier for BT-158)
};

struct Address {
  OptText line1;
  OptText line2;
  OptText line3;
  OptText city;
  OptText postcode;
  OptText subdivision;
  OptText country;
};

struct Contact {
  OptText name;
  OptText phone;
  OptText email;
};

// One record for seller, buyer, payee and tax representative.
struct Party {
  OptText name;
  OptText tradingName;
  std::vector<Identifier> ids;
  std::optional<Identifier> legalId;
  OptText vatId;
  OptText taxRegId;
  OptText legalInfo;
  std::optional<Identifier> endpoint;
  Address address;
  Contact contact;
};

struct Delivery {
  OptText name;                          // BT-70
  std::optional<Identifier> locationId;  // BT-71
  OptText date;                          // BT-72
  Address address;                       // BG-15
};

struct Period {
  OptText start;
  OptText end;
};

struct CreditTransfer {
  OptText iban;         // BT-84
  OptText accountName;  // BT-85
  OptText bic;          // BT-86
};

struct PaymentMeans {
  OptText code;  // BT-81
  OptText text;  // BT-82
  std::vector<CreditTransfer> transfers;
  OptText cardNumber;      // BT-87
  OptText cardHolder;      // BT-88
  OptText mandateId;       // BT-89
  OptText debitedAccount;  // BT-91
};

struct Payment {
  std::vector<PaymentMeans> means;  // BG-16
  OptText remittanceInfo;           // BT-83
  OptText creditorId;               // BT-90
  std::vector<std::string> terms;   // BT-20
  OptText dueDate;                  // BT-9
};

// Document or line level; the business terms differ by level and kind.
struct AllowanceCharge {
  bool isCharge = false;
  OptText amount;
  OptText baseAmount;
  OptText percent;
  OptText vatCategory;  // document level only
  OptText vatRate;      // document level only
  OptText reason;
  OptText reasonCode;
};

struct Totals {
  OptText lineTotal;            // BT-106
  OptText allowanceTotal;       // BT-107
  OptText chargeTotal;          // BT-108
  OptText taxExclusive;         // BT-109
  OptText taxTotal;             // BT-110
  OptText taxTotalTaxCurrency;  // BT-111
  OptText taxInclusive;         // BT-112
  OptText prepaid;              // BT-113
  OptText rounding;             // BT-114
  OptText payable;              // BT-115
};

struct TaxSubtotal {
  OptText taxable;          // BT-116
  OptText tax;              // BT-117
  OptText category;         // BT-118
  OptText rate;             // BT-119
  OptText exemptionReason;  // BT-120
  OptText exemptionCode;    // BT-121
};

struct Attachment {
  OptText id;           // BT-122
  OptText description;  // BT-123
  OptText uri;          // BT-124
  OptText filename;     // BT-125
  OptText mime;         // BT-125
  std::optional<std::uint64_t> size;  // set together with sha256 and hasContent
  OptText sha256;
  bool hasContent = false;
};

struct LineAttribute {
  std::string name;   // BT-160, empty when the element is missing
  std::string value;  // BT-161, empty when the element is missing
};

// Everything of a line except its sub-lines. Kept apart so that the line's special
// members can copy the values without naming every member twice.
struct InvoiceLineValues {
  OptText id;            // BT-126
  OptText note;          // BT-127
  OptText objectId;      // BT-128
  OptText quantity;      // BT-129
  OptText unit;          // BT-130
  OptText netAmount;     // BT-131
  OptText orderLineRef;  // BT-132
  OptText accountingRef; // BT-133
  Period period;         // BG-26
  std::vector<AllowanceCharge> allowancesCharges;  // BG-27, BG-28
  OptText netPrice;       // BT-146
  OptText priceDiscount;  // BT-147
  OptText grossPrice;     // BT-148
  OptText baseQuantity;   // BT-149
  OptText baseUnit;       // BT-150
  OptText vatCategory;    // BT-151
  OptText vatRate;        // BT-152
  OptText name;           // BT-153
  OptText description;    // BT-154
  OptText sellerItemId;   // BT-155
  OptText buyerItemId;    // BT-156
  std::optional<Identifier> standardId;  // BT-157
  std::vector<Identifier> classifications;  // BT-158
  OptText originCountry;  // BT-159
  std::vector<LineAttribute> attributes;  // BG-32
  OptText statusReason;   // CII line status reason code; never set for UBL
  OptText parentLineId;   // CII parent line id, used to build the tree; never written to JSON
};

// An invoice line with its sub-lines. The tree is held by value (a line owns its
// sub-lines), and it can be as deep as an input file allows: a CII file links lines by
// parent id, so a chain of flat lines becomes a tree as deep as the file has lines.
// The compiler's copy and destructor would recurse once per level and overflow the stack
// on such a tree, so copying and destroying walk the tree with a heap-allocated work list.
struct InvoiceLine : InvoiceLineValues {
  std::vector<InvoiceLine> subLines;

  InvoiceLine() = default;
  InvoiceLine(const InvoiceLine& other);
  InvoiceLine(InvoiceLine&& other) noexcept = default;
  InvoiceLine& operator=(const InvoiceLine& other);
  // The old sub-lines are destroyed element by element, each destructor iterative.
  InvoiceLine& operator=(InvoiceLine&& other) noexcept = default;
  ~InvoiceLine();
};

// One business-term value found in the XML, with the place where it stood. The texts are
// views: into the invoice's fieldTexts, the label table or literals.
struct FieldRecord {
  std::string_view bt;     // "BT-10"; empty where a party role has no business term
  std::string_view label;  // bt_label(bt)
  std::string_view value;  // as recorded ("value  [scheme]" for identifiers with a scheme)
  // The element location with positions is the parent's location followed by `step`.
  const PathStep* parent = nullptr;
  std::string_view step;
  std::optional<std::string_view> context;  // "Position <n>" / "Position <n>.<k>" inside lines

  // The element location: "/" and the steps from the root element down.
  std::string path() const;
  bool operator==(const FieldRecord& other) const;
};

struct Invoice {
  FormatInfo format;
  OptText number;              // BT-1
  OptText issueDate;           // BT-2
  OptText typeCode;            // BT-3
  OptText currency;            // BT-5
  OptText taxCurrency;         // BT-6
  OptText taxPointDate;        // BT-7
  OptText taxPointCode;        // BT-8
  OptText buyerReference;      // BT-10
  OptText projectRef;          // BT-11
  OptText contractRef;         // BT-12
  OptText orderRef;            // BT-13
  OptText salesOrderRef;       // BT-14
  OptText receivingAdviceRef;  // BT-15
  OptText despatchAdviceRef;   // BT-16
  OptText tenderRef;           // BT-17
  OptText invoicedObject;      // BT-18
  OptText buyerAccountingRef;  // BT-19
  std::vector<Note> notes;                 // BG-1
  std::vector<PrecedingInvoice> preceding; // BG-3
  Party seller;                            // BG-4
  Party buyer;                             // BG-7
  std::optional<Party> payee;              // BG-10, only when the XML has it
  std::optional<Party> taxRepresentative;  // BG-11, only when the XML has it
  Delivery delivery;                       // BG-13
  Period invoicingPeriod;                  // BG-14
  Payment payment;                         // BG-16 and BT-9, BT-20, BT-83, BT-90
  std::vector<AllowanceCharge> allowancesCharges;  // BG-20, BG-21, in document order
  Totals totals;                           // BG-22
  std::vector<TaxSubtotal> vat;            // BG-23
  std::vector<Attachment> attachments;     // BG-24
  std::vector<InvoiceLine> lines;          // BG-25, top-level lines
  std::vector<FieldRecord> fields;         // in the order recorded
  // What the records of `fields` view; shared by copies of the invoice, never changed.
  std::shared_ptr<const TextStore> fieldTexts;
  std::vector<std::string> parseWarnings;  // German sentences, in the order they arose
  // The decoded bytes of every embedded attachment that decoded, in the order of
  // `attachments`. Not written to JSON.
  std::vector<std::string> attachmentContents;
};

}  // namespace quorvel::ubl
