// The early official check: one detached thread runs the schema step, waits for the
// intake's format and tree, then runs the rule-set part as check_official does.
#include "official/early_check.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

#include "official/check.hpp"
#include "official/preparation.hpp"
#include "official/thread.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::official {

struct EarlyOfficialCheck::State {
  using TextAfterwards = EarlyOfficialCheck::TextAfterwards;
  enum class Next { waiting, rules, abandoned };

  explicit State(std::string decoded) : text(std::move(decoded)) {}

  std::string text;
  std::mutex lock;
  std::condition_variable changed;
  Next next = Next::waiting;
  ubl::FormatInfo format;
  std::shared_ptr<const platform::xmltree::Document> tree;
  TextAfterwards text_afterwards = TextAfterwards::kept;
  bool started = false;
  bool done = false;
  OfficialOutcome outcome;
  std::exception_ptr failure;

  // Runs on the check's thread, or on the caller's when that thread could not start.
  void run() {
    try {
      OfficialOutcome result;
      xsd::validate_schema(text, result);
      std::unique_lock<std::mutex> guard(lock);
      changed.wait(guard, [this] { return next != Next::waiting; });
      const Next decided = next;
      guard.unlock();
      // The intake has its tree by now; of a large invoice the text is a good part of the
      // memory the rule sets would otherwise run beside.
      if (decided == Next::rules && text_afterwards == TextAfterwards::released) std::string().swap(text);
      if (decided == Next::rules) {
        check_rule_sets(
            format,
            [this](std::vector<std::string> names) -> RuleThreadTask {
              return [names = std::move(names), tree = tree](schematron::ResultSender sender) mutable {
                prepared_rule_check_on_tree(std::move(sender), std::move(names), std::move(tree));
              };
            },
            rule_check_time_limit, result);
      }
      outcome = std::move(result);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    changed.notify_all();
  }

  void wait_until_done() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return done; });
  }

  // Lets the thread go on after the schema step, with the rule sets or without.
  void decide(Next what) {
    {
      std::lock_guard<std::mutex> guard(lock);
      next = what;
    }
    changed.notify_all();
  }
};

EarlyOfficialCheck::EarlyOfficialCheck(std::string text) : state_(std::make_shared<State>(std::move(text))) {
  state_->started = !start_detached_thread("amtlichepruef", kRuleThreadStackBytes, [state = state_] { state->run(); });
}

EarlyOfficialCheck::~EarlyOfficialCheck() {
  bool undecided;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    undecided = state_->next == State::Next::waiting;
  }
  if (undecided) state_->decide(State::Next::abandoned);
}

const std::string& EarlyOfficialCheck::text() const { return state_->text; }

void EarlyOfficialCheck::continue_with(const ubl::FormatInfo& format,
                                       std::shared_ptr<const platform::xmltree::Document> tree,
                                       TextAfterwards text_afterwards) {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->format = format;
    state_->tree = std::move(tree);
    state_->text_afterwards = text_afterwards;
  }
  state_->decide(State::Next::rules);
}

OfficialOutcome EarlyOfficialCheck::finish() {
  State& state = *state_;
  if (!state.started) state.run();
  state.wait_until_done();
  state.tree.reset();
  if (state.failure) std::rethrow_exception(state.failure);
  return std::move(state.outcome);
}

std::string EarlyOfficialCheck::take_text() { return std::move(state_->text); }

std::string EarlyOfficialCheck::give_up() {
  state_->decide(State::Next::abandoned);
  if (state_->started) state_->wait_until_done();
  return take_text();
}

}  // namespace quorvel::official
