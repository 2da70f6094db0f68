// The JSON output helpers: repaired texts in, one compact line out.
#include "platform/json/json.hpp"

#include <cstdint>
#include <cstring>

#include "platform/text/utf8.hpp"

namespace quorvel::platform::json {

Json json_string(std::string_view text) {
  if (text::is_valid_utf8(text)) return Json(std::string(text));
  return Json(text::utf8_lossy(text));
}

std::string dump_compact(const Json& value) {
  // The replace handler is the second line of defence behind json_string.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void append_compact(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Whether a byte of the eight is escaped, starts a multi-byte sequence or may not stand as
// it is: a control character, '"', '\\' or one at 0x80 and above. Each test flags a word
// that has such a byte, never one without.
bool word_needs_care(std::uint64_t word) {
  auto has_zero = [](std::uint64_t v) { return (v - kEachByte) & ~v & kHighBits; };
  const std::uint64_t below_space = (word - kEachByte * 0x20) & ~word & kHighBits;
  return (below_space | has_zero(word ^ (kEachByte * '"')) | has_zero(word ^ (kEachByte * '\\')) |
          (word & kHighBits)) != 0;
}

}  // namespace

// One pass checks and escapes: runs of plain ASCII are skipped eight bytes at a time, and a
// multi-byte sequence is checked where it stands. Invalid UTF-8 is rare, so meeting it
// takes back what this call wrote and writes the repaired text instead.
void append_json_string_part(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t written_before = out.size();
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t plain = 0;
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (!word_needs_care(word)) {
        i += 8;
        continue;
      }
    }
    auto byte = static_cast<unsigned char>(data[i]);
    if (byte >= 0x80) {
      const text::Utf8Step step = text::decode_utf8_at(text, i);
      if (!step.valid) {
        out.resize(written_before);
        append_json_string_part(out, text::utf8_lossy(text));
        return;
      }
      i += step.length;
      continue;
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      ++i;
      continue;
    }
    out.append(data + plain, i - plain);
    plain = ++i;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
  out.append(data + plain, size - plain);
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_json_string_part(out, text);
  out += '"';
}

}  // namespace quorvel::platform::json
