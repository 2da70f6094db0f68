// Shared readers of the CII mapping: dates by format code, parties with their role's
// business terms, postal addresses, allowances and charges, and small path helpers.
// Not here: which block reads which element (cii_mapping, cii_settlement, cii_lines).
#include "ubl/cii_readers.hpp"

#include <chrono>

namespace quorvel::ubl {

// Turns recurring pieces of a CII invoice into model values: joined texts, dates, parties,
// addresses, and allowances or charges. Each piece is read through the path helpers of fields.hpp,
// which skip empty texts and append what they find to the FieldList under a business term. What
// differs between roles or levels sits in tables: the caller passes a role, a term list or a level
// flag, and that picks the terms for otherwise equal reading code. Converted dates and combined
// contact names go to the model only, while the records keep the text of the document.
OptText joined_text(FieldList& fields, xml::Node node, std::string_view path, std::string_view bt) {
  // The list is in document order, so texts "A", "" and "B" give "A", a line feed and "B".
  std::vector<xml::Node> reached = select_path(node, path);
  OptText joined;
  for (xml::Node element : reached) {
    OptText text = element_text(element);
    if (!text) continue;
    if (joined) {
      *joined += '\n';
      *joined += *text;
    } else {
      joined = std::move(text);
    }
  }
  // A joined text implies at least one reached element, so front() exists. It is the first element
  // even when that one was empty and added nothing.
  if (joined) record_field(fields, bt, *joined, reached.front());
  return joined;
}

bool cii_indicator_is_charge(const OptText& indicator) {
  // An absent indicator gives false, so the caller treats the entry as an allowance.
  return indicator && (ascii_lower(*indicator) == "true" || *indicator == "1");
}

namespace {

// Expects digits only and has no overflow check. The callers pass two or four characters already
// filtered to digits: "2024" runs through 2, 20, 202 and 2024.
int number_of(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string convert_cii_date(std::string_view text, const OptText& format) {
  // Separators are dropped first, so "2024-01-15" is read as "20240115". Digits beyond those a
  // format needs are ignored, such as a time after the day.
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::string code = format.value_or("102");
  std::string_view d = digits;
  // Only real dates are rewritten: reading "15.01.2024" by position would give a month 20.
  if (code == "102" && d.size() >= 8) {
    std::chrono::year_month_day date{std::chrono::year{number_of(d.substr(0, 4))},
                                     std::chrono::month{static_cast<unsigned>(number_of(d.substr(4, 2)))},
                                     std::chrono::day{static_cast<unsigned>(number_of(d.substr(6, 2)))}};
    // ok() knows month lengths and leap years: "20240229" becomes "2024-02-29", while "20230229"
    // falls through to the end and is returned as written.
    if (date.ok()) {
      return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" + std::string(d.substr(6, 2));
    }
  } else if (code == "610" && d.size() >= 6) {
    // Code 610 has no day to check, so the month range is tested directly: "202403" gives
    // "2024-03" and "202413" stays as it is.
    int month = number_of(d.substr(4, 2));
    if (month >= 1 && month <= 12) return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2));
  } else if (code == "616" && d.size() >= 6) {
    int week = number_of(d.substr(4, 2));
    // Week 53 is accepted for every year, without asking whether that year has one. "202405" gives
    // "2024-W05".
    if (week >= 1 && week <= 53) return std::string(d.substr(0, 4)) + "-W" + std::string(d.substr(4, 2));
  }
  // Reached for an unknown code, too few digits or an impossible date. It returns the original
  // text, not the filtered digits.
  return std::string(text);
}

OptText date_by_path(FieldList& fields, xml::Node context, std::string_view path, std::string_view bt) {
  std::optional<xml::Node> element = first_of_path(context, path);
  if (!element) return std::nullopt;
  OptText text = element_text(*element);
  if (!text) return std::nullopt;
  // Must come before the record call, which moves the text away.
  std::string converted = convert_cii_date(*text, attribute_value(*element, "format"));
  record_field(fields, bt, std::move(*text), *element);
  return converted;
}

namespace {

// The business terms of one party role; an empty term records the value without one.
struct PartyTerms {
  std::string_view ids;
  std::string_view name;
  std::string_view legalId;
  std::string_view tradingName;
  std::string_view contactName;
  std::string_view phone;
  std::string_view email;
  std::string_view endpoint;
  std::string_view vat;
  // Dereferenced without a check when the party has a postal address, so each row has to name a
  // term list.
  const AddressTerms* address;
  // True for the seller row only; for other roles the party's Description is not read at all.
  bool readsLegalInfo;
};

// Indexed by the numeric value of CiiPartyRole, so the rows must stay in the order seller, buyer,
// payee, tax representative: Payee is 2 and picks the row with BT-59 as its name. The values are
// positional too, so a new member of PartyTerms needs its place in every row.
constexpr PartyTerms kPartyTerms[] = {
    {"BT-29", "BT-27", "BT-30", "BT-28", "BT-41", "BT-42", "BT-43", "BT-34", "BT-31", &kSellerAddress, true},
    {"BT-46", "BT-44", "BT-47", "BT-45", "BT-56", "BT-57", "BT-58", "BT-49", "BT-48", &kBuyerAddress, false},
    {"BT-60", "BT-59", "BT-61", "", "", "", "", "", "", &kTaxRepresentativeAddress, false},
    {"", "BT-62", "", "", "", "", "", "", "BT-63", &kTaxRepresentativeAddress, false},
};

constexpr std::string_view kTaxNumberTerm = "BT-32";

}  // namespace

Party read_cii_party(xml::Node element, FieldList& fields, CiiPartyRole role) {
  const PartyTerms& terms = kPartyTerms[static_cast<std::size_t>(role)];
  Party party;
  // All ID elements come before all GlobalID elements in party.ids, whatever their order in the
  // document. Duplicates are kept and empty ones skipped.
  for (std::string_view step : {"ram:ID", "ram:GlobalID"}) {
    for (xml::Node id : children_by_step(element, step)) {
      if (std::optional<Identifier> identifier = read_identifier(fields, id, terms.ids)) {
        party.ids.push_back(std::move(*identifier));
      }
    }
  }
  party.name = text_by_path(fields, element, "ram:Name", terms.name);
  if (terms.readsLegalInfo) party.legalInfo = text_by_path(fields, element, "ram:Description", "BT-33");
  if (std::optional<xml::Node> legal = first_by_path(element, "ram:SpecifiedLegalOrganization")) {
    party.legalId = identifier_by_path(fields, *legal, "ram:ID", terms.legalId);
    party.tradingName = text_by_path(fields, *legal, "ram:TradingBusinessName", terms.tradingName);
  }
  if (std::optional<xml::Node> contact = first_by_path(element, "ram:DefinedTradeContact")) {
    OptText person = text_by_path(fields, *contact, "ram:PersonName", terms.contactName);
    // The department has no record; it only reaches the model, either in brackets after the person
    // or alone when no person is given.
    OptText department = text_at(*contact, "ram:DepartmentName");
    if (person && department) {
      party.contact.name = *person + " (" + *department + ")";
    } else {
      party.contact.name = person ? person : department;
    }
    party.contact.phone =
        text_by_path(fields, *contact, "ram:TelephoneUniversalCommunication/ram:CompleteNumber", terms.phone);
    party.contact.email = text_by_path(fields, *contact, "ram:EmailURIUniversalCommunication/ram:URIID", terms.email);
  }
  if (std::optional<xml::Node> address = first_by_path(element, "ram:PostalTradeAddress")) {
    party.address = read_cii_address(*address, fields, *terms.address);
  }
  party.endpoint = identifier_by_path(fields, element, "ram:URIUniversalCommunication/ram:URIID", terms.endpoint);
  // Registrations are sorted by kind, and a later one of the same kind replaces the earlier. One
  // without text is skipped first, so it cannot clear a value already read. An id without a scheme
  // counts as VAT.
  for (xml::Node registration : children_by_step(element, "ram:SpecifiedTaxRegistration")) {
    std::optional<xml::Node> id = first_by_path(registration, "ram:ID");
    if (!id) continue;
    OptText text = element_text(*id);
    if (!text) continue;
    // A tax number ("FC") is the seller's BT-32 whatever the role; every other scheme is
    // read as a VAT identifier.
    const bool tax_number = attribute_value(*id, "schemeID") == "FC";
    // Records before the text is moved into the party below.
    record_field(fields, tax_number ? kTaxNumberTerm : terms.vat, *text, *id);
    (tax_number ? party.taxRegId : party.vatId) = std::move(text);
  }
  return party;
}

Address read_cii_address(xml::Node element, FieldList& fields, const AddressTerms& terms) {
  // Indices into the term list: line1 0, line2 1, line3 2, city 3, postcode 4,
  // subdivision 5, country 6. Rows stand in record order.
  struct Row {
    std::string_view path;
    OptText Address::*member;
    std::size_t term;
  };
  static constexpr Row kRows[] = {
      {"ram:PostcodeCode", &Address::postcode, 4},     {"ram:LineOne", &Address::line1, 0},
      {"ram:LineTwo", &Address::line2, 1},             {"ram:LineThree", &Address::line3, 2},
      {"ram:CityName", &Address::city, 3},             {"ram:CountryID", &Address::country, 6},
      {"ram:CountrySubDivisionName", &Address::subdivision, 5},
  };
  Address address;
  // The term comes from the index in the row, not from the row's position: the postcode row stands
  // first but uses terms[4]. Rows can therefore be reordered to change the record order alone.
  for (const Row& row : kRows) address.*row.member = text_by_path(fields, element, row.path, terms[row.term]);
  return address;
}

AllowanceCharge read_cii_allowance_charge(xml::Node element, FieldList& fields, bool line_level) {
  AllowanceCharge result;
  OptText indicator = text_at(element, "ram:ChargeIndicator/udt:Indicator");
  // The indicator may be nested in a udt:Indicator or stand as the element's own text; the second
  // form is tried only when the first gives nothing.
  if (!indicator) indicator = text_at(element, "ram:ChargeIndicator");
  result.isCharge = cii_indicator_is_charge(indicator);

  // Terms by column: document allowance, document charge, line allowance, line charge.
  struct Row {
    std::string_view path;
    OptText AllowanceCharge::*member;
    std::array<std::string_view, 4> terms;
    bool documentOnly;
  };
  static constexpr Row kRows[] = {
      {"ram:CalculationPercent", &AllowanceCharge::percent, {"BT-94", "BT-101", "BT-138", "BT-143"}, false},
      {"ram:BasisAmount", &AllowanceCharge::baseAmount, {"BT-93", "BT-100", "BT-137", "BT-142"}, false},
      {"ram:ActualAmount", &AllowanceCharge::amount, {"BT-92", "BT-99", "BT-136", "BT-141"}, false},
      {"ram:ReasonCode", &AllowanceCharge::reasonCode, {"BT-98", "BT-105", "BT-140", "BT-145"}, false},
      {"ram:Reason", &AllowanceCharge::reason, {"BT-97", "BT-104", "BT-139", "BT-144"}, false},
      {"ram:CategoryTradeTax/ram:CategoryCode", &AllowanceCharge::vatCategory, {"BT-95", "BT-102", "", ""}, true},
      {"ram:CategoryTradeTax/ram:RateApplicablePercent|ram:ApplicablePercent", &AllowanceCharge::vatRate,
       {"BT-96", "BT-103", "", ""}, true},
  };
  // Needs isCharge, so the indicator is evaluated first. A document charge gives 0 + 1 = 1 and a
  // line charge 2 + 1 = 3, which makes the amount BT-99 or BT-141.
  const std::size_t column = (line_level ? 2 : 0) + (result.isCharge ? 1 : 0);
  for (const Row& row : kRows) {
    // Lines skip the VAT rows, which have no term in the two line columns; vatCategory and vatRate
    // then stay unset.
    if (row.documentOnly && line_level) continue;
    result.*row.member = text_by_path(fields, element, row.path, row.terms[column]);
  }
  return result;
}

}  // namespace quorvel::ubl
