// Decoding of byte texts in UTF-16, UTF-32 and the single-byte charsets into UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform::text {

enum class ByteOrder { little, big };

// UTF-16 code units (no byte-order mark expected: strip it first) to UTF-8, strictly.
// An odd last byte is dropped. A surrogate without its partner makes the text invalid:
// the result is then empty (std::nullopt).
std::optional<std::string> decode_utf16(std::string_view bytes, ByteOrder order);

// As decode_utf16, but every surrogate without its partner becomes U+FFFD; the code unit
// after an unpaired high surrogate is read anew as the start of the next character.
// An odd last byte is dropped.
std::string decode_utf16_lossy(std::string_view bytes, ByteOrder order);

// UTF-32 code units (no byte-order mark expected) to UTF-8; a unit that is a surrogate or
// above U+10FFFF becomes U+FFFD, and a last incomplete unit is dropped.
std::string decode_utf32_lossy(std::string_view bytes, ByteOrder order);

enum class SingleByteCharset {
  iso_8859_1,    // every byte is the code point with its number (80..9F: C1 controls)
  windows_1252,  // 80..9F as Microsoft's table; its five unassigned bytes as in ISO 8859-1
  iso_8859_15,   // ISO 8859-1 with its eight replaced positions (A4 is the euro sign)
};

// Each byte as one character of `charset`, as UTF-8. Never fails.
std::string decode_single_byte(std::string_view bytes, SingleByteCharset charset);

}  // namespace quorvel::platform::text
