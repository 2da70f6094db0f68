// Numbered tasks on helper threads: each runs once, and a failing task's exception reaches
// the caller once no task runs any more; runs of indices cover a list once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "schematron/parallel.hpp"

namespace quorvel::schematron {
namespace {

TEST(RunTasks, RunsEveryTaskOnceWhateverTheNumberOfHelpers) {
  for (std::size_t helpers : {0, 1, 3, 16}) {
    std::vector<std::atomic<int>> runs(100);
    run_tasks(runs.size(), helpers, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i << " with " << helpers;
  }
  run_tasks(0, 3, [](std::size_t) { FAIL() << "no task to run"; });
}

// The caller does not wait for helpers that start after every task was taken: they must
// find nothing left, however late they come (the sanitizer build sees any stale access).
TEST(RunTasks, HelpersStartingLateFindNothingLeft) {
  for (int round = 0; round < 200; ++round) {
    std::vector<int> runs(2);
    run_tasks(runs.size(), 7, [&](std::size_t i) { ++runs[i]; });
    EXPECT_EQ(runs, (std::vector<int>{1, 1})) << round;
  }
}

TEST(ForEachRun, CoversEveryIndexOnceInWholeRuns) {
  for (std::size_t count : {0, 1, 9, 10, 11, 95}) {
    std::vector<std::atomic<int>> seen(count);
    std::atomic<std::size_t> runs{0};
    for_each_run(count, 10, 3, [&](std::size_t begin, std::size_t end) {
      EXPECT_EQ(begin % 10, 0u);
      EXPECT_EQ(end, std::min(count, begin + 10));
      ++runs;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i].load(), 1) << i << " of " << count;
    EXPECT_EQ(runs.load(), (count + 9) / 10) << count;
  }
}

TEST(RunTasks, ThrowsTheFailureOfATaskOnceNoTaskRuns) {
  std::atomic<int> started{0};
  std::atomic<int> running{0};
  EXPECT_THROW(run_tasks(50, 3,
                         [&](std::size_t i) {
                           ++started;
                           ++running;
                           std::this_thread::sleep_for(std::chrono::microseconds(200));
                           --running;
                           if (i == 7) throw std::runtime_error("task 7");
                         }),
               std::runtime_error);
  EXPECT_GE(started.load(), 8);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace quorvel::schematron
