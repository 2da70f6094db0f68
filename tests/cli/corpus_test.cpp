// Every invoice XML of the corpus: exit code 0, one JSON line on stdout, nothing on
// stderr, and a schema verdict equal to xmllint's (the program links libxml2 into itself,
// so this is the one test of its own copy). Runs four at a time; a sanitizer build takes
// every eighth file only.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "run_binary.hpp"

namespace quorvel::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

std::vector<std::string> corpus_xml_files() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORVEL_CORPUS_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < files.size(); i += kStride) chosen.push_back(files[i]);
  return chosen;
}

// Empty when the report's schema check passed exactly where xmllint's reference run did.
std::string schema_verdict_difference(const std::string& file, const nlohmann::json& report) {
  std::ifstream reference(file + ".expected-xsd.txt");
  if (!reference) return {};
  std::string text((std::istreambuf_iterator<char>(reference)), std::istreambuf_iterator<char>());
  bool reference_valid = text.find("\n# exit 0\n") != std::string::npos;
  bool ours_valid = false;
  for (const auto& check : report["checks"]) {
    if (check["id"] == "xsd") ours_valid = check["status"] == "ok";
  }
  if (ours_valid == reference_valid) return {};
  return std::string("schema ") + (ours_valid ? "valid" : "not valid") + ", xmllint " +
         (reference_valid ? "valid" : "invalid");
}

TEST(Corpus, EveryXmlGivesOneReportLineAndTheSchemaVerdictOfXmllint) {
  std::vector<std::string> files = corpus_xml_files();
  ASSERT_FALSE(files.empty());
  std::atomic<std::size_t> next{0};
  std::mutex failures_lock;
  std::vector<std::string> failures;
  auto worker = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      ProgramRun result = run_quorvel({"--json", files[i]});
      std::string problem;
      if (result.exit_code != 0) problem = "exit code " + std::to_string(result.exit_code);
      else if (!result.err.empty()) problem = "stderr: " + result.err.substr(0, 300);
      else if (result.out.empty() || result.out.find('\n') != result.out.size() - 1) problem = "not one line";
      else if (!nlohmann::json::accept(result.out)) problem = "no JSON";
      else problem = schema_verdict_difference(files[i], nlohmann::json::parse(result.out));
      if (!problem.empty()) {
        std::lock_guard<std::mutex> guard(failures_lock);
        failures.push_back(files[i] + ": " + problem);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t) pool.emplace_back(worker);
  for (auto& thread : pool) thread.join();
  for (const auto& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace quorvel::test
