// evaluate_conformance: the early outcomes, then the rows xml, profile, xsd, rules and
// (for an XML out of the PDF) pdfa, xmp and embed, then the verdict from the first test
// that holds. The texts are in messages.hpp.
#include "conformance/conformance.hpp"

#include <algorithm>

#include "conformance/messages.hpp"
#include "lib/template_fill.hpp"
#include "official/messages.hpp"
#include "official/scenario.hpp"
#include "xsd/messages.hpp"
#include "platform/text/unicode.hpp"

namespace quorvel::conformance {
namespace {

// The layer names are taken from the modules that define them, and count_findings compares them as
// whole strings. A finding whose layer differs in a single character is no longer recognised as an
// XSD error or as a hint.
constexpr std::string_view kLayerXsd = xsd::messages::kLayer;
constexpr std::string_view kLayerCen = official::messages::kLayerEn16931;
constexpr std::string_view kLayerKosit = official::messages::kLayerXRechnung;

// The separator goes between parts, not after the last one, and an empty list gives an empty
// string.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// Both early outcomes are "invalid" and carry a single failed row with the id "xml".
// xmlAuthoritative keeps its default of false, as there is no XML analysis to rely on.
ConformanceResult early_outcome(bool unreadable, const std::optional<std::string>& xml_error) {
  ConformanceResult result;
  result.status = "invalid";
  if (unreadable) {
    result.code = "xml_unreadable";
    result.title = text::kXmlUnreadableTitle;
    result.text = text::kXmlUnreadableText;
    // A concrete error message takes precedence; the fixed sentence fills in when the XML yielded
    // no analysis and no message either.
    result.checks.push_back(check_row("xml", text::kLabelXmlReadable, "fail",
                                      xml_error ? *xml_error : std::string(text::kXmlUnreadableDetail)));
  } else {
    result.code = "no_einvoice";
    result.title = text::kNoEinvoiceTitle;
    result.text = text::kNoEinvoiceText;
    result.checks.push_back(
        check_row("xml", text::kLabelStructuredData, "fail", std::string(text::kNoEinvoiceDetail)));
  }
  return result;
}

// The comparison is case-sensitive and covers nine characters, so "ZUGFeRD 1.0" matches and "CII"
// does not.
bool is_zugferd1_syntax(const std::string& syntax) { return syntax.size() >= 9 && syntax.starts_with("ZUGFeRD 1"); }

// The profile name of the profile row and of the "not checked" explanation.
std::string profile_name(const ubl::FormatInfo& format) { return format.profile.value_or(format.standard); }

// einvoiceCapable alone decides between "ok" and "fail". The failed row does not make the run
// invalid: evaluate_conformance ends a format that is not capable as "limited".
CheckRow profile_row(const ubl::FormatInfo& format) {
  if (format.einvoiceCapable) return check_row("profile", text::kLabelProfile, "ok", fill(text::kProfileOk, {format.label}));
  std::string detail;
  // The unknown standard is tested first, because profile_name could otherwise fall back to
  // "unbekannt" and print it as if it were a profile name.
  if (format.standard == "unbekannt") {
    detail = text::kProfileUnknown;
  } else if (is_zugferd1_syntax(format.syntax) || format.version == "1.0") {
    detail = text::kProfileZugferd1;
  } else {
    detail = fill(text::kProfileOther, {profile_name(format)});
  }
  return check_row("profile", text::kLabelProfile, "fail", std::move(detail));
}

// Tallies shared by the xsd row, the rules row and the verdict. Schema errors are only flagged,
// not counted, so that they do not inflate the number of violated rules.
struct Counters {
  std::uint64_t errors = 0;
  std::uint64_t hints = 0;
  bool xsd_error = false;
};

// Two XSD errors, one CEN error, one KoSIT warning and one warning of rule "PROFIL" give errors =
// 1, hints = 1 and xsd_error = true.
Counters count_findings(const Findings& findings) {
  Counters counters;
  for (const Finding& finding : findings) {
    if (finding.severity == "error") {
      if (finding.layer == kLayerXsd) {
        counters.xsd_error = true;
      } else {
        // An error of any layer other than XSD counts here, including layers that are not official
        // rule sets; hints are restricted to the CEN and KoSIT layers.
        ++counters.errors;
      }
    } else if (finding.severity == "warning" && finding.rule != "PROFIL" &&
               (finding.layer == kLayerCen || finding.layer == kLayerKosit)) {
      ++counters.hints;
    }
  }
  return counters;
}

// The xsd row, when there is one; sets `structure` where the Part says so.
std::optional<CheckRow> xsd_row(const AnalysisFacts& analysis, bool xsd_error, bool& structure) {
  const auto& schema = analysis.official.xsd;
  if (xsd_error && schema) {
    // An XSD error finding exists at this point, so the count is raised to at least 1: a stored 0
    // prints as "1 Verstoß", a stored 4 as "4 Verstöße".
    std::uint64_t n = std::max<std::uint64_t>(analysis.official.xsdErrors, 1);
    structure = true;
    return check_row("xsd", text::kLabelXsd, "fail",
                     fill(text::kXsdFail, {std::to_string(n), n == 1 ? text::kXsdViolation : text::kXsdViolations,
                                           *schema}));
  }
  // An XSD error without a schema name means that no schema could be checked against. It still
  // sets `structure`, so an e-invoice-capable format ends as "failed".
  if (xsd_error) {
    structure = true;
    return check_row("xsd", text::kLabelXsd, "fail", std::string(text::kXsdNotRun));
  }
  if (schema) return check_row("xsd", text::kLabelXsd, "ok", fill(text::kXsdOk, {*schema}));
  // There is neither a schema nor an XSD error, yet the format claims to be an e-invoice: the root
  // element matched no known schema.
  if (analysis.format.einvoiceCapable) {
    structure = true;
    return check_row("xsd", text::kLabelXsd, "fail", std::string(text::kXsdWrongRoot));
  }
  // Without a row `structure` stays unchanged. That is enough here, since the verdict handles a
  // format that is not capable before it looks at `structure`.
  return std::nullopt;
}

// Errors outrank hints, and both outrank the question whether the official rules were applied, so
// findings are reported even if those rules did not run. The label depends on two facts: official
// rules applied or not, and XRechnung or not.
CheckRow rules_row(const AnalysisFacts& analysis, const Counters& counters,
                   const std::optional<official::Scenario>& scenario) {
  const official::OfficialOutcome& official = analysis.official;
  bool xrechnung = analysis.format.standard == "XRechnung";
  std::string_view label = official.applied ? (xrechnung ? text::kLabelRulesAppliedXr : text::kLabelRulesApplied)
                                            : (xrechnung ? text::kLabelRulesXr : text::kLabelRules);
  std::string suffix;
  if (official.applied) {
    std::vector<std::string> names;
    // Cuts a rule set name before its first " (": "A (1.2)" becomes "A". A name without that text
    // stays whole, because find then returns npos and substr takes everything.
    for (const std::string& rule_set : official.ruleSets) names.push_back(rule_set.substr(0, rule_set.find(" (")));
    suffix = " (" + join(names, ", ") + ")";
    // The plain "XRechnung" scenario is the ordinary case and is not mentioned. Another label is
    // appended, as in " (A, B) · Prüfszenario X".
    if (scenario && scenario->label != "XRechnung") suffix = fill(text::kRulesScenario, {suffix, scenario->label});
  }
  if (counters.errors > 0) {
    return check_row("rules", label, "fail", fill(text::kRulesErrors, {std::to_string(counters.errors), suffix}));
  }
  if (counters.hints > 0) {
    return check_row("rules", label, "warn", fill(text::kRulesHints, {std::to_string(counters.hints), suffix}));
  }
  if (official.applied) {
    return check_row("rules", label, "ok", fill(text::kRulesPassed, {std::to_string(official.evaluated), suffix}));
  }
  // The note gives "skip" rather than "ok". With or without it, the verdict for an
  // e-invoice-capable format cannot be "passed" while the official rules are not applied.
  if (official.note) return check_row("rules", label, "skip", *official.note);
  return check_row("rules", label, "ok", std::string(text::kRulesNoViolation));
}

// `marking` has two roles: for parts 3 and 4 it is a short name to be built into a longer
// sentence, otherwise it is itself the complete failure sentence. `ok` tells the two apart.
CheckRow pdfa_row(const pdf::PdfInfo& info) {
  std::string marking;
  bool ok = false;
  if (!info.pdfaPart) {
    marking = text::kPdfaUnmarked;
  } else if (*info.pdfaPart == "4") {
    marking = text::kPdfa4;
    ok = true;
  } else if (*info.pdfaPart == "3") {
    // The conformance letter is printed in lower case, so part "3" with "B" reads "PDF/A-3b";
    // without a letter it reads "PDF/A-3".
    marking = fill(text::kPdfa3, {info.pdfaConformance ? platform::text::to_lower(*info.pdfaConformance) : ""});
    ok = true;
  } else {
    marking = fill(text::kPdfaOtherPart, {*info.pdfaPart});
  }
  // Encryption is tested before the marking, so an encrypted file gets this reason whatever part
  // it claims.
  if (info.encrypted) return check_row("pdfa", text::kLabelPdfa, "fail", std::string(text::kPdfaEncrypted));
  if (!ok) return check_row("pdfa", text::kLabelPdfa, "fail", std::move(marking));
  // The marking is only a claim. The groups of checks decide whether it holds, and all failed
  // groups are listed together instead of stopping at the first.
  std::vector<std::string> failed;
  for (const auto& group : info.pdfaChecks) {
    if (group.status == "fail") failed.push_back(fill(text::kPdfaGroup, {group.label, group.detail}));
  }
  if (!failed.empty()) {
    return check_row("pdfa", text::kLabelPdfa, "fail", fill(text::kPdfaNotConforming, {marking, join(failed, " · ")}));
  }
  return check_row("pdfa", text::kLabelPdfa, "ok",
                   fill(text::kPdfaPassed, {marking, std::to_string(info.pdfaChecks.size())}));
}

// XMP-01 fails the row and hides the other two rules; XMP-02 and XMP-03 only warn. A warning here
// does not count as a PDF defect in the verdict.
CheckRow xmp_row(const pdf::PdfInfo& info, const Findings& container) {
  if (!pdf_finding_messages(container, {"XMP-01"}).empty()) {
    return check_row("xmp", text::kLabelXmp, "fail", std::string(text::kXmpMissing));
  }
  std::vector<std::string> notes = pdf_finding_messages(container, {"XMP-02", "XMP-03"});
  if (!notes.empty()) return check_row("xmp", text::kLabelXmp, "warn", join(notes, " "));
  // The comma belongs to the version text, so a missing version leaves no loose punctuation: level
  // "EN 16931" with version "1.0" gives "EN 16931, Version 1.0", without a version just "EN
  // 16931".
  std::string version = info.fxVersion ? fill(text::kXmpVersion, {*info.fxVersion}) : std::string();
  return check_row("xmp", text::kLabelXmp, "ok",
                   fill(text::kXmpOk, {info.fxConformanceLevel.value_or(""), version}));
}

CheckRow embed_row(const pdf::PdfInfo& info, const Findings& container) {
  std::vector<std::string> messages = pdf_finding_messages(container, {"AF-01", "AF-02", "AF-03"});
  std::string name;
  // The index is checked against the attachment list before use. Without a valid index the name
  // test is skipped and the name stays empty, so an "ok" row has an empty detail.
  if (info.invoiceAttachment && *info.invoiceAttachment < info.attachments.size()) {
    name = info.attachments[*info.invoiceAttachment].name;
    // The name is compared in lower case, so "Factur-X.xml" is accepted, but the message shows it
    // as it is spelled in the PDF.
    std::string lower = platform::text::to_lower(name);
    if (lower != "zugferd-invoice.xml" && lower != "xrechnung.xml" && lower != "factur-x.xml") {
      messages.push_back(fill(text::kEmbedName, {name}));
    }
  }
  // A wrong file name alone fails the row, even with no AF finding. If both occur, the AF messages
  // come first.
  if (!messages.empty()) return check_row("embed", text::kLabelEmbed, "fail", join(messages, " "));
  return check_row("embed", text::kLabelEmbed, "ok", std::move(name));
}

std::string document_type(const ubl::FormatInfo& format, bool embedded,
                          const std::optional<official::Scenario>& scenario) {
  if (format.standard == "XRechnung") {
    std::string version = format.version ? " " + *format.version : std::string();
    std::string_view part;
    if (scenario && scenario->label == "XRechnung CVD") part = text::kScenarioCvd;
    if (scenario && scenario->label == "XRechnung Extension") part = text::kScenarioExtension;
    return fill(text::kDocXrechnung, {version, part});
  }
  return std::string(embedded ? text::kDocZugferd : text::kDocEinvoice);
}

// For an embedded XML the headline names the hybrid format, even if the XML itself is an
// XRechnung.
std::string_view error_name(const ubl::FormatInfo& format, bool embedded) {
  if (embedded) return text::kErrorZugferd;
  return format.standard == "XRechnung" ? text::kErrorXrechnung : text::kDocEinvoice;
}

// Sets the four verdict fields and leaves the check rows and xmlAuthoritative as they were
// collected.
void set_verdict(ConformanceResult& result, std::string_view status, std::string_view code, std::string title,
                 std::string text) {
  result.status = status;
  result.code = code;
  result.title = std::move(title);
  result.text = std::move(text);
}

}  // namespace

CheckRow check_row(std::string_view id, std::string_view label, std::string_view status, std::string detail) {
  return CheckRow{std::string(id), std::string(label), std::string(status), std::move(detail)};
}

// Rule ids must match in full. Severity matters only in that "info" is dropped: a warning with one
// of the ids fails a row just as an error would. An empty result is the callers' sign that nothing
// was found.
std::vector<std::string> pdf_finding_messages(const Findings& findings, std::initializer_list<std::string_view> rules) {
  std::vector<std::string> messages;
  for (const Finding& finding : findings) {
    if (finding.severity == "info") continue;
    if (std::find(rules.begin(), rules.end(), finding.rule) != rules.end()) messages.push_back(finding.message);
  }
  return messages;
}

// Looks at warnings of all layers, so it can be true while count_findings has counted no hints.
// The passed headline then mentions hints although the rules row is "ok".
bool has_warning(const Findings& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == "warning"; });
}

