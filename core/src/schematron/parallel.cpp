// Numbered tasks taken in order from a shared counter by the calling thread and its helper
// threads; helpers get the caller's stack size, so that deep recursion stops at the same
// depth wherever a task runs.
#include "schematron/parallel.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace quorvel::schematron {
namespace {

// Owned by the caller and by every helper: a helper that starts after all tasks were taken
// only looks at the counter, and the caller may have returned by then.
struct Shared {
  Shared(std::size_t count, const std::function<void(std::size_t)>& task) : count(count), task(&task) {}

  const std::size_t count;
  const std::function<void(std::size_t)>* const task;  // called only while the caller waits
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};  // tasks run or, after a failure, skipped
  std::atomic<bool> failed{false};
  std::mutex lock;
  std::exception_ptr first_error;
};

void work(Shared& shared) {
  for (std::size_t i; (i = shared.next.fetch_add(1)) < shared.count;) {
    if (!shared.failed.load(std::memory_order_relaxed)) {
      try {
        (*shared.task)(i);
      } catch (...) {
        std::lock_guard<std::mutex> guard(shared.lock);
        if (!shared.first_error) shared.first_error = std::current_exception();
        shared.failed = true;  // the others stop after their current task
      }
    }
    if (shared.finished.fetch_add(1) + 1 == shared.count) shared.finished.notify_all();
  }
}

void* helper_main(void* raw) {
  std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(raw));
  work(**shared);
  return nullptr;
}

std::size_t own_stack_size() {
  pthread_attr_t attributes;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

// Helpers that cannot start leave their share to the others.
void start_helpers(const std::shared_ptr<Shared>& shared, std::size_t helpers) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  if (std::size_t stack = own_stack_size(); stack > 0) pthread_attr_setstacksize(&attributes, stack);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  for (std::size_t i = 0; i < helpers && i + 1 < shared->count; ++i) {
    auto owner = std::make_unique<std::shared_ptr<Shared>>(shared);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, helper_main, owner.get()) == 0) owner.release();
  }
  pthread_attr_destroy(&attributes);
}

}  // namespace

void run_tasks(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& task) {
  auto shared = std::make_shared<Shared>(count, task);
  if (count > 1 && helpers > 0) start_helpers(shared, helpers);
  work(*shared);
  // Every task has been taken now; the wait is for those still running on a helper, not for
  // helpers that have yet to start and would find nothing left.
  for (std::size_t done; (done = shared->finished.load()) < count;) shared->finished.wait(done);
  if (shared->first_error) std::rethrow_exception(shared->first_error);
}

void for_each_run(std::size_t count, std::size_t run, std::size_t helpers,
                  const std::function<void(std::size_t, std::size_t)>& body) {
  run_tasks((count + run - 1) / run, helpers,
            [&](std::size_t n) { body(n * run, std::min(count, (n + 1) * run)); });
}

}  // namespace quorvel::schematron
