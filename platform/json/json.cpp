// The JSON output helpers: repaired texts in, one compact line out.
#include "platform/json/json.hpp"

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

void append_json_string_part(std::string& out, std::string_view text) {
  if (!text::is_valid_utf8(text)) {
    append_json_string_part(out, text::utf8_lossy(text));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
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
  out.append(text.data() + plain, text.size() - plain);
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_json_string_part(out, text);
  out += '"';
}

}  // namespace quorvel::platform::json
