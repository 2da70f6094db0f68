// Golden field lists of small CII D16B and ZUGFeRD 1.0 invoices with sub-lines: every
// record's term, value, location and context in record order, and the model they give.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cii/cii_test_support.hpp"
#include "ubl/labels.hpp"

namespace quorvel::ubl {
namespace {

using testing::parse_cii;

// The path starts at QUORVEL_SOURCE_DIR, so the fixtures are found from whatever directory the
// test runs in.
std::string fixture_path(const std::string& name) {
  return std::string(QUORVEL_SOURCE_DIR) + "/tests/cii/fixtures/" + name;
}

// Binary mode keeps the bytes as stored, without line-end translation. A file that cannot be
// opened gives an empty string and no error here, so a wrong fixture name only shows up in the
// checks that follow.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One record per line: term, value (line feeds written as \n), location, context.
std::vector<std::string> record_lines(const Invoice& invoice) {
  std::vector<std::string> lines;
  for (const FieldRecord& record : invoice.fields) {
    std::string value;
    // A raw line feed would split one record over two entries of the golden file, which
    // golden_lines reads line by line. A note of two lines therefore stands there as Erste
    // Zeile\nZweite Zeile, with backslash and n as two characters.
    for (char c : record.value) value += c == '\n' ? std::string("\\n") : std::string(1, c);
    // A record without context still gets its last column, so its line ends in a tab. The golden
    // files must keep that trailing tab, or the comparison fails.
    lines.push_back(std::string(record.bt) + "\t" + value + "\t" + record.path() + "\t" +
                    std::string(record.context.value_or("")));
  }
  return lines;
}

// Entry i is the expected form of record i. The line feed that ends the file adds no entry, but an
// empty line in between would count as an expected record.
std::vector<std::string> golden_lines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(fixture_path(name)));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Invoice parse_fixture(const std::string& name) { return parse_cii(read_file(fixture_path(name))); }

class CiiGolden : public ::testing::TestWithParam<const char*> {};

// The parameter is a file stem: "cii-small" reads cii-small.xml and compares it with
// cii-small.fields.tsv.
TEST_P(CiiGolden, RecordsEveryValueInOrderWithLocationAndContext) {
  const std::string name = GetParam();
  Invoice invoice = parse_fixture(name + ".xml");
  std::vector<std::string> expected = golden_lines(name + ".fields.tsv");
  std::vector<std::string> actual = record_lines(invoice);
  // The loop stops at the shorter list to stay within both vectors, and the size check after it
  // catches missing or surplus records. ASSERT ends the test at the first difference, because one
  // inserted record would shift all later ones and report each of them.
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "record " << i + 1;
  }
  EXPECT_EQ(actual.size(), expected.size());
  // The golden lines carry no label column, so labels are checked here against the table lookup
  // for the record's term.
  for (const FieldRecord& record : invoice.fields) EXPECT_EQ(record.label, bt_label(record.bt)) << record.bt;
}

// A further fixture needs both its .xml and its .fields.tsv file under the name added here.
INSTANTIATE_TEST_SUITE_P(Fixtures, CiiGolden, ::testing::Values("cii-small", "zf1-small"));

