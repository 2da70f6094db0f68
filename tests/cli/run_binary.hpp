// Runs the built quorvel binary with arguments and captures its exit code and output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Standard input is empty, or holds `input` through a pipe (at most a pipe's buffer full).
ProgramRun run_quorvel(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt);

// A fresh temporary folder for one test's files, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder and gives its path as text.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quorvel::test
