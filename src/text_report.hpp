// The German plain-text rendering of the printed report object.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "technical_report.hpp"

namespace quorvel::app {

// Where the rendering goes: appended to a text as it stands, or as the inside of a JSON
// string (escaped on the way, so that no second copy of the text is made).
class TextOut {
 public:
  TextOut(std::string& out, bool json_escaped) : out_(out), json_escaped_(json_escaped) {}
  void put(std::string_view text);

 private:
  std::string& out_;
  bool json_escaped_;
};

// Lines joined by "\n", no line feed after the last (the disclaimer). Reads the object
// leniently and never changes it; the findings are the listed ones, in order.
void render_text_report(const nlohmann::json& report, const ListedFindings& findings, TextOut& out);

// The same into a text of its own.
std::string render_text_report(const nlohmann::json& report, const ListedFindings& findings = {});

}  // namespace quorvel::app
