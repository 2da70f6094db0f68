// The program's qpdf decrypts with gnutls loaded on first use: an encrypted PDF gives the
// invoice of the same file unencrypted, whichever digests and ciphers its encryption takes.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "run_binary.hpp"

namespace quorvel::test {
namespace {

// Encrypts one corpus PDF in memory, once per cipher, and expects the program's report on each
// copy to match the report on the plain file. encrypted_copy makes the bytes, a ScratchDir turns
// them into a file, and report_of runs the program on its path.
const std::string kPlain = std::string(QUORVEL_CORPUS_DIR) + "/zugferd-v2-correct/zugferd_2p0_EN16931_Einfach.pdf";

std::string encrypted_copy(const std::function<void(QPDFWriter&)>& encrypt) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(kPlain.c_str());
  QPDFWriter writer(pdf);
  // The output target has to be set before write(), and the buffer can be fetched only after it.
  writer.setOutputMemory();
  encrypt(writer);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

nlohmann::json report_of(const std::string& path) {
  ProgramRun run = run_quorvel({"--json", path});
  // A gtest ASSERT cannot stand in a function that returns a value, so a wrong exit code is
  // recorded here and the run goes on to the parse.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

TEST(EncryptedPdf, InvoiceIsReadAsFromThePlainFile) {
  const struct {
    const char* name;
    std::function<void(QPDFWriter&)> encrypt;
  } cases[] = {
      {"aes256.pdf",
       [](QPDFWriter& w) { w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true); }},
      {"aes128.pdf",
       [](QPDFWriter& w) {
         w.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true, true);
       }},
      {"rc4.pdf",
       [](QPDFWriter& w) {
         w.setR3EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full);
       }},
  };
  nlohmann::json plain = report_of(kPlain);
  // Two null invoices would compare equal, so without this stop the loop could pass without an
  // invoice being read at all.
  ASSERT_FALSE(plain["invoice"].is_null());
  ScratchDir dir;
  for (const auto& c : cases) {
    nlohmann::json report = report_of(dir.write(c.name, encrypted_copy(c.encrypt)));
    EXPECT_EQ(report["pdf"]["info"]["encrypted"], true) << c.name;
    EXPECT_EQ(report["pdf"]["info"]["attachments"], plain["pdf"]["info"]["attachments"]) << c.name;
    EXPECT_EQ(report["invoice"], plain["invoice"]) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::test
