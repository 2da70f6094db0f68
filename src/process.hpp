// The frame of one process: the worker thread that does the whole check, and the exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/panic.hpp"

namespace quorvel::app {

inline constexpr const char* kWorkerName = "pruefung";
inline constexpr std::size_t kWorkerStack = 64u * 1024u * 1024u;

// Process-wide settings made before any other thread starts: SIGPIPE ignored (a closed
// stdout must not kill the run), libxml2 initialised once and its generic error printer
// silenced on every thread, since stderr carries only the panic text.
void prepare_process();

// Whether input files of this total size make a large check, for which the allocator is
// set up to save memory rather than time.
bool is_large_input(std::uint64_t input_bytes);

// The malloc arenas for the threads of the check, by the size of its input files: few for
// a large input, where memory counts, more and each set up at once for a small one. Called
// before the check starts any thread of its own.
void tune_allocator(std::uint64_t input_bytes);

// The arguments after the program name; an argument that is no valid UTF-8 is a defect
// of the call and panics on the main thread.
std::vector<std::string> collect_arguments(int argc, char** argv);

// Runs `run` on the worker thread "pruefung" with a 64 MiB stack, waits for it and gives
// the exit code: run's own code, or 1 (after printing the matching error object) when
// the thread could not start or the check panicked.
int check_on_worker(std::vector<std::string> args);

// The same with another body on the worker, so that the frame can be tested.
using WorkerBody = int (*)(std::vector<std::string>);
int check_on_worker(std::vector<std::string> args, WorkerBody body);

// A defect that is not our own Panic (a library exception, bad_alloc) has not written
// its panic line yet; this writes it, naming the place where it was caught.
void report_foreign_defect(std::string_view what, SourceLocation where = SourceLocation::current());

// Flushes stdout and ends the process at once: no static destructors run, so a rule
// thread still busy after its time limit cannot crash the exit.
[[noreturn]] void exit_process(int code);

}  // namespace quorvel::app
