// A list rendered in runs on a few threads gives the text of one loop over it, in order,
// for lists shorter than a run, a run and a bit, and several rounds of runs.
#include <gtest/gtest.h>

#include <string>

#include "ordered_render.hpp"

namespace quorvel::app {
namespace {

TEST(OrderedRender, GivesTheTextOfOneLoopInOrder) {
  for (std::size_t count : {0u, 1u, 4096u, 4097u, 40000u}) {
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) expected += std::to_string(i) + ';';
    std::string taken;
    std::size_t pieces = 0;
    render_in_order(
        count,
        [](std::size_t begin, std::size_t end, std::string& text) {
          EXPECT_TRUE(text.empty());
          for (std::size_t i = begin; i < end; ++i) text += std::to_string(i) + ';';
        },
        [&](std::string& text) {
          taken += text;
          ++pieces;
        });
    EXPECT_EQ(taken, expected) << count;
    EXPECT_EQ(pieces, (count + 4095) / 4096) << count;
  }
}

}  // namespace
}  // namespace quorvel::app
