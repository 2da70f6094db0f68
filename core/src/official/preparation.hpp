// Work for the official check started ahead, as soon as the invoice's syntax is known:
// the schema set of its kind and the rule sets that can apply are built on detached
// helper threads while the text is decoded, parsed, mapped and checked. Nothing ever
// waits for a preparation that the run does not use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "schematron/evaluate.hpp"

namespace quorvel::official {

using schematron::PreparedRuleSet;

// `syntax` as the sniffing gives it ("UBL", "UBL-CN", "CII", "ZF1"); `bytes` the start of
// the text, which decides whether the XRechnung rule set is worth preparing too.
void prepare_checks_for(std::string_view syntax, std::string_view bytes);

// The rule set `name` with its queries built: taken from a preparation started for it,
// with what it compiled ahead until now (waiting for the query in hand), or prepared now
// on the calling thread. Each preparation serves one check and is handed out once.
Result<PreparedRuleSet> take_rule_set(std::string_view name);

// The body of the rule thread: evaluates the rule sets as they come from take_rule_set
// and sends all results as one message.
void prepared_rule_check_thread(schematron::ResultSender sender, std::vector<std::string> names, std::string xml);
// The same on the intake's tree.
void prepared_rule_check_on_tree(schematron::ResultSender sender, std::vector<std::string> names,
                                 std::shared_ptr<const platform::xmltree::Document> tree);

}  // namespace quorvel::official
