// What a page renders besides its own content: its resources (inherited through the page
// tree), its annotations and their appearance streams; and a memory of the indirect
// objects a walk has met, so that parts shared by many pages are looked at once.
#pragma once

#include <set>
#include <vector>

#include "pdf/document.hpp"

namespace quorvel::pdfa {

using pdf::Handle;

// Tells whether a value is met for the first time: a direct value always is, an
// indirect object only at its first meeting.
class OncePerObject {
 public:
  bool first(Handle value);

 private:
  std::set<QPDFObjGen> seen_;
};

// The page's /Resources dictionary, or the nearest one of its page-tree ancestors; null
// when there is none.
Handle page_resources(Handle page);

// The annotations of the page's /Annots that are dictionaries; an /Annots array or an
// annotation that `once` has met before gives nothing.
std::vector<Handle> page_annotations(Handle page, OncePerObject& once);

// The appearance streams of an annotation: its /AP's /N, /R and /D, each a stream or a
// dictionary of streams (one per appearance state).
std::vector<Handle> appearance_streams(Handle annot);

// The values of a dictionary in key order (none for other kinds).
std::vector<Handle> dict_values(Handle dict);

}  // namespace quorvel::pdfa
