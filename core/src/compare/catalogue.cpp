// The catalogue of compared values: which invoice values are looked for in the page texts,
// under which business term and label, by which kind, and whether they weigh in the verdict.
#include "compare/catalogue.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "compare/comparison.hpp"
#include "compare/needle_hits.hpp"
#include "lib/decimal.hpp"
#include "lib/template_fill.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "validate/validate.hpp"

namespace quorvel::compare {

namespace {

using ubl::Invoice;
using ubl::OptText;
using K = ValueKind;

// Each entry carries one of these headings as its group, which is handed on unchanged with the
// result.
constexpr std::string_view kGroupHeader = "Kopfdaten";
constexpr std::string_view kGroupParties = "Parteien";
constexpr std::string_view kGroupAmounts = "Beträge";
constexpr std::string_view kGroupPayment = "Zahlung";
constexpr std::string_view kGroupLines = "Positionen";

// The only VAT label without placeholders: the category code is appended, as in "USt-Satz S".
constexpr std::string_view kLabelVatRate = "USt-Satz ";
// The placeholders take the category and then the rate as the XML writes it: S and 19.00 give
// "USt-Betrag S 19.00%". A missing one is filled with an empty text.
constexpr std::string_view kLabelVatAmount = "USt-Betrag {} {}%";
constexpr std::string_view kLabelVatBase = "Bemessungsgrundlage {} {}%";
constexpr std::string_view kLabelAllowance = "Abschlag";
constexpr std::string_view kLabelCharge = "Zuschlag";
// The placeholder in the four line labels takes the line's id, or its position when it has none.
constexpr std::string_view kLabelLineName = "Pos. {} – Bezeichnung";
constexpr std::string_view kLabelLineQuantity = "Pos. {} – Menge";
constexpr std::string_view kLabelLinePrice = "Pos. {} – Einzelpreis";
constexpr std::string_view kLabelLineAmount = "Pos. {} – Betrag";

// Item names are compared by their beginning only: long descriptions are often cut in print.
constexpr std::size_t kLineNameChars = 60;

// VAT categories whose rate is not printed as a rate (exempt, reverse charge, export, ...).
constexpr std::array<std::string_view, 5> kCategoriesWithoutRate = {"AE", "E", "G", "K", "O"};

// A catalogue entry that reads one value of the invoice.
struct Row {
  std::string_view bt;
  std::string_view label;
  // Returns a reference into the invoice, so nothing is copied until the entry is made. It is null
  // in the single rows below, whose value is passed to add() by the caller; only rows with a
  // getter may stand in the tables that run() and amounts() go through.
  const OptText& (*value)(const Invoice&);
  ValueKind kind;
  bool important;
};

// The table order is the order of the results. The array size must match the number of rows: a
// larger one would still compile, but fill up with empty rows whose null getter is then called.
constexpr std::array<Row, 8> kHeaderRows = {{
    {"BT-1", "Rechnungsnummer", [](const Invoice& i) -> const OptText& { return i.number; }, K::Code, true},
    {"BT-2", "Rechnungsdatum", [](const Invoice& i) -> const OptText& { return i.issueDate; }, K::Date, true},
    {"BT-72", "Liefer-/Leistungsdatum", [](const Invoice& i) -> const OptText& { return i.delivery.date; }, K::Date, false},
    {"BT-73", "Abrechnungszeitraum von", [](const Invoice& i) -> const OptText& { return i.invoicingPeriod.start; }, K::Date, false},
    {"BT-74", "Abrechnungszeitraum bis", [](const Invoice& i) -> const OptText& { return i.invoicingPeriod.end; }, K::Date, false},
    {"BT-10", "Käuferreferenz / Leitweg-ID", [](const Invoice& i) -> const OptText& { return i.buyerReference; }, K::Code, false},
    {"BT-13", "Bestellnummer", [](const Invoice& i) -> const OptText& { return i.orderRef; }, K::Code, false},
    {"BT-12", "Vertragsnummer", [](const Invoice& i) -> const OptText& { return i.contractRef; }, K::Code, false},
}};

constexpr std::array<Row, 11> kPartyRows = {{
    {"BT-27", "Verkäufer", [](const Invoice& i) -> const OptText& { return i.seller.name; }, K::Text, true},
    {"BT-35", "Verkäufer – Straße", [](const Invoice& i) -> const OptText& { return i.seller.address.line1; }, K::Text, false},
    {"BT-38", "Verkäufer – PLZ", [](const Invoice& i) -> const OptText& { return i.seller.address.postcode; }, K::Code, false},
    {"BT-37", "Verkäufer – Ort", [](const Invoice& i) -> const OptText& { return i.seller.address.city; }, K::Text, false},
    {"BT-31", "Verkäufer – USt-IdNr.", [](const Invoice& i) -> const OptText& { return i.seller.vatId; }, K::Code, true},
    {"BT-32", "Verkäufer – Steuernummer", [](const Invoice& i) -> const OptText& { return i.seller.taxRegId; }, K::Code, true},
    {"BT-44", "Käufer", [](const Invoice& i) -> const OptText& { return i.buyer.name; }, K::Text, true},
    {"BT-50", "Käufer – Straße", [](const Invoice& i) -> const OptText& { return i.buyer.address.line1; }, K::Text, false},
    {"BT-53", "Käufer – PLZ", [](const Invoice& i) -> const OptText& { return i.buyer.address.postcode; }, K::Code, false},
    {"BT-52", "Käufer – Ort", [](const Invoice& i) -> const OptText& { return i.buyer.address.city; }, K::Text, false},
    {"BT-48", "Käufer – USt-IdNr.", [](const Invoice& i) -> const OptText& { return i.buyer.vatId; }, K::Code, false},
}};

// These are of kind Amount, which add() turns into CreditNoteAmount for a credit note.
constexpr std::array<Row, 4> kTotalRows = {{
    {"BT-106", "Summe Positionen netto", [](const Invoice& i) -> const OptText& { return i.totals.lineTotal; }, K::Amount, false},
    {"BT-109", "Gesamtbetrag netto", [](const Invoice& i) -> const OptText& { return i.totals.taxExclusive; }, K::Amount, true},
    {"BT-110", "Umsatzsteuer gesamt", [](const Invoice& i) -> const OptText& { return i.totals.taxTotal; }, K::Amount, true},
    {"BT-112", "Gesamtbetrag brutto", [](const Invoice& i) -> const OptText& { return i.totals.taxInclusive; }, K::Amount, true},
}};

// Rows taken from the invoice as they stand; the conditional rows follow in the code below.
constexpr Row kPayable = {"BT-115", "Zahlbetrag", nullptr, K::Amount, true};
// AmountAnySign is left alone by add(), so a prepayment has the same kind on invoices and credit
// notes.
constexpr Row kPrepaid = {"BT-113", "Vorauszahlung", nullptr, K::AmountAnySign, false};
constexpr Row kDueDate = {"BT-9", "Fälligkeitsdatum", nullptr, K::Date, false};
constexpr Row kIban = {"BT-84", "IBAN", nullptr, K::Code, false};
constexpr Row kBic = {"BT-86", "BIC", nullptr, K::Code, false};
constexpr Row kMandate = {"BT-89", "Mandatsreferenz", nullptr, K::Code, false};
constexpr Row kCreditor = {"BT-90", "Gläubiger-ID", nullptr, K::Code, false};

// Credit notes are often printed with negative amounts while their XML holds positive ones.
bool is_credit_note(const Invoice& invoice) {
  // Either sign is enough: the document type of the format, or type code 381 in a document of
  // another type.
  return invoice.format.document == "CreditNote" || invoice.typeCode == "381";
}

// One value of the catalogue, with what its result carries besides the match.
struct Entry {
  // A view, like group: both point to literals that live as long as the program, whereas the label
  // is often put together at run time and must be owned.
  std::string_view bt;
  std::string label;
  // A copy, which may be empty. Entries without a value are kept and still reach compare_field;
  // only the needle search skips them.
  OptText value;
  ValueKind kind;
  bool important;
  std::string_view group;
};

// Lists the catalogue's entries first, so that every text searched as it stands is known
// before the pages are read, and all of them are found in one pass over each page.
class Walk {
 public:
  // Keeps a reference to the invoice, which must outlive the walk.
  explicit Walk(const Invoice& invoice) : invoice_(invoice), credit_note_(is_credit_note(invoice)) {}

