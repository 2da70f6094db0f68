// Lenient reading of the system's own report JSON: a key that is missing, null or of
// another type reads as missing, and no lookup can throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel::app {

// Member `key` of `value` when it is an object that has it, else null.
inline const nlohmann::json& lookup(const nlohmann::json& value, std::string_view key) {
  static const nlohmann::json kNull = nullptr;
  if (!value.is_object()) return kNull;
  auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

// A path of keys, looked up step by step.
inline const nlohmann::json& lookup(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  const nlohmann::json* current = &value;
  for (std::string_view key : keys) current = &lookup(*current, key);
  return *current;
}

// The text when `value` is a JSON string.
inline std::optional<std::string_view> text_of(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return std::string_view(value.get_ref<const nlohmann::json::string_t&>());
}

// The text or "" when it is none.
inline std::string_view text_or_empty(const nlohmann::json& value) { return text_of(value).value_or(""); }

// A text of at least one byte, copied; anything else gives null.
inline nlohmann::json text_or_null(const nlohmann::json& value) {
  auto text = text_of(value);
  return (text && !text->empty()) ? nlohmann::json(std::string(*text)) : nlohmann::json(nullptr);
}

// A non-negative JSON integer, else none.
inline std::optional<std::uint64_t> count_of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number >= 0) return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

inline bool is_true(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace quorvel::app
