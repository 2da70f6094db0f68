// Writing the single answer of a run to standard output, locked and flushed at once.
#include "output.hpp"

#include <cstdio>

#include "platform/json/json.hpp"
#include "version.hpp"

namespace quorvel::app {
namespace {

// The lock lasts exactly as long as the local LineWriter, so text, line feed and flush are done
// before another thread can write to stdout.
void write_locked(std::string_view text) {
  LineWriter line;
  line.finish(text);
}

}  // namespace

// The stdio lock is counted per owning thread, so the fwrite, fputc and fflush calls made under it
// lock again without deadlock; the destructor must run on the same thread.
LineWriter::LineWriter() { ::flockfile(stdout); }

LineWriter::~LineWriter() { ::funlockfile(stdout); }

void LineWriter::write(std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); }

void LineWriter::finish(std::string_view rest) {
  write(rest);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string json_text(const Json& value) { return platform::json::dump_compact(value); }

void print_json(const Json& value) { write_locked(json_text(value)); }

Json error_object(std::string_view message) {
  Json object = Json::object();
  object["core"] = std::string(version_text());
  object["error"] = std::string(message);
  return object;
}

void print_error(std::string_view message) { print_json(error_object(message)); }

void print_line(std::string_view line) { write_locked(line); }

}  // namespace quorvel::app
