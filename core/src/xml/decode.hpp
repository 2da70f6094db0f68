// decode_xml_bytes: the bytes of an invoice XML file to UTF-8 text.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.hpp"

namespace quorvel::xml {

// UTF-8 (with or without byte-order mark), UTF-16 with byte-order mark, or a single-byte
// encoding named in the first 200 bytes; otherwise a German message.
Result<std::string> decode_xml_bytes(std::string_view bytes);
// The same, taking the bytes: UTF-8 without byte-order mark is already the text and is
// moved rather than copied (the bytes are left empty then); otherwise they stay as given.
Result<std::string> decode_xml_bytes(std::string&& bytes);

}  // namespace quorvel::xml
