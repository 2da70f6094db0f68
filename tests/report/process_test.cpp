// The worker frame: its thread name and stack, and the answer after a panic in it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/base/panic.hpp"
#include "process.hpp"

namespace quorvel::app {
namespace {

int report_thread(std::vector<std::string>) {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t stack = 0;
  pthread_attr_getstacksize(&attributes, &stack);
  pthread_attr_destroy(&attributes);
  return std::string(name) == "pruefung" && stack >= 64u * 1024u * 1024u ? 2 : 0;
}

int panicking(std::vector<std::string>) { panic("kaputt"); }
int throwing(std::vector<std::string>) { throw std::runtime_error("bibliothek"); }
int panicking_silently(std::vector<std::string>) { panic(); }
int throwing_other(std::vector<std::string>) { throw 42; }

TEST(Worker, RunsAsPruefungWith64MiBStackAndGivesItsCode) {
  EXPECT_EQ(check_on_worker({}, report_thread), 2);
}

// The address space of this process, from /proc/self/statm (its first field, in pages).
std::uint64_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// In a child process whose address space cannot grow by the worker's 64 MiB stack, the
// worker cannot start: the answer is the start error object and exit code 1.
TEST(Worker, ThreadThatCannotStartGivesTheStartErrorObject) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::fflush(stdout);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    std::uint64_t room = address_space_bytes() + 16u * 1024u * 1024u;
    rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(99);
    int code = check_on_worker({}, report_thread);
    std::fflush(stdout);
    ::_exit(code);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string prefix = "{\"core\":\"v1.0.4\",\"error\":\"Prüfung konnte nicht starten: ";
  EXPECT_TRUE(out.starts_with(prefix)) << out;
  EXPECT_GT(out.size(), prefix.size() + 3) << out;  // the system's text follows
  EXPECT_TRUE(out.ends_with("\"}\n")) << out;
}

// The panic line: with a message it ends in ":", a line break and the message; without
// one it is a single line ending with the location's column.
struct PanicCase {
  WorkerBody body;
  const char* message;  // nullptr: no message
};

TEST(Worker, PanicGivesTheInternalErrorObjectAndExitCode1) {
  const PanicCase cases[] = {
      {panicking, "kaputt"}, {throwing, "bibliothek"}, {panicking_silently, nullptr}, {throwing_other, nullptr}};
  for (const PanicCase& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = check_on_worker({}, c.body);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "{\"core\":\"v1.0.4\",\"error\":\"Interner Fehler im Prüfkern.\"}\n");
    EXPECT_TRUE(err.starts_with("quorvel: panicked at ")) << err;
    if (c.message) {
      EXPECT_TRUE(err.ends_with(":\n" + std::string(c.message) + "\n")) << err;
    } else {
      ASSERT_GE(err.size(), 2u);
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(err[err.size() - 2]))) << err;
    }
  }
}

}  // namespace
}  // namespace quorvel::app