  // The order of these calls fixes the order of the results. The list is moved out at the end, so
  // a Walk can be run only once.
  std::vector<Entry> run() {
    for (const Row& row : kHeaderRows) add(row, row.value(invoice_), kGroupHeader);
    for (const Row& row : kPartyRows) add(row, row.value(invoice_), kGroupParties);
    amounts();
    payment();
    lines();
    return std::move(entries_);
  }

 private:
  void add(const Row& row, const OptText& value, std::string_view group) {
    add(row.bt, row.label, value, row.kind, row.important, group);
  }
  void add(std::string_view bt, std::string_view label, const OptText& value, ValueKind kind, bool important,
           std::string_view group) {
    // All values of kind Amount pass through here, so on a credit note line quantities and unit
    // prices change kind as well as the totals. Percent and AmountAnySign stay as they are.
    if (kind == K::Amount && credit_note_) kind = K::CreditNoteAmount;
    entries_.push_back(Entry{bt, std::string(label), value, kind, important, group});
  }

  void amounts() {
    const ubl::Totals& totals = invoice_.totals;
    for (const Row& row : kTotalRows) add(row, row.value(invoice_), kGroupAmounts);
    // The amount due is only looked for when it is not the gross total printed once more.
    if (totals.payable && totals.payable != totals.taxInclusive) add(kPayable, totals.payable, kGroupAmounts);
    // A prepayment of "0.00" is left out, as is an absent one. A text that can't be read as a
    // number is kept, so that it is still looked for as written.
    if (totals.prepaid) {
      const std::optional<Decimal> prepaid = parse_decimal(*totals.prepaid);
      if (!prepaid || !prepaid->is_zero()) add(kPrepaid, totals.prepaid, kGroupAmounts);
    }
    vat_rows();
    allowances_charges();
  }

