// qpdf reaches its digests and ciphers through gnutls, and loading gnutls (its set-up
// parses ASN.1 tables) took about 3 ms of every start, though only an encrypted PDF needs
// it. The program therefore links these entry points in place of the library and loads
// gnutls on the first call; each call then goes straight to gnutls's own function.
#include <dlfcn.h>
#include <unistd.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <cstdlib>
#include <string>

#include "platform/base/panic.hpp"

namespace {

// The name qpdf's package links against (gnutls 3).
constexpr const char* kLibrary = "libgnutls.so.30";

// A gnutls that cannot be loaded is a broken installation: the program ends as on any
// other defect, before qpdf could see a failure it would take for a damaged file.
[[noreturn]] void cannot_load(const char* what, quorvel::SourceLocation where = quorvel::SourceLocation::current()) {
  std::string line = quorvel::panic_text(std::string(kLibrary) + ": " + (what ? what : "unknown error"), where);
  line += '\n';
  (void)!::write(2, line.data(), line.size());
  std::_Exit(101);
}

void* library() {
  static void* const handle = [] {
    void* opened = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) cannot_load(::dlerror());
    return opened;
  }();
  return handle;
}

// gnutls's function of the same name and type as the stand-in `declared`.
template <typename Function>
Function* resolved(Function* /*declared*/, const char* name) {
  void* address = ::dlsym(library(), name);
  if (address == nullptr) cannot_load(::dlerror());
  return reinterpret_cast<Function*>(address);
}

}  // namespace

extern "C" {

int gnutls_hash_init(gnutls_hash_hd_t* digest, gnutls_digest_algorithm_t algorithm) {
  static auto* const target = resolved(&gnutls_hash_init, "gnutls_hash_init");
  return target(digest, algorithm);
}

int gnutls_hash(gnutls_hash_hd_t digest, const void* text, size_t length) {
  static auto* const target = resolved(&gnutls_hash, "gnutls_hash");
  return target(digest, text, length);
}

void gnutls_hash_deinit(gnutls_hash_hd_t digest, void* output) {
  static auto* const target = resolved(&gnutls_hash_deinit, "gnutls_hash_deinit");
  target(digest, output);
}

int gnutls_cipher_init(gnutls_cipher_hd_t* cipher, gnutls_cipher_algorithm_t algorithm, const gnutls_datum_t* key,
                       const gnutls_datum_t* iv) {
  static auto* const target = resolved(&gnutls_cipher_init, "gnutls_cipher_init");
  return target(cipher, algorithm, key, iv);
}

int gnutls_cipher_encrypt2(gnutls_cipher_hd_t cipher, const void* plain, size_t plain_length, void* encrypted,
                           size_t encrypted_length) {
  static auto* const target = resolved(&gnutls_cipher_encrypt2, "gnutls_cipher_encrypt2");
  return target(cipher, plain, plain_length, encrypted, encrypted_length);
}

int gnutls_cipher_decrypt2(gnutls_cipher_hd_t cipher, const void* encrypted, size_t encrypted_length, void* plain,
                           size_t plain_length) {
  static auto* const target = resolved(&gnutls_cipher_decrypt2, "gnutls_cipher_decrypt2");
  return target(cipher, encrypted, encrypted_length, plain, plain_length);
}

void gnutls_cipher_deinit(gnutls_cipher_hd_t cipher) {
  static auto* const target = resolved(&gnutls_cipher_deinit, "gnutls_cipher_deinit");
  target(cipher);
}

size_t gnutls_cipher_get_key_size(gnutls_cipher_algorithm_t algorithm) {
  static auto* const target = resolved(&gnutls_cipher_get_key_size, "gnutls_cipher_get_key_size");
  return target(algorithm);
}

int gnutls_rnd(gnutls_rnd_level_t level, void* data, size_t length) {
  static auto* const target = resolved(&gnutls_rnd, "gnutls_rnd");
  return target(level, data, length);
}

const char* gnutls_strerror(int error) {
  static auto* const target = resolved(&gnutls_strerror, "gnutls_strerror");
  return target(error);
}

}  // extern "C"
