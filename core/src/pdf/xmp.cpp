// Reading the XMP packet of the catalog's Metadata stream: its text (UTF-8, or UTF-16 and
// UTF-32 marked by a byte-order mark), a tree walk over the parsed packet, and for single
// properties a plain-text fallback when the packet is no XML.
#include "pdf/xmp.hpp"

#include <array>
#include <utility>

#include "platform/text/decode.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "xml/document.hpp"

namespace quorvel::pdf {
namespace {

using platform::text::ByteOrder;
using platform::text::trim_white_space;
using xml::Node;

constexpr std::string_view kPdfaIdCore = "aiim.org/pdfa/ns/id";  // scheme, www. and final slash removed
constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// Turns the prefix a caller writes into the URI that the tree search compares, so a packet that
// binds another prefix to the same URI is still read. read_xmp_property gives nothing for a prefix
// that is not listed here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kXmpNamespaces = {{
    {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"rdf", kRdf},
}};

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The encodings an XMP packet may be written in besides UTF-8. UTF-32 comes first: its
// little-endian mark FF FE 00 00 also begins like the UTF-16 one.
struct WideEncoding {
  // Bytes per code unit, 2 or 4; it also sizes the head that xmp_text decodes as a trial.
  std::size_t unit;
  ByteOrder order;
};
constexpr std::array<WideEncoding, 4> kWideEncodings = {{
    {4, ByteOrder::big},
    {4, ByteOrder::little},
    {2, ByteOrder::big},
    {2, ByteOrder::little},
}};

std::string decode_wide(std::string_view bytes, WideEncoding e) {
  return e.unit == 4 ? platform::text::decode_utf32_lossy(bytes, e.order)
                     : platform::text::decode_utf16_lossy(bytes, e.order);
}

// Whether a text begins with the byte-order mark, either alone or as the value of the
// packet header's begin attribute, which names the packet's encoding that way.
bool opens_with_mark(std::string_view text) {
  // The mark in its UTF-8 form, because the text compared here has already been decoded to UTF-8.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  for (std::string_view head : {"", "<?xpacket begin=\"", "<?xpacket begin='"}) {
    // The first comparison also proves that the text is at least as long as the head; without it
    // the second substr could throw on a short text.
    if (text.substr(0, head.size()) == head && text.substr(head.size(), kMark.size()) == kMark) return true;
  }
  return false;
}

// The XMP bytes as UTF-8 text: a packet in UTF-16 or UTF-32 that opens with its
// byte-order mark is decoded from its encoding, anything else is read as UTF-8.
std::string xmp_text(std::string_view bytes) {
  // The longest head takes 17 characters and the mark one more, so 18 units would do. In UTF-32
  // the trial decodes at most 96 bytes.
  constexpr std::size_t kHeadUnits = 24;  // enough for the header up to its mark
  for (const WideEncoding& e : kWideEncodings) {
    if (opens_with_mark(decode_wide(bytes.substr(0, kHeadUnits * e.unit), e))) return decode_wide(bytes, e);
  }
  return platform::text::utf8_lossy(bytes);
}

// Spans from the first opening to the last closing tag, both included. The opening is passed
// without its ">" so that a tag with attributes is found too.
std::optional<std::string_view> slice_between(std::string_view text, std::string_view open, std::string_view close) {
  std::size_t first = text.find(open);
  std::size_t last = text.rfind(close);
  if (first == std::string_view::npos || last == std::string_view::npos || first >= last) return std::nullopt;
  return text.substr(first, last + close.size() - first);
}

bool is_fx_namespace(std::string_view uri) {
  std::string lower = platform::text::to_lower(uri);
  return lower.find("crossindustrydocument") != std::string::npos || lower.find("factur-x") != std::string::npos ||
         lower.find("zugferd") != std::string::npos;
}

// Gives the place in `info` that a property is written to, or null for a local name that is not
// kept. Names are compared with their case, unlike the namespace.
OptText* fx_field(PdfInfo& info, std::string_view local) {
  if (local == "DocumentType") return &info.fxDocumentType;
  if (local == "DocumentFileName") return &info.fxDocumentFileName;
  if (local == "Version") return &info.fxVersion;
  if (local == "ConformanceLevel") return &info.fxConformanceLevel;
  return nullptr;
}

OptText* pdfa_field(PdfInfo& info, std::string_view uri, std::string_view local) {
  if (uri.find(kPdfaIdCore) == std::string_view::npos) return nullptr;
  if (local == "part") return &info.pdfaPart;
  if (local == "conformance") return &info.pdfaConformance;
  return nullptr;
}

