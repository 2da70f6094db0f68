// Rule sets and schema sets prepared ahead: what the rule thread takes is what it would
// have prepared itself, each preparation serves one check, and unknown names fail alike.
#include <gtest/gtest.h>

#include "lib/artefacts.hpp"
#include "official/preparation.hpp"
#include "xsd/validate_schema.hpp"

namespace quorvel::official {
namespace {

std::size_t assertions_of(const schematron::CompiledSchema& schema) {
  std::size_t count = 0;
  for (const auto& pattern : schema.patterns) {
    for (const auto& rule : pattern) count += rule.assertions.size();
  }
  return count;
}

TEST(Preparation, TakenRuleSetsEqualTheOnesPreparedOnTheSpot) {
  prepare_checks_for("CII", "<rsm:CrossIndustryInvoice>urn:xeinkauf.de:kosit:xrechnung_3.0");
  for (std::string_view name : {"en16931-cii", "xrechnung-cii"}) {
    Result<PreparedRuleSet> ahead = take_rule_set(name);
    Result<PreparedRuleSet> again = take_rule_set(name);  // nothing left to take: prepared here
    ASSERT_TRUE(ahead && again) << name;
    EXPECT_NE(ahead->schema.get(), again->schema.get());
    Result<schematron::CompiledSchema> direct = schematron::prepare_rule_set(*artefacts::rule_text(name));
    ASSERT_TRUE(direct);
    EXPECT_EQ(assertions_of(*ahead->schema), assertions_of(*direct));
    EXPECT_EQ(ahead->schema->patterns.size(), direct->patterns.size());
    EXPECT_EQ(ahead->patterns.size(), direct->patterns.size());
  }
  // The schema set whose build was started ahead is there for the schema step.
  auto lock = xsd::schema_set_for(xsd::SchemaKind::cii_d16b).acquire();
  EXPECT_TRUE(xsd::schema_set_for(xsd::SchemaKind::cii_d16b).content());
}

TEST(Preparation, UnknownNamesFailAsOnTheRuleThread) {
  for (std::string_view name : {"variable-pattern", "en16931-xyz"}) {
    Result<PreparedRuleSet> taken = take_rule_set(name);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "unbekanntes Regelwerk " + std::string(name));
  }
}

}  // namespace
}  // namespace quorvel::official
