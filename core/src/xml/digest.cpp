// sha256_hex of the intake: the platform's SHA-256, named where the core looks for it.
#include "xml/digest.hpp"

#include "platform/codec/sha256.hpp"

namespace quorvel::xml {

std::string sha256_hex(std::string_view bytes) { return platform::codec::sha256_hex(bytes); }

}  // namespace quorvel::xml
