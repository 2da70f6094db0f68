// Building and writing the JSON answer with nlohmann::json: object keys come out in byte
// order (its objects are std::map), texts always as valid UTF-8, absent optionals as null.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace quorvel::platform::json {

using Json = nlohmann::json;

// A JSON string from text; invalid UTF-8 is repaired with U+FFFD first, so that dump()
// can never meet it. Use it for every text that came from input: obj["name"] = json_string(s).
Json json_string(std::string_view text);

// null when absent, else the value (a text through json_string).
template <class T>
Json json_optional(const std::optional<T>& value) {
  if (!value) return nullptr;
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return json_string(*value);
  } else {
    return Json(*value);
  }
}

// Compact one-line JSON: no blanks, UTF-8 passed through, '"', '\' and U+0000..U+001F
// escaped. Should an invalid byte still be in a text, it is written as U+FFFD, never thrown.
std::string dump_compact(const Json& value);

// Appends dump_compact(value) to `out`.
void append_compact(std::string& out, const Json& value);

// Appends `text` as dump_compact writes a JSON string, with its quotes; invalid UTF-8 is
// repaired as json_string repairs it. The Part form leaves the quotes to the caller, so
// that one string can be written in pieces (each piece whole code points).
void append_json_string(std::string& out, std::string_view text);
void append_json_string_part(std::string& out, std::string_view text);

}  // namespace quorvel::platform::json
