// SHA-256 over OpenSSL's EVP digest interface, written out as lower-case hex.
#include "platform/codec/sha256.hpp"

#include <openssl/evp.h>

#include "platform/base/panic.hpp"

namespace quorvel::platform::codec {

// Runs one OpenSSL digest context per object through three stages. The constructor allocates and
// starts it, add may feed it repeatedly, and finish_hex ends it and writes the hex text. OpenSSL
// reports failure by return code, and each code goes through check.
void Sha256::Free::operator()(void* context) const { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // The null test comes first, so a failed allocation never reaches EVP_DigestInit_ex.
  check(context_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr) == 1,
        "SHA-256 digest failed");
}

void Sha256::add(std::string_view bytes) {
  check(EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size()) == 1,
        "SHA-256 digest failed");
}

std::string Sha256::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const int ok = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest, &length);
  // The loop writes two characters per byte, so 32 bytes fill the 64 characters of out exactly.
  check(ok == 1 && length == 32, "SHA-256 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes);
  return digest.finish_hex();
}

}  // namespace quorvel::platform::codec
