// Fuzz target of the XPath engine's parser and compiler: an arbitrary expression compiled
// against a few namespace prefixes, a default element namespace and one external variable.
// Evaluation is left out on purpose: the rule texts are compiled in, so it is the front end
// that must never crash on any text, and running arbitrary queries would only find slow ones.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/xpath/xpath.hpp"

namespace xpath = quorvel::platform::xpath;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xpath::DocumentStore store;
  xpath::StaticContext context;
  context.declare_namespace("cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
  context.declare_namespace("cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
  context.declare_namespace("ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
  context.declare_namespace("rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
  context.declare_namespace("", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
  context.declare_variable("v");
  (void)xpath::compile(store, context, text);
  return 0;
}
