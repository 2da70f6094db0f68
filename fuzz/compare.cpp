// Fuzz target of the comparison with the page texts: the input's first part (up to the first
// form feed) gives the invoice values, one per line, and every further part is one page text.
// Besides crashes and sanitizer reports, an indexed search that differs from reading each page
// in full is a defect.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "compare/catalogue.hpp"
#include "compare/comparison.hpp"
#include "platform/text/utf8.hpp"
#include "validate/text.hpp"

namespace {

using quorvel::ubl::Invoice;
using quorvel::ubl::OptText;

// The values fill these fields in turn; the rest of the lines become invoice lines of four.
Invoice invoice_of(const std::vector<std::string_view>& values) {
  Invoice inv;
  inv.vat.emplace_back();
  OptText* fields[] = {&inv.typeCode,          &inv.number,           &inv.issueDate,         &inv.seller.name,
                       &inv.seller.vatId,      &inv.totals.taxExclusive, &inv.totals.taxTotal, &inv.totals.taxInclusive,
                       &inv.totals.payable,    &inv.totals.prepaid,   &inv.vat[0].rate,       &inv.vat[0].tax,
                       &inv.vat[0].taxable,    &inv.payment.dueDate};
  std::size_t next = 0;
  for (OptText* field : fields) {
    if (next < values.size()) *field = std::string(values[next++]);
  }
  while (next < values.size()) {
    quorvel::ubl::InvoiceLine line;
    OptText* line_fields[] = {&line.name, &line.quantity, &line.netPrice, &line.netAmount};
    for (OptText* field : line_fields) {
      if (next < values.size()) *field = std::string(values[next++]);
    }
    inv.lines.push_back(std::move(line));
  }
  return inv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Page texts and invoice values reach the comparison as valid UTF-8 only.
  if (!quorvel::platform::text::is_valid_utf8(bytes)) return 0;
  const std::vector<std::string_view> parts = quorvel::validate::split(bytes, '\f');
  const Invoice invoice = invoice_of(quorvel::validate::split(parts[0], '\n'));
  const std::vector<std::string> texts(parts.begin() + 1, parts.end());
  (void)quorvel::compare::compare_with_pages(invoice, texts);

  std::vector<quorvel::compare::PageText> indexed;
  std::vector<quorvel::compare::PageText> plain;
  for (const std::string& text : texts) {
    indexed.push_back(quorvel::compare::make_page_text(text));
    plain.push_back({indexed.back().normalized, indexed.back().compact, {}, {}});
  }
  if (quorvel::compare::walk_catalogue(invoice, indexed) != quorvel::compare::walk_catalogue(invoice, plain)) {
    std::abort();
  }
  return 0;
}
