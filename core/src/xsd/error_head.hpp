// Reading the head libxml2 puts before each validity error: "Element '{ns}local': " or,
// about an attribute, "Element '{ns}local', attribute '{ns}name': ".
#pragma once

#include <optional>
#include <string_view>

#include "xsd/validator.hpp"

namespace quorvel::xsd {

struct ErrorHead {
  std::optional<std::string_view> element;  // "{ns}local" or "local" as the head writes it
  std::optional<AttributeName> attribute;   // as the head names it
  std::string_view text;                    // the message after the head (all of it without one)
};

ErrorHead split_error_head(std::string_view message);

// The name libxml2 writes for an element or attribute: "{ns}local", or "local" without namespace.
bool is_written_name(std::string_view written, std::string_view ns, std::string_view local);

}  // namespace quorvel::xsd