// A row that does not exist counts as not failed.
bool has_failed_check(const std::vector<CheckRow>& rows, std::string_view id) {
  return std::any_of(rows.begin(), rows.end(), [id](const CheckRow& r) { return r.id == id && r.status == "fail"; });
}

std::vector<std::string> failed_check_labels(const std::vector<CheckRow>& rows) {
  // The order of this table sets the order in the headline, independent of the row order pdfa,
  // xmp, embed. If pdfa and xmp failed, the result is the XMP label followed by "PDF/A-3".
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"xmp", text::kFailedXmp}, {"embed", text::kLabelEmbed}, {"pdfa", text::kLabelPdfa}};
  std::vector<std::string> labels;
  for (const auto& [id, label] : kTable) {
    if (has_failed_check(rows, id)) labels.emplace_back(label);
  }
  return labels;
}

ConformanceResult evaluate_conformance(std::string_view kind, const AnalysisFacts* analysis,
                                       const std::optional<std::string>& xml_error, const pdf::PdfInfo* pdf,
                                       const Findings& container_findings) {
  // For a plain PDF an XML error or an analysis is ignored; the outcome is "no_einvoice".
  if (kind == "pdf") return early_outcome(false, xml_error);
  // Without an analysis, an XML error or an XML input means unreadable; the remaining kinds have
  // no invoice data. Below this line `analysis` can be dereferenced.
  if (!analysis) return early_outcome(xml_error.has_value() || kind == "xml", xml_error);

  const ubl::FormatInfo& format = analysis->format;
  const official::OfficialOutcome& official = analysis->official;
  const bool embedded = kind == "zugferd";
  const std::optional<official::Scenario> scenario = official::scenario_overrides(format);

  ConformanceResult result;
  // Follows the format alone, so it can be true although the verdict turns out "invalid".
  result.xmlAuthoritative = format.einvoiceCapable;
  std::vector<CheckRow>& rows = result.checks;

  std::string_view source = embedded ? text::kSourceEmbedded : kind == "pair" ? text::kSourceSeparate
                                                                               : text::kSourceXmlFile;
  std::string syntax = is_zugferd1_syntax(format.syntax) ? std::string(text::kSyntaxZugferd1) : format.syntax;
  rows.push_back(check_row("xml", text::kLabelXmlReadable, "ok", fill(text::kXmlDetail, {syntax, source})));
  rows.push_back(profile_row(format));

  Counters counters = count_findings(analysis->findings);
  bool structure = false;
  // xsd_row must run before the verdict because it also sets `structure`, possibly along with the
  // row it returns.
  if (auto row = xsd_row(*analysis, counters.xsd_error, structure)) rows.push_back(std::move(*row));
  // Applied rule sets that evaluated no check prove nothing. Without this line such a file could
  // reach the "passed" verdict with zero checks.
  if (format.einvoiceCapable && official.applied && official.evaluated == 0) structure = true;
  rows.push_back(rules_row(*analysis, counters, scenario));

  bool pdf_defect = false;
  // For other kinds, or without PDF facts, these rows are left out and pdf_defect stays false.
  if (embedded && pdf) {
    rows.push_back(pdfa_row(*pdf));
    rows.push_back(xmp_row(*pdf, container_findings));
    rows.push_back(embed_row(*pdf, container_findings));
    pdf_defect = has_failed_check(rows, "pdfa") || has_failed_check(rows, "xmp") || has_failed_check(rows, "embed");
  }

  // This test comes first, so a profile that is not covered ends as "limited" even if errors were
  // found.
  if (!format.einvoiceCapable) {
    bool unknown = format.standard == "unbekannt";
    std::string reason = unknown                    ? std::string(text::kUncheckedUnknown)
                         : format.version == "1.0" ? std::string(text::kUncheckedZugferd1)
                                                   : fill(text::kUncheckedProfile, {profile_name(format)});
    set_verdict(result, "limited", "profile_not_checked",
                std::string(unknown ? text::kUncheckedTitleUnknown : text::kUncheckedTitle),
                fill(text::kUncheckedText, {reason}));
  } else if (structure || counters.errors > 0) {
    // Three errors in an XRechnung with a schema defect give "Die XML verletzt 3 geprüfte Regel(n)
    // der EN 16931 bzw. XRechnung und ist nicht schemakonform (XSD)."
    std::string sentence = counters.errors == 0
                               ? std::string(text::kFailedSchemaOnly)
                               : fill(text::kFailedRules, {std::to_string(counters.errors),
                                                           format.standard == "XRechnung" ? text::kFailedRulesXr : "",
                                                           structure ? text::kFailedRulesXsd : ""});
    set_verdict(result, "invalid", "failed", fill(text::kFailedTitle, {error_name(format, embedded)}),
                fill(text::kFailedText, {sentence, text::kFailedRequest}));
  } else if (!official.applied || official.unevaluable > 0) {
    // No errors are known here, but the checks are incomplete. If the rules were not applied,
    // their note is the reason; otherwise it is the number of checks that could not be evaluated.
    std::string reason = !official.applied ? official.note.value_or(std::string(text::kIncompleteNotApplied))
                                           : fill(text::kIncompleteUnevaluable, {std::to_string(official.unevaluable)});
    set_verdict(result, "limited", "incomplete",
                std::string(official.timedOut ? text::kIncompleteTitleTimeout : text::kIncompleteTitle),
                fill(text::kIncompleteText, {reason}));
  } else if (pdf_defect && !has_failed_check(rows, "xmp") && !has_failed_check(rows, "embed")) {
    // Only the PDF/A row failed, so the invoice data can still be recognised in the container and
    // the milder text applies.
    set_verdict(result, "limited", "passed_pdf_defect", std::string(text::kPdfDefectTitle),
                std::string(text::kPdfDefectText));
  } else if (pdf_defect) {
    // The xmp or embed row failed. A failed PDF/A row is then named along with them instead of
    // getting its own verdict.
    std::string labels = join(failed_check_labels(rows), ", ");
    set_verdict(result, "limited", "passed_container_defect", fill(text::kContainerDefectTitle, {labels}),
                fill(text::kContainerDefectText, {labels}));
  } else {
    bool warned = has_warning(analysis->findings);
    std::string type = document_type(format, embedded, scenario);
    // The embedded parts are filled with empty strings for a separate or plain XML, so the text
    // makes no statement about a PDF that was not checked.
    set_verdict(result, "valid", "passed", fill(warned ? text::kPassedTitleHints : text::kPassedTitle, {type}),
                fill(text::kPassedText, {embedded ? text::kPassedPdfPart : "", warned ? text::kPassedHintsPart : "",
                                         embedded ? text::kPassedHybridPart : ""}));
  }
  return result;
}

}  // namespace quorvel::conformance
