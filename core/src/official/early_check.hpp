// The official check of the run, begun before the intake has mapped the invoice: the
// schema step runs on a thread of its own as soon as the decoded text is there, and the
// rule sets follow on the intake's tree once the mapping has told the format. Its outcome
// is the one check_official gives for the same text and format.
#pragma once

#include <memory>
#include <string>

#include "official/outcome.hpp"
#include "platform/xmltree/tree.hpp"
#include "ubl/model.hpp"

namespace quorvel::official {

class EarlyOfficialCheck {
 public:
  // Takes the decoded text and starts the schema step on it.
  explicit EarlyOfficialCheck(std::string text);
  EarlyOfficialCheck(const EarlyOfficialCheck&) = delete;
  EarlyOfficialCheck& operator=(const EarlyOfficialCheck&) = delete;
  // Before continue_with, the check is abandoned: its thread ends on its own after the
  // schema step, and nothing waits for it.
  ~EarlyOfficialCheck();

  // Valid until continue_with.
  const std::string& text() const;
  // Whether take_text gives the text back after the check, or the text is freed as soon
  // as the schema step is done with it (the tree holds everything else the run reads).
  enum class TextAfterwards { kept, released };
  // The rule sets for this format run on this tree (parsed from text()) once the schema
  // step is done.
  void continue_with(const ubl::FormatInfo& format, std::shared_ptr<const platform::xmltree::Document> tree,
                     TextAfterwards text_afterwards);
  // Waits for the outcome, after continue_with.
  OfficialOutcome finish();
  // The text back, once finished; empty when it was released.
  std::string take_text();
  // When the intake refuses the text: lets the schema step end without the rule sets and
  // gives the text back.
  std::string give_up();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvel::official
