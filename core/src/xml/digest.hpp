// sha256_hex: the digest by which input files and embedded files are named in reports.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::xml {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace quorvel::xml
