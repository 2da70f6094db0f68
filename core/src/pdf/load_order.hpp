// What a plain scan of the file bytes tells before qpdf resolves anything: the order in
// which to resolve objects so that no chain of stream lengths is resolved recursively,
// how many streams qpdf will have to measure anew because their length is wrong, and how
// many objects the file has.
#pragma once

#include <qpdf/QPDF.hh>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace quorvel::pdf {

// qpdf holds about 1.3 KB for each small dictionary it has read (500 bytes for a lone
// integer), and the checks read every object of the table: 760,000 such objects took a
// run to 987 MiB, 800,000 to 1,038 MiB. Beyond this many a read would pass 1 GiB, so such
// a file is refused before its objects are read.
inline constexpr std::size_t kMaxPdfObjects = 750000;

struct LoadScan {
  // The object whose reading each object needs first: an indirect /Length, or the
  // object stream of a compressed object.
  std::map<QPDFObjGen, QPDFObjGen> needs;
  // Streams whose /Length will not lead qpdf to "endstream": qpdf then searches its
  // whole cross-reference table once for each of them.
  std::size_t bad_lengths = 0;
  std::size_t entries = 0;  // objects in the cross-reference table; nothing else is scanned above kMaxPdfObjects
};

// The number of object headers ("n g obj") written in the file: what qpdf's table will
// hold at least, counted before qpdf reads the file at all.
std::size_t count_object_headers(std::string_view bytes);

// The same count taken over a file that arrives in pieces, for a reader that need not
// hold it whole: after the last piece, finish() is count_object_headers of the pieces
// joined. count() is what is known so far, never more than the final count.
class ObjectHeaderCounter {
 public:
  void add(std::string_view piece);
  std::size_t count() const { return count_; }
  std::size_t finish() const;

 private:
  std::size_t count_ = 0;
  std::string tail_;           // the file's last bytes: the look back of what comes next
  std::size_t undecided_ = 0;  // where in tail_ the keywords not yet counted may start
};

LoadScan scan_for_loading(QPDF& q, std::string_view bytes);

// Resolves every object named in `scan`, those needed first, without deep recursion.
void resolve_in_safe_order(QPDF& q, const LoadScan& scan);

}  // namespace quorvel::pdf
