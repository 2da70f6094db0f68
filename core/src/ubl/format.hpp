// Recognition of standard, version and profile from the specification identifier, and
// the display label built from them. Run by parse_invoice_xml after the mapping.
#pragma once

#include "ubl/model.hpp"

namespace quorvel::ubl {

// Fills standard, version, profile, einvoiceCapable and extension from customizationId
// (and syntax).
void recognise_profile(FormatInfo& format);

// Fills label from standard, version, profile, extension, syntax and document.
void format_label(FormatInfo& format);

}  // namespace quorvel::ubl
