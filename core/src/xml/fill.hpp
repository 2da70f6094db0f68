// The one "{}" filler of the intake's German message templates.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::xml {

// `pattern` with each "{}" replaced by the next value, in order; surplus "{}" stay.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace quorvel::xml
