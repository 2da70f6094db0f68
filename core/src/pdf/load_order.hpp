// What a plain scan of the file bytes tells before qpdf resolves anything: the order in
// which to resolve objects so that no chain of stream lengths is resolved recursively,
// and how many streams qpdf will have to measure anew because their length is wrong.
#pragma once

#include <qpdf/QPDF.hh>

#include <cstddef>
#include <map>
#include <string_view>

namespace quorvel::pdf {

struct LoadScan {
  // The object whose reading each object needs first: an indirect /Length, or the
  // object stream of a compressed object.
  std::map<QPDFObjGen, QPDFObjGen> needs;
  // Streams whose /Length will not lead qpdf to "endstream": qpdf then searches its
  // whole cross-reference table once for each of them.
  std::size_t bad_lengths = 0;
  std::size_t entries = 0;
};

LoadScan scan_for_loading(QPDF& q, std::string_view bytes);

// Resolves every object named in `scan`, those needed first, without deep recursion.
void resolve_in_safe_order(QPDF& q, const LoadScan& scan);

}  // namespace quorvel::pdf
