// SHA-256 over OpenSSL's one-shot EVP_Digest, written out as lower-case hex.
#include "platform/codec/sha256.hpp"

#include <openssl/evp.h>

#include "platform/base/panic.hpp"

namespace quorvel::platform::codec {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const int ok = EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  check(ok == 1 && length == 32, "SHA-256 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace quorvel::platform::codec
