// container_findings: turns the facts of a read hybrid PDF into the container findings,
// one table row after the other. It reads only the PdfInfo and two texts of the XML's
// format; it never looks into the PDF again.
#include "pdfa/container.hpp"

#include <array>
#include <cstddef>

#include "lib/template_fill.hpp"
#include "pdf/invoice_names.hpp"
#include "pdfa/messages.hpp"
#include "platform/text/unicode.hpp"

namespace quorvel::pdfa {
namespace {

// Works through the container table in the order of the calls in container_findings, and that
// order is the order of the rows, because the push_ helpers append to one shared list. Without a
// usable index of the invoice attachment only HYB-01 is reported. Otherwise the marking,
// encryption, failed groups, active content, XMP and the attachment itself follow, all judged
// against the same PdfInfo and one chosen file.
constexpr std::string_view kError = "error";
constexpr std::string_view kWarning = "warning";
constexpr std::string_view kInfo = "info";

// The nullopt stands where a finding could name a business term.
void push_pdf_finding(Findings& list, std::string_view severity, std::string_view rule, std::string_view layer,
                      std::string message, std::optional<std::string_view> hint = std::nullopt) {
  push_finding(list, severity, rule, layer, std::nullopt, std::move(message), hint);
}

// The attachment that carries an invoice file name but could not be loaded, if any: the
// reader then knows why the PDF has no invoice XML, which is no image-only PDF.
const pdf::EmbeddedFile* unloaded_invoice_file(const pdf::PdfInfo& info) {
  // The names form the outer loop, so when several files failed to load, the order of
  // invoice_file_names decides which one is reported, not the order of the attachments.
  for (std::string_view name : pdf::invoice_file_names) {
    for (const auto& file : info.attachments) {
      if (file.notExtracted && pdf::ascii_iequal(file.name, name)) return &file;
    }
  }
  return nullptr;
}

void push_no_invoice(Findings& out, const pdf::PdfInfo& info) {
  if (const auto* file = unloaded_invoice_file(info)) {
    // The dereference of notExtracted relies on unloaded_invoice_file returning only files that
    // have it.
    push_pdf_finding(out, kError, "HYB-01", msg::kLayerHybrid,
                     fill(msg::kInvoiceXmlNotLoaded, {file->name, *file->notExtracted}), msg::kNoInvoiceXmlHint);
    return;
  }
  push_pdf_finding(out, kError, "HYB-01", msg::kLayerHybrid, std::string(msg::kNoInvoiceXml),
                   msg::kNoInvoiceXmlHint);
}

void push_marking(Findings& out, const pdf::PdfInfo& info) {
  // Part "3" adds no row and "4" only an info; a part such as "1" gives PDFA-01 with that part in
  // the text.
  if (!info.pdfaPart) {
    push_pdf_finding(out, kWarning, "PDFA-01", msg::kLayerPdfa, std::string(msg::kNoPdfaMark));
  } else if (*info.pdfaPart == "4") {
    push_pdf_finding(out, kInfo, "PDFA-04", msg::kLayerPdfa, std::string(msg::kPdfa4));
  } else if (*info.pdfaPart != "3") {
    push_pdf_finding(out, kWarning, "PDFA-01", msg::kLayerPdfa, fill(msg::kWrongPdfaPart, {*info.pdfaPart}));
  }
}

void push_failed_groups(Findings& out, const pdf::PdfInfo& info) {
  // Without a mark, push_marking has already added PDFA-01, and that one row stands in for the
  // failed groups.
  if (!info.pdfaPart) return;
  for (const auto& group : info.pdfaChecks) {
    if (group.status != "fail") continue;
    // A group with the id "fonts" gets the rule "PDFA-FONTS".
    std::string rule = "PDFA-" + platform::text::to_upper(group.id);
    push_pdf_finding(out, kError, rule, msg::kLayerPdfa, fill(msg::kGroupFailed, {group.label, group.detail}),
                     msg::kGroupFailedHint);
  }
}

void push_xmp(Findings& out, const pdf::PdfInfo& info, const pdf::EmbeddedFile& file,
              const std::optional<std::string>& profile, const std::optional<std::string>& standard) {
  // Without the namespace XMP-01 replaces the name and level checks below.
  if (!info.fxNamespace) {
    push_pdf_finding(out, kWarning, "XMP-01", msg::kLayerHybrid, std::string(msg::kNoFxXmp));
    return;
  }
  if (info.fxDocumentFileName && !pdf::ascii_iequal(*info.fxDocumentFileName, file.name)) {
    push_pdf_finding(out, kWarning, "XMP-02", msg::kLayerHybrid,
                     fill(msg::kFileNameMismatch, {*info.fxDocumentFileName, file.name}));
  }
  if (profile && info.fxConformanceLevel) {
    std::string xmp_side = normalize_conformance_level(*info.fxConformanceLevel);
    std::string xml_side;
    // For XRechnung the XMP level must normalise to "XRECHNUNG"; the profile text then serves the
    // message only.
    if (standard && *standard == "XRechnung") {
      xml_side = "XRECHNUNG";
    } else {
      std::string_view cut = *profile;
      // Drops an addition in brackets: "EN 16931 (COMFORT)" becomes "EN 16931". Without " (" find
      // gives npos and substr keeps the whole text.
      cut = cut.substr(0, cut.find(" ("));
      xml_side = normalize_conformance_level(cut);
    }
    if (xmp_side != xml_side) {
      push_pdf_finding(out, kWarning, "XMP-03", msg::kLayerHybrid,
                       fill(msg::kLevelMismatch, {*info.fxConformanceLevel, *profile}));
    }
  }
}

void push_invoice_file(Findings& out, const pdf::PdfInfo& info, const pdf::EmbeddedFile& file) {
  if (!file.afRelationship) {
    push_pdf_finding(out, kWarning, "AF-01", msg::kLayerPdfa, std::string(msg::kNoAfRelationship));
  } else if (*file.afRelationship != "Data" && *file.afRelationship != "Source" &&
             *file.afRelationship != "Alternative") {
    push_pdf_finding(out, kWarning, "AF-01", msg::kLayerPdfa, fill(msg::kBadAfRelationship, {*file.afRelationship}));
  }
  if (!file.inAf) push_pdf_finding(out, kWarning, "AF-02", msg::kLayerPdfa, std::string(msg::kNotInAf));
  // A missing MIME type adds no row, and "application/xml" passes like "text/xml" because only the
  // part "xml" is looked for.
  if (file.mime && file.mime->find("xml") == std::string::npos) {
    push_pdf_finding(out, kWarning, "AF-03", msg::kLayerPdfa, fill(msg::kBadMime, {*file.mime}));
  }
  static constexpr std::array<std::string_view, 4> kUsualNames = {"zugferd-invoice.xml", "zugferd_invoice.xml",
                                                                  "xrechnung.xml", "factur-x.xml"};
  std::string lower = platform::text::to_lower(file.name);
  bool usual = false;
  for (std::string_view name : kUsualNames) usual = usual || lower == name;
  if (!usual) push_pdf_finding(out, kInfo, "AF-04", msg::kLayerHybrid, fill(msg::kUnusualName, {file.name}));
  // The invoice file is itself in the list, hence the minus one: three attachments are reported as
  // 2 more.
  if (info.attachments.size() > 1) {
    push_pdf_finding(out, kInfo, "AF-05", msg::kLayerHybrid,
                     fill(msg::kMoreFiles, {std::to_string(info.attachments.size() - 1)}));
  }
}

}  // namespace

std::string normalize_conformance_level(std::string_view text) {
  std::string upper = platform::text::to_upper(text);
  for (char& c : upper) {
    if (c == '-' || c == '_') c = ' ';
  }
  // Trimming comes after the replacement, so "_basic_" ends as "BASIC". Names outside the two
  // groups below come back in this form, such as "EXTENDED" for "extended".
  std::string out(platform::text::trim_white_space(upper));
  if (out == "EN16931" || out == "COMFORT" || out == "EN 16931") return "EN 16931";
  if (out == "BASICWL" || out == "BASIC WL") return "BASIC WL";
  return out;
}

Findings container_findings(const pdf::PdfInfo& info, const std::optional<std::string>& profile,
                            const std::optional<std::string>& standard) {
  Findings out;
  // The index is used as a subscript below, so one past the end is treated like a missing invoice
  // and the remaining checks are skipped.
  if (!info.invoiceAttachment || *info.invoiceAttachment >= info.attachments.size()) {
    push_no_invoice(out, info);
    return out;
  }
  const pdf::EmbeddedFile& file = info.attachments[*info.invoiceAttachment];
  push_marking(out, info);
  if (info.encrypted) push_pdf_finding(out, kWarning, "PDFA-02", msg::kLayerPdfa, std::string(msg::kEncrypted));
  push_failed_groups(out, info);
  if (info.hasJavascript) push_pdf_finding(out, kWarning, "SEC-01", msg::kLayerPdfa, std::string(msg::kActiveContent));
  push_xmp(out, info, file, profile, standard);
  push_invoice_file(out, info, file);
  return out;
}

}  // namespace quorvel::pdfa
