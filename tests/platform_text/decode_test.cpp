// UTF-16, UTF-32 and single-byte decoding: surrogate pairs, lone surrogates in both variants,
// an odd last byte, and the positions where the single-byte charsets differ.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text/decode.hpp"

namespace text = quorvel::platform::text;
using text::ByteOrder;

namespace {

// Gives byte strings to the UTF-16, UTF-32 and single-byte decoders and compares the UTF-8 that
// comes out. The UTF-16 and UTF-32 inputs are written once in big-endian order and turned round
// unit by unit, so both byte orders must yield the same text. This constant marks where a lossy
// decoder replaces something; the strict UTF-16 decoder returns no value in those cases.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Utf16Case {
  const char* name;
  std::string big_endian;  // the little-endian input swaps each unit's bytes
  // nullopt means the input was refused. An empty string is a success: no input, or a single byte,
  // decodes to nothing.
  std::optional<std::string> strict;
  std::string lossy;
};

std::string swap_units(const std::string& be) {
  std::string le = be;
  // The condition leaves an odd last byte where it is, so the swapped input is incomplete at the
  // same place. Written as size() - 1, it would wrap round for the empty input.
  for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
  return le;
}

// The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. Of two high surrogates before
// a low one, only the first is replaced, since the second still forms a pair. Dropping an odd byte
// is no error in itself, but if it belonged to the low half, the high one is left alone and strict
// decoding fails.
TEST(Utf16, DecodesInBothByteOrders) {
  const Utf16Case cases[] = {
      {"empty", "", std::string(), ""},
      {"ascii", std::string("\0A\0b", 4), "Ab", "Ab"},
      {"bmp", std::string("\x20\xAC\x00\xE4", 4), "\xE2\x82\xAC\xC3\xA4", "\xE2\x82\xAC\xC3\xA4"},
      {"surrogate pair", std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"odd last byte dropped", std::string("\0A\0", 3), "A", "A"},
      {"single byte", std::string("\0", 1), std::string(), ""},
      {"lone high then ascii", std::string("\0T\0e\xD8\x00\0A", 8), std::nullopt, "Te" + R + "A"},
      {"lone high at end", std::string("\0A\xD8\x00", 4), std::nullopt, "A" + R},
      {"lone low", std::string("\xDC\x00\0A", 4), std::nullopt, R + "A"},
      {"two highs then low", std::string("\xD8\x3D\xD8\x3D\xDE\x00", 6), std::nullopt, R + "\xF0\x9F\x98\x80"},
      {"pair split by odd tail", std::string("\xD8\x3D\xDE", 3), std::nullopt, R},
  };
  for (const auto& c : cases) {
    for (const ByteOrder order : {ByteOrder::big, ByteOrder::little}) {
      const std::string input = order == ByteOrder::big ? c.big_endian : swap_units(c.big_endian);
      EXPECT_EQ(text::decode_utf16(input, order), c.strict) << c.name;
      EXPECT_EQ(text::decode_utf16_lossy(input, order), c.lossy) << c.name;
    }
  }
}

// A surrogate value and a number above U+10FFFF each become one U+FFFD, and decoding goes on with
// the next unit. The lengths are given explicitly because the literals contain zero bytes, at
// which a plain conversion to string would stop.
TEST(Utf32, DecodesInBothByteOrdersAndReplacesWhatIsNoCharacter) {
  const struct {
    const char* name;
    std::string big_endian;  // the little-endian input reverses each unit's bytes
    std::string text;
  } cases[] = {
      {"ascii and beyond the BMP", std::string("\0\0\0A\0\x01\xF6\0", 8), "A\xF0\x9F\x98\x80"},
      {"surrogate", std::string("\0\0\xD8\0\0\0\0B", 8), R + "B"},
      {"above U+10FFFF", std::string("\0\x11\0\0", 4), R},
      {"incomplete last unit dropped", std::string("\0\0\0A\0\0", 6), "A"},
  };
  for (const auto& c : cases) {
    std::string le = c.big_endian;
    // Only complete groups of four are reversed; leftover bytes stay at the end, where the decoder
    // drops them.
    for (std::size_t i = 0; i + 4 <= le.size(); i += 4) std::reverse(le.begin() + i, le.begin() + i + 4);
    EXPECT_EQ(text::decode_utf32_lossy(c.big_endian, ByteOrder::big), c.text) << c.name;
    EXPECT_EQ(text::decode_utf32_lossy(le, ByteOrder::little), c.text) << c.name;
  }
}

// ISO-8859-1 maps each byte to the code point of the same number, so E4 becomes U+00E4, in UTF-8
// C3 A4. The euro sign shows the differences: windows-1252 has it at 80 and ISO-8859-15 at A4.
// Bytes without a character in windows-1252 fall back to the control code of the same number.
TEST(SingleByte, DecodesEachCharsetAtItsOwnPositions) {
  using text::SingleByteCharset;
  const struct {
    unsigned char byte;
    const char* latin1;
    const char* cp1252;
    const char* latin9;
  } cases[] = {
      {0x41, "A", "A", "A"},
      {0x80, "\xC2\x80", "\xE2\x82\xAC", "\xC2\x80"},
      {0x81, "\xC2\x81", "\xC2\x81", "\xC2\x81"},  // unassigned in windows-1252
      {0x8D, "\xC2\x8D", "\xC2\x8D", "\xC2\x8D"},
      {0x8F, "\xC2\x8F", "\xC2\x8F", "\xC2\x8F"},
      {0x90, "\xC2\x90", "\xC2\x90", "\xC2\x90"},
      {0x9D, "\xC2\x9D", "\xC2\x9D", "\xC2\x9D"},
      {0x96, "\xC2\x96", "\xE2\x80\x93", "\xC2\x96"},
      {0x9F, "\xC2\x9F", "\xC5\xB8", "\xC2\x9F"},
      {0xA4, "\xC2\xA4", "\xC2\xA4", "\xE2\x82\xAC"},
      {0xBE, "\xC2\xBE", "\xC2\xBE", "\xC5\xB8"},
      {0xE4, "\xC3\xA4", "\xC3\xA4", "\xC3\xA4"},
      {0xFF, "\xC3\xBF", "\xC3\xBF", "\xC3\xBF"},
  };
  for (const auto& c : cases) {
    const std::string in(1, static_cast<char>(c.byte));
    // The message widens the byte to int, as an unsigned char would be printed as a character and
    // not as a number.
    EXPECT_EQ(text::decode_single_byte(in, SingleByteCharset::iso_8859_1), c.latin1) << int(c.byte);
    EXPECT_EQ(text::decode_single_byte(in, SingleByteCharset::windows_1252), c.cp1252) << int(c.byte);
    EXPECT_EQ(text::decode_single_byte(in, SingleByteCharset::iso_8859_15), c.latin9) << int(c.byte);
  }
}

}  // namespace
