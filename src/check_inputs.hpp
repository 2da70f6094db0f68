// The input set of one run: the PDF part, the XML part, the analysis of that XML and
// the pairing note. Filled by two loading operations; the reports only read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/finding.hpp"
#include "official/outcome.hpp"
#include "pdf/pdf_info.hpp"
#include "platform/base/result.hpp"
#include "ubl/model.hpp"

namespace quorvel::app {

struct FileRecord {
  std::string name;                 // display name
  std::string sha256;               // digest of the bytes
  std::optional<std::string> path;  // as given; absent with --name and for an XML out of the PDF
  std::uint64_t size = 0;
};

struct PdfPart {
  std::optional<pdf::PdfInfo> info;  // present when the PDF could be read
  FileRecord record;
  std::string bytes;                 // empty for a PDF refused by its object count as it was read
  std::optional<std::string> error;  // why the PDF could not be read; present exactly when info is absent
};

struct XmlPart {
  FileRecord record;
  std::string bytes;   // not yet decoded
  std::string source;  // "file" or "embedded"
};

struct XmlAnalysis {
  ubl::Invoice invoice;
  Findings findings;  // own and official findings, merged
  std::string text;   // the decoded XML text
  official::OfficialOutcome official;  // its findings list is empty: merged into `findings`
};

struct CheckInputs {
  std::optional<PdfPart> pdf;
  std::optional<XmlPart> xml;
  std::optional<XmlAnalysis> analysis;
  std::optional<std::string> xmlError;  // present exactly when an XML part exists and the analysis is absent
  std::optional<std::string> pairNote;
  bool xmlTextWanted = true;  // the report shows the decoded XML text (--xml): kept until then
};

// Sets the XML part from a separate file and analyses it.
void load_xml_input(CheckInputs& inputs, FileRecord record, std::string bytes);

// Reads the PDF and sets the PDF part (see load_read_pdf).
void load_pdf_input(CheckInputs& inputs, FileRecord record, std::string bytes);

// Sets the PDF part from what reading the PDF gave; takes the embedded invoice XML as the
// XML part (and analyses it) when there is no XML part yet.
void load_read_pdf(CheckInputs& inputs, FileRecord record, std::string bytes, Result<pdf::PdfInfo> read);

// (Re)computes the analysis or the XML error from the XML part.
void analyse_xml_input(CheckInputs& inputs);

// Own findings followed by the official ones. When the official rules were applied, own
// "BR-" findings give their message to the official findings of the same rule id and are
// not listed themselves; own "BR-DE-" findings stay when no XRechnung rule set reported.
Findings merge_findings(Findings own, Findings official, const official::OfficialOutcome& outcome);

// The own findings of the plausibility checks, or the one "INTERN" finding when they fail.
Findings guarded_own_findings(const ubl::Invoice& invoice);

// The same with other checks in place of the plausibility checks, so that the guard can be tested.
using OwnChecks = Findings (*)(const ubl::Invoice&);
Findings guarded_own_findings(const ubl::Invoice& invoice, OwnChecks checks);

}  // namespace quorvel::app
