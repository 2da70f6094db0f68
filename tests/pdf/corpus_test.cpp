// Every PDF of the shared corpus is read without a crash, and where the corpus holds the
// embedded invoice XML beside a PDF, the chosen attachment is that file, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "pdf/pdf_info.hpp"
#include "platform/codec/sha256.hpp"

namespace quorvel::pdf {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PdfCorpus, EveryPdfReadsAndTheChosenInvoiceIsTheEmbeddedXml) {
  fs::path root = QUORVEL_CORPUS_DIR;
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus";
  std::map<std::string, int> failing_groups;
  int pdfs = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    ++pdfs;
    std::string bytes = slurp(e.path());
    auto info = read_pdf(bytes);
    fs::path xml = e.path().string() + ".embedded.xml";
    if (!info) {
      ADD_FAILURE() << e.path() << ": " << info.error();
      continue;
    }
    EXPECT_EQ(info->pdfaChecks.size(), 9u) << e.path();
    for (const auto& c : info->pdfaChecks) {
      if (c.status == "fail") ++failing_groups[c.id];
    }
    if (!fs::exists(xml)) continue;
    ASSERT_TRUE(info->invoiceAttachment.has_value()) << e.path();
    EXPECT_EQ(info->attachments[*info->invoiceAttachment].sha256, platform::codec::sha256_hex(slurp(xml))) << e.path();
  }
  std::cout << "PDFs read: " << pdfs << "; failing PDF/A groups:";
  for (const auto& [id, n] : failing_groups) std::cout << " " << id << "=" << n;
  std::cout << "\n";
}

}  // namespace
}  // namespace quorvel::pdf