  void vat_rows() {
    const std::size_t rows = invoice_.vat.size();
    for (const ubl::TaxSubtotal& row : invoice_.vat) {
      const std::string category = row.category.value_or("");
      const std::string rate = row.rate.value_or("");
      // A row without a category has the empty text here, which is not in the list, so its rate is
      // searched.
      const bool prints_rate = std::find(kCategoriesWithoutRate.begin(), kCategoriesWithoutRate.end(), category) ==
                               kCategoriesWithoutRate.end();
      // The rate is added before the amounts are decided on: a single row of category S with rate
      // 19.00 and tax 0.00 still yields its rate entry.
      if (row.rate && prints_rate) {
        add("BT-119", std::string(kLabelVatRate) + category, row.rate, K::Percent, true, kGroupAmounts);
      }
      // A single row without tax (an exempt invoice) prints no breakdown worth searching.
      bool with_amounts = rows >= 2;
      // A single row needs a readable tax other than zero: "19.00" is searched, "0.00" or an
      // unreadable text is not. With two or more rows all amounts are searched, even zero ones.
      if (rows == 1 && row.tax) {
        const std::optional<Decimal> tax = parse_decimal(*row.tax);
        with_amounts = tax && !tax->is_zero();
      }
      if (!with_amounts) continue;
      // The tax weighs in the verdict only when there are several rows; the base below never does.
      add("BT-117", fill(kLabelVatAmount, {category, rate}), row.tax, K::Amount, rows >= 2, kGroupAmounts);
      add("BT-116", fill(kLabelVatBase, {category, rate}), row.taxable, K::Amount, false, kGroupAmounts);
    }
  }

  // Either printed sign counts for an allowance; a charge must agree in sign.
  void allowances_charges() {
    for (const ubl::AllowanceCharge& entry : invoice_.allowancesCharges) {
      const std::string label = std::string(entry.isCharge ? kLabelCharge : kLabelAllowance) + " " +
                                entry.reason.value_or("");
      // Without a reason the label ends in a space, "Abschlag ", which the trimming removes.
      add(entry.isCharge ? "BT-99" : "BT-92", platform::text::trim_white_space(label), entry.amount,
          entry.isCharge ? K::Amount : K::AmountAnySign, false, kGroupAmounts);
    }
  }

