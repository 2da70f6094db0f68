// The parts of a page that the rendering groups visit: inherited resources, annotations
// and appearance streams, each taken through the guarded value access of the reader.
#include "pdfa/page_parts.hpp"

#include <exception>

namespace quorvel::pdfa {

using namespace pdf;

namespace {

// Leads from a page to its resources, annotations and their appearance streams. Missing or wrongly
// typed entries give null or an empty list. A OncePerObject shared between calls keeps an object
// used by several pages from being returned twice. This limit ends a /Parent chain that loops.
constexpr int kMaxInheritDepth = 64;

}  // namespace

bool OncePerObject::first(Handle value) {
  // A direct value has no object number to remember, so it counts as new.
  if (!is_reference(value)) return true;
  return seen_.insert(value.getObjGen()).second;
}

Handle page_resources(Handle page) {
  Handle node = page;
  for (int depth = 0; depth < kMaxInheritDepth && is_dict(node); ++depth) {
    Handle resources = entry(node, "/Resources");
    // The nearest dictionary wins whole; resources of higher nodes are not merged in.
    if (is_dict(resources)) return resources;
    node = entry(node, "/Parent");
  }
  return Handle::newNull();
}

std::vector<Handle> page_annotations(Handle page, OncePerObject& once) {
  std::vector<Handle> out;
  Handle annots = entry(page, "/Annots");
  if (kind_of(annots) != ::ot_array || !once.first(annots)) return out;
  for (Handle a : annots.getArrayAsVector()) {
    if (is_dict_like(a) && once.first(a)) out.push_back(a);
  }
  return out;
}

std::vector<Handle> dict_values(Handle dict) {
  std::vector<Handle> out;
  Handle d = dict_of(dict);
  if (!is_dict(d)) return out;
  try {
    for (auto item : d.ditems()) out.push_back(item.second);
  } catch (const std::exception&) {
  }
  return out;
}

std::vector<Handle> appearance_streams(Handle annot) {
  std::vector<Handle> out;
  Handle ap = entry(annot, "/AP");
  if (!is_dict(ap)) return out;
  for (const char* key : {"/N", "/R", "/D"}) {
    Handle a = entry(ap, key);
    if (kind_of(a) == ::ot_stream) {
      out.push_back(a);
    } else if (is_dict(a)) {
      // A dictionary here holds one stream per state, such as /Off for a check box.
      for (Handle state : dict_values(a)) {
        if (kind_of(state) == ::ot_stream) out.push_back(state);
      }
    }
  }
  return out;
}

}  // namespace quorvel::pdfa
