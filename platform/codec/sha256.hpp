// SHA-256 digests through OpenSSL's libcrypto.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform::codec {

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits:
// sha256_hex("") == "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855".
std::string sha256_hex(std::string_view bytes);

}  // namespace quorvel::platform::codec
