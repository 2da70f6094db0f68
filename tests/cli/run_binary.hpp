// Runs the built quorvel binary with arguments and captures its exit code and output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::test {

struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

ProgramRun run_quorvel(const std::vector<std::string>& args);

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
