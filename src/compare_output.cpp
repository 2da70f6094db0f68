// compare_to_json is mechanical; build_compare_view assembles the reader's sentence
// from the counts, the verdict and the statuses of the items.
#include "compare_output.hpp"

#include <cmath>

#include "json_read.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

constexpr std::string_view kGraphicNote =
    "Angaben, die in der PDF nur als Grafik vorliegen (z. B. Briefkopf oder Fußzeile als Bild, eingescannte "
    "Seiten), kann der Abgleich nicht lesen – sie erscheinen als „nicht als Text gefunden“, obwohl sie sichtbar "
    "sind. Bitte diese Werte selbst vergleichen.";
constexpr std::string_view kStarNote = "* = Pflichtangabe nach § 14 Abs. 4 UStG.";
// The three headline templates take the same two values in the same order, found and then total,
// so build_compare_view can fill whichever one it picks with a single argument list.
constexpr std::string_view kHeadMatch = "{} von {} geprüften Suchwerten im PDF-Text gefunden";
constexpr std::string_view kHeadPartial = "Nicht alle Suchwerte im PDF-Text gefunden ({} von {})";
constexpr std::string_view kHeadOther = "Viele Suchwerte nicht im PDF-Text gefunden ({} von {})";
// The sentence is built from pieces, so this one carries no full stop: kImportantMissing may
// follow with a dash, and kNoConfirmation then brings the full stop that ends it.
constexpr std::string_view kHitRate =
    "Text-Trefferquote {} %: {} von {} Werten der XML wurden im auslesbaren Text der PDF gefunden";
constexpr std::string_view kImportantMissing =
    " – {} Suchwert(e) zu Pflichtangaben nicht im auslesbaren PDF-Text gefunden";
constexpr std::string_view kNoConfirmation = ". Treffer bestätigen keine vollständige inhaltliche oder sichtbare "
                                             "Übereinstimmung";
constexpr std::string_view kConflicts =
    " – Achtung: {} Betrag/Beträge stehen in der PDF mit anderem Vorzeichen (z. B. Gutschrift statt Rechnung)";

// The keys have to match the status strings of the items; build_compare_view itself tests for
// "found" and "conflict".
json status_labels() {
  return json{{"found", "Gefunden"},
              {"missing", "Nicht als Text gefunden"},
              {"partial", "Teilweise"},
              {"conflict", "Vorzeichen abweichend"}};
}

// Takes the item by value so that its strings can be moved out. An absent page or matched text is
// written as null, while an absent detail leaves its key out altogether.
json item_to_json(compare::CompareResult item) {
  json object = json::object();
  object["page"] = item.page ? json(*item.page) : json(nullptr);
  object["bt"] = std::move(item.bt);
  object["label"] = std::move(item.label);
  object["xmlValue"] = std::move(item.xmlValue);
  object["status"] = std::move(item.status);
  object["group"] = std::move(item.group);
  object["matched"] = item.matched ? json(std::move(*item.matched)) : json(nullptr);
  object["important"] = item.important;
  // Only values printed in a way worth a note carry it, so every other item reads as before.
  if (item.detail) object["detail"] = std::move(*item.detail);
  return object;
}

}  // namespace

json compare_to_json(compare::CompareSummary summary) {
  json items = json::array();
  // The loop variable is a non-const reference because each item is moved from; the summary is
  // this function's own copy, so its emptied items are not seen by the caller.
  for (auto& item : summary.items) items.push_back(item_to_json(std::move(item)));
  json object = json::object();
  object["items"] = std::move(items);
  object["verdict"] = std::move(summary.verdict);
  object["found"] = summary.found;
  object["total"] = summary.total;
  object["importantMissing"] = summary.importantMissing;
  return object;
}

json build_compare_view(const json& compare) {
  // A count that cannot be read becomes 0, so a gap in the object still yields a complete view.
  std::uint64_t found = count_of(lookup(compare, "found")).value_or(0);
  std::uint64_t total = count_of(lookup(compare, "total")).value_or(0);
  std::string found_text = std::to_string(found);
  std::string total_text = std::to_string(total);

  std::string_view verdict = text_or_empty(lookup(compare, "verdict"));
  // Any verdict other than "match" or "partial", an empty one included, gets the headline of
  // kHeadOther.
  std::string_view head_template = verdict == "match" ? kHeadMatch : verdict == "partial" ? kHeadPartial : kHeadOther;

  // A total of 0 is divided as 1, which gives 0 % instead of NaN. The rate is rounded to the
  // nearest whole number: 7 of 9 is 77.8 and prints 78, and 199 of 200 is 99.5 and prints 100.
  double rate = static_cast<double>(found) * 100.0 / static_cast<double>(total == 0 ? 1 : total);
  std::string text = fill(kHitRate, {std::to_string(static_cast<std::uint64_t>(std::round(rate))), found_text,
                                     total_text});
  std::uint64_t important_missing = count_of(lookup(compare, "importantMissing")).value_or(0);
  if (important_missing > 0) text += fill(kImportantMissing, {std::to_string(important_missing)});
  text += kNoConfirmation;

  // The compare object has no counter for conflicts, so they are counted from the items.
  std::uint64_t conflicts = 0;
  bool starred = false;
  const json& items = lookup(compare, "items");
  if (items.is_array()) {
    for (const json& item : items) {
      std::optional<std::string_view> status = text_of(lookup(item, "status"));
      if (status == "conflict") ++conflicts;
      // An item without a readable status also differs from "found", so an important one sets the
      // star note just as a missing, partial or conflicting one does.
      if (status != "found" && is_true(lookup(item, "important"))) starred = true;
    }
  }
  // Comes after kNoConfirmation, whose sentence is still open; the full stop added next closes it
  // with or without this part.
  if (conflicts > 0) text += fill(kConflicts, {std::to_string(conflicts)});
  text += ".";

  json view = json::object();
  view["head"] = fill(head_template, {found_text, total_text});
  view["text"] = std::move(text);
  view["graphicNote"] = std::string(kGraphicNote);
  // Without a starred item the key stays, with an empty string.
  view["starNote"] = starred ? std::string(kStarNote) : std::string();
  view["statusLabels"] = status_labels();
  return view;
}

}  // namespace quorvel::app
