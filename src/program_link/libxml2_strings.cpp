// libxml2's own string helpers walk their texts byte by byte. Building the UBL schema set
// compares the element names of every pair of transitions leaving a content-model state,
// and looking for the "|" that joins a name to its namespace took a quarter of the build.
// The program links libxml2 with that search redirected (ld --wrap) to the C library's
// vectorised one; the results are the same as libxml2's.
#include <libxml/xmlstring.h>

#include <cstring>

// Like xmlStrchr: no text, or a search for the terminator, finds nothing.
extern "C" const xmlChar* __wrap_xmlStrchr(const xmlChar* text, xmlChar wanted) {
  if (text == nullptr || wanted == 0) return nullptr;
  return reinterpret_cast<const xmlChar*>(std::strchr(reinterpret_cast<const char*>(text), wanted));
}
