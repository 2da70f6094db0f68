// Numbered tasks taken in order from a shared counter by the calling thread and its helper
// threads; helpers get the caller's stack size, so that deep recursion stops at the same
// depth wherever a task runs.
#include "schematron/parallel.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace quorvel::schematron {
namespace {

struct Shared {
  std::size_t count;
  const std::function<void(std::size_t)>* task;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::exception_ptr first_error;
};

void work(Shared& shared) {
  for (std::size_t i; (i = shared.next.fetch_add(1)) < shared.count;) {
    try {
      (*shared.task)(i);
    } catch (...) {
      std::lock_guard<std::mutex> guard(shared.lock);
      if (!shared.first_error) shared.first_error = std::current_exception();
      shared.next = shared.count;  // the others stop after their current task
    }
  }
}

void* helper_main(void* raw) {
  work(*static_cast<Shared*>(raw));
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

}  // namespace

void run_tasks(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& task) {
  Shared shared;
  shared.count = count;
  shared.task = &task;
  std::vector<pthread_t> started;
  if (count > 1 && helpers > 0) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
      if (std::size_t stack = own_stack_size(); stack > 0) pthread_attr_setstacksize(&attributes, stack);
      for (std::size_t i = 0; i < helpers && i + 1 < count; ++i) {
        pthread_t thread;
        // A helper that cannot start leaves its share to the others.
        if (pthread_create(&thread, &attributes, helper_main, &shared) == 0) started.push_back(thread);
      }
      pthread_attr_destroy(&attributes);
    }
  }
  work(shared);
  for (pthread_t thread : started) pthread_join(thread, nullptr);
  if (shared.first_error) std::rethrow_exception(shared.first_error);
}

void for_each_run(std::size_t count, std::size_t run, std::size_t helpers,
                  const std::function<void(std::size_t, std::size_t)>& body) {
  run_tasks((count + run - 1) / run, helpers,
            [&](std::size_t n) { body(n * run, std::min(count, (n + 1) * run)); });
}

}  // namespace quorvel::schematron
