// Spawning the binary with stdout and stderr sent to files, so that large outputs
// cannot block on a pipe.
#include "run_binary.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Starts the program as a child process with the environment of the test, waits for its end and
// hands back exit code, stdout and stderr. The two outputs go to files in a ScratchDir that lives
// as long as the call, and are read back once the child has ended. The same ScratchDir gives the
// tests a directory of their own.
extern char** environ;

namespace quorvel::test {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun run_quorvel(const std::vector<std::string>& args, const std::optional<std::string>& input) {
  ScratchDir capture;
  std::string out_path = (capture.path() / "out").string();
  std::string err_path = (capture.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int input_pipe[2] = {-1, -1};
  if (input) {
    // Close-on-exec keeps children started by other threads from inheriting the write end, which
    // would hold back the end of input. The copy made as the child's stdin does not carry the
    // flag.
    if (::pipe2(input_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    // Written whole before the start: the pipe's buffer holds it, and its end is seen.
    if (::write(input_pipe[1], input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
      throw std::runtime_error("cannot fill the pipe");
    }
    ::close(input_pipe[1]);
    posix_spawn_file_actions_adddup2(&actions, input_pipe[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_text{QUORVEL_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_text, which therefore must not grow from here on.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawn(&child, QUORVEL_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input_pipe[0] >= 0) ::close(input_pipe[0]);
  if (spawned != 0) throw std::runtime_error("cannot start " QUORVEL_BINARY);
  int status = 0;
  // Repeats the wait when a signal interrupts it.
  while (waitpid(child, &status, 0) < 0) {
  }
  ProgramRun result;
  // A child killed by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

ScratchDir::ScratchDir() {
  // Process id and counter keep names apart between processes and threads.
  static std::atomic<unsigned> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("quorvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // A destructor must not throw, so a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
  auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

}  // namespace quorvel::test
