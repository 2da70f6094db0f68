// Decoding of invoice XML bytes: byte-order marks, plain UTF-8, the named single-byte
// charsets, and the messages for everything else.
#include <gtest/gtest.h>

#include <string>

#include "xml/decode.hpp"

namespace quorvel::xml {
namespace {

using namespace std::string_literals;

// The bytes are a std::string because UTF-16 input contains zero bytes, at which a plain C string
// would end.
struct DecodeCase {
  const char* name;
  std::string bytes;
  bool ok;
  std::string expected;  // the text, or the message
};

// Literals with zero bytes need the s suffix, or they would be cut at the first zero. The
// surrogate pair D83D DE00 stands for U+1F600, which is F0 9F 98 80 in UTF-8. Byte 80 shows that
// the tables differ: it becomes C2 80 as Latin-1 but the euro sign as windows-1252. The
// declaration is kept as written, even though the text is UTF-8 afterwards. In the last case 200
// blanks push the charset name out of the part that is searched.
const DecodeCase kCases[] = {
    {"empty input", "", true, ""},
    {"plain UTF-8", "<a>\xC3\xA4</a>", true, "<a>\xC3\xA4</a>"},
    {"UTF-8 mark alone", "\xEF\xBB\xBF", true, ""},
    {"UTF-8 mark and text", "\xEF\xBB\xBF<a/>", true, "<a/>"},
    {"UTF-8 mark then invalid bytes, even with a Latin-1 declaration",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE4</a>", false, "Ungültiges UTF-8"},
    {"UTF-16 LE", "\xFF\xFE<\0a\0/\0>\0"s, true, "<a/>"},
    {"UTF-16 BE", "\xFE\xFF\0<\0a\0/\0>"s, true, "<a/>"},
    {"UTF-16 LE with an odd last byte", "\xFF\xFE<\0a\0/\0>\0X"s, true, "<a/>"},
    {"UTF-16 mark alone", "\xFF\xFE", true, ""},
    {"UTF-16 LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, true, "\xF0\x9F\x98\x80"},
    {"UTF-16 lone surrogate", "\xFF\xFE\x3D\xD8<\0"s, false, "Ungültiges UTF-16"},
    {"Latin-1 without a name", "<a>\xE4</a>", false, "Die Datei ist kein gültiges UTF-8."},
    {"declared ISO-8859-1 in capitals", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4\x80</a>", true,
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA4\xC2\x80</a>"},
    {"latin1 named anywhere", "<!-- latin1 --><a>\xE4</a>", true, "<!-- latin1 --><a>\xC3\xA4</a>"},
    {"declared windows-1252 reads its own table", "<?xml encoding=\"windows-1252\"?><a>\x80\x84\x93\x96\x81</a>",
     true, "<?xml encoding=\"windows-1252\"?><a>\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x93\xC2\x81</a>"},
    {"declared ISO-8859-15 reads its own table", "<?xml encoding=\"iso-8859-15\"?><a>\xA4\xE4</a>", true,
     "<?xml encoding=\"iso-8859-15\"?><a>\xE2\x82\xAC\xC3\xA4</a>"},
    {"ISO-8859-16 is not Latin-1", "<?xml encoding=\"ISO-8859-16\"?><a>\xAA\xA3\xA4</a>", false,
     "Die Datei ist kein gültiges UTF-8."},
    {"latin10 is not Latin-1", "<?xml encoding=\"latin10\"?><a>\xE4</a>", false,
     "Die Datei ist kein gültiges UTF-8."},
    {"ISO-8859-13 in valid UTF-8 is read as UTF-8", "<?xml encoding=\"iso-8859-13\"?><a>\xC5\x81</a>", true,
     "<?xml encoding=\"iso-8859-13\"?><a>\xC5\x81</a>"},
    {"a whole label after a longer one counts", "<?xml encoding=\"iso-8859-10\"?><!-- iso-8859-1 --><a>\xE4</a>",
     true, "<?xml encoding=\"iso-8859-10\"?><!-- iso-8859-1 --><a>\xC3\xA4</a>"},
    {"a name after byte 200 is not seen", std::string(200, ' ') + "iso-8859-1\xE4", false,
     "Die Datei ist kein gültiges UTF-8."},
};

TEST(DecodeXmlBytes, TableOfInputs) {
  for (const DecodeCase& c : kCases) {
    Result<std::string> result = decode_xml_bytes(c.bytes);
    // Stops at a wrong outcome, because the next line reads either the value or the error
    // depending on it.
    ASSERT_EQ(result.ok(), c.ok) << c.name;
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected) << c.name;
  }
}

// Taking the bytes gives the same result; only bytes that are the text already are moved.
TEST(DecodeXmlBytes, TakenBytesAreMovedOnlyWhenTheyAreTheText) {
  for (const DecodeCase& c : kCases) {
    // The table is constant and shared by both tests, so a copy is given away.
    std::string bytes = c.bytes;
    Result<std::string> result = decode_xml_bytes(std::move(bytes));
    ASSERT_EQ(result.ok(), c.ok) << c.name;
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected) << c.name;
    // False for failures and for input that had to be converted or lost its mark; in those cases
    // the caller's bytes must be left as they were.
    const bool is_the_text = c.ok && c.expected == c.bytes;
    // Reads the string after the move on purpose: empty means it was taken, unchanged means the
    // text was built separately.
    EXPECT_EQ(bytes, is_the_text ? std::string() : c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::xml
