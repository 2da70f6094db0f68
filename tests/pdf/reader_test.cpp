// Reading a PDF: the four errors, the document facts, active content, the XMP fields and
// the embedded files with the choice of the invoice XML, over PDFs built here.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/hybrid_fixture.hpp"
#include "pdf/pdf_info.hpp"
#include "platform/codec/sha256.hpp"

namespace quorvel::pdf {
namespace {

using namespace quorvel::testing;

// Feeds PDFs built in memory to read_pdf() and checks either the error text or the facts in
// PdfInfo. Cases usually start from hybrid_writer(), replace the object or trailer entry they are
// about and call finish(); rewrite() passes such bytes through qpdf's writer where object streams
// or encryption are wanted. read_ok() unwraps a successful result; on failure it records the error
// and returns an empty PdfInfo, so the test goes on to its other expectations.
PdfInfo read_ok(const std::string& bytes) {
  auto r = read_pdf(bytes);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(*r) : PdfInfo{};
}

// Rewrites a file with qpdf's writer: object streams and a cross-reference stream, or
// encryption.
std::string rewrite(const std::string& bytes, bool object_streams, const char* user_pw, const char* owner_pw) {
  QPDF q;
  q.setSuppressWarnings(true);
  // qpdf reads from this memory without copying it, so the bytes must outlive q.
  q.processMemoryFile("fixture", bytes.data(), bytes.size());
  QPDFWriter w(q);
  w.setOutputMemory();
  if (object_streams) w.setObjectStreamMode(qpdf_o_generate);
  // An empty but non-null user password still encrypts, yet the file opens without a password; a
  // null pointer leaves encryption out.
  if (user_pw) w.setR6EncryptionParameters(user_pw, owner_pw, true, true, true, true, true, true, qpdf_r3p_full, true);
  w.write();
  auto buf = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
}

TEST(ReadPdfErrors, SizeAndHeader) {
  EXPECT_EQ(read_pdf("%PD").error(), "Die Datei ist keine PDF-Datei.");
  std::string late(2000, ' ');
  // At 1021 the marker ends at index 1024, just outside the first 1024 bytes. At 1020, below, it
  // ends at 1023 and is accepted, so that file fails only later, with the other error.
  late.replace(1021, 4, "%PDF");
  EXPECT_EQ(read_pdf(late).error(), "Die Datei ist keine PDF-Datei.");
  std::string edge(2000, ' ');
  edge.replace(1020, 4, "%PDF");
  EXPECT_TRUE(read_pdf(edge).error().starts_with("PDF kann nicht gelesen werden: ")) << read_pdf(edge).error();

  // One byte above 256 MiB is refused before any byte is looked at; the pages are never touched.
  std::size_t n = kMaxPdfBytes + 1;
  // An anonymous mapping without reserved swap takes only address space, so the test does not need
  // 256 MiB of memory.
  void* big = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(big, MAP_FAILED);
  EXPECT_EQ(read_pdf(std::string_view(static_cast<const char*>(big), n)).error(), "PDF-Datei ist zu groß.");
  munmap(big, n);
}

TEST(ReadPdfErrors, NoCatalogEvenWithReadableInfo) {
  PdfWriter w;
  w.set(1, "<</Title (x)>>");
  // The trailer has no /Root, so there is no catalog to find although the Info dictionary is
  // intact.
  w.trailer = "/Info 1 0 R";
  auto r = read_pdf(w.finish());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("PDF ohne Katalog: ")) << r.error();
}

TEST(ReadPdfErrors, UserPasswordMakesThePdfUnreadable) {
  auto r = read_pdf(rewrite(hybrid_writer().finish(), false, "geheim", "owner"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("PDF kann nicht gelesen werden: ")) << r.error();
}

TEST(ReadPdf, HybridFactsXmpAndInvoice) {
  PdfInfo info = read_ok(hybrid_writer().finish());
  EXPECT_EQ(info.pdfVersion, "1.7");
  EXPECT_EQ(info.pages, 1u);
  EXPECT_FALSE(info.encrypted);
  EXPECT_EQ(info.title, "Rechnung – 1");  // PDFDocEncoding 0x85
  EXPECT_EQ(info.producer, "Testwerk");
  EXPECT_EQ(info.creator, "Schreiber");
  EXPECT_EQ(info.pdfaPart, "3");
  EXPECT_EQ(info.pdfaConformance, "B");
  EXPECT_EQ(info.fxNamespace, "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#");
  EXPECT_EQ(info.fxDocumentType, "INVOICE");
  EXPECT_EQ(info.fxDocumentFileName, "factur-x.xml");
  EXPECT_EQ(info.fxVersion, "1.0");
  EXPECT_EQ(info.fxConformanceLevel, "EN 16931");
  EXPECT_FALSE(info.hasJavascript);
  ASSERT_EQ(info.attachments.size(), 1u);
  const EmbeddedFile& f = info.attachments[0];
  EXPECT_EQ(f.name, "factur-x.xml");
  EXPECT_EQ(f.description, "Factur-X");
  EXPECT_EQ(f.mime, "text/xml");
  EXPECT_EQ(f.afRelationship, "Alternative");
  EXPECT_TRUE(f.inAf);
  EXPECT_TRUE(f.isInvoiceXml);
  EXPECT_EQ(f.content, kCiiInvoice);
  // The size is that of the inflated XML, not the /Length of the deflated stream.
  EXPECT_EQ(f.size, kCiiInvoice.size());
  EXPECT_EQ(f.sha256, platform::codec::sha256_hex(kCiiInvoice));
  EXPECT_FALSE(f.notExtracted);
  // This is an index into attachments, so 0 names the first file.
  EXPECT_EQ(info.invoiceAttachment, 0u);
  ASSERT_EQ(info.pdfaChecks.size(), 9u);
  for (const auto& c : info.pdfaChecks) EXPECT_EQ(c.status, "ok") << c.id << ": " << c.detail;
}

TEST(ReadPdf, ObjectStreamsAndXrefStreamAndOwnerPasswordReadAlike) {
  std::string plain = hybrid_writer().finish();
  PdfInfo packed = read_ok(rewrite(plain, true, nullptr, nullptr));
  EXPECT_EQ(packed.attachments.size(), 1u);
  EXPECT_EQ(packed.invoiceAttachment, 0u);
  EXPECT_EQ(packed.title, "Rechnung – 1");
  // With an empty user password the file opens without being asked for one, but it still counts as
  // encrypted and its streams have to be decrypted.
  PdfInfo locked = read_ok(rewrite(plain, false, "", "owner"));
  EXPECT_TRUE(locked.encrypted);
  ASSERT_EQ(locked.attachments.size(), 1u);
  EXPECT_EQ(locked.attachments[0].content, kCiiInvoice);
}

TEST(ReadPdf, WithoutXmpAllXmpFieldsStayAbsent) {
  PdfWriter w = hybrid_writer();
  // The metadata object is still written to the file, but the catalog no longer refers to it.
  w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /AF [6 0 R] /Names <</EmbeddedFiles <</Names [(factur-x.xml) 6 0 R]>> >> >>");
  PdfInfo info = read_ok(w.finish());
  EXPECT_FALSE(info.xmp);
  EXPECT_FALSE(info.pdfaPart);
  EXPECT_FALSE(info.fxNamespace);
  EXPECT_EQ(info.invoiceAttachment, 0u);
}

TEST(ReadPdf, PreferredNameWinsOverListOrder) {
  PdfWriter w = hybrid_writer();
  // Both specifications point at stream 7, so the contents are identical and only the names can
  // decide. The second one wins, and its capital letters show that case does not matter.
  int spec2 = w.add("<</Type/Filespec /F (xrechnung.xml) /UF (xrechnung.xml) /EF <</F 7 0 R>> >>");
  int spec3 = w.add("<</Type/Filespec /UF (ZUGFeRD-invoice.XML) /EF <</F 7 0 R>> >>");
  w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /Names <</EmbeddedFiles <</Names [(a) " + std::to_string(spec2) +
                      " 0 R (b) " + std::to_string(spec3) + " 0 R]>> >> >>");
  PdfInfo info = read_ok(w.finish());
  ASSERT_EQ(info.attachments.size(), 2u);
  EXPECT_EQ(info.invoiceAttachment, 1u);
  EXPECT_FALSE(info.attachments[0].isInvoiceXml);
  EXPECT_TRUE(info.attachments[1].isInvoiceXml);
  EXPECT_FALSE(info.attachments[0].inAf);
}

TEST(ReadPdf, NoInvoiceAmongTheFiles) {
  PdfWriter w = hybrid_writer();
  // The file keeps the name factur-x.xml, so this shows that a preferred name alone does not make
  // an invoice.
  w.set(kEmbedded, PdfWriter::stream("/Type/EmbeddedFile", "just text"));
  PdfInfo info = read_ok(w.finish());
  ASSERT_EQ(info.attachments.size(), 1u);
  EXPECT_FALSE(info.invoiceAttachment);
  EXPECT_FALSE(info.attachments[0].isInvoiceXml);
}

TEST(ReadPdf, ActiveContent) {
  struct Case {
    std::string extra;
    bool expected;
  } cases[] = {
      {" /AA <<>>", true},
      {" /OpenAction <</S/JavaScript /JS (app.alert(1))>>", true},
      {" /OpenAction <</S/Launch /F (x.exe)>>", true},
      {" /OpenAction <</S/GoTo /D [3 0 R /Fit]>>", false},
      {" /OpenAction [3 0 R /Fit]", false},
      {" /Names <</JavaScript <</Names []>> >>", true},
  };
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    // The catalog is written without its usual /Names, so the /Names case adds no duplicate key.
    // An empty /AA or an empty JavaScript name tree counts by its mere presence, while a jump to a
    // page does not.
    w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R" + c.extra + ">>");
    EXPECT_EQ(read_ok(w.finish()).hasJavascript, c.expected) << c.extra;
  }
}

TEST(ReadPdf, InfoOnlyThroughAReference) {
  PdfWriter w = hybrid_writer();
  w.trailer = "/Root 1 0 R /Info <</Title (direct)>>";
  EXPECT_FALSE(read_ok(w.finish()).title);
  PdfWriter t = hybrid_writer();
  int str = t.add("(indirekt)");
  // Three kinds of value: a string behind a reference is resolved, a number is treated as absent,
  // and an empty string is present but empty.
  t.set(kInfo, "<</Title " + std::to_string(str) + " 0 R /Producer 42 /Creator ()>>");
  PdfInfo info = read_ok(t.finish());
  EXPECT_EQ(info.title, "indirekt");
  EXPECT_FALSE(info.producer);
  EXPECT_EQ(info.creator, "");
}

// A key counts whatever its value, even one that qpdf hides (null, or a reference that
// leads nowhere).
TEST(ReadPdf, EncryptEntryOfAnyKindCounts) {
  const struct {
    const char* entry;
    bool encrypted;
  } cases[] = {{" /Encrypt 99 0 R", true}, {" /Encrypt null", true}, {" /Encrypted 1", false}, {"", false}};
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    // The entry lands inside the trailer dictionary. /Encrypted shows that the whole key has to
    // match, not just its beginning.
    w.trailer += c.entry;
    EXPECT_EQ(read_ok(w.finish()).encrypted, c.encrypted) << c.entry;
  }
}

