// Process frame: worker thread start and join, the two guards of the main thread's
// side, and the abrupt exit.
#include "process.hpp"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "messages.hpp"
#include "output.hpp"
#include "platform/base/panic.hpp"
#include "platform/text/utf8.hpp"
#include "run.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::app {
namespace {

void ignore_library_message(void*, const char*, ...) {}

struct WorkerState {
  WorkerBody body = nullptr;
  std::vector<std::string> args;
  int code = 1;
  bool panicked = false;
};

void* worker_body(void* raw) {
  auto* state = static_cast<WorkerState*>(raw);
  ::pthread_setname_np(::pthread_self(), kWorkerName);
  try {
    state->code = state->body(std::move(state->args));
  } catch (const Panic&) {
    state->panicked = true;  // the line is on stderr already
  } catch (const std::exception& error) {
    report_foreign_defect(error.what());
    state->panicked = true;
  } catch (...) {
    report_foreign_defect({});
    state->panicked = true;
  }
  return nullptr;
}

}  // namespace

void report_foreign_defect(std::string_view what, SourceLocation where) {
  std::string line = panic_text(what, where);
  line += '\n';
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  xmlInitParser();
  // libxml2 keeps its error callbacks per thread; the default for new threads and the
  // one of this thread are both set.
  xmlThrDefSetGenericErrorFunc(nullptr, ignore_library_message);
  xmlSetGenericErrorFunc(nullptr, ignore_library_message);
}

bool is_large_input(std::uint64_t input_bytes) {
  constexpr std::uint64_t kLargeInput = 4u * 1024u * 1024u;
  return input_bytes > kLargeInput;
}

void tune_allocator(std::uint64_t input_bytes) {
  // Every thread that allocates would otherwise get a malloc arena of its own, and what
  // one thread frees stays in its arena for no other to reuse. On a large input that
  // memory counts: three arenas keep the rule thread and its helpers from queueing behind
  // each other (with two, a check with 300,000 failed assertions spent a fifth of its
  // time in the kernel, switching between threads that waited for an arena's lock) while
  // what they free serves the rest of the run. On a small one the threads that build
  // the schema set, prepare the rule sets and check the invoice all allocate at once,
  // and sharing a few arenas would make them wait.
  // glibc reads the limit when a thread first needs an arena of its own, which no
  // thread but the worker has done yet.
  const bool large = is_large_input(input_bytes);
  ::mallopt(M_ARENA_MAX, large ? 3 : 8);
  // A new arena is writable for what it was made for plus this pad; beyond it, glibc
  // extends an arena page by page, each step an mprotect that takes the address-space
  // lock every other thread's page faults wait for: a typical UBL check made some 3,700
  // of them while the schema set was built beside the rule sets. The pad is address
  // space, not memory: pages are touched only when used. On a large input the setting
  // would also fix glibc's mmap threshold at its start value, which changes how the big
  // allocations are placed, so it is left.
  constexpr int kSmallArenaPad = 16 * 1024 * 1024;
  if (!large) ::mallopt(M_TOP_PAD, kSmallArenaPad);
}

std::vector<std::string> collect_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg(argv[i]);
    if (!platform::text::is_valid_utf8(arg)) panic(text::kArgumentNotUnicode);
    args.push_back(std::move(arg));
  }
  return args;
}

int check_on_worker(std::vector<std::string> args) { return check_on_worker(std::move(args), run); }

int check_on_worker(std::vector<std::string> args, WorkerBody body) {
  WorkerState state;
  state.body = body;
  state.args = std::move(args);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, kWorkerStack);
  pthread_t worker;
  int started = ::pthread_create(&worker, &attributes, worker_body, &state);
  ::pthread_attr_destroy(&attributes);
  if (started != 0) {
    char buffer[256];
    print_error(fill(text::kWorkerStartFailed, {::strerror_r(started, buffer, sizeof buffer)}));
    return 1;
  }
  ::pthread_join(worker, nullptr);
  if (state.panicked) {
    print_error(text::kInternalError);
    return 1;
  }
  return state.code;
}

void exit_process(int code) {
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace quorvel::app
