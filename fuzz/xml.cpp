// Fuzz target of the XML intake: arbitrary file bytes through decode_xml_bytes and, when
// they decode, parse_invoice_xml. Any crash, sanitizer report or escaped panic is a defect.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quorvel::Result<std::string> text = quorvel::xml::decode_xml_bytes(bytes);
  if (!text.ok()) return 0;
  (void)quorvel::ubl::parse_invoice_xml(*text);
  return 0;
}
