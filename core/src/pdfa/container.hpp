// container_findings: the judgement of a hybrid invoice's PDF container (invoice XML
// present, PDF/A marking, encryption, failed check groups, active content, Factur-X
// XMP, the invoice file's relationship, link, MIME type and name) as findings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/finding.hpp"
#include "pdf/pdf_info.hpp"

namespace quorvel::pdfa {

// `profile` and `standard` are the FormatInfo texts of the analysed invoice XML, when
// there is one. The findings come in the fixed order of the container table; none of
// them carries a business term.
Findings container_findings(const pdf::PdfInfo& info, const std::optional<std::string>& profile,
                            const std::optional<std::string>& standard);

// Normal form of a conformance level or profile name ("en16931" -> "EN 16931").
std::string normalize_conformance_level(std::string_view text);

}  // namespace quorvel::pdfa
