// The technical report of one run, from which the printed object is read. It merges,
// filters and counts the findings and holds the verdict.
#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check_inputs.hpp"
#include "lib/finding.hpp"

namespace quorvel::app {

// The listed findings, in order, each held where it was made.
using ListedFindings = std::vector<const Finding*>;

// The large parts stay where the run holds them and are only referred to here: the
// findings, the invoice model and the XML text. It refers into the input set it was made
// from, which must outlive it.
struct TechnicalReport {
  // title, kind, pdf, xml (without its text), summary, conformance, official, xmlError
  // and pairNote.
  nlohmann::json tree;
  ListedFindings findings;
  const ubl::Invoice* invoice = nullptr;    // the analysed invoice, if any
  const std::string* analysedText = nullptr;  // the decoded text of the analysed XML
  std::optional<std::string> rawText;       // the lossy prefix of an XML that was not analysed
  Findings added;  // findings made for the report itself; `findings` points into them

  // The XML part's text; none without an XML part.
  std::optional<std::string_view> xml_text() const;

  // Moved, never copied: a copy's findings would still point into this one's.
  TechnicalReport() = default;
  TechnicalReport(TechnicalReport&&) = default;
  TechnicalReport& operator=(TechnicalReport&&) = default;
  TechnicalReport(const TechnicalReport&) = delete;
  TechnicalReport& operator=(const TechnicalReport&) = delete;
};

TechnicalReport build_technical_report(const CheckInputs& inputs);

// The same with the container findings already made (they are made only when the PDF
// was read and the XML part is absent or came out of it).
TechnicalReport assemble_technical_report(const CheckInputs& inputs, Findings container);

// "xml", "pdf", "zugferd", "pair" or "empty", from the parts present.
std::string input_kind(const CheckInputs& inputs);

nlohmann::json pdf_info_to_json(const pdf::PdfInfo& info);

}  // namespace quorvel::app
