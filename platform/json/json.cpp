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

}  // namespace quorvel::platform::json
