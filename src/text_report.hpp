// The German plain-text rendering of the printed report object.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quorvel::app {

// Lines joined by "\n", no line feed after the last (the disclaimer). Reads the object
// leniently and never changes it.
std::string render_text_report(const nlohmann::json& report);

}  // namespace quorvel::app
