// The order in which nested invoice lines are visited, and the key by which VAT amounts of
// lines, allowances and the breakdown are grouped.
#include "lib/decimal.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

std::vector<const ubl::InvoiceLine*> flatten_lines(const std::vector<ubl::InvoiceLine>& lines) {
  std::vector<const ubl::InvoiceLine*> out;
  // An explicit stack of sibling lists: the tree can be as deep as the file has lines.
  struct Level {
    const std::vector<ubl::InvoiceLine>* siblings;
    std::size_t next;
  };
  std::vector<Level> stack{{&lines, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.siblings->size()) {
      stack.pop_back();
      continue;
    }
    const ubl::InvoiceLine& line = (*level.siblings)[level.next++];
    out.push_back(&line);
    if (!line.subLines.empty()) stack.push_back({&line.subLines, 0});
  }
  return out;
}

VatGroupKey vat_group_key(const std::optional<std::string>& category, const std::optional<std::string>& rate) {
  VatGroupKey key;
  if (category) key.category = *category;
  std::optional<Decimal> value = rate ? parse_decimal(*rate) : std::nullopt;
  key.rate = value && !value->is_zero() ? value->normalized().to_string() : "0";
  return key;
}

}  // namespace quorvel::validate
