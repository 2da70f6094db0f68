// Rule-set labels and the scope text, filled once per process with the versions that the
// artefact manifest gives the compiled-in rule texts.
#include "official/labels.hpp"

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "official/messages.hpp"

namespace quorvel::official {
namespace {

// Builds the label and scope strings together on the first call of labels(), by filling the
// message templates with rule-text versions. The accessors then hand out references into that one
// static object, or compare against it, so callers can keep a reference until static destruction.
struct Labels {
  std::string en16931_ubl;
  std::string en16931_cii;
  std::string xrechnung_ubl;
  std::string xrechnung_cii;
  std::string scope;
};

const Labels& labels() {
  static const Labels kLabels = [] {
    auto label = [](std::string_view label_template, std::string_view key) {
      return fill(label_template, {artefacts::rule_text_version(key)});
    };
    return Labels{label(messages::kLabelEn16931, "en16931-ubl"), label(messages::kLabelEn16931, "en16931-cii"),
                  label(messages::kLabelXRechnung, "xrechnung-ubl"), label(messages::kLabelXRechnung, "xrechnung-cii"),
                  fill(messages::kScope, {artefacts::rule_text_version("en16931-ubl"),
                                          artefacts::rule_text_version("xrechnung-ubl")})};
  }();
  return kLabels;
}

}  // namespace

// Three keys are matched exactly; any other key, not just "en16931-ubl", gets the EN 16931 UBL
// label.
const std::string& rule_set_label(std::string_view key) {
  const Labels& all = labels();
  if (key == "en16931-cii") return all.en16931_cii;
  if (key == "xrechnung-ubl") return all.xrechnung_ubl;
  if (key == "xrechnung-cii") return all.xrechnung_cii;
  return all.en16931_ubl;
}

// Compares the whole string, version included, so a label has to come unchanged from
// rule_set_label to match.
bool is_xrechnung_label(std::string_view label) {
  return label == labels().xrechnung_ubl || label == labels().xrechnung_cii;
}

const std::string& scope_text() { return labels().scope; }

}  // namespace quorvel::official
