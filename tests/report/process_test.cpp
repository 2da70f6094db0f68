// The worker frame: its thread name and stack, and the answer after a panic in it.
#include <gtest/gtest.h>
#include <pthread.h>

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

TEST(Worker, RunsAsPruefungWith64MiBStackAndGivesItsCode) {
  EXPECT_EQ(check_on_worker({}, report_thread), 2);
}

TEST(Worker, PanicGivesTheInternalErrorObjectAndExitCode1) {
  for (WorkerBody body : {panicking, throwing}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = check_on_worker({}, body);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "{\"core\":\"v1.0.4\",\"error\":\"Interner Fehler im Prüfkern.\"}\n");
    EXPECT_TRUE(err.starts_with("quorvel: panicked at ")) << err;
    EXPECT_TRUE(err.ends_with(body == panicking ? ":\nkaputt\n" : ":\nbibliothek\n")) << err;
  }
}

}  // namespace
}  // namespace quorvel::app
