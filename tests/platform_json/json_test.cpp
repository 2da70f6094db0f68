// The JSON answer's form: key order, escaping, null for absent values, and no way for
// invalid UTF-8 to break the output.
#include <gtest/gtest.h>

#include "platform/json/json.hpp"

namespace pj = quorvel::platform::json;
using pj::Json;

namespace {

// Builds small JSON values and compares the written text byte for byte. A string can be written as
// part of a tree, appended whole to existing text, or appended in pieces between quotes that the
// caller sets, and the three ways must agree. Keys come out in the order of their bytes, whatever
// order they were inserted in, so Z stands before a.
TEST(Json, WritesKeysInByteOrderOnOneLine) {
  Json object = Json::object();
  object["b"] = 1;
  object["a"] = Json::array({1, 2});
  object["Z"] = true;
  object["\xC3\xA4"] = "x";  // "ä" sorts after every ASCII key
  object["aa"] = Json::object({{"y", nullptr}, {"x", 1.5}});
  EXPECT_EQ(pj::dump_compact(object), "{\"Z\":true,\"a\":[1,2],\"aa\":{\"x\":1.5,\"y\":null},\"b\":1,\"\xC3\xA4\":\"x\"}");
}

// Only the quote, the backslash and control characters below 0x20 are escaped; the slash, 0x7F and
// U+2028 pass unchanged. A sequence cut short, such as E2 82, becomes one U+FFFD, and the
// parenthesis after a stray C3 survives.
TEST(Json, EscapesWhatJsonRequiresAndPassesUtf8Through) {
  // Some literals are split because a hex escape takes in every hex digit that follows: without
  // the break, \xFF and the b after it would be read as one escape.
  const struct {
    std::string text, written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"quote \" backslash \\ slash /", "\"quote \\\" backslash \\\\ slash /\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x00\x01\x1F", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7F", "\"\x7F\""},
      {"\xE2\x80\x9E" "Gr\xC3\xBC\xC3\x9F" "e\xE2\x80\x9C \xE2\x80\xA8", "\"\xE2\x80\x9E" "Gr\xC3\xBC\xC3\x9F" "e\xE2\x80\x9C \xE2\x80\xA8\""},
      {"a\xFF" "b\xE2\x82", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},  // repaired by json_string
      {"eight plain bytes, \"quoted\"\n then \xC3( broken", "\"eight plain bytes, \\\"quoted\\\"\\n then \xEF\xBF\xBD( broken\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pj::dump_compact(pj::json_string(c.text)), c.written) << c.text;
    // Starting with a bracket shows that appending keeps what the buffer already holds.
    std::string streamed = "[";
    pj::append_json_string(streamed, c.text);
    EXPECT_EQ(streamed, "[" + c.written) << c.text;
  }
}

TEST(Json, StringWrittenInPiecesEqualsTheWholeOne) {
  // Positions 0 to 127 receive the ASCII characters, the other 128 stay spaces, and the multi-byte
  // characters follow after them.
  std::string all(256, ' ');
  for (int byte = 0; byte < 128; ++byte) all[byte] = static_cast<char>(byte);
  all += "\xC3\xA4\xE2\x80\x9C";
  std::string pieces = "\"";
  // The last round starts at 126 and takes seven bytes, up to 132, so the rest goes on at 133. The
  // cuts fall between ASCII characters, never inside a multi-byte one.
  for (std::size_t at = 0; at < 128; at += 7) pj::append_json_string_part(pieces, std::string_view(all).substr(at, 7));
  pj::append_json_string_part(pieces, std::string_view(all).substr(133));
  pieces += '"';
  EXPECT_EQ(pieces, pj::dump_compact(pj::json_string(all)));
  std::string whole;
  pj::append_json_string(whole, all);
  EXPECT_EQ(whole, pieces);
  std::string tree;
  pj::append_compact(tree, Json::object({{"b", all}, {"a", Json::array({1, nullptr})}}));
  EXPECT_EQ(tree, "{\"a\":[1,null],\"b\":" + pieces + "}");
}

// A present string is repaired like any other, and an absent value is written as null whatever its
// type.
TEST(Json, WritesAbsentOptionalsAsNull) {
  EXPECT_EQ(pj::dump_compact(pj::json_optional(std::optional<std::string>())), "null");
  EXPECT_EQ(pj::dump_compact(pj::json_optional(std::optional<std::string>("a\xC0"))), "\"a\xEF\xBF\xBD\"");
  EXPECT_EQ(pj::dump_compact(pj::json_optional(std::optional<int>(3))), "3");
  EXPECT_EQ(pj::dump_compact(pj::json_optional(std::optional<bool>())), "null");
}

TEST(Json, NeverThrowsOnInvalidUtf8ThatSlippedPast) {
  Json object = Json::object();
  // The string enters the tree without json_string, so the repair has to happen while writing.
  object["raw"] = std::string("x\xC3(");
  std::string out;
  EXPECT_NO_THROW(out = pj::dump_compact(object));
  EXPECT_EQ(out, "{\"raw\":\"x\xEF\xBF\xBD(\"}");
}

}  // namespace