TEST(CiiGoldenModel, CiiInvoiceValues) {
  Invoice invoice = parse_fixture("cii-small.xml");
  EXPECT_TRUE(invoice.parseWarnings.empty());
  EXPECT_EQ(invoice.format.customizationId, "urn:cen.eu:en16931:2017");
  // The raw value keeps the blanks around the identifier, while customizationId above is trimmed.
  EXPECT_EQ(invoice.format.rawCustomizationId, " urn:cen.eu:en16931:2017 ");
  EXPECT_EQ(invoice.issueDate, "2024-01-15");
  ASSERT_EQ(invoice.notes.size(), 1u);
  EXPECT_EQ(invoice.notes[0].text, "Erste Zeile\nZweite Zeile");
  EXPECT_EQ(invoice.notes[0].subject, "AAI");

  EXPECT_EQ(invoice.seller.contact.name, "Max Muster (Vertrieb)");
  EXPECT_EQ(invoice.seller.vatId, "DE123456789");
  EXPECT_EQ(invoice.seller.taxRegId, "12/345/67890");
  ASSERT_EQ(invoice.seller.ids.size(), 2u);
  EXPECT_EQ(invoice.seller.ids[1].scheme, "0088");
  EXPECT_EQ(invoice.buyer.contact.name, "Einkauf");
  EXPECT_EQ(invoice.buyer.taxRegId, "99/999/99999");
  // A tax registration number alone must not fill the VAT id; the seller above has both.
  EXPECT_FALSE(invoice.buyer.vatId);
  ASSERT_TRUE(invoice.taxRepresentative);
  EXPECT_EQ(invoice.taxRepresentative->vatId, "FR12345678901");
  ASSERT_TRUE(invoice.payee);
  EXPECT_EQ(invoice.payee->address.city, "Köln");

  EXPECT_EQ(invoice.invoicedObject, "OBJ-A");
  EXPECT_EQ(invoice.tenderRef, "LOS-5");
  ASSERT_EQ(invoice.attachments.size(), 1u);
  EXPECT_TRUE(invoice.attachments[0].hasContent);
  EXPECT_EQ(invoice.attachments[0].size, 5u);

  ASSERT_TRUE(invoice.delivery.locationId);
  EXPECT_EQ(invoice.delivery.locationId->value, "4711");
  EXPECT_FALSE(invoice.delivery.locationId->scheme);
  EXPECT_EQ(invoice.delivery.date, "2024-01-10");

  EXPECT_EQ(invoice.taxPointDate, "2024-01-12");
  EXPECT_EQ(invoice.invoicingPeriod.start, "2024-01-01");
  // A date that does not have the digits its format code asks for stays as written, unlike the
  // start of the same period.
  EXPECT_EQ(invoice.invoicingPeriod.end, "15.01.2024");
  EXPECT_EQ(invoice.payment.dueDate, "2024-01-29");
  ASSERT_EQ(invoice.payment.means.size(), 2u);
  ASSERT_EQ(invoice.payment.means[0].transfers.size(), 2u);
  EXPECT_EQ(invoice.payment.means[0].transfers[0].bic, "BYLADEM1001");
  EXPECT_FALSE(invoice.payment.means[0].transfers[1].bic);
  // The iban field also takes an account number that is no IBAN.
  EXPECT_EQ(invoice.payment.means[0].transfers[1].iban, "KTO-2");
  // The mandate belongs to the second payment means here, so the first must stay without one.
  EXPECT_FALSE(invoice.payment.means[0].mandateId);
  EXPECT_EQ(invoice.payment.means[1].mandateId, "MANDAT-1");
  ASSERT_EQ(invoice.allowancesCharges.size(), 2u);
  EXPECT_FALSE(invoice.allowancesCharges[0].isCharge);
  EXPECT_TRUE(invoice.allowancesCharges[1].isCharge);
  EXPECT_EQ(invoice.allowancesCharges[1].reason, "Fracht");
  ASSERT_EQ(invoice.preceding.size(), 1u);
  EXPECT_EQ(invoice.preceding[0].date, "2023-12-01");

  // Lines 2 and 3 hang below line 1, line 4 has no line document and stays on top.
  ASSERT_EQ(invoice.lines.size(), 2u);
  const InvoiceLine& group = invoice.lines[0];
  EXPECT_EQ(group.priceDiscount, "2.00");
  EXPECT_EQ(group.baseQuantity, "1");
  EXPECT_EQ(group.baseUnit, "C62");
  ASSERT_EQ(group.attributes.size(), 1u);
  // An attribute with an empty name is kept, since its value still carries information.
  EXPECT_EQ(group.attributes[0].name, "");
  EXPECT_EQ(group.attributes[0].value, "blau");
  ASSERT_EQ(group.classifications.size(), 1u);
  EXPECT_EQ(group.classifications[0].scheme, "STI");
  ASSERT_EQ(group.subLines.size(), 1u);
  const InvoiceLine& part = group.subLines[0];
  EXPECT_EQ(part.id, "1.1");
  EXPECT_EQ(part.statusReason, "DETAIL");
  EXPECT_EQ(part.note, "Teil A\nTeil B");
  EXPECT_EQ(part.baseQuantity, "10");
  EXPECT_EQ(part.baseUnit, "H87");
  // The end of a period may be a bare month; this is the form convert_cii_date gives for format
  // 610.
  EXPECT_EQ(part.period.end, "2024-01");
  ASSERT_EQ(part.allowancesCharges.size(), 1u);
  EXPECT_TRUE(part.allowancesCharges[0].isCharge);
  EXPECT_FALSE(part.allowancesCharges[0].vatCategory);
  ASSERT_EQ(part.subLines.size(), 1u);
  EXPECT_EQ(part.subLines[0].id, "1.1.1");
  // The id is absent, not an empty string, so no other line can name this one as its parent.
  EXPECT_FALSE(invoice.lines[1].id);
  EXPECT_EQ(invoice.lines[1].name, "Ohne Positionsdokument");
}

// The older syntax fills the same Invoice model, so these checks use the same fields as the CII
// test above.
TEST(CiiGoldenModel, ZugferdOneInvoiceValues) {
  Invoice invoice = parse_fixture("zf1-small.xml");
  EXPECT_EQ(invoice.format.syntax, "ZUGFeRD 1.0 (CII-Vorgänger)");
  EXPECT_EQ(invoice.number, "RE-1/2014");
  EXPECT_EQ(invoice.issueDate, "2014-07-03");
  EXPECT_EQ(invoice.orderRef, "B-77");
  EXPECT_FALSE(invoice.buyer.vatId);
  ASSERT_EQ(invoice.payment.means.size(), 1u);
  ASSERT_EQ(invoice.payment.means[0].transfers.size(), 1u);
  EXPECT_EQ(invoice.payment.means[0].transfers[0].bic, "COBADEFXXX");
  // A BIC without an IBAN still makes a transfer.
  EXPECT_FALSE(invoice.payment.means[0].transfers[0].iban);
  ASSERT_EQ(invoice.vat.size(), 1u);
  EXPECT_EQ(invoice.vat[0].rate, "7.00");
  ASSERT_EQ(invoice.allowancesCharges.size(), 1u);
  EXPECT_TRUE(invoice.allowancesCharges[0].isCharge);
  EXPECT_EQ(invoice.totals.taxTotal, "1.44");
  ASSERT_EQ(invoice.lines.size(), 1u);
  // The size checks use ASSERT because the lines after them index into the vectors, which would be
  // undefined on an empty one.
  ASSERT_EQ(invoice.lines[0].subLines.size(), 1u);
  EXPECT_EQ(invoice.lines[0].subLines[0].name, "Hammer");
}

}  // namespace
}  // namespace quorvel::ubl
