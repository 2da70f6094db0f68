// validate_invoice over every invoice XML of the shared corpus: it must finish on each of them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ubl/invoice.hpp"
#include "validate/validate.hpp"
#include "xml/decode.hpp"

namespace quorvel::validate {
namespace {

// Binary mode hands the bytes over unchanged, as the decoder has to work out the encoding from
// them. A file that can't be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(Corpus, EveryInvoiceIsCheckedWithoutAbort) {
  const std::filesystem::path root = QUORVEL_CORPUS_DIR;
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string extension = entry.path().extension().string();
    // The cast matters: std::tolower has undefined behaviour for a negative char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!entry.is_regular_file() || extension != ".xml") continue;
    Result<std::string> text = xml::decode_xml_bytes(read_file(entry.path()));
    // Files that don't decode or parse are passed over without failing the test; the count at the
    // end catches a run in which nearly all were skipped.
    if (!text) continue;
    Result<ubl::Invoice> invoice = ubl::parse_invoice_xml(*text);
    if (!invoice) continue;
    Findings findings = validate_invoice(*invoice);
    // Even an invoice without faults gets the "OK" note, so an empty list is a failure.
    EXPECT_FALSE(findings.empty()) << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace quorvel::validate
