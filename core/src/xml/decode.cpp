// decode_xml_bytes: byte-order marks first, then plain UTF-8, then a single-byte reading
// when the start of the file names one of the accepted charsets.
#include "xml/decode.hpp"

#include <array>
#include <optional>

#include "platform/text/decode.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "xml/messages.hpp"

namespace quorvel::xml {
namespace {

using platform::text::SingleByteCharset;

struct CharsetName {
  std::string_view name;
  SingleByteCharset charset;
};

// A name counts only as a whole label, not followed by another digit: "iso-8859-1" is
// also the start of "iso-8859-13" or "-16", and "latin1" of "latin10", which are other
// charsets that a Latin-1 reading would garble without a word.
constexpr std::array<CharsetName, 4> kCharsetNames{{
    {"iso-8859-15", SingleByteCharset::iso_8859_15},
    {"iso-8859-1", SingleByteCharset::iso_8859_1},
    {"latin1", SingleByteCharset::iso_8859_1},
    {"windows-1252", SingleByteCharset::windows_1252},
}};

constexpr std::size_t kCharsetSniffBytes = 200;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The first position of `label` in `text` that no digit follows, or npos.
std::size_t whole_label_at(std::string_view text, std::string_view label) {
  for (std::size_t at = text.find(label); at != std::string_view::npos; at = text.find(label, at + 1)) {
    const std::size_t end = at + label.size();
    if (end == text.size() || !is_ascii_digit(text[end])) return at;
  }
  return std::string_view::npos;
}

// The charset named first in the lower-cased start of the file. windows-1252 and
// ISO 8859-15 are read as what they are: taking them as ISO 8859-1 would turn "€" and
// the German quotation marks into control characters.
std::optional<SingleByteCharset> named_charset(std::string_view bytes) {
  const std::string head =
      platform::text::to_lower(platform::text::utf8_lossy(bytes.substr(0, kCharsetSniffBytes)));
  std::optional<SingleByteCharset> found;
  std::size_t found_at = std::string::npos;
  for (const CharsetName& entry : kCharsetNames) {
    const std::size_t at = whole_label_at(head, entry.name);
    if (at < found_at) {
      found_at = at;
      found = entry.charset;
    }
  }
  return found;
}

}  // namespace

Result<std::string> decode_xml_bytes(std::string_view bytes) {
  if (bytes.size() > 2 && bytes.starts_with("\xEF\xBB\xBF")) {
    const std::string_view rest = bytes.substr(3);
    if (!platform::text::is_valid_utf8(rest)) return make_error(std::string(messages::kInvalidUtf8AfterBom));
    return std::string(rest);
  }
  if (bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
    const auto order = bytes[0] == '\xFF' ? platform::text::ByteOrder::little : platform::text::ByteOrder::big;
    std::optional<std::string> text = platform::text::decode_utf16(bytes.substr(2), order);
    if (!text) return make_error(std::string(messages::kInvalidUtf16));
    return std::move(*text);
  }
  if (platform::text::is_valid_utf8(bytes)) return std::string(bytes);
  if (const std::optional<SingleByteCharset> charset = named_charset(bytes)) {
    return platform::text::decode_single_byte(bytes, *charset);
  }
  return make_error(std::string(messages::kNotUtf8));
}

Result<std::string> decode_xml_bytes(std::string&& bytes) {
  if (!bytes.starts_with("\xEF\xBB\xBF") && platform::text::is_valid_utf8(bytes)) return std::move(bytes);
  return decode_xml_bytes(std::string_view(bytes));
}

}  // namespace quorvel::xml
