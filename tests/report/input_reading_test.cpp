// Reading an input file: a PDF is hashed and its object headers counted while it is read,
// and one past the object bound is not kept; everything else reads as a bounded whole read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "input_reading.hpp"
#include "pdf/load_order.hpp"
#include "platform/codec/sha256.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

// Writing to a name again replaces the earlier content, so the rows of a test can share one name.
std::string written(const std::string& name, const std::string& bytes) {
  std::string path = (fs::path(::testing::TempDir()) / name).string();
  // The unnamed stream is closed at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Each object takes one line with one "N 0 obj" header, so the number of headers equals the
// argument. There is no cross-reference table; the reader under test only has to count and hash.
std::string pdf_with_objects(std::size_t objects) {
  std::string bytes = "%PDF-1.7\n";
  for (std::size_t i = 1; i <= objects; ++i) bytes += std::to_string(i) + " 0 obj 1 endobj\n";
  return bytes + "%%EOF\n";
}

TEST(InputReading, PdfPastTheObjectBoundIsCountedAndHashedButNotKept) {
  const struct {
    std::size_t objects;
    // The bound is inclusive: exactly kMaxPdfObjects is kept, one more is not. The row with 70000
    // extra expects the exact count, so counting has to go on after the bound is passed.
    bool kept;
  } cases[] = {{pdf::kMaxPdfObjects, true}, {pdf::kMaxPdfObjects + 1, false}, {pdf::kMaxPdfObjects + 70000, false}};
  for (const auto& c : cases) {
    const std::string bytes = pdf_with_objects(c.objects);
    auto read = read_input_file(written("objects.pdf", bytes), 256 * kMiB);
    // Too many objects is no read failure; the caller still gets an InputBytes and decides from
    // its count.
    ASSERT_TRUE(std::holds_alternative<InputBytes>(read)) << c.objects;
    const InputBytes& input = std::get<InputBytes>(read);
    EXPECT_TRUE(input.pdf);
    EXPECT_EQ(input.size, bytes.size());
    // Size and hash cover the full file even when the bytes were dropped.
    EXPECT_EQ(input.sha256, platform::codec::sha256_hex(bytes));
    EXPECT_EQ(input.bytes, c.kept ? bytes : std::string()) << c.objects;
    // The count is set only when the bytes were not kept, so its presence tells a dropped PDF from
    // an empty file.
    EXPECT_EQ(input.object_headers, c.kept ? std::nullopt : std::optional<std::size_t>(c.objects));
  }
}

TEST(InputReading, OtherFilesAndSmallPdfsAreKeptWhole) {
  // The extra 17 bytes make the length no multiple of a MiB, so the end of the file does not fall
  // on such a boundary.
  const std::string long_tail(3 * kMiB + 17, 'x');  // several stretches of a PDF's read
  const struct {
    std::string bytes;
    bool pdf;
  } cases[] = {
      {std::string(1019, ' ') + "%PDF-" + long_tail, true},  // the header ends at byte 1024
      {std::string(1020, ' ') + "%PDF-" + long_tail, false},
      {"%PDF-", true},
      {"<Invoice/>", false},
      {"", false},
  };
  // Each row overwrites the same file; for the last row that leaves an empty file, which reads as
  // a success with no bytes.
  for (const auto& c : cases) {
    auto read = read_input_file(written("input", c.bytes), 256 * kMiB);
    ASSERT_TRUE(std::holds_alternative<InputBytes>(read));
    const InputBytes& input = std::get<InputBytes>(read);
    // The message is cut to 1100 bytes, enough to show the header region without printing 3 MiB.
    EXPECT_EQ(input.pdf, c.pdf) << c.bytes.substr(0, 1100);
    EXPECT_EQ(input.bytes, c.bytes);
    EXPECT_EQ(input.size, c.bytes.size());
    // Only a PDF comes hashed: the rest is the caller's to hash when it suits.
    EXPECT_EQ(input.sha256, c.pdf ? platform::codec::sha256_hex(c.bytes) : "");
    EXPECT_FALSE(input.object_headers);
  }
}

// Takes the expected failure from read_file_bounded on the same path, so kind, system text and
// size must agree without fixing the wording of the operating system.
TEST(InputReading, FailsAsABoundedWholeRead) {
  // 9 + 5000 = 5009 bytes, above the limit of 4000 used below. The XML has 5019, so both the PDF
  // path and the plain path run into the limit.
  const std::string pdf = written("large.pdf", "%PDF-1.7\n" + std::string(5000, '\n'));
  const std::string xml = written("large.xml", "<Invoice>" + std::string(5000, ' ') + "</Invoice>");
  const struct {
    std::string path;
    std::uint64_t limit;
  } cases[] = {
      {pdf, 4000}, {xml, 4000}, {::testing::TempDir(), 4000}, {::testing::TempDir() + "/missing.pdf", 4000},
  };
  // Besides the two oversized files, the rows cover a directory and a path that does not exist.
  for (const auto& c : cases) {
    auto read = read_input_file(c.path, c.limit);
    FileReadOutcome whole = read_file_bounded(c.path, c.limit);
    ASSERT_TRUE(std::holds_alternative<FileReadFailure>(read)) << c.path;
    ASSERT_TRUE(std::holds_alternative<FileReadFailure>(whole)) << c.path;
    const FileReadFailure& failure = std::get<FileReadFailure>(read);
    const FileReadFailure& expected = std::get<FileReadFailure>(whole);
    EXPECT_EQ(failure.kind, expected.kind) << c.path;
    EXPECT_EQ(failure.system_text, expected.system_text) << c.path;
    EXPECT_EQ(failure.size, expected.size) << c.path;
  }
}

}  // namespace
}  // namespace quorvel::app
