// Strict Base64 decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform::codec {

// Decodes Base64 of the standard alphabet (A-Z a-z 0-9 + /): complete groups of four
// characters, "=" padding only as the last group needs it ("QQ==", "QUI="), leftover bits
// of the last group zero. Any other character, white space included, missing or surplus
// padding, or non-zero leftover bits gives std::nullopt. "" decodes to "".
// Text broken over lines: remove white space first (text::remove_white_space).
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace quorvel::platform::codec
