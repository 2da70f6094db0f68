// Inside the engine an XPath error unwinds as XPathError from where it is detected to the
// public entry points, which turn it into an Error value; nothing else throws it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/xpath/xpath.hpp"

namespace quorvel::platform::xpath {

inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

struct XPathError {
  Error error;
};

[[noreturn]] inline void raise(std::string code, std::string message,
                               std::size_t position = kNoPosition) {
  throw XPathError{Error{std::move(code), position, std::move(message)}};
}

}  // namespace quorvel::platform::xpath
