// render_in_order: rounds of a few runs rendered at once, then taken in order; a round
// waits for its slowest run, which with runs of equal length costs little.
#include "ordered_render.hpp"

#include <algorithm>
#include <vector>

#include "schematron/parallel.hpp"

namespace quorvel::app {
namespace {

// A run of findings is about a megabyte of answer: large enough that starting its thread
// does not count, small enough that a round of eight holds only some ten megabytes. With
// four at once, rendering a million findings took twice as long.
constexpr std::size_t kRunItems = 4096;
constexpr std::size_t kRunsAtOnce = 8;

}  // namespace

void render_in_order(std::size_t count, const std::function<void(std::size_t, std::size_t, std::string&)>& render,
                     const std::function<void(std::string&)>& take) {
  std::vector<std::string> texts(kRunsAtOnce);
  for (std::size_t start = 0; start < count; start += kRunsAtOnce * kRunItems) {
    const std::size_t runs = std::min(kRunsAtOnce, (count - start + kRunItems - 1) / kRunItems);
    schematron::run_tasks(runs, runs - 1, [&](std::size_t run) {
      const std::size_t begin = start + run * kRunItems;
      texts[run].clear();
      render(begin, std::min(count, begin + kRunItems), texts[run]);
    });
    for (std::size_t run = 0; run < runs; ++run) take(texts[run]);
  }
}

}  // namespace quorvel::app
