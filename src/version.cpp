// The kernel's version text.
#include "version.hpp"

namespace quorvel::app {

std::string_view version_text() { return "v1.0.4"; }

}  // namespace quorvel::app
