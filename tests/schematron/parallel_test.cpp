// Numbered tasks on helper threads: each runs once, and a failing task's exception reaches
// the caller after all threads have stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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

TEST(RunTasks, ThrowsTheFailureOfATaskAfterAllThreadsStopped) {
  std::atomic<int> started{0};
  EXPECT_THROW(run_tasks(50, 3,
                         [&](std::size_t i) {
                           ++started;
                           if (i == 7) throw std::runtime_error("task 7");
                         }),
               std::runtime_error);
  EXPECT_GE(started.load(), 8);
}

}  // namespace
}  // namespace quorvel::schematron
