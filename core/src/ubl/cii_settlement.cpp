// The header trade settlement of a CII invoice: currencies, payee, payment means and
// their accounts, VAT breakdown and tax point, invoicing period, document allowances and
// charges, payment terms with due date and mandate, totals, preceding invoices.
#include "ubl/cii_readers.hpp"

namespace quorvel::ubl {

namespace {

// Reads the settlement block into the invoice's payment, VAT, allowance, total and reference
// fields, using row tables for plain values and loops for repeated elements. read_cii_settlement
// calls the helpers in an order that two of them rely on: read_totals compares amounts with the
// currencies read at the start, and read_payment_terms attaches mandates to payment means
// collected before it. Where the model has one place for a value that may repeat, such as the due
// date or the tax point, the first entry with a text is kept.
constexpr std::string_view kRatePath = "ram:RateApplicablePercent|ram:ApplicablePercent";

PaymentMeans read_payment_means(xml::Node element, FieldList& fields) {
  PaymentMeans means;
  static constexpr std::array<TextRow<PaymentMeans>, 2> kRows{{
      {&PaymentMeans::code, "ram:TypeCode", "BT-81"},
      {&PaymentMeans::text, "ram:Information", "BT-82"},
  }};
  read_rows(fields, element, means, kRows);
  // Card data goes into the same PaymentMeans as the code and text. Only the first card element is
  // read.
  if (std::optional<xml::Node> card = first_by_path(element, "ram:ApplicableTradeSettlementFinancialCard")) {
    static constexpr std::array<TextRow<PaymentMeans>, 2> kCardRows{{
      {&PaymentMeans::cardNumber, "ram:ID", "BT-87"},
      {&PaymentMeans::cardHolder, "ram:CardholderName", "BT-88"},
  }};
    read_rows(fields, *card, means, kCardRows);
  }
  means.debitedAccount = text_by_path(fields, element, "ram:PayerPartyDebtorFinancialAccount/ram:IBANID", "BT-91");
  // Gathered up front because both the loop and the BIC fallback after it need to know whether
  // there are accounts.
  std::vector<xml::Node> accounts = children_by_step(element, "ram:PayeePartyCreditorFinancialAccount");
  // The BIC is recorded once per payment means, before its accounts, and belongs to the
  // first account only.
  OptText bic = text_by_path(fields, element, "ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID", "BT-86");
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    CreditTransfer transfer;
    // Both kinds of account number end up in `iban`. The proprietary one is tried when IBANID is
    // missing or empty, and the loop stops at the first text, so one number per account is stored
    // and recorded.
    for (std::string_view step : {"ram:IBANID", "ram:ProprietaryID"}) {
      std::optional<xml::Node> id = first_by_path(accounts[i], step);
      if (!id) continue;
      transfer.iban = element_text(*id);
      if (transfer.iban) {
        record_field(fields, "BT-84", *transfer.iban, *id);
        break;
      }
    }
    if (std::optional<xml::Node> name = first_by_path(accounts[i], "ram:AccountName")) {
      transfer.accountName = element_text(*name);
      if (transfer.accountName) record_field(fields, "BT-85", *transfer.accountName, *name);
    }
    if (i == 0) transfer.bic = bic;
    // An account without number or name is added as well, so the transfers match the account
    // elements one to one.
    means.transfers.push_back(std::move(transfer));
  }
  // With no account element the loop never runs, so a BIC given alone gets a transfer of its own,
  // with the other two members empty.
  if (accounts.empty() && bic) means.transfers.push_back(CreditTransfer{std::nullopt, std::nullopt, bic});
  return means;
}

// Besides returning the subtotal, this fills two fields of the invoice itself. They are tested
// separately, so the date can come from one entry and the code from another; once set, later
// entries are neither read nor recorded for them.
TaxSubtotal read_tax_subtotal(xml::Node element, FieldList& fields, Invoice& invoice) {
  // The first breakdown entry with a tax point date (and code) gives the invoice's.
  if (!invoice.taxPointDate) {
    if (OptText text = text_by_path(fields, element, "ram:TaxPointDate/udt:DateString", "BT-7")) {
      // Converted as code 102: "20240115" becomes "2024-01-15", while the record made by
      // text_by_path keeps the written form.
      invoice.taxPointDate = convert_cii_date(*text, std::string("102"));
    }
  }
  if (!invoice.taxPointCode) invoice.taxPointCode = text_by_path(fields, element, "ram:DueDateTypeCode", "BT-8");
  static constexpr std::array<TextRow<TaxSubtotal>, 6> kRows{{
      {&TaxSubtotal::tax, "ram:CalculatedAmount", "BT-117"},
      {&TaxSubtotal::exemptionReason, "ram:ExemptionReason", "BT-120"},
      {&TaxSubtotal::taxable, "ram:BasisAmount", "BT-116"},
      {&TaxSubtotal::category, "ram:CategoryCode", "BT-118"},
      {&TaxSubtotal::exemptionCode, "ram:ExemptionReasonCode", "BT-121"},
      {&TaxSubtotal::rate, kRatePath, "BT-119"},
  }};
  TaxSubtotal subtotal;
  read_rows(fields, element, subtotal, kRows);
  return subtotal;
}

// Logistics charges have no indicator to read, so isCharge is set outright. The rows use the terms
// of a document charge, so amount and VAT are recorded as read_cii_allowance_charge would for one;
// percent, base amount and reason code stay unset.
AllowanceCharge read_logistics_charge(xml::Node element, FieldList& fields) {
  AllowanceCharge charge;
  charge.isCharge = true;
  static constexpr std::array<TextRow<AllowanceCharge>, 4> kRows{{
      {&AllowanceCharge::amount, "ram:AppliedAmount", "BT-99"},
      {&AllowanceCharge::reason, "ram:Description", "BT-104"},
      {&AllowanceCharge::vatCategory, "ram:AppliedTradeTax/ram:CategoryCode", "BT-102"},
      {&AllowanceCharge::vatRate, "ram:AppliedTradeTax/ram:RateApplicablePercent|ram:ApplicablePercent", "BT-103"},
  }};
  read_rows(fields, element, charge, kRows);
  return charge;
}

void read_payment_terms(xml::Node settlement, FieldList& fields, Payment& payment) {
  // Where a mandate id goes depends only on the payment means read before the terms, so
  // it is found once: the first means with code 59, else the first means, else a means
  // made for it.
  std::optional<std::size_t> mandate_target;
  for (xml::Node terms : children_by_step(settlement, "ram:SpecifiedTradePaymentTerms")) {
    // Each description becomes an entry of its own, in document order, unlike the due date below,
    // which is taken once.
    if (OptText description = text_by_path(fields, terms, "ram:Description", "BT-20")) {
      payment.terms.push_back(std::move(*description));
    }
    // Once a date is found, the due dates of later terms are neither read nor recorded.
    if (!payment.dueDate) {
      payment.dueDate = date_by_path(fields, terms, "ram:DueDateDateTime/udt:DateTimeString", "BT-9");
    }
    OptText mandate = text_by_path(fields, terms, "ram:DirectDebitMandateID", "BT-89");
    if (!mandate) continue;
    if (!mandate_target) {
      // Done before index 0 is chosen, so the index is valid even for an invoice that has a
      // mandate but no payment means. The added entry has no code.
      if (payment.means.empty()) payment.means.emplace_back();
      mandate_target = 0;
      // With codes "58", "59", "59" the target is index 1; with "30", "58" no code matches and
      // index 0 stays.
      for (std::size_t i = 0; i < payment.means.size(); ++i) {
        if (payment.means[i].code == "59") {
          mandate_target = i;
          break;
        }
      }
    }
    // All mandates share one target, so a later mandate id replaces an earlier one in the model,
    // while each has its record.
    payment.means[*mandate_target].mandateId = std::move(mandate);
  }
}

void read_totals(xml::Node summation, FieldList& fields, Invoice& invoice) {
  Totals& totals = invoice.totals;
  static constexpr std::array<TextRow<Totals>, 4> kBeforeTax{{
      {&Totals::lineTotal, "ram:LineTotalAmount", "BT-106"},
      {&Totals::chargeTotal, "ram:ChargeTotalAmount", "BT-108"},
      {&Totals::allowanceTotal, "ram:AllowanceTotalAmount", "BT-107"},
      {&Totals::taxExclusive, "ram:TaxBasisTotalAmount", "BT-109"},
  }};
  read_rows(fields, summation, totals, kBeforeTax);
  // Handled outside the row tables because the element may occur once per currency and its
  // currencyID decides the target. Standing between the two tables keeps its records between
  // theirs.
  for (xml::Node tax_total : children_by_step(summation, "ram:TaxTotalAmount")) {
    OptText amount = element_text(tax_total);
    if (!amount) continue;
    const OptText currency = attribute_value(tax_total, "currencyID");
    // With invoice currency EUR and tax currency CZK, a CZK amount is the total in tax currency
    // and a EUR amount the plain total. If both currencies are EUR, the inequality fails and the
    // amount counts as the plain total, as does one without currencyID.
    const bool in_tax_currency =
        invoice.taxCurrency && currency && currency != invoice.currency && currency == invoice.taxCurrency;
    if (in_tax_currency) {
      record_field(fields, "BT-111", *amount, tax_total);
      totals.taxTotalTaxCurrency = std::move(amount);
    } else if (!totals.taxTotal) {
      record_field(fields, "BT-110", *amount, tax_total);
      totals.taxTotal = std::move(amount);
    }
  }
  static constexpr std::array<TextRow<Totals>, 4> kAfterTax{{
      {&Totals::rounding, "ram:RoundingAmount", "BT-114"},
      {&Totals::taxInclusive, "ram:GrandTotalAmount", "BT-112"},
      {&Totals::prepaid, "ram:TotalPrepaidAmount", "BT-113"},
      {&Totals::payable, "ram:DuePayableAmount", "BT-115"},
  }};
  read_rows(fields, summation, totals, kAfterTax);
}

}  // namespace

