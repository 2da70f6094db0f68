// The walk behind used_fonts: a work list of resource dictionaries, each indirect object
// (resources, forms, fonts, annotations) taken once, so pages that share them cost
// nothing more and a form that names itself ends the walk.
#include "pdfa/used_fonts.hpp"

#include <cstddef>

#include "pdfa/page_parts.hpp"

namespace quorvel::pdfa {

using namespace pdf;

namespace {

// Gathers fonts in two stages: used_fonts seeds the walk from every dictionary page with its
// resources and the appearance streams of its annotations, then run follows them until nothing is
// left. Resources, forms, fonts and annotations share one memory, and an object is marked when it
// is queued, not when it is handled. run moves the result out, so it comes last and once.
class FontWalk {
 public:
  void add_resources(Handle resources) {
    if (is_dict(resources) && once_.first(resources)) resources_.push_back(resources);
  }
  void add_form(Handle form) {
    if (kind_of(form) == ::ot_stream && once_.first(form)) add_resources(entry(form, "/Resources"));
  }
  void add_font(Handle font) {
    if (is_dict_like(font) && once_.first(font)) pending_fonts_.push_back(font);
  }
  OncePerObject& once() { return once_; }

  std::vector<Handle> run() {
    std::size_t next_font = 0;
    // Both lists grow while they are walked, so positions are kept as indexes, which survive a
    // reallocation. Waiting fonts go before the next dictionary.
    for (std::size_t next = 0; next < resources_.size() || next_font < pending_fonts_.size();) {
      if (next_font < pending_fonts_.size()) {
        take_font(pending_fonts_[next_font++]);
        continue;
      }
      // A copy, as add_form below may append to resources_ and move its elements.
      Handle r = resources_[next++];
      for (Handle font : dict_values(entry(r, "/Font"))) add_font(font);
      for (Handle x : dict_values(entry(r, "/XObject"))) {
        if (dict_name(x, "/Subtype") == std::optional<std::string>("Form")) add_form(x);
      }
      // Shading patterns are dictionaries, not streams, so add_form drops them.
      for (Handle pattern : dict_values(entry(r, "/Pattern"))) add_form(pattern);  // tiling patterns draw too
    }
    return std::move(fonts_);
  }

 private:
  void take_font(Handle font) {
    fonts_.push_back(font);
    std::string subtype = dict_name(font, "/Subtype").value_or("");
    // Type3 glyphs are content streams and may show text in further fonts.
    if (subtype == "Type3") add_resources(entry(font, "/Resources"));
    if (subtype != "Type0") return;
    Handle descendants = entry(font, "/DescendantFonts");
    if (kind_of(descendants) != ::ot_array) return;
    for (Handle d : descendants.getArrayAsVector()) add_font(d);
  }

  OncePerObject once_;
  std::vector<Handle> resources_;
  std::vector<Handle> pending_fonts_;
  std::vector<Handle> fonts_;
};

}  // namespace

std::vector<Handle> used_fonts(const Document& doc) {
  FontWalk walk;
  for (Handle page : doc.pages) {
    if (!is_dict(page)) continue;
    walk.add_resources(page_resources(page));
    for (Handle annot : page_annotations(page, walk.once())) {
      for (Handle appearance : appearance_streams(annot)) walk.add_form(appearance);
    }
  }
  return walk.run();
}

}  // namespace quorvel::pdfa
