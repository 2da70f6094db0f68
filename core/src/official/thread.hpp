// Starting a detached, named thread with a chosen stack size: the rule thread is never
// joined, and a late one simply runs on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::official {

// Starts `body` on a new detached thread named `name` (at most 15 bytes) with a stack
// of `stack_bytes`. Gives the operating system's text when the thread cannot be started.
std::optional<std::string> start_detached_thread(const std::string& name, std::size_t stack_bytes,
                                                 std::function<void()> body);

}  // namespace quorvel::official
