// Page texts for the corpus hybrid invoice EN16931_Einfach as a PDF could print it: all
// values, some of them, none, and the gross total with a minus.
#pragma once

#include <string>
#include <vector>

namespace quorvel::compare::test_support {

inline const std::string kEinfachXml =
    std::string(QUORVEL_CORPUS_DIR) + "/zugferd-xml-rechnung/EN16931_Einfach.pdf.embedded.xml";
inline const std::string kEinfachPdf = std::string(QUORVEL_CORPUS_DIR) + "/zugferd-xml-rechnung/EN16931_Einfach.pdf";

inline const std::string kEinfachHead =
    "Lieferant GmbH · Lieferantenstraße 20 · 80333 München\n"
    "Kunden AG Mitte\nKundenstraße 15\n69876 Frankfurt\n"
    "RECHNUNG Nr. 471102\nRechnungsdatum: 05.03.2018   Lieferdatum: 05.03.2018\n"
    "Pos.  Bezeichnung       Menge   Einzelpreis   Betrag\n"
    "1     Trennblätter A4   20 Stk  9,90 €        198,00 €\n"
    "2     Joghurt Banane    50 Stk  5,50 €        275,00 €\n";
inline const std::string kEinfachSums =
    "Summe netto 473,00 €\n"
    "USt 7 % auf 275,00 €\u00a0\u00a019,25 €\n"
    "USt 19 % auf 198,00 €\u00a0\u00a037,62 €\n"
    "Summe USt 56,87 €\nGesamtbetrag {gross}\n";
inline const std::string kEinfachFoot = "Steuernummer 201/113/40209 · USt-IdNr. DE 123 456 789\n";

inline std::string einfach_sums(const std::string& gross) {
  std::string text = kEinfachSums;
  text.replace(text.find("{gross}"), 7, gross);
  return text;
}

// Every value printed, on two pages.
inline std::vector<std::string> einfach_all() { return {kEinfachHead, einfach_sums("529,87 €") + kEinfachFoot}; }

// The tax identifiers left out and the buyer's name shortened: two important values missing,
// one partly found.
inline std::vector<std::string> einfach_some() {
  std::string head = kEinfachHead;
  head.replace(head.find("Kunden AG Mitte"), 15, "Kunden AG");
  return {head, einfach_sums("529,87 €")};
}

inline std::vector<std::string> einfach_opposite_sign() {
  return {kEinfachHead, einfach_sums("-529,87 €") + kEinfachFoot};
}

}  // namespace quorvel::compare::test_support
