// Every key that the printed object, the technical report and the invoice JSON list,
// checked on the fullest fixture (a ZUGFeRD input set with a comparison).
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "invoice_json.hpp"
#include "report_object.hpp"
#include "technical_report.hpp"

namespace quorvel::app {
namespace {

using Keys = std::vector<std::string>;

// Pins the exact key names of three JSON outputs. Each test builds one output, then passes it and
// its nested objects to expect_keys, which sorts the expected names and compares them with the
// list from keys_of. A missing key and an extra key therefore both fail. Anything that is not an
// object lists no keys, so a null or an array in an object's place shows up as a mismatch under
// its label instead of an exception.
Keys keys_of(const nlohmann::json& object) {
  Keys keys;
  if (object.is_object()) {
    for (const auto& [key, value] : object.items()) keys.push_back(key);
  }
  return keys;
}

// Expected keys in any order; the object's own listing is in byte order.
void expect_keys(const nlohmann::json& object, Keys expected, const char* where) {
  // The expected list is taken by value so that it can be sorted here while callers write the
  // names in the order that reads best. Object keys are unique, so a name listed twice by mistake
  // fails as well.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys_of(object), expected) << where;
}

TEST(Keys, PrintedObjectHasEveryKey) {
  CheckInputs inputs = fixture::inputs_of_kind("zugferd");
  std::string text;
  // The object is written as text and parsed back, so the keys checked are those a reader of the
  // output gets. Text that is not valid JSON makes parse throw, which fails the test.
  write_report(text, assemble_technical_report(inputs, {}), true, fixture::comparison());
  nlohmann::json printed = nlohmann::json::parse(text);
  expect_keys(printed, {"checks", "compare", "compareView", "files", "findings", "invoice", "kind", "pairNote", "pdf",
                        "program", "report", "result", "ruleSets", "summary", "title", "xmlText"},
              "printed");
  // printed is not const, so operator[] on an absent key inserts null. The nested check then sees
  // an empty key list and fails with its own label.
  expect_keys(printed["result"], {"code", "status", "title", "text", "xmlCheckPassed", "fileCheckPassed", "en16931Data",
                                  "scope"},
              "result");
  expect_keys(printed["invoice"], {"number", "issueDate", "dueDate", "typeCode", "currency", "buyerReference",
                                   "orderReference", "format", "profile", "seller", "buyer", "totals", "lineCount"},
              "invoice");
  // Seller and buyer must have the same seven keys, so one list serves both.
  Keys party{"name", "vatId", "email", "country", "contactName", "endpoint", "postcode"};
  expect_keys(printed["invoice"]["seller"], party, "seller");
  expect_keys(printed["invoice"]["buyer"], party, "buyer");
  expect_keys(printed["invoice"]["totals"], {"net", "tax", "gross", "payable"}, "totals");
  // Every file entry has a source, although the pdf part of the technical report has none:
  // file_entries fills in "file" where a part lacks the key.
  for (const auto& file : printed["files"]) expect_keys(file, {"name", "path", "size", "sha256", "source"}, "file");
  // Only the first finding is checked, because bt, btLabel and hint are left out of a printed
  // finding that has no value for them. The fixture's first finding must therefore carry a known
  // business term and a hint.
  expect_keys(printed["findings"][0], {"bt", "btLabel", "hint", "layer", "message", "rule", "severity"}, "finding");
  for (const auto& row : printed["checks"]) expect_keys(row, {"id", "label", "status", "detail"}, "check row");
  expect_keys(printed["summary"], {"errors", "warnings", "infos", "status", "ruleSet"}, "summary");
  expect_keys(printed["pdf"], {"info", "error"}, "pdf");
  expect_keys(printed["program"], {"core", "name"}, "program");
  expect_keys(printed["compare"], {"found", "importantMissing", "items", "total", "verdict"}, "compare");
  // Index 1 is the second item, so the comparison fixture needs at least two; with fewer, the
  // access yields null and the key check fails.
  expect_keys(printed["compare"]["items"][1],
              {"bt", "group", "important", "label", "matched", "page", "status", "xmlValue"}, "compare item");
  expect_keys(printed["compareView"], {"graphicNote", "head", "starNote", "statusLabels", "text"}, "compareView");
}

TEST(Keys, TechnicalReportHasItsKeysAndTheParts) {
  CheckInputs inputs = fixture::inputs_of_kind("zugferd");
  TechnicalReport technical = assemble_technical_report(inputs, {});
  // The tree is read through a const reference, where operator[] inserts nothing and requires the
  // key to exist. The nested accesses below thus depend on the keys named in the first
  // expectation.
  const nlohmann::json& report = technical.tree;
  expect_keys(report, {"title", "kind", "pdf", "xml", "summary", "conformance", "official", "xmlError", "pairNote"},
              "technical");
  // Comparing addresses, not contents, shows that the report points at the invoice inside the
  // inputs' analysis and holds no copy. The inputs must therefore outlive any use of this pointer.
  EXPECT_EQ(technical.invoice, &inputs.analysis->invoice);
  EXPECT_EQ(technical.xml_text(), inputs.analysis->text);
  expect_keys(report["pdf"], {"name", "path", "size", "sha256", "info", "error"}, "pdf part");
  expect_keys(report["xml"], {"name", "path", "size", "sha256", "source"}, "xml part");
  // The comparison is exact, so this also proves that the raw XMP is not part of the tree. The
  // attachment check below does the same for the attachment's content.
  expect_keys(report["pdf"]["info"],
              {"pdfVersion", "pages", "encrypted", "title", "producer", "creator", "pdfaPart", "pdfaConformance",
               "fxDocumentType", "fxDocumentFileName", "fxVersion", "fxConformanceLevel", "fxNamespace",
               "hasJavascript", "attachments", "invoiceAttachment", "pdfaChecks"},
              "pdf info (no xmp)");
  expect_keys(report["pdf"]["info"]["attachments"][0],
              {"name", "description", "mime", "size", "sha256", "afRelationship", "inAf", "isInvoiceXml",
               "notExtracted"},
              "attachment (no content)");
  expect_keys(report["pdf"]["info"]["pdfaChecks"][0], {"id", "clause", "label", "status", "detail"}, "check group");
  expect_keys(report["conformance"], {"status", "title", "text", "checks", "xmlAuthoritative", "code"}, "conformance");
  expect_keys(report["official"], {"applied", "ruleSets", "note", "fatal", "warnings", "evaluated", "unevaluable",
                                   "timedOut", "xsd", "xsdErrors"},
              "official");
}

TEST(Keys, InvoiceJsonWritesEveryField) {
  ubl::Invoice invoice = fixture::small_invoice();
  // Each list that is later read at index 0 gets an element here. Default-constructed elements are
  // enough, because the writer must emit a key even when its value is absent: this note has no
  // subject, yet "subject" is expected.
  invoice.notes.push_back({std::nullopt, "Hinweis"});
  invoice.preceding.push_back({"R-0", std::nullopt});
  invoice.payment.means.push_back(ubl::PaymentMeans{});
  // The transfer goes into the means added just before, so the order of these two steps matters:
  // means[0] has to exist first.
  invoice.payment.means[0].transfers.push_back(ubl::CreditTransfer{});
  invoice.allowancesCharges.push_back(ubl::AllowanceCharge{});
  invoice.vat.push_back(ubl::TaxSubtotal{});
  invoice.attachments.push_back(ubl::Attachment{});
  // The attribute is added to an existing line, so small_invoice must supply at least one.
  invoice.lines[0].attributes.push_back({"Farbe", "rot"});
  nlohmann::json json = invoice_to_json(invoice);
  expect_keys(json,
              {"format", "number", "issueDate", "typeCode", "currency", "taxCurrency", "taxPointDate", "taxPointCode",
               "buyerReference", "projectRef", "contractRef", "orderRef", "salesOrderRef", "receivingAdviceRef",
               "despatchAdviceRef", "tenderRef", "invoicedObject", "buyerAccountingRef", "notes", "preceding",
               "seller", "buyer", "payee", "taxRepresentative", "delivery", "invoicingPeriod", "payment",
               "allowancesCharges", "totals", "vat", "attachments", "lines", "fields", "parseWarnings"},
              "invoice");
  expect_keys(json["format"], {"syntax", "document", "standard", "version", "profile", "customizationId",
                               "businessProcess", "rootNamespace", "label", "einvoiceCapable", "extension"},
              "format");
  expect_keys(json["seller"], {"name", "tradingName", "ids", "legalId", "vatId", "taxRegId", "legalInfo", "endpoint",
                               "address", "contact"},
              "party");
  expect_keys(json["seller"]["address"], {"line1", "line2", "line3", "city", "postcode", "subdivision", "country"},
              "address");
  expect_keys(json["seller"]["contact"], {"name", "phone", "email"}, "contact");
  // Here the endpoint is an object with value and scheme, while the invoice summary of the printed
  // object reduces it to the plain value. The fixture's seller must have an endpoint for this
  // check to hold.
  expect_keys(json["seller"]["endpoint"], {"value", "scheme"}, "identifier with scheme");
  expect_keys(json["delivery"], {"name", "locationId", "date", "address"}, "delivery");
  expect_keys(json["invoicingPeriod"], {"start", "end"}, "period");
  expect_keys(json["payment"], {"means", "remittanceInfo", "creditorId", "terms", "dueDate"}, "payment");
  expect_keys(json["payment"]["means"][0],
              {"code", "text", "transfers", "cardNumber", "cardHolder", "mandateId", "debitedAccount"}, "means");
  expect_keys(json["payment"]["means"][0]["transfers"][0], {"iban", "accountName", "bic"}, "transfer");
  expect_keys(json["allowancesCharges"][0],
              {"isCharge", "amount", "baseAmount", "percent", "vatCategory", "vatRate", "reason", "reasonCode"},
              "allowance");
  // The full invoice JSON has ten totals under its own names; the printed summary has only net,
  // tax, gross and payable. A renamed total has to be changed in the right list.
  expect_keys(json["totals"], {"lineTotal", "allowanceTotal", "chargeTotal", "taxExclusive", "taxTotal",
                               "taxTotalTaxCurrency", "taxInclusive", "prepaid", "rounding", "payable"},
              "totals");
  expect_keys(json["vat"][0], {"taxable", "tax", "category", "rate", "exemptionReason", "exemptionCode"}, "vat");
  expect_keys(json["attachments"][0], {"id", "description", "uri", "filename", "mime", "size", "sha256", "hasContent"},
              "attachment");
  expect_keys(json["notes"][0], {"subject", "text"}, "note");
  expect_keys(json["preceding"][0], {"id", "date"}, "preceding");
  expect_keys(json["lines"][0],
              {"id", "note", "objectId", "quantity", "unit", "netAmount", "orderLineRef", "accountingRef", "period",
               "allowancesCharges", "netPrice", "priceDiscount", "grossPrice", "baseQuantity", "baseUnit",
               "vatCategory", "vatRate", "name", "description", "sellerItemId", "buyerItemId", "standardId",
               "classifications", "originCountry", "attributes", "subLines", "statusReason"},
              "line");
  expect_keys(json["lines"][0]["attributes"][0], {"name", "value"}, "attribute");
  // The first record must have no context, since a context key would count as an extra one. The
  // records come from the fixture, not from the additions above.
  expect_keys(json["fields"][0], {"bt", "label", "value", "path"}, "field record without context");
}

}  // namespace
}  // namespace quorvel::app
