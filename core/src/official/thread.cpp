// Detached POSIX threads with an explicit stack size and a thread name; std::thread
// offers neither.
#include "official/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quorvel::official {
namespace {

// Carries the name and body to a new thread through one heap object: start_detached_thread creates
// it, and thread_main takes it over and frees it once the body returns.
struct Start {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  pthread_setname_np(pthread_self(), start->name.c_str());
  // An exception that leaves the body would end the whole process, so the body has to catch its
  // own.
  start->body();
  return nullptr;
}

}  // namespace

std::optional<std::string> start_detached_thread(const std::string& name, std::size_t stack_bytes,
                                                 std::function<void()> body) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return std::string(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto start = std::make_unique<Start>(Start{name, std::move(body)});
  pthread_t thread;
  // The first error skips the later steps. Ownership is given up only after success; otherwise the
  // unique_ptr frees the object and the body never runs.
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::string(std::strerror(error));
  start.release();  // the thread owns it now
  return std::nullopt;
}

}  // namespace quorvel::official
