// Hostile PDFs: each is read in a child process, so that a regression (a crash, a stack
// overflow, memory running away, a read that does not end) fails its case instead of
// ending the whole test program.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "pdf/hybrid_fixture.hpp"
#include "pdf/load_order.hpp"
#include "pdf/pdf_info.hpp"

namespace quorvel::pdf {
namespace {

using namespace quorvel::testing;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;  // the sanitizer's shadow memory makes the figure meaningless
#else
constexpr bool kMeasureMemory = true;
#endif
constexpr long kBombRssKb = 200 * 1024;   // decompression bombs
constexpr long kLargeRssKb = 400 * 1024;  // 100,000 objects held by qpdf

// Runs `check` on the read result in a child; the child exits 0 when the read returned
// and the check held, and stays within the memory bound.
void expect_survives(const std::string& bytes, const std::function<bool(const Result<PdfInfo>&)>& check,
                     long max_rss_kb = kLargeRssKb) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(120);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto r = read_pdf(bytes);
    bool ok = check(r);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    if (kMeasureMemory && u.ru_maxrss > max_rss_kb) std::fprintf(stderr, "peak RSS %ld KB (at start %ld KB)\n", u.ru_maxrss, before.ru_maxrss);
    _exit(!ok ? 3 : (kMeasureMemory && u.ru_maxrss > max_rss_kb) ? 4 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_NE(WEXITSTATUS(status), 4) << "memory above the bound";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool returned(const Result<PdfInfo>&) { return true; }

std::string base_with(PdfWriter w) {
  w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  w.set(2, "<</Type/Pages /Kids [] /Count 0>>");
  w.trailer = "/Root 1 0 R";
  return w.finish();
}

TEST(HostilePdf, FlateBombInAnObjectStream) {
  PdfWriter w;
  w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  w.set(2, "<</Type/Pages /Kids [] /Count 0>>");
  w.set_compressed(4, 3, "<</Filler true>>");
  w.trailer = "/Root 1 0 R";
  std::string bomb = deflate("4 0 " + std::string(200u << 20, ' '));
  std::string bytes = w.finish_with_xref_stream(5, "", bomb);
  expect_survives(bytes, returned, kBombRssKb);
}

TEST(HostilePdf, XrefStreamBomb) {
  PdfWriter w;
  w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  w.set(2, "<</Type/Pages /Kids [] /Count 0>>");
  w.trailer = "/Root 1 0 R";
  std::string bytes = w.finish_with_xref_stream(3, deflate(std::string(200u << 20, '\0')));
  expect_survives(bytes, returned, kBombRssKb);
}

TEST(HostilePdf, PageTreeHundredThousandDeep) {
  PdfWriter w;
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) {
    w.set(2 + i, "<</Type/Pages /Kids [" + std::to_string(3 + i) + " 0 R] /Count 1>>");
  }
  w.set(2 + kDepth, "<</Type/Page /MediaBox [0 0 10 10]>>");
  w.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  w.trailer = "/Root 1 0 R";
  expect_survives(w.finish(), [](const Result<PdfInfo>& r) { return r.ok() && r->pages == 1; });
}

TEST(HostilePdf, LengthChainOfHundredThousandStreams) {
  PdfWriter w;
  constexpr int kChain = 100000;
  for (int i = 0; i < kChain; ++i) {
    w.set(3 + i, "<</Length " + std::to_string(4 + i) + " 0 R>>\nstream\nx\nendstream");
  }
  w.set(3 + kChain, "1");
  expect_survives(base_with(std::move(w)), [](const Result<PdfInfo>& r) { return r.ok(); });
}

TEST(HostilePdf, HundredThousandWrongStreamLengths) {
  PdfWriter w;
  for (int i = 0; i < 100000; ++i) w.set(3 + i, "<</Length 5>>\nstream\nx\nendstream");
  expect_survives(base_with(std::move(w)), [](const Result<PdfInfo>& r) { return r.ok(); });
}

// More objects than qpdf can hold in bounded memory: refused with their number, whether
// they are written in the file's body (counted before qpdf reads anything) or packed into
// object streams (counted from the cross-reference stream before any object is read).
TEST(HostilePdf, TooManyObjectsAreRefusedWithTheirCount) {
  const std::string expected = "PDF kann nicht gelesen werden: Die Datei hat " + std::to_string(kMaxPdfObjects + 1) +
                               " Objekte, gelesen werden höchstens " + std::to_string(kMaxPdfObjects) + ".";
  auto refused = [&](const Result<PdfInfo>& r) { return !r.ok() && r.error() == expected; };

  std::string body = "%PDF-1.7\n";
  for (std::size_t i = 1; i <= kMaxPdfObjects + 1; ++i) body += std::to_string(i) + " 0 obj 1 endobj\n";
  expect_survives(body + "%%EOF\n", refused);

  PdfWriter packed;
  packed.set(1, "<</Type/Catalog /Pages 2 0 R>>");
  packed.set(2, "<</Type/Pages /Kids [] /Count 0>>");
  const int stream = static_cast<int>(kMaxPdfObjects);
  for (int i = 3; i < stream; ++i) packed.set_compressed(i, stream, "1");
  packed.trailer = "/Root 1 0 R";
  expect_survives(packed.finish_with_xref_stream(stream + 1), refused);
}

TEST(HostilePdf, ThirtyThousandEntriesNamingOneLongRegion) {
  PdfWriter w;
  w.set(3, "<</Note " + std::string(4u << 20, '(') + ">>");  // a dictionary that never closes
  constexpr int kEntries = 30000;
  for (int i = 0; i < kEntries; ++i) w.set(4 + i, "null");
  std::string bytes = base_with(std::move(w));
  std::size_t rows = bytes.find('\n', bytes.rfind("\nxref\n") + 6) + 1;
  std::string third = bytes.substr(rows + 3 * 20, 20);
  for (int i = 0; i < kEntries; ++i) bytes.replace(rows + (4 + i) * 20, 20, third);
  expect_survives(bytes, returned);
}

TEST(HostilePdf, NameTreeCycleIsWalkedOnce) {
  PdfWriter w = hybrid_writer();
  // Each node lists both kids of the next level and the last one leads back to the top:
  // without a visited set the walk would double at every level and never end.
  int first = w.reserve();
  constexpr int kLevels = 40;
  for (int i = 0; i < kLevels; ++i) {
    int next = i + 1 < kLevels ? first + i + 1 : first;
    w.set(first + i, "<</Kids [" + std::to_string(next) + " 0 R " + std::to_string(next) + " 0 R]" +
                         (i == 0 ? " /Names [(factur-x.xml) 6 0 R]" : "") + ">>");
  }
  w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /Names <</EmbeddedFiles " + std::to_string(first) + " 0 R>> >>");
  expect_survives(w.finish(), [](const Result<PdfInfo>& r) { return r.ok() && r->attachments.size() == 1; });
}

TEST(HostilePdf, NestingFarBeyondTheLimits) {
  PdfWriter w;
  w.set(3, std::string(100000, '[') + std::string(100000, ']'));
  std::string dicts;
  for (int i = 0; i < 50000; ++i) dicts += "<</A ";
  dicts += "1" + std::string(50000 * 2, '>');
  w.set(4, dicts);
  expect_survives(base_with(std::move(w)), [](const Result<PdfInfo>& r) { return r.ok() && r->pdfaChecks.size() == 9; });
}

}  // namespace
}  // namespace quorvel::pdf
