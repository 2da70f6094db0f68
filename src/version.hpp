// The kernel's version text, as the report header and the version object show it.
#pragma once

#include <string_view>

namespace quorvel::app {

std::string_view version_text();

}  // namespace quorvel::app
