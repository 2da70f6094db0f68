// UTF-8 validation and repair at the edges: overlong forms, surrogates, truncation,
// bytes that can never occur, and stepping/cutting by code points.
#include <gtest/gtest.h>

#include "platform/text/utf8.hpp"

namespace text = quorvel::platform::text;

namespace {

// One row of the repair table. The row also settles validity: input equal to repaired means the
// input must count as valid UTF-8. Both fields are built from literals, so a row holding a NUL
// byte would be cut there.
struct LossyCase {
  const char* name;
  std::string input;
  std::string repaired;
};

// Kept as a std::string so that the rows can join it with literals using +.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, RepairsEachMaximalSubpartWithOneReplacement) {
  // One replacement stands for the longest start of a sequence that could still have become valid.
  // E2 82 at the end is such a start and gives one U+FFFD, while E0 80 AF gives three, because 80
  // may not follow E0. Literals are split after an escape where the next letter is a hex digit,
  // since "\x80b" would read as one escape.
  const LossyCase cases[] = {
      {"ascii", "abc", "abc"},
      {"valid multi-byte", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation", "a\x80" "b", "a" + R + "b"},
      {"two stray continuations", "\x80\xBF", R + R},
      {"overlong two-byte C0", "\xC0\xAF", R + R},
      {"overlong two-byte C1", "\xC1\xBF", R + R},
      {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
      {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
      {"encoded surrogate", "\xED\xA0\x80", R + R + R},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"F5 lead", "\xF5\x80", R + R},
      {"FF byte", "\xFF", R},
      {"truncated three-byte at end", "a\xE2\x82", "a" + R},
      {"truncated four-byte at end", "\xF0\x9F\x98", R},
      {"truncated three-byte before ascii", "\xE2\x82" "a", R + "a"},
      {"lead followed by lead", "\xE2\xC3\xA4", R + "\xC3\xA4"},
      {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::utf8_lossy(c.input), c.repaired) << c.name;
    EXPECT_EQ(text::is_valid_utf8(c.input), c.input == c.repaired) << c.name;
    // Repaired text has to pass the validator itself, so repairing it again would have nothing to
    // change.
    EXPECT_TRUE(text::is_valid_utf8(text::utf8_lossy(c.input))) << c.name;
  }
}

TEST(Utf8, StepsThroughCodePoints) {
  const std::string s = "a\xC3\xA4\xF0\x9F\x98\x80\xFF";
  // The steps are 1, 2, 4 and 1 bytes long, 8 in all. The final FF decodes to U+FFFD and still
  // advances by one byte.
  const char32_t expected[] = {U'a', U'\u00E4', U'\U0001F600', 0xFFFD};
  std::size_t i = 0, k = 0;
  for (; i < s.size(); ++k) {
    const auto step = text::decode_utf8_at(s, i);
    // Checked before expected[k] is read. It also ends the loop if a step reports length 0,
    // because k keeps growing while i stands still.
    ASSERT_LT(k, std::size(expected));
    EXPECT_EQ(step.cp, expected[k]);
    i += step.length;
  }
  EXPECT_EQ(k, std::size(expected));
}

// The rows sit on the length boundaries: 0x7FF is the last two-byte value, 0x800 the first of
// three bytes, 0x10000 the first of four. A surrogate and a value above 0x10FFFF come out as
// U+FFFD.
TEST(Utf8, EncodesCodePointsAndReplacesImpossibleOnes) {
  const struct {
    char32_t cp;
    std::string bytes;
  } cases[] = {
      {0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0xD800, R}, {0x110000, R},
  };
  for (const auto& c : cases) {
    std::string out;
    text::append_utf8(out, c.cp);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.cp);
  }
}

TEST(Utf8, CountsAndCutsByCodePoints) {
  // 13 bytes but 9 code points: ß takes two bytes and the emoji four. Cutting at 4 ends before ß
  // at byte 4, cutting at 5 ends after it at byte 6, so no cut splits a sequence.
  const std::string s = "Stra\xC3\x9F" "e \xF0\x9F\x98\x80!";  // "Straße 😀!"
  EXPECT_EQ(text::count_code_points(s), 9u);
  EXPECT_EQ(text::cut_code_points(s, 5), "Stra\xC3\x9F");
  EXPECT_EQ(text::cut_code_points(s, 4), "Stra");
  EXPECT_EQ(text::cut_code_points(s, 8), "Stra\xC3\x9F" "e \xF0\x9F\x98\x80");
  // A limit beyond the end returns the whole text instead of failing.
  EXPECT_EQ(text::cut_code_points(s, 100), s);
  EXPECT_EQ(text::cut_code_points(s, 0), "");
  EXPECT_EQ(text::code_point_offset(s, 9), s.size());
  EXPECT_EQ(text::count_code_points(""), 0u);
}

}  // namespace
