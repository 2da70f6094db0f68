// The plain scans of a file's bytes around qpdf's loading: which texts count as object
// headers, and which objects count as streams whose length qpdf would have to repair.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdf/load_order.hpp"
#include "pdf/pdf_writer.hpp"

namespace quorvel::pdf {
namespace {

TEST(ObjectHeaders, OnlyNumberGenerationObjCounts) {
  const struct {
    const char* bytes;
    std::size_t headers;
  } cases[] = {
      {"1 0 obj 1 endobj", 1},
      {"%PDF-1.7\n12 0 obj\n<</A 1>>\nendobj\n13  0\r\nobj<<>>endobj", 2},
      {"obj 0 obj", 0},            // no object number before the generation
      {"1 obj", 0},                // one number only
      {"1 0 objects 1 0 obj", 1},  // a longer word is no keyword
      {"x1 0 obj", 1},             // what stands before the number does not matter
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_object_headers(c.bytes), c.headers) << c.bytes;
}

// A file read in pieces gives the count of the whole file however it is cut: a keyword
// split between pieces, a look back reaching into earlier pieces (up to its bound of 64
// bytes and no further) and a keyword at a piece's end whose next byte decides.
TEST(ObjectHeaders, PiecesCountAsTheWholeFile) {
  const std::string pad(100, 'x');
  std::string many;
  for (int i = 0; i < 40; ++i) many += std::to_string(i * 997) + " 0 obj " + std::string(i % 7, ' ') + "1 endobj\n";
  const struct {
    std::string bytes;
    std::size_t headers;
  } cases[] = {
      {"1 0 obj", 1},   // the end of the file ends the keyword
      {"1 0 objx", 0},  // the next byte makes it a longer word
      {"1 0 obj/", 1},
      {pad + "1 0" + std::string(61, ' ') + "obj", 1},  // the number is the 64th byte back
      {pad + "1 0" + std::string(62, ' ') + "obj", 0},  // one byte too far back
      {pad + "1 " + std::string(62, '0') + " obj 2 0 obj", 1},
      {pad + "12 0 obj " + pad + "3 4\r\nobj<<>>" + pad + "endobj", 2},
      {many, 40},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(count_object_headers(c.bytes), c.headers) << c.bytes;
    auto counted = [&](std::size_t piece, std::size_t first) {
      ObjectHeaderCounter counter;
      counter.add(std::string_view(c.bytes).substr(0, first));
      for (std::size_t at = first; at < c.bytes.size(); at += piece) {
        counter.add(std::string_view(c.bytes).substr(at, piece));
        EXPECT_LE(counter.count(), c.headers);
      }
      return counter.finish();
    };
    for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
      EXPECT_EQ(counted(c.bytes.size(), first), c.headers) << "cut at " << first << ": " << c.bytes;
    }
    for (std::size_t piece : {1u, 2u, 3u, 5u, 63u, 64u, 65u, 66u, 67u, 68u, 130u}) {
      EXPECT_EQ(counted(piece, 0), c.headers) << "pieces of " << piece << ": " << c.bytes;
    }
  }
}

TEST(LoadScan, OnlyRealStreamsWithAWrongOwnLengthCount) {
  const struct {
    const char* body;
    std::size_t bad;
  } cases[] = {
      {"<</Length 1>>\nstream\nx\nendstream", 0},
      {"<</Length 5>>\nstream\nx\nendstream", 1},
      {"<</Length 4 0 R>>\nstream\nx\nendstream", 0},  // object 4 holds 1
      {"<</ID <AB>>>\r\nstream\r\nx\nendstream", 1},   // a hex string before the closing >>, no length
      {"<</Length2 7 /Length 1>>\nstream\nx\nendstream", 0},
      {"<</Sub <</Length 9>> /Length 1>>\nstream\nx\nendstream", 0},
      {"<</T (a stream\n) /U (\\) stream\n)>>", 0},
      {"<</T (x) % >> stream\n>>", 0},
      {"<</Length 1>> stream x endstream", 0},  // no end of line after the keyword: no stream
  };
  for (const auto& c : cases) {
    testing::PdfWriter w;
    w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
    w.set(2, "<</Type/Pages /Kids [] /Count 0>>");
    w.set(3, c.body);
    w.set(4, "1");
    w.trailer = "/Root 1 0 R";
    std::string bytes = w.finish();
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("scan", bytes.data(), bytes.size());
    LoadScan scan = scan_for_loading(q, bytes);
    EXPECT_EQ(scan.bad_lengths, c.bad) << c.body;
    EXPECT_EQ(scan.entries, 4u) << c.body;
  }
}

}  // namespace
}  // namespace quorvel::pdf
