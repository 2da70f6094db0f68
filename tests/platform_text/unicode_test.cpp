// Unicode properties, full case mapping of the root locale and white-space trimming.
#include <gtest/gtest.h>

#include "platform/text/unicode.hpp"

namespace text = quorvel::platform::text;

namespace {

// Checks properties of single code points, then case mapping and white-space handling of UTF-8
// strings. The flags do not follow from one another: U+2167 is alphabetic and numeric but no
// decimal digit, U+00BD is only numeric, and a tab is white space although its category is Cc.
// Invalid bytes are replaced by case mapping but kept by the two white-space functions.
TEST(Unicode, ClassifiesCharacters) {
  const struct {
    char32_t cp;
    bool white, alpha, digit, numeric;
    std::string_view category;
  } cases[] = {
      {U' ', true, false, false, false, "Zs"},      {0x00A0, true, false, false, false, "Zs"},
      {0x2028, true, false, false, false, "Zl"},    {0x3000, true, false, false, false, "Zs"},
      {0x200B, false, false, false, false, "Cf"},   {U'\t', true, false, false, false, "Cc"},
      {U'a', false, true, false, false, "Ll"},      {0x00C4, false, true, false, false, "Lu"},
      {U'7', false, false, true, true, "Nd"},       {0x0663, false, false, true, true, "Nd"},
      {0x2167, false, true, false, true, "Nl"},     {0x00BD, false, false, false, true, "No"},
      {U'-', false, false, false, false, "Pd"},     {0x20AC, false, false, false, false, "Sc"},
      {0x0378, false, false, false, false, "Cn"},
  };
  for (const auto& c : cases) {
    // std::hex acts on integers only, so the code point is converted for the failure message.
    const auto cp = static_cast<unsigned>(c.cp);
    EXPECT_EQ(text::is_white_space(c.cp), c.white) << std::hex << cp;
    EXPECT_EQ(text::is_alphabetic(c.cp), c.alpha) << std::hex << cp;
    EXPECT_EQ(text::is_decimal_digit(c.cp), c.digit) << std::hex << cp;
    EXPECT_EQ(text::is_numeric(c.cp), c.numeric) << std::hex << cp;
    EXPECT_EQ(text::general_category(c.cp), c.category) << std::hex << cp;
  }
}

// Full mapping can change the number of characters: sharp s becomes SS, the fi ligature two
// letters, and U+0130 an i followed by the combining dot U+0307. Results therefore cannot be
// written over the input one by one.
TEST(Unicode, MapsCaseFullyInTheRootLocale) {
  EXPECT_EQ(text::to_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(text::to_upper("\xEF\xAC\x81"), "FI");                 // ligature fi
  EXPECT_EQ(text::to_lower("\xC3\x84RGER"), "\xC3\xA4rger");
  EXPECT_EQ(text::to_lower("\xC4\xB0"), "i\xCC\x87");              // dotted capital I, not Turkish
  EXPECT_EQ(text::to_upper("i"), "I");
  EXPECT_EQ(text::to_upper(""), "");
  EXPECT_EQ(text::to_upper("a\xFF" "b"), "A\xEF\xBF\xBD" "B");     // repaired first
  const std::string many(1000, 'x');
  EXPECT_EQ(text::to_upper(many), std::string(1000, 'X'));
  std::string s;
  // Each sharp s is one character in two bytes, so 300 of them become 600 letters: the number of
  // characters doubles while the number of bytes stays at 600.
  for (int i = 0; i < 300; ++i) s += "\xC3\x9F";
  EXPECT_EQ(text::to_upper(s), std::string(600, 'S'));             // grows beyond the first buffer
}

// Only the ends are trimmed, so the space inside "a b" remains, and a string of nothing but white
// space becomes empty. In the row with FF the space goes and the invalid byte before it stops the
// trimming.
TEST(Unicode, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8", "x"},  // NBSP, ideographic space, line separator
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},            // zero width space is no white space
      {" \t\r\n", ""},
      {"", ""},
      {"x\xFF ", "x\xFF"},                           // invalid bytes are kept, not trimmed
      {"\xC3\xA4", "\xC3\xA4"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim_white_space(c.in), c.out) << c.in;
}

// Inner white space goes too, including the no-break space and U+2029. This turns wrapped Base64
// into text that the strict decode_base64 accepts, as that function refuses white space itself.
TEST(Unicode, RemovesWhiteSpaceWhereverItStands) {
  EXPECT_EQ(text::remove_white_space("  QU\r\nJD\tRA\xC2\xA0==\xE2\x80\xA9 "), "QUJDRA==");
  EXPECT_EQ(text::remove_white_space("a\xFF b"), "a\xFF" "b");
  EXPECT_EQ(text::remove_white_space(""), "");
}

}  // namespace
