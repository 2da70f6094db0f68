// The only writers of standard output: one JSON value per line, and the error object.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel::app {

using Json = nlohmann::json;

// Compact JSON text: keys in byte order, UTF-8 passed through, only '"', '\' and
// U+0000..U+001F escaped. Texts are valid UTF-8 by construction; should an invalid
// byte slip through anyway it is written as U+FFFD rather than aborting the answer.
std::string json_text(const Json& value);

// Writes json_text(value) and a line feed to stdout under its lock, then flushes.
// Write failures are ignored: there is nobody left to tell.
void print_json(const Json& value);

// {"core":"v1.0.4","error":message}
Json error_object(std::string_view message);
void print_error(std::string_view message);

// Writes a plain text line (the usage line for -h) the same way.
void print_line(std::string_view line);

// Writes one line in pieces, stdout locked from the first piece to the line feed, so that
// a large answer need not be held whole.
class LineWriter {
 public:
  LineWriter();
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write(std::string_view piece);
  // The last piece, the line feed and the flush.
  void finish(std::string_view rest);
};

}  // namespace quorvel::app