// Missing and blank text both become nullopt, so assigning the result also clears a value that was
// set earlier.
OptText trimmed_or_none(std::optional<std::string_view> text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return std::string(trim_white_space(*text));
}

// An element's value is its first child when that is text; text after a comment or a
// child element is no value of the element itself.
std::optional<std::string_view> leading_text(Node e) {
  Node first = e.first_child();
  if (!first || first.kind() != xml::NodeKind::Text) return std::nullopt;
  return first.content();
}

// Visits the elements in document order and writes straight into `info`, so a later occurrence of
// a property replaces an earlier one. Only fxNamespace keeps the first value met. An element's own
// text is handled before its attributes.
void walk_xmp_tree(const xml::XmlDocument& doc, PdfInfo& info) {
  Node top = doc.document_node();
  for (Node e = xml::next_in_subtree(top, top); e; e = xml::next_in_subtree(e, top)) {
    if (!e.is_element()) continue;
    auto text = leading_text(e);
    if (OptText* f = pdfa_field(info, e.namespace_uri(), e.local_name())) {
      // A blank pdfaid element leaves an earlier value standing, whereas a blank attribute, or a
      // blank Factur-X element, resets its field to nullopt.
      if (text && !is_blank(*text)) *f = std::string(trim_white_space(*text));
    }
    if (is_fx_namespace(e.namespace_uri())) {
      if (!info.fxNamespace) info.fxNamespace = std::string(e.namespace_uri());
      if (OptText* f = fx_field(info, e.local_name())) *f = trimmed_or_none(text);
    }
    for (const auto& a : e.attributes()) {
      if (OptText* f = pdfa_field(info, a.namespace_uri, a.local_name)) *f = trimmed_or_none(a.value);
      if (is_fx_namespace(a.namespace_uri)) {
        if (!info.fxNamespace) info.fxNamespace = std::string(a.namespace_uri);
        if (OptText* f = fx_field(info, a.local_name)) *f = trimmed_or_none(a.value);
      }
    }
  }
}

// True means that the part parsed, not that a property was found. `info` is untouched when it
// gives false, so the caller can try another slice.
bool try_walk(std::optional<std::string_view> part, PdfInfo& info) {
  if (!part) return false;
  auto doc = xml::parse_xml_document(*part);
  if (!doc) return false;
  walk_xmp_tree(*doc, info);
  return true;
}

// Gives the first match in document order, looking at an element's attributes before the element
// itself. The URI must be equal here, not merely contain a known piece, and a property that is
// present but blank gives an empty string.
std::optional<std::string> property_in_tree(const xml::XmlDocument& doc, std::string_view uri,
                                            std::string_view local) {
  Node top = doc.document_node();
  for (Node e = xml::next_in_subtree(top, top); e; e = xml::next_in_subtree(e, top)) {
    if (!e.is_element()) continue;
    for (const auto& a : e.attributes()) {
      if (a.namespace_uri == uri && a.local_name == local) return std::string(trim_white_space(a.value));
    }
    if (e.namespace_uri() != uri || e.local_name() != local) continue;
    // For a property holding a list, only the first rdf:li counts: a dc:title with two language
    // alternatives gives the first one. Without any li the element itself is read.
    Node value = e;
    for (Node d = xml::next_in_subtree(e, e); d; d = xml::next_in_subtree(d, e)) {
      if (d.is_element() && d.local_name() == "li" && d.namespace_uri() == kRdf) {
        value = d;
        break;
      }
    }
    // Joins the text of all descendants, so a comment or a child element does not cut the value
    // short as it would in leading_text.
    std::string joined;
    for (Node d = xml::next_in_subtree(value, value); d; d = xml::next_in_subtree(d, value)) {
      if (d.kind() == xml::NodeKind::Text) joined += d.content();
    }
    return std::string(trim_white_space(joined));
  }
  return std::nullopt;
}

