// The device-colour test of the colour group: content is lexed for its operators, colour
// spaces are judged through the resources, and form XObjects are followed to a bounded
// depth. Page contents that cannot be decoded are read as stored.
#include "pdfa/colour_use.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdfa/content_scan.hpp"

namespace quorvel::pdfa {

using namespace pdf;

namespace {

constexpr int kMaxFormDepth = 32;
constexpr int kMaxSpaceDepth = 8;

constexpr std::array<std::string_view, 6> device_operators = {"g", "G", "rg", "RG", "k", "K"};

bool is_device_name(std::string_view n) {
  return n == "DeviceGray" || n == "DeviceRGB" || n == "DeviceCMYK";
}

// The inline-image abbreviations besides the full names.
bool is_inline_device_name(std::string_view n) { return is_device_name(n) || n == "G" || n == "RGB" || n == "CMYK"; }

// A colour space value: a Device* name, or a space that paints through one (the base of
// an Indexed or Pattern space, the alternate of a Separation or DeviceN space).
bool is_device_space(Handle space, int depth) {
  if (depth > kMaxSpaceDepth) return false;
  if (auto n = name_text(space)) return is_device_name(*n);
  if (kind_of(space) != ::ot_array) return false;
  std::vector<Handle> items = space.getArrayAsVector();
  if (items.empty()) return false;
  std::string family = name_text(items[0]).value_or("");
  std::size_t next = 0;
  if (family == "Indexed" || family == "I" || family == "Pattern") {
    next = 1;
  } else if (family == "Separation" || family == "DeviceN") {
    next = 2;
  } else {
    return is_device_name(family);
  }
  return next < items.size() && is_device_space(items[next], depth + 1);
}

// A space named in content: a family name, or a key of the resources' /ColorSpace.
bool named_space_is_device(std::string_view name, Handle resources) {
  if (is_device_name(name)) return true;
  Handle spaces = entry(resources, "/ColorSpace");
  return is_dict(spaces) && is_device_space(entry(spaces, "/" + std::string(name)), 0);
}

bool image_is_device(Handle image) {
  Handle mask = entry(image, "/ImageMask");
  if (kind_of(mask) == ::ot_boolean && mask.getBoolValue()) return false;  // painted in the fill colour
  return is_device_space(entry(image, "/ColorSpace"), 0);
}

// The decoded content of the streams, one LF after each; none when it does not fit the cap.
std::optional<std::string> read_streams(const Document& doc, const std::vector<Handle>& streams) {
  std::string buffer;
  for (Handle s : streams) {
    if (kind_of(s) != ::ot_stream) continue;
    std::size_t cap = kMaxPageContent > buffer.size() ? kMaxPageContent - buffer.size() : 0;
    Decoded d = decode_stream(doc, s, cap);
    if (d.bytes && buffer.empty()) {
      buffer = std::move(*d.bytes);  // the usual single stream is not copied
    } else if (d.bytes) {
      buffer += *d.bytes;
    } else if (d.cap_reached || stored_size(doc, s) > cap) {
      return std::nullopt;
    } else {
      buffer += stored_prefix(s, cap);
    }
    buffer.push_back('\n');
  }
  return buffer;
}

std::vector<Handle> content_streams(Handle page) {
  std::vector<Handle> streams;
  Handle contents = entry(page, "/Contents");
  auto kind = kind_of(contents);
  if (kind == ::ot_stream) {
    streams.push_back(contents);
  } else if (kind == ::ot_array) {
    for (Handle item : contents.getArrayAsVector()) {
      if (is_reference(item)) streams.push_back(item);
    }
  }
  return streams;
}

}  // namespace

bool DeviceColourUse::content_uses(std::string_view content, Handle resources, int depth) {
  return find_operator(content, [&](const ContentOperator& op) {
    for (auto d : device_operators) {
      if (op.name == d) return true;
    }
    if (op.name == "cs" || op.name == "CS") return named_space_is_device(op.last_name, resources);
    if (op.name == "BI") {
      for (std::string_view n : op.image_space) {
        if (is_inline_device_name(n) || named_space_is_device(n, resources)) return true;
      }
      return false;
    }
    if (op.name != "Do") return false;
    Handle xobjects = entry(resources, "/XObject");
    if (!is_dict(xobjects)) return false;
    Handle x = entry(xobjects, "/" + std::string(op.last_name));
    if (kind_of(x) != ::ot_stream) return false;
    auto subtype = dict_name(x, "/Subtype");
    if (subtype == std::optional<std::string>("Image")) return image_is_device(x);
    return subtype == std::optional<std::string>("Form") && form_uses(x, resources, depth + 1);
  });
}

// The verdict of the content of `streams` under these resources, reused when the
// identity (the content's object) was judged under them before; an unknown one is marked
// false first, so a form that draws itself ends.
bool DeviceColourUse::remembered(Handle identity, Handle resources, int depth,
                                 const std::function<std::vector<Handle>()>& streams) {
  bool keyed = is_reference(identity) && (is_reference(resources) || kind_of(resources) == ::ot_null);
  Key key{identity.getObjGen(), is_reference(resources) ? resources.getObjGen() : QPDFObjGen()};
  if (keyed) {
    auto [it, fresh] = verdicts_.emplace(key, false);
    if (!fresh) return it->second;
  }
  std::optional<std::string> text = read_streams(doc_, streams());
  if (text) scanned_ += text->size();
  // Beyond the scan budget (forms drawn under many resources, one large stream named by
  // many pages) a content counts as using device colour, as a content over its cap does.
  bool uses = !text || scanned_ > kMaxScannedContent || content_uses(*text, resources, depth);
  if (keyed) verdicts_[key] = uses;
  return uses;
}

bool DeviceColourUse::form_uses(Handle form, Handle resources, int depth) {
  if (depth > kMaxFormDepth) return false;
  Handle own = entry(form, "/Resources");
  return remembered(form, is_dict(own) ? own : resources, depth, [&] { return std::vector<Handle>{form}; });
}

bool DeviceColourUse::page_uses(Handle page) {
  if (!is_dict(page)) return false;
  Handle resources = page_resources(page);
  Handle contents = entry(page, "/Contents");
  // The page's verdict is the verdict of its content under its resources: pages that
  // share both share it. A shared /Contents is listed only when its verdict is not known
  // yet; a direct array is the page's own, and one of a single stream is that stream.
  bool shared = is_reference(contents);
  std::vector<Handle> own = shared ? std::vector<Handle>{} : content_streams(page);
  Handle identity = shared ? contents : own.size() == 1 ? own[0] : page;
  bool uses = remembered(identity, resources, 0, [&] { return shared ? content_streams(page) : own; });
  if (uses) return true;
  for (Handle annot : page_annotations(page, annotations_seen_)) {
    for (Handle appearance : appearance_streams(annot)) {
      if (form_uses(appearance, Handle::newNull(), 1)) return true;
    }
  }
  return false;
}

}  // namespace quorvel::pdfa