  void payment() {
    const ubl::Payment& payment = invoice_.payment;
    add(kDueDate, payment.dueDate, kGroupPayment);
    // Each payment means and each account adds its own entries, so an IBAN given twice is listed
    // twice. Due date and creditor id belong to the payment as a whole and are added once.
    for (const ubl::PaymentMeans& means : payment.means) {
      for (const ubl::CreditTransfer& account : means.transfers) {
        add(kIban, account.iban, kGroupPayment);
        add(kBic, account.bic, kGroupPayment);
      }
      add(kMandate, means.mandateId, kGroupPayment);
    }
    add(kCreditor, payment.creditorId, kGroupPayment);
  }

  void lines() {
    const std::vector<const ubl::InvoiceLine*> flat = validate::flatten_lines(invoice_.lines);
    // Lines beyond kMaxComparedLines get no entries at all; the limit counts lines of the
    // flattened list, not entries.
    const std::size_t count = std::min(flat.size(), kMaxComparedLines);
    for (std::size_t n = 0; n < count; ++n) {
      const ubl::InvoiceLine& line = *flat[n];
      // The fallback counts from 1 in the flattened list: the third line without an id is labelled
      // "Pos. 3".
      const std::string p = line.id ? *line.id : std::to_string(n + 1);
      if (line.name) {
        // Cutting by code points rather than bytes keeps a letter such as "ü", two bytes in UTF-8,
        // from being split. A line without a name gets no name entry, whereas the three values
        // below are added even when absent.
        const OptText name(std::string(platform::text::cut_code_points(*line.name, kLineNameChars)));
        add("BT-153", fill(kLabelLineName, {p}), name, K::Text, false, kGroupLines);
      }
      add("BT-129", fill(kLabelLineQuantity, {p}), line.quantity, K::Amount, false, kGroupLines);
      add("BT-146", fill(kLabelLinePrice, {p}), line.netPrice, K::Amount, false, kGroupLines);
      // Of a line's values only the net amount weighs in the verdict.
      add("BT-131", fill(kLabelLineAmount, {p}), line.netAmount, K::Amount, true, kGroupLines);
    }
  }

  const Invoice& invoice_;
  const bool credit_note_;
  std::vector<Entry> entries_;
};

}  // namespace

// Works in two passes over the entries: the first collects the needles of all values, the second
// compares each value using the hits found for them. Each entry is handed to compare_field in
// catalogue order, together with the growing result list.
std::vector<CompareResult> walk_catalogue(const Invoice& invoice, const std::vector<PageText>& pages) {
  const std::vector<Entry> entries = Walk(invoice).run();
  // Pages without indexes are read in full for every value, with the same results.
  const bool indexed = !pages.empty() && std::all_of(pages.begin(), pages.end(), [](const PageText& page) {
    // One page without its index turns the fast way off for all of them. The test for an empty
    // page list is needed because all_of is true for no elements.
    return page.normalized_numbers.built();
  });
  std::vector<std::string> needles;
  if (indexed) {
    for (const Entry& entry : entries) {
      if (!entry.value) continue;
      // Trimmed first, so that white space around the XML value does not become part of the
      // searched text. A value can give several needles or none, depending on its kind.
      std::vector<std::string> more = plain_needles(platform::text::trim_white_space(*entry.value), entry.kind);
      needles.insert(needles.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
  }
  // Built even when there are no needles, but passed on only if the pages are indexed; otherwise
  // compare_field gets a null pointer.
  const NeedleHits hits(pages, needles);
  std::vector<CompareResult> results;
  // Shared by all entries of this call and dropped at its end, so nothing carries over to another
  // invoice or other pages.
  MatchCache cache;
  for (const Entry& entry : entries) {
    compare_field(pages, results, entry.bt, entry.label, entry.value, entry.kind, entry.important, entry.group,
                  &cache, indexed ? &hits : nullptr);
  }
  return results;
}

}  // namespace quorvel::compare
