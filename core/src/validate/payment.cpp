// Payment instructions: the means code, the account of a credit transfer, the IBAN check
// numbers of payee and debited accounts, and the references of supporting documents.
#include "platform/text/unicode.hpp"
#include "validate/code_lists.hpp"
#include "validate/steps.hpp"
#include "validate/text.hpp"
#include "validate/validate.hpp"

namespace quorvel::validate {

namespace {

// Walks the payment means and then the attachments of an invoice, appending a finding for each
// failed test and carrying on with the next. An account passes two gates: looks_like_iban,
// together with the means code, decides whether it has to be an IBAN at all, and is_valid_iban
// then normalises the text, tests its shape and leaves the check numbers to mod97_10.
constexpr Rule kNoCode{"error", "BR-49", "Pflichtangaben", "BT-81", "Zahlungsart-Code fehlt."};
constexpr Rule kUnusualCode{"warning", "BR-CL-16", "Codelisten", "BT-81",
                            "Zahlungsart-Code „{}“ ist ungewöhnlich (UNTDID 4461)."};
constexpr Rule kNoAccount{"error", "BR-61", "Pflichtangaben", "BT-84",
                          "Überweisung angegeben, aber keine Kontokennung/IBAN (BT-84)."};
constexpr std::string_view kBadIbanMessage = "IBAN „{}“ ist ungültig (Prüfsumme).";
constexpr Rule kBadDebitedIban{"warning", "IBAN", "Format", "BT-91", "Belastete IBAN „{}“ ist ungültig (Prüfsumme)."};
constexpr Rule kNoAttachmentId{"error", "BR-52", "Pflichtangaben", "BT-122", "Anlage ohne Referenz (BT-122)."};

// At least 15 bytes and two ASCII letters in front, as an IBAN begins.
bool looks_like_iban(std::string_view account) {
  return account.size() >= 15 && is_ascii_letter(account[0]) && is_ascii_letter(account[1]);
}

}  // namespace

int mod97_10(std::string_view text) {
  // The remainder is taken digit by digit, so r stays below 97 and a text of any length cannot
  // overflow. A letter counts as two digits: "AB" feeds 1, 0, 1, 1 and r runs 1, 10, 4, 41, which
  // is 1011 mod 97. A byte that is neither letter nor digit counts as 0, so callers test the
  // characters first.
  int r = 0;
  auto feed = [&r](int digit) { r = (r * 10 + digit) % 97; };
  for (char c : text) {
    int value = 0;
    if (is_ascii_digit(c)) {
      value = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 10;
    }
    if (value >= 10) feed(value / 10);
    feed(value % 10);
  }
  return r;
}

bool is_valid_iban(std::string_view text) {
  std::string iban = platform::text::to_upper(platform::text::remove_white_space(text));
  // The length test must come first: the index accesses and substr(4) below rely on it.
  if (iban.size() < 15 || iban.size() > 34 || !all_ascii_alnum(iban)) return false;
  if (!is_ascii_letter(iban[0]) || !is_ascii_letter(iban[1]) || !is_ascii_digit(iban[2]) ||
      !is_ascii_digit(iban[3])) {
    return false;
  }
  // The country letters and check digits move to the end before the remainder is taken, and only a
  // remainder of 1 passes.
  return mod97_10(iban.substr(4) + iban.substr(0, 4)) == 1;
}

void check_payment_means(const ubl::Invoice& invoice, const Flags& flags, Findings& findings) {
  // Built for each call because the rule id depends on the flags; the severity is an error either
  // way.
  const Rule bad_iban{"error", flags.is_xrechnung ? "BR-DE-19" : "IBAN", "Format", "BT-84", kBadIbanMessage};
  for (const ubl::PaymentMeans& means : invoice.payment.means) {
    if (!means.code) {
      emit(findings, kNoCode);
    } else if (!in_list(*means.code, kPaymentMeansCodes)) {
      emit(findings, kUnusualCode, {*means.code});
    }
    // An absent code equals neither value, so such an entry gets no account finding on top of
    // kNoCode.
    bool transfer = means.code == "30" || means.code == "58";
    bool any_account = false;
    for (const ubl::CreditTransfer& account : means.transfers) any_account = any_account || account.iban.has_value();
    if (transfer && !any_account) emit(findings, kNoAccount);
    for (const ubl::CreditTransfer& account : means.transfers) {
      if (!account.iban) continue;
      // Code 58 demands an IBAN, so every account given is checked; otherwise a plain account
      // number is accepted. "12345678" passes under code 30 and is reported under 58.
      bool checked = looks_like_iban(*account.iban) || means.code == "58";
      if (checked && !is_valid_iban(*account.iban)) emit(findings, bad_iban, {*account.iban});
    }
    if (means.debitedAccount && !is_valid_iban(*means.debitedAccount)) {
      emit(findings, kBadDebitedIban, {*means.debitedAccount});
    }
  }
  for (const ubl::Attachment& attachment : invoice.attachments) {
    if (!attachment.id) emit(findings, kNoAttachmentId);
  }
}

}  // namespace quorvel::validate
