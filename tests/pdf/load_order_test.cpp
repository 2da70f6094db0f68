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
