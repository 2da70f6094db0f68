// SHA-256 digests through OpenSSL's libcrypto.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvel::platform::codec {

// A digest taken over bytes that arrive in pieces: the same as sha256_hex of the pieces
// joined, without holding them together.
class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest of everything added, as 64 lower-case hexadecimal digits; the digest is
  // finished by this call and takes no more bytes.
  std::string finish_hex();

 private:
  struct Free {
    void operator()(void* context) const;
  };
  std::unique_ptr<void, Free> context_;
};

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits:
// sha256_hex("") == "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855".
std::string sha256_hex(std::string_view bytes);

}  // namespace quorvel::platform::codec
