// Raising a defect: the panic line on stderr, then unwinding as Panic.
#include "platform/base/panic.hpp"

#include <unistd.h>

namespace quorvel {

std::string panic_text(std::string_view message, const SourceLocation& where) {
  std::string text = "quorvel: panicked at ";
  text += where.file_name();
  text += ':';
  text += std::to_string(where.line());
  text += ':';
  text += std::to_string(where.column());
  // Without a message the line ends with the location itself.
  if (!message.empty()) {
    text += ":\n";
    text += message;
  }
  return text;
}

void panic(std::string_view message, SourceLocation where) {
  std::string text = panic_text(message, where);
  text += '\n';
  // One write, so that the line cannot interleave with another thread's output.
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  throw Panic{std::move(text)};
}

}  // namespace quorvel
