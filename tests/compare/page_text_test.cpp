// The normalised and compact forms of page texts: letter case and white space never decide.
#include <gtest/gtest.h>

#include "compare/page_text.hpp"

namespace quorvel::compare {
namespace {

struct FormCase {
  const char* text;
  const char* normalized;
  const char* compact;
};

TEST(PageText, LowerCasesAndCollapsesOrDropsWhiteSpace) {
  const FormCase cases[] = {
      {"", "", ""},
      {" \t\r\n\u00a0\u3000", "", ""},
      {"Rechnung\u00a0Nr.\t 4711\r\n", "rechnung nr. 4711", "rechnungnr.4711"},
      {"1 234,50", "1 234,50", "1234,50"},
      {"1\u202f234,50", "1 234,50", "1234,50"},
      {"1\u2009234,50", "1 234,50", "1234,50"},
      {"  MÜLLER  Bau ", "müller bau", "müllerbau"},
      // A zero-width space is no white space and stays.
      {"a\u200bb", "a\u200bb", "a\u200bb"},
      // Full lower-case mapping with the final-sigma rule; other scripts and punctuation pass.
      {"ΟΔΟΣ ΣΑ", "οδος σα", "οδοςσα"},
      {"İ", "i\u0307", "i\u0307"},
      {"Ёлка, 5%!", "ёлка, 5%!", "ёлка,5%!"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(normalize_page_text(c.text), c.normalized) << c.text;
    EXPECT_EQ(compact_text(c.text), c.compact) << c.text;
    const PageText page = make_page_text(c.text);
    EXPECT_EQ(page.normalized, c.normalized);
    EXPECT_EQ(page.compact, c.compact);
  }
}

}  // namespace
}  // namespace quorvel::compare