// The root of the page tree is never a page itself; below it, a dictionary without Kids is.
TEST(ReadPdf, PagesAreTheLeavesBelowTheRoot) {
  const struct {
    const char* root;
    std::uint64_t pages;
  } cases[] = {
      {"<</Type/Pages /Kids [3 0 R] /Count 1>>", 1},
      {"<</Type/Pages /Kids [14 0 R <</Type/Page>>] /Count 2>>", 2},
      {"<</Type/Pages /Count 1>>", 0},
      {"<</Type/Pages /Kids [] /Count 0>>", 0},
      {"<</Type/Page /MediaBox [0 0 595 842]>>", 0},
  };
  for (const auto& c : cases) {
    PdfWriter w = hybrid_writer();
    w.set(kPages, c.root);
    // An intermediate node without /Count, used only by the second case: page 3 below it and the
    // page written directly into Kids make 2. The third case claims a /Count of 1 but has no Kids
    // and gives 0, so leaves are counted and /Count is not believed.
    w.set(kFirstFree, "<</Type/Pages /Kids [3 0 R]>>");
    EXPECT_EQ(read_ok(w.finish()).pages, c.pages) << c.root;
  }
}

// Only a real stream keyword (after a dictionary's ">>", before an end of line) makes a
// stream whose length qpdf might have to repair: dictionaries that merely hold the word
// do not make a file with a misplaced cross-reference table too costly to repair.
TEST(ReadPdf, TheWordStreamInDictionariesDoesNotPreventTheRepair) {
  PdfWriter w = hybrid_writer();
  for (int i = 0; i < 8000; ++i) {
    w.add(i % 2 == 0 ? "<</Title (a stream of words) /Note <</K (stream\n)>> >>" : "<</stream (x) /Length (stream)>>");
  }
  std::string bytes = w.finish();
  // The inserted line is 41 bytes long, so each offset in the table and the one after startxref
  // now point 41 bytes too early.
  bytes.insert(bytes.find('\n') + 1, "% every offset is now wrong by this line\n");
  PdfInfo info = read_ok(bytes);
  EXPECT_EQ(info.pages, 1u);
  EXPECT_EQ(info.invoiceAttachment, 0u);
}

