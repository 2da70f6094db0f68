// used_fonts: the fonts the pages render with: those of the pages' resources, of the
// form XObjects, tiling patterns and Type3 fonts they use, of the annotations'
// appearance streams, and the descendants of Type0 fonts. Fonts that only sit in other
// dictionaries (the form defaults of an AcroForm, unused objects) are not among them.
#pragma once

#include <vector>

#include "pdf/document.hpp"

namespace quorvel::pdfa {

// Each font object once, in the order first met, pages in page order.
std::vector<pdf::Handle> used_fonts(const pdf::Document& doc);

}  // namespace quorvel::pdfa
