// detect_syntax: a cheap look at the root element of a file, without parsing it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::xml {

inline constexpr std::size_t kSniffBytes = 1048576;

// "UBL", "UBL-CN", "CII" or "ZF1" by the root element's local name, or none. Reads at
// most the first kSniffBytes bytes; never fails.
std::optional<std::string> detect_syntax(std::string_view bytes);

}  // namespace quorvel::xml