TEST(ReadPdf, BrokenXrefAndTruncatedFilesAreRepairedOrRefusedNeverFatal) {
  std::string good = hybrid_writer().finish();
  std::string broken = good;
  std::size_t xref = broken.find("xref\n");
  // The search starts behind the offset of the free entry 0 and so finds the first object's entry;
  // the loop ends at the t of "trailer". Digits 1 to 8 go up by one, so offset 15 becomes 26,
  // while startxref still leads to the table.
  for (std::size_t i = broken.find("0000000", xref + 20); i < broken.size() && broken[i] != 't'; ++i) {
    if (broken[i] >= '1' && broken[i] <= '8') broken[i] = static_cast<char>(broken[i] + 1);
  }
  PdfInfo repaired = read_ok(broken);
  EXPECT_EQ(repaired.invoiceAttachment, 0u);
  // The cuts fall in the middle of the file, inside the trailer dictionary and shortly after the
  // first "obj". Either outcome is accepted, but a successful read must still carry all nine
  // checks.
  for (std::size_t cut : {good.size() / 2, good.size() - 40, std::size_t{30}}) {
    auto r = read_pdf(good.substr(0, cut));
    if (r.ok()) {
      EXPECT_EQ(r->pdfaChecks.size(), 9u);
    }
  }
}

}  // namespace
}  // namespace quorvel::pdf
