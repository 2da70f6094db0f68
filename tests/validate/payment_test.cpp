// Payment means, IBAN check numbers and attachment references.
#include <gtest/gtest.h>

#include "sample.hpp"

namespace quorvel::validate {
namespace {

using namespace testing;  // the sample invoice and its helpers

// White space of several kinds, including no-break and em spaces, is dropped and letter case is
// ignored, but hyphens are not accepted. The check moves the first four characters to the end and
// wants a remainder of 1 modulo 97.
TEST(Iban, ChecksShapeAndCheckNumber) {
  const std::pair<const char*, bool> cases[] = {
      {"DE89 3704 0044 0532 0130 00", true},
      {"de89 3704 0044 0532 0130 00", true},
      {"\tDE89\u00a03704\u20030044 0532 0130 00\n", true},
      {"GB82WEST12345698765432", true},
      {"DE89370400440532013001", false},
      {"DEX9370400440532013000", false},
      {"DE89-3704-0044-0532-0130-00", false},
      {"DE8937040044053", false},          // 15 characters, wrong check number
      {"DE89370400440", false},            // 13 characters
      {"1289370400440532013000", false},   // no country letters
      {"DE89370400440532013000123456789012345", false},  // too long
      {"", false},
  };
  for (auto [text, valid] : cases) EXPECT_EQ(is_valid_iban(text), valid) << text;
}

// Letters count from A = 10 to Z = 35 in either case, so DE89 is read as 131489. "98" leaves 98 −
// 97 = 1. An empty text gives 0, which can never pass as a valid check number.
TEST(Mod97, ReadsLettersAsTwoDigits) {
  EXPECT_EQ(mod97_10("370400440532013000DE89"), 1);
  EXPECT_EQ(mod97_10("370400440532013000de89"), 1);
  EXPECT_EQ(mod97_10(""), 0);
  EXPECT_EQ(mod97_10("98"), 1);
  EXPECT_EQ(mod97_10("A"), 10);
  EXPECT_EQ(mod97_10("-1"), 1);  // other characters count as 0
}

// Replaces the sample's payment means by a single one. An absent account still creates a transfer
// entry without a number, whereas an empty list creates no transfer at all.
ubl::Invoice with_means(std::optional<std::string> code, std::vector<std::optional<std::string>> accounts,
                        std::optional<std::string> debited = std::nullopt) {
  ubl::Invoice inv = sample_invoice();
  inv.payment.means.clear();
  ubl::PaymentMeans means;
  means.code = std::move(code);
  for (auto& a : accounts) means.transfers.push_back({a, std::nullopt, std::nullopt});
  means.debitedAccount = std::move(debited);
  inv.payment.means.push_back(means);
  return inv;
}

// Codes are case-sensitive: "ZZZ" passes, "zzz" does not. Codes 30 and 58 need an account, and
// several empty transfers still give one BR-61. Under 58 the account must be an IBAN; under 30 a
// plain number is accepted, but one that starts like an IBAN is checked as such. With two
// accounts, one wrong IBAN is enough for a finding.
TEST(PaymentMeans, CodesAndAccounts) {
  struct Case {
    ubl::Invoice invoice;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {with_means(std::nullopt, {}), {"BR-49"}},
      {with_means("ZZZ", {}), {"OK"}},
      {with_means("zzz", {}), {"BR-CL-16"}},
      {with_means("58", {std::nullopt, std::nullopt}), {"BR-61"}},
      {with_means("30", {}), {"BR-61"}},
      {with_means("31", {}), {"OK"}},
      {with_means("30", {"1234567890"}), {"OK"}},
      {with_means("58", {"1234567890"}), {"IBAN"}},
      {with_means("30", {"AB12CDEF34567890"}), {"IBAN"}},
      {with_means("58", {"DE89370400440532013000", "DE89370400440532013001"}), {"IBAN"}},
      {with_means("59", {}, "DE89370400440532013001"), {"IBAN"}},
      {with_means("59", {}, "DE89370400440532013000"), {"OK"}},
  };
  // The leading :: is needed because plain "testing" finds the sample helpers' namespace before
  // GoogleTest's.
  for (const Case& c : cases) EXPECT_EQ(rules_of(run(c.invoice)), c.rules) << ::testing::PrintToString(c.rules);
}

TEST(PaymentMeans, MessagesQuoteTheAccountAsWritten) {
  Findings f = run(with_means("58", {" DE89 3704 0044 0532 0130 01"}));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (Finding{"error", "IBAN", "Format", "IBAN „ DE89 3704 0044 0532 0130 01“ ist ungültig (Prüfsumme).",
                           "BT-84", std::nullopt}));
  // A wrong debited IBAN is a mere warning, while a wrong payee IBAN is an error.
  Findings d = run(with_means("59", {}, "DE00"));
  EXPECT_EQ(d[0], (Finding{"warning", "IBAN", "Format", "Belastete IBAN „DE00“ ist ungültig (Prüfsumme).", "BT-91",
                           std::nullopt}));
  Findings m = run(with_means(std::nullopt, {}));
  EXPECT_EQ(m[0], (Finding{"error", "BR-49", "Pflichtangaben", "Zahlungsart-Code fehlt.", "BT-81", std::nullopt}));
  Findings u = run(with_means("zzz", {}));
  EXPECT_EQ(u[0], (Finding{"warning", "BR-CL-16", "Codelisten", "Zahlungsart-Code „zzz“ ist ungewöhnlich (UNTDID 4461).",
                           "BT-81", std::nullopt}));
  Findings n = run(with_means("58", {}));
  EXPECT_EQ(n[0], (Finding{"error", "BR-61", "Pflichtangaben",
                           "Überweisung angegeben, aber keine Kontokennung/IBAN (BT-84).", "BT-84", std::nullopt}));
}

// The same wrong number is put in both places. The payee's is reported under BR-DE-19 in place of
// IBAN, so the single remaining IBAN finding must belong to the debited account, BT-91.
TEST(PaymentMeans, AnXrechnungNamesThePayeeIbanByItsGermanRule) {
  ubl::Invoice inv = testing::sample_xrechnung();
  inv.payment.means[0].transfers[0].iban = "DE89370400440532013001";
  inv.payment.means[0].debitedAccount = "DE89370400440532013001";
  Findings f = run(inv);
  ASSERT_EQ(only(f, "BR-DE-19").size(), 1u);
  EXPECT_EQ(only(f, "BR-DE-19")[0].severity, "error");
  ASSERT_EQ(only(f, "IBAN").size(), 1u);
  EXPECT_EQ(only(f, "IBAN")[0].bt, "BT-91");
}

// Three attachments, the middle one with an id, leave two findings; equal messages are not merged.
TEST(PaymentMeans, EachAttachmentWithoutIdIsReported) {
  ubl::Invoice inv = sample_invoice();
  inv.attachments.resize(3);
  inv.attachments[1].id = "A-1";
  Findings f = only(run(inv), "BR-52");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], (Finding{"error", "BR-52", "Pflichtangaben", "Anlage ohne Referenz (BT-122).", "BT-122",
                           std::nullopt}));
}

}  // namespace
}  // namespace quorvel::validate
