// Detached named threads with a chosen stack: the name and the stack reach the thread,
// and a refused start gives the system's text.
#include <gtest/gtest.h>
#include <pthread.h>

#include <future>

#include "official/thread.hpp"

namespace quorvel::official {
namespace {

TEST(DetachedThread, RunsUnderItsNameWithItsStack) {
  std::promise<std::pair<std::string, std::size_t>> seen;
  std::future<std::pair<std::string, std::size_t>> result = seen.get_future();
  std::optional<std::string> error = start_detached_thread("regelpruefung", 268'435'456, [&seen] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    pthread_attr_t attributes;
    std::size_t stack = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    seen.set_value({name, stack});
  });
  ASSERT_FALSE(error.has_value()) << *error;
  auto [name, stack] = result.get();
  EXPECT_EQ(name, "regelpruefung");
  EXPECT_GE(stack, 268'435'456u);
}

TEST(DetachedThread, ARefusedStartGivesTheSystemText) {
  std::optional<std::string> error = start_detached_thread("x", 1, [] {});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Invalid argument");
}

}  // namespace
}  // namespace quorvel::official
