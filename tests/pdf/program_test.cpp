// The program over every PDF of the shared corpus: exit code 0, one JSON line, and the
// embedded invoice XML it analysed is the one the corpus keeps beside the PDF.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/codec/sha256.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process on one PDF at a time and checks its exit code and the
// JSON it prints. run_program() quotes both paths for the shell and collects the output, which the
// tests then parse and search for the embedded file's hash or for the error finding. slurp() reads
// the expected XML in binary, so the hash is taken over its exact bytes.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Between single quotes the shell takes each character literally except the quote itself, which is
// written by closing, escaping and reopening: a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  // Stays -1 when the shell cannot be started, and is -1 too when it does not exit normally, so
  // neither case passes for exit code 0.
  int code = -1;
  std::string out;
};

RunResult run_program(const fs::path& file) {
  // Standard error joins the output: nothing may be written there but the panic line.
  std::string cmd = quoted(QUORVEL_BINARY) + " --json " + quoted(file.string()) + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ProgramOnCorpusPdfs, EachGivesOneReportAndAnalysesTheEmbeddedInvoice) {
  fs::path root = QUORVEL_CORPUS_DIR;
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    RunResult r = run_program(e.path());
    ASSERT_EQ(r.code, 0) << e.path();
    ASSERT_FALSE(r.out.empty()) << e.path();
    // The first newline must also be the last byte: a second line fails, and so does output
    // without a final newline.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << e.path();
    // With false as the third argument a parse error gives a discarded value instead of an
    // exception, and is_object() then fails with the path in the message.
    auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << e.path();
    fs::path xml = e.path().string() + ".embedded.xml";
    if (!fs::exists(xml)) continue;
    std::string embedded_sha;
    for (const auto& f : report["files"]) {
      if (f.value("source", "") == "embedded") embedded_sha = f.value("sha256", "");
    }
    EXPECT_EQ(embedded_sha, quorvel::platform::codec::sha256_hex(slurp(xml))) << e.path();
  }
}

TEST(ProgramOnPdf, AnUnreadablePdfAloneIsReportedWithAnErrorFinding) {
  fs::path path = fs::path(::testing::TempDir()) / "kaputt.pdf";
  {
    // The inner block closes the stream, which flushes the bytes to disk before the program opens
    // the file.
    std::ofstream out(path, std::ios::binary);
    out << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\nnothing here\n";
  }
  RunResult r = run_program(path);
  ASSERT_EQ(r.code, 0);
  auto report = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << r.out;
  bool found = false;
  for (const auto& f : report["findings"]) {
    if (f.value("rule", "") == "PDF") {
      found = true;
      EXPECT_EQ(f.value("layer", ""), "Format");
      EXPECT_EQ(f.value("severity", ""), "error");
      EXPECT_TRUE(f.value("message", "").starts_with("PDF kann nicht gelesen werden: ")) << f.dump();
    }
  }
  EXPECT_TRUE(found) << report["findings"].dump();
  EXPECT_EQ(report["summary"].value("errors", 0), 1);
}

}  // namespace
