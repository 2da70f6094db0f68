// Strict Base64 decoding: one table lookup per character and the padding and leftover-bit
// rules checked on the last group only, so that every text has exactly one reading.
#include "platform/codec/base64.hpp"

#include <array>
#include <cstdint>

namespace quorvel::platform::codec {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // "=" may stand only in the last group, as its fourth or its third and fourth character.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 3] == '=' && text[i + 2] == '=') : 0;
    std::uint32_t group = 0;
    for (int k = 0; k < 4 - padding; ++k) {
      const std::uint8_t v = kTable[static_cast<unsigned char>(text[i + k])];
      if (v == kInvalid) return std::nullopt;
      group = group << 6 | v;
    }
    group <<= 6 * padding;
    if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;  // leftover bits of "xx=="
    if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;    // leftover bits of "xxx="
    out += static_cast<char>(group >> 16);
    if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

}  // namespace quorvel::platform::codec