// The attribute form is looked for first, and once its name is found the element form is no longer
// tried. An unclosed quote or tag gives nullopt.
std::optional<std::string> property_in_text(std::string_view xmp, std::string_view property) {
  std::string attr = std::string(property) + "=\"";
  if (std::size_t at = xmp.find(attr); at != std::string_view::npos) {
    std::size_t start = at + attr.size();
    std::size_t end = xmp.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return unescape_xml_entities(xmp.substr(start, end - start));
  }
  std::size_t open = xmp.find("<" + std::string(property));
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t gt = xmp.find('>', open);
  if (gt == std::string_view::npos) return std::nullopt;
  // A self-closing element such as <pdf:Producer/> is present but empty, which differs from the
  // nullopt of a missing one.
  if (xmp[gt - 1] == '/') return std::string();
  std::string closing = "</" + std::string(property) + ">";
  std::size_t end = xmp.find(closing, gt + 1);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view content = xmp.substr(gt + 1, end - gt - 1);
  if (std::size_t li = content.find("<rdf:li"); li != std::string_view::npos) {
    std::size_t li_gt = content.find('>', li);
    std::size_t li_end = content.find("</rdf:li>", li);
    if (li_gt == std::string_view::npos || li_end == std::string_view::npos || li_gt >= li_end) return std::nullopt;
    content = content.substr(li_gt + 1, li_end - li_gt - 1);
  }
  return unescape_xml_entities(trim_white_space(content));
}

}  // namespace

void read_xmp_fields(const Document& doc, Handle catalog, PdfInfo& info) {
  Handle meta = entry(catalog, "/Metadata");
  if (kind_of(meta) != ::ot_stream) return;
  Decoded decoded = decode_stream(doc, meta, kMaxXmpBytes);
  // When decoding yields no bytes, the stored ones are used, so info.xmp is set for every Metadata
  // stream.
  std::string bytes = decoded.bytes ? std::move(*decoded.bytes) : stored_prefix(meta, kMaxXmpBytes);
  info.xmp = xmp_text(bytes);
  // A view into info.xmp: that string must not change while the slices below are in use.
  std::string_view text = *info.xmp;

  auto part = slice_between(text, "<x:xmpmeta", "</x:xmpmeta>");
  // Tried only when no complete xmpmeta element exists; a slice that does not parse leads on to
  // the whole packet instead.
  if (!part) part = slice_between(text, "<rdf:RDF", "</rdf:RDF>");
  if (try_walk(part, info)) return;
  try_walk(cut_xmp_packet(text), info);
}

std::optional<std::string_view> cut_xmp_packet(std::string_view text) {
  std::size_t start = 0;
  // The text after its leading white space (trailing white space does not matter here).
  std::string_view trimmed = trim_white_space(text);
  std::string_view after_lead = text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
  if (trimmed.empty()) after_lead = {};
  std::size_t pi_end = text.find("?>");
  // The first "?>" closes the packet header only if the text opens with one; otherwise it may
  // belong to another instruction, and the packet starts at 0.
  if (pi_end != std::string_view::npos && after_lead.size() >= 9 && after_lead.substr(0, 9) == "<?xpacket") {
    start = pi_end + 2;
  }
  std::size_t end = text.rfind("<?xpacket end");
  if (end == std::string_view::npos) end = text.size();
  // Nothing lies between header and trailer. A text that opens with "<?xpacket end" also stops
  // here, with end 0 and start behind its "?>".
  if (end <= start) return std::nullopt;
  std::string_view packet = trim_white_space(text.substr(start, end - start));
  if (packet.empty()) return std::nullopt;
  return packet;
}

std::optional<std::string> read_xmp_property(std::string_view xmp, std::string_view property) {
  std::size_t colon = property.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view prefix = property.substr(0, colon);
  std::string_view local = property.substr(colon + 1);
  std::string_view uri;
  for (const auto& [p, u] : kXmpNamespaces) {
    if (p == prefix) uri = u;
  }
  if (uri.empty()) return std::nullopt;
  if (auto packet = cut_xmp_packet(xmp)) {
    // Once the packet parses, the tree's answer is final, even when it is nullopt; the text search
    // serves only packets that are no XML.
    if (auto doc = xml::parse_xml_document(*packet)) return property_in_tree(*doc, uri, local);
  }
  return property_in_text(xmp, property);
}

std::string unescape_xml_entities(std::string_view text) {
  std::string out(text);
  // "&amp;" must come last: "&amp;lt;" then becomes "&lt;", while replacing it first would
  // unescape twice and give "<". Numeric references stay as written.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEntities = {
      {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}};
  for (const auto& [from, to] : kEntities) {
    std::string next;
    std::size_t pos = 0;
    for (std::size_t at; (at = out.find(from, pos)) != std::string::npos; pos = at + from.size()) {
      next.append(out, pos, at - pos);
      next.append(to);
    }
    next.append(out, pos);
    out = std::move(next);
  }
  return out;
}

}  // namespace quorvel::pdf
