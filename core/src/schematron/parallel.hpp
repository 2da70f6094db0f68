// Runs numbered tasks on a few threads beside the calling one, for work whose results are
// kept per task and merged in task order afterwards, so the outcome never depends on which
// thread ran what.
#pragma once

#include <cstddef>
#include <functional>

namespace quorvel::schematron {

// Calls task(0) .. task(count - 1), each once, on the calling thread and up to `helpers`
// further threads with the calling thread's stack size; returns when all are done. The first
// exception a task throws is thrown again here once every thread has stopped.
void run_tasks(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& task);

}  // namespace quorvel::schematron
