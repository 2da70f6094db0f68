// detect_syntax: skips the XML declaration, processing instructions, comments and white
// space before the root element and names the syntax by the root's local name. Only the
// first MiB is read, so classifying a large file stays cheap.
#include "xml/sniff.hpp"

#include <algorithm>
#include <array>

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "xml/decode.hpp"

namespace quorvel::xml {
namespace {

struct RootName {
  std::string_view local_name;
  std::string_view code;
};

// The comparison with local_name is exact and case-sensitive, so "invoice" matches nothing.
constexpr std::array<RootName, 4> kRoots{{
    {"Invoice", "UBL"},
    {"CreditNote", "UBL-CN"},
    {"CrossIndustryInvoice", "CII"},
    {"CrossIndustryDocument", "ZF1"},
}};

// U+FEFF does not count as white space in Unicode, so it is tested separately; otherwise a byte
// order mark left in the text would hide the "<" behind it.
bool is_space_or_bom(char32_t c) { return c == 0xFEFF || platform::text::is_white_space(c); }

std::string_view skip_space(std::string_view rest) {
  std::size_t at = 0;
  while (at < rest.size()) {
    const platform::text::Utf8Step step = platform::text::decode_utf8_at(rest, at);
    if (!is_space_or_bom(step.cp)) break;
    at += step.length;
  }
  return rest.substr(at);
}

// The text after the first `end` at or after `from`, or none.
std::optional<std::string_view> after(std::string_view rest, std::size_t from, std::string_view end) {
  const std::size_t at = rest.find(end, from);
  if (at == std::string_view::npos) return std::nullopt;
  return rest.substr(at + end.size());
}

// Returns the root's start tag from its "<" up to, but without, the first ">". For `<?xml
// version="1.0"?><a:Invoice b="c">` the loop drops the declaration and the result is `<a:Invoice
// b="c"`. A ">" inside an attribute value cuts the tag short, which does no harm because the name
// comes before it.
std::optional<std::string_view> root_tag(std::string_view text) {
  std::string_view rest = text;
  for (;;) {
    rest = skip_space(rest);
    if (rest.size() < 2) break;
    std::optional<std::string_view> next;
    if (rest.starts_with("<?")) {
      // The search starts behind the opening mark, so the "?" of "<?" cannot also serve as the end
      // in "<?>".
      next = after(rest, 2, "?>");
    } else if (rest.size() >= 4 && rest.starts_with("<!--")) {
      next = after(rest, 4, "-->");
    } else if (rest.starts_with("<!")) {
      return std::nullopt;
    } else {
      break;
    }
    // A construct that is not closed within the text read leaves the root unknown.
    if (!next) return std::nullopt;
    rest = *next;
  }
  const std::size_t close = rest.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  return rest.substr(0, close);
}

}  // namespace

std::optional<std::string> detect_syntax(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kSniffBytes);
  Result<std::string> decoded = decode_xml_bytes(head);
  // The cut at kSniffBytes can fall inside a character, so a head that fails to decode is
  // converted with replacements instead of being given up. The string must stay alive to the end,
  // as the views below point into it.
  const std::string text = decoded.ok() ? std::move(decoded).value() : platform::text::utf8_lossy(head);
  const std::optional<std::string_view> tag = root_tag(text);
  if (!tag) return std::nullopt;
  std::string_view name = *tag;
  name.remove_prefix(std::min(name.find_first_not_of('<'), name.size()));
  std::size_t end = 0;
  while (end < name.size()) {
    const platform::text::Utf8Step step = platform::text::decode_utf8_at(name, end);
    // Stopping at "/" as well lets `<Invoice/>` yield "Invoice".
    if (step.cp == '/' || platform::text::is_white_space(step.cp)) break;
    end += step.length;
  }
  name = name.substr(0, end);
  const std::size_t colon = name.rfind(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  for (const RootName& root : kRoots) {
    if (root.local_name == local) return std::string(root.code);
  }
  return std::nullopt;
}

}  // namespace quorvel::xml