void read_cii_settlement(xml::Node settlement, FieldList& fields, Invoice& invoice) {
  static constexpr std::array<TextRow<Payment>, 2> kPaymentRows{{
      {&Payment::creditorId, "ram:CreditorReferenceID", "BT-90"},
      {&Payment::remittanceInfo, "ram:PaymentReference", "BT-83"},
  }};
  read_rows(fields, settlement, invoice.payment, kPaymentRows);
  static constexpr std::array<TextRow<Invoice>, 2> kCurrencyRows{{
      {&Invoice::taxCurrency, "ram:TaxCurrencyCode", "BT-6"},
      {&Invoice::currency, "ram:InvoiceCurrencyCode", "BT-5"},
  }};
  // Must run before read_totals, which needs both currencies to tell the two tax totals apart.
  read_rows(fields, settlement, invoice, kCurrencyRows);
  if (std::optional<xml::Node> payee = first_by_path(settlement, "ram:PayeeTradeParty")) {
    invoice.payee = read_cii_party(*payee, fields, CiiPartyRole::Payee);
  }
  // Must be complete before read_payment_terms, which searches these means for the one that takes
  // a mandate.
  for (xml::Node means : children_by_step(settlement, "ram:SpecifiedTradeSettlementPaymentMeans")) {
    invoice.payment.means.push_back(read_payment_means(means, fields));
  }
  for (xml::Node tax : children_by_step(settlement, "ram:ApplicableTradeTax")) {
    invoice.vat.push_back(read_tax_subtotal(tax, fields, invoice));
  }
  if (std::optional<xml::Node> period = first_by_path(settlement, "ram:BillingSpecifiedPeriod")) {
    invoice.invoicingPeriod.start = date_by_path(fields, *period, "ram:StartDateTime/udt:DateTimeString", "BT-73");
    invoice.invoicingPeriod.end = date_by_path(fields, *period, "ram:EndDateTime/udt:DateTimeString", "BT-74");
  }
  for (xml::Node element : children_by_step(settlement, "ram:SpecifiedTradeAllowanceCharge")) {
    // The flag false selects the document-level terms and lets the VAT category and rate be read.
    invoice.allowancesCharges.push_back(read_cii_allowance_charge(element, fields, false));
  }
  // Appended to the same list, so logistics charges follow the ordinary allowances and charges
  // whatever their place in the document.
  for (xml::Node element : children_by_step(settlement, "ram:SpecifiedLogisticsServiceCharge")) {
    invoice.allowancesCharges.push_back(read_logistics_charge(element, fields));
  }
  read_payment_terms(settlement, fields, invoice.payment);
  if (std::optional<xml::Node> summation = first_by_path(
          settlement,
          "ram:SpecifiedTradeSettlementHeaderMonetarySummation|ram:SpecifiedTradeSettlementMonetarySummation")) {
    read_totals(*summation, fields, invoice);
  }
  for (xml::Node reference : children_by_step(settlement, "ram:InvoiceReferencedDocument")) {
    OptText id = text_by_path(fields, reference, "ram:IssuerAssignedID|ram:ID", "BT-25");
    // A reference without an id is skipped before its date is read, so no BT-26 record appears
    // without a BT-25 before it.
    if (!id) continue;
    // Steps are compared by local name alone, so the qdt prefix here does not restrict the
    // namespace.
    OptText date = date_by_path(fields, reference, "ram:FormattedIssueDateTime/qdt:DateTimeString", "BT-26");
    invoice.preceding.push_back(PrecedingInvoice{std::move(*id), std::move(date)});
  }
  invoice.buyerAccountingRef =
      text_by_path(fields, settlement, "ram:ReceivableSpecifiedTradeAccountingAccount/ram:ID", "BT-19");
}

}  // namespace quorvel::ubl
