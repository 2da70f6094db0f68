// The overall verdict of one run with its check list: a pure function of what the run
// learned about its input (kind, XML analysis, XML error, PDF facts, container findings).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/finding.hpp"
#include "official/outcome.hpp"
#include "pdf/pdf_info.hpp"
#include "ubl/model.hpp"

namespace quorvel::conformance {

struct CheckRow {
  std::string id;      // "xml", "profile", "xsd", "rules", "pdfa", "xmp", "embed"
  std::string label;   // German caption
  std::string status;  // "ok", "warn", "fail" or "skip"
  std::string detail;  // German sentence or value

  bool operator==(const CheckRow&) const = default;
};

struct ConformanceResult {
  std::string status;  // "valid", "limited" or "invalid"
  std::string title;
  std::string text;
  std::vector<CheckRow> checks;
  std::string code;  // "passed", "passed_pdf_defect", ..., "no_einvoice"
  bool xmlAuthoritative = false;
};

// What the verdict reads of the run's XML analysis; the official outcome's own
// findings list is not read (the analysis has merged it into `findings`).
struct AnalysisFacts {
  const ubl::FormatInfo& format;
  const Findings& findings;
  const official::OfficialOutcome& official;
};

// `kind` is "xml", "pdf", "zugferd", "pair" or "empty"; `analysis` and `pdf` may be null.
ConformanceResult evaluate_conformance(std::string_view kind, const AnalysisFacts* analysis,
                                       const std::optional<std::string>& xml_error, const pdf::PdfInfo* pdf,
                                       const Findings& container_findings);

CheckRow check_row(std::string_view id, std::string_view label, std::string_view status, std::string detail);

// Messages, in list order, of the findings with one of the rule ids and a severity other than "info".
std::vector<std::string> pdf_finding_messages(const Findings& findings, std::initializer_list<std::string_view> rules);

bool has_warning(const Findings& findings);
bool has_failed_check(const std::vector<CheckRow>& rows, std::string_view id);
// Labels of the failed xmp, embed and pdfa rows, in that order, as the headline names them.
std::vector<std::string> failed_check_labels(const std::vector<CheckRow>& rows);

}  // namespace quorvel::conformance
