// The plain scan of a file's bytes before qpdf reads it: which texts count as object
// headers.
#include <gtest/gtest.h>

#include "pdf/load_order.hpp"

namespace quorvel::pdf {
namespace {

TEST(ObjectHeaders, OnlyNumberGenerationObjCounts) {
  const struct {
    const char* bytes;
    std::size_t headers;
  } cases[] = {
      {"1 0 obj 1 endobj", 1},
      {"%PDF-1.7\n12 0 obj\n<</A 1>>\nendobj\n13  0\r\nobj<<>>endobj", 2},
      {"obj 0 obj", 0},         // no object number before the generation
      {"1 obj", 0},             // one number only
      {"1 0 objects 1 0 obj", 1},  // a longer word is no keyword
      {"x1 0 obj", 1},          // what stands before the number does not matter
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_object_headers(c.bytes), c.headers) << c.bytes;
}

}  // namespace
}  // namespace quorvel::pdf
