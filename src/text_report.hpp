// The German plain-text rendering of the printed report object.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "technical_report.hpp"

namespace quorvel::app {

// The place in a piecewise written text where what has been written may be handed on.
struct DrainPoint {
  static constexpr std::size_t kDrainPiece = 1u << 20;
  std::string& out;
  const std::function<void(std::string&)>& drain;
  // Hands `out` on once it holds a piece.
  void check() const;
  // Appends text written elsewhere, handing `out` on whenever it fills a piece, so that no
  // piece grows past the piece size however long the text.
  void append(std::string_view written) const;
};

// Where the rendering goes: appended to a text as it stands, or as the inside of a JSON
// string (escaped on the way, so that no second copy of the text is made), handed on at
// `drain` when one is given.
class TextOut {
 public:
  TextOut(std::string& out, bool json_escaped, const DrainPoint* drain = nullptr)
      : out_(out), json_escaped_(json_escaped), drain_(drain) {}
  void put(std::string_view text);
  // Text already in this output's form (written by one made with onto), appended as it is.
  void put_written(std::string_view written);
  // An output of the same form into `piece`, handing nothing on.
  TextOut onto(std::string& piece) const { return TextOut(piece, json_escaped_); }

 private:
  std::string& out_;
  bool json_escaped_;
  const DrainPoint* drain_;
};

// Lines joined by "\n", no line feed after the last (the disclaimer). Reads the object
// leniently and never changes it; the findings are the listed ones, in order.
void render_text_report(const nlohmann::json& report, const ListedFindings& findings, TextOut& out);

// The same into a text of its own.
std::string render_text_report(const nlohmann::json& report, const ListedFindings& findings = {});

}  // namespace quorvel::app
