// Splits libxml2's validity error texts into the node they name and the explanation,
// so that the step can name the node as the document writes it.
#include "xsd/error_head.hpp"

namespace quorvel::xsd {

// "Element '{urn:a}B', attribute 'c': Bad." gives the element "{urn:a}B", an attribute "c" with an
// empty namespace, and the text "Bad.". All parts are views into `message`, which must outlive the
// result.
ErrorHead split_error_head(std::string_view message) {
  ErrorHead head{std::nullopt, std::nullopt, message};
  constexpr std::string_view kElement = "Element '";
  if (!message.starts_with(kElement)) return head;
  // The first "': " ends the head, so later quotes in the explanation stay in the text. Without it
  // the whole message remains the text.
  std::size_t head_end = message.find("': ");
  if (head_end == std::string_view::npos) return head;
  std::string_view names = message.substr(kElement.size(), head_end - kElement.size());
  head.text = message.substr(head_end + 3);
  constexpr std::string_view kAttribute = "', attribute '";
  std::size_t at = names.find(kAttribute);
  if (at == std::string_view::npos) {
    head.element = names;
    return head;
  }
  head.element = names.substr(0, at);
  std::string_view name = names.substr(at + kAttribute.size());
  std::string_view ns;
  if (name.starts_with("{")) {
    std::size_t close = name.find('}');
    if (close != std::string_view::npos) {
      ns = name.substr(1, close - 1);
      name = name.substr(close + 1);
    }
  }
  head.attribute = AttributeName{ns, name};
  return head;
}

bool is_written_name(std::string_view written, std::string_view ns, std::string_view local) {
  if (ns.empty()) return written == local;
  // The size test comes first and keeps the indexing in range; the 2 counts the braces, as in
  // "{urn:a}B" with 5 + 1 + 2 = 8 characters.
  return written.size() == ns.size() + local.size() + 2 && written.front() == '{' &&
         written.substr(1, ns.size()) == ns && written[ns.size() + 1] == '}' && written.substr(ns.size() + 2) == local;
}

}  // namespace quorvel::xsd
