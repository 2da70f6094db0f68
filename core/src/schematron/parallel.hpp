// Runs numbered tasks on a few threads beside the calling one, for work whose results are
// kept per task and merged in task order afterwards, so the outcome never depends on which
// thread ran what.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvel::schematron {

// Calls task(0) .. task(count - 1), each once, on the calling thread and up to `helpers`
// further threads with the calling thread's stack size; returns when all are done, without
// waiting for helpers that found no task left. The first exception a task throws is thrown
// again here once no task runs any more.
void run_tasks(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& task);

// Calls body(begin, end) for each run of `run` consecutive indices that together make up
// [0, count), the runs shared out as run_tasks shares out its tasks; a list of one run
// stays on the calling thread.
void for_each_run(std::size_t count, std::size_t run, std::size_t helpers,
                  const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace quorvel::schematron
