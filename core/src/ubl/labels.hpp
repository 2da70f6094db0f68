// bt_label: the German display label of an EN 16931 business term.
#pragma once

#include <string_view>

namespace quorvel::ubl {

// The label of "BT-<n>" compared exactly, or the empty text.
std::string_view bt_label(std::string_view bt);

}  // namespace quorvel::ubl
