// Conformance of the official check with the reference results of the shared corpus:
// per file the multiset of (rule id, location) of the EN 16931 and XRechnung findings
// and the schema verdict, compared after normalising both sides' locations the same way.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "official/check.hpp"
#include "ubl/invoice.hpp"
#include "xml/decode.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Returns the raw bytes, so line ends and any encoding mark reach the decoder unchanged. A file
// that cannot be opened gives an empty string instead of an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Saxon writes /*:Invoice[namespace-uri()='...'][1]/*:ID[namespace-uri()='...'][1]; our
// locations read /Invoice/ID. Both sides lose namespace tests, "*:", Q{...} and "[1]".
std::string normalise_location(std::string_view location) {
  std::string out;
  for (std::size_t i = 0; i < location.size();) {
    if (location.compare(i, 17, "[namespace-uri()=") == 0) {
      char quote = location[i + 17];
      // The 17 characters of the opening are followed by the quote sign, so the search for its
      // partner starts at 18. The + 2 then steps over the closing quote and the "]". Without a
      // closing quote the rest of the text is dropped.
      std::size_t close = location.find(quote, i + 18);
      i = close == std::string_view::npos ? location.size() : close + 2;
    } else if (location.compare(i, 2, "*:") == 0) {
      i += 2;
    } else if (location.compare(i, 2, "Q{") == 0) {
      std::size_t close = location.find('}', i);
      i = close == std::string_view::npos ? location.size() : close + 1;
    } else {
      out.push_back(location[i++]);
    }
  }
  // Second pass, on the stripped text. It removes the exact text "[1]" and nothing else, so [2] or
  // [11] stay and still tell repeated elements apart.
  std::string cleaned;
  for (std::size_t i = 0; i < out.size();) {
    if (out.compare(i, 3, "[1]") == 0) {
      i += 3;
    } else {
      cleaned.push_back(out[i++]);
    }
  }
  return cleaned;
}

// The location our finding names in its hint ("Fundstelle: X" or "Fundstelle: X · ...").
std::string location_of(const Finding& finding) {
  constexpr std::string_view kPrefix = "Fundstelle: ";
  // A finding without a hint, or whose hint opens differently, has an empty location; compare()
  // prints that as "-".
  if (!finding.hint || !finding.hint->starts_with(kPrefix)) return {};
  std::string_view rest = std::string_view(*finding.hint).substr(kPrefix.size());
  // Without " · " the search gives npos and substr keeps the whole rest. "Fundstelle: /Invoice/X ·
  // Schweregrad ..." gives /Invoice/X.
  return normalise_location(rest.substr(0, rest.find(" · ")));
}

using Entries = std::multiset<std::pair<std::string, std::string>>;  // (rule id, location)

// One deviation in text form. part is "en16931", "xrechnung" or "xsd"; file is relative to the
// corpus with forward slashes. File, part and rule are what the list of known differences is
// matched on, while detail is only printed.
struct Difference {
  std::string file;
  std::string part;
  std::string rule;
  std::string detail;
};

Entries expected_entries(const fs::path& json_path) {
  Entries entries;
  nlohmann::json reference = nlohmann::json::parse(read_file(json_path));
  // A reference without a "failed" array counts as one with no findings, so whatever we report for
  // it turns up as extra.
  if (!reference.contains("failed") || !reference["failed"].is_array()) return entries;
  for (const nlohmann::json& failed : reference["failed"]) {
    entries.emplace(failed.value("id", ""), normalise_location(failed.value("location", "")));
  }
  return entries;
}

// Appends one Difference per (rule, location) whose number of occurrences differs, not one per
// occurrence. why_none goes into the text so that a rule set that did not run explains its missing
// entries.
void compare(const std::string& file, const std::string& part, const Entries& expected, const Entries& actual,
             const std::string& why_none, std::vector<Difference>& differences) {
  // Expected entries count up and actual ones down. BR-01 expected twice at /Invoice and found
  // once leaves 1, reported as "missing 1 at /Invoice"; a negative balance is reported as "extra".
  std::map<std::pair<std::string, std::string>, long> balance;
  for (const auto& entry : expected) ++balance[entry];
  for (const auto& entry : actual) --balance[entry];
  for (const auto& [entry, count] : balance) {
    if (count == 0) continue;
    std::string detail = (count > 0 ? "missing " : "extra ") + std::to_string(count > 0 ? count : -count) + " at " +
                         (entry.second.empty() ? "-" : entry.second) + (why_none.empty() ? "" : " (" + why_none + ")");
    differences.push_back({file, part, entry.first, detail});
  }
}

// Runs on several worker threads at once, so it collects its results in local variables and
// returns them instead of using test assertions. If decoding or parsing fails, both sets stay
// empty and every expected entry is reported as missing, with the error as the reason.
std::vector<Difference> check_file(const fs::path& corpus, const fs::path& xml_path) {
  std::vector<Difference> differences;
  std::string file = xml_path.lexically_relative(corpus).generic_string();
  std::string bytes = read_file(xml_path);

  Entries en16931;
  Entries xrechnung;
  // Three states: valid, invalid, or empty when the schema step gave no verdict.
  std::optional<bool> schema_valid;
  bool xrechnung_ran = false;
  std::string why_none;  // why no official rules ran, when none did
  Result<std::string> text = xml::decode_xml_bytes(bytes);
  if (text) {
    Result<ubl::Invoice> invoice = ubl::parse_invoice_xml(*text);
    if (invoice) {
      official::OfficialOutcome outcome = official::check_official(invoice->format, *text);
      // With xsd set, the document is valid exactly when no finding carries the schema layer.
      // Without it, such a finding still means invalid, and its absence leaves the verdict open.
      if (outcome.xsd) {
        schema_valid = std::none_of(outcome.findings.begin(), outcome.findings.end(),
                                    [](const Finding& f) { return f.layer == "XML-Schema (XSD)"; });
      } else if (std::any_of(outcome.findings.begin(), outcome.findings.end(),
                             [](const Finding& f) { return f.layer == "XML-Schema (XSD)"; })) {
        schema_valid = false;
      }
      xrechnung_ran = invoice->format.standard == "XRechnung";
      if (!outcome.applied) why_none = outcome.note.value_or("no rule set applied");
      for (const Finding& finding : outcome.findings) {
        if (finding.layer == "EN 16931 (CEN)") en16931.emplace(finding.rule, location_of(finding));
        // The BT-24 finding comes from the identifier check around the rule sets, not from a rule
        // report, so it is kept out of the comparison with the reference.
        if (finding.layer == "XRechnung (KoSIT)" && finding.rule != "BT-24") {
          xrechnung.emplace(finding.rule, location_of(finding));
        }
      }
    } else {
      why_none = invoice.error();
    }
  } else {
    why_none = text.error();
  }

  // The references lie beside the document and append to its full name: a.xml has
  // a.xml.expected-en16931.json.
  fs::path base = xml_path;
  compare(file, "en16931", expected_entries(base.string() + ".expected-en16931.json"), en16931, why_none,
          differences);
  fs::path xr_reference = base.string() + ".expected-xrechnung.json";
  // A missing XRechnung reference is not skipped when the document names that standard: it is
  // compared with an empty set, so our findings show up as extra.
  if (fs::exists(xr_reference)) {
    compare(file, "xrechnung", expected_entries(xr_reference), xrechnung, why_none, differences);
  } else if (xrechnung_ran) {
    compare(file, "xrechnung", {}, xrechnung, why_none, differences);
  }
  fs::path xsd_reference = base.string() + ".expected-xsd.txt";
  if (fs::exists(xsd_reference)) {
    // Only a complete line "# exit 0" makes the reference valid; any other content counts as
    // invalid.
    bool reference_valid = read_file(xsd_reference).find("\n# exit 0\n") != std::string::npos;
    // An open verdict is a difference whichever way the reference went.
    if (!schema_valid || *schema_valid != reference_valid) {
      std::string ours = !schema_valid ? "not validated" : *schema_valid ? "valid" : "invalid";
      differences.push_back({file, "xsd", "valid", std::string("reference ") +
                                                       (reference_valid ? "valid" : "invalid") + ", ours " + ours});
    }
  }
  return differences;
}

// One line of the list, in column order. seen is set once a difference matches, which lets the
// test report entries that no longer apply.
struct KnownDifference {
  std::string file, part, rule, reason;
  bool seen = false;
};

std::vector<KnownDifference> read_known_differences() {
  std::vector<KnownDifference> known;
  std::istringstream lines(read_file(QUORVEL_KNOWN_DIFFERENCES));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.starts_with("#")) continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    EXPECT_GE(fields.size(), 4u) << "known difference without a reason: " << line;
    // EXPECT_GE records the failure but does not stop the loop, so short lines are padded with
    // empty fields to keep the four accesses below in range. Further columns are cut off.
    fields.resize(4);
    known.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return known;
}

// The search starts from the EN 16931 references, so a document without one is not part of the
// run.
std::vector<fs::path> corpus_files(const fs::path& corpus) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string name = entry.path().string();
    constexpr std::string_view kSuffix = ".expected-en16931.json";
    if (!name.ends_with(kSuffix)) continue;
    fs::path xml = name.substr(0, name.size() - kSuffix.size());
    if (fs::exists(xml)) files.push_back(xml);  // the 10,000-line files are stored compressed
  }
  // Directory iteration has no fixed order. Sorting makes the stride pick the same files on every
  // run.
  std::sort(files.begin(), files.end());
  std::vector<fs::path> chosen;
  // The stride must be at least 1. With 25 files and a stride of 10, the files at 0, 10 and 20 are
  // chosen.
  for (std::size_t i = 0; i < files.size(); i += QUORVEL_CORPUS_STRIDE) chosen.push_back(files[i]);
  return chosen;
}

TEST(CorpusConformance, OfficialCheckMatchesTheReferenceResults) {
  const fs::path corpus = QUORVEL_CORPUS_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> files = corpus_files(corpus);
  // A corpus directory that exists but yields no files is a failure, unlike a missing one, which
  // skips the test.
  ASSERT_FALSE(files.empty());

  // libxml2's lazy first initialisation is not safe from several threads at once; the
  // program does it in main() before any thread starts, and so does this test.
  xmlInitParser();
  // One slot per file, allocated before the threads start. Each slot is written by the one thread
  // that drew its index, so no lock is needed as long as the vector is not resized.
  std::vector<std::vector<Difference>> per_file(files.size());
  std::atomic<std::size_t> next{0};
  // hardware_concurrency() may return 0 when the number is unknown; the clamp turns that into 1
  // and, say, 16 into 4.
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      // next++ hands out each index once, so a thread busy with a slow file does not hold up the
      // others.
      for (std::size_t i; (i = next++) < files.size();) per_file[i] = check_file(corpus, files[i]);
    });
  }
  // The results may be read only after all threads are joined.
  for (std::thread& t : pool) t.join();

  std::vector<KnownDifference> known = read_known_differences();
  // With a stride above 1 some listed files are not run; this set keeps their entries from being
  // reported as outdated.
  std::set<std::string> checked;
  for (const fs::path& f : files) checked.insert(f.lexically_relative(corpus).generic_string());

  std::size_t identical = 0;
  std::size_t listed = 0;
  std::vector<std::string> unlisted;
  std::map<std::string, std::set<std::string>> files_differing;  // by part
  for (const std::vector<Difference>& differences : per_file) {
    if (differences.empty()) ++identical;
    for (const Difference& d : differences) {
      files_differing[d.part].insert(d.file);
      // A rule "*" stands for every rule of that file and part (a rule set not applied at all).
      auto match = std::find_if(known.begin(), known.end(), [&](const KnownDifference& k) {
        // The first matching entry alone is marked as seen. A "*" line ahead of a specific line
        // for the same file and part therefore takes all matches, and the later line is reported
        // as no longer occurring.
        return k.file == d.file && k.part == d.part && (k.rule == d.rule || k.rule == "*");
      });
      if (match != known.end()) {
        match->seen = true;
        ++listed;
      } else {
        unlisted.push_back(d.file + "\t" + d.part + "\t" + d.rule + "\t" + d.detail);
      }
    }
  }
  std::cout << "corpus: " << files.size() << " files checked, " << identical << " identical, " << listed
            << " listed differences, " << unlisted.size() << " unlisted differences\n";
  for (const auto& [part, differing] : files_differing) {
    std::cout << "  " << part << ": " << differing.size() << " files differ\n";
  }
  // Only the presence of the variable counts, not its value. The limit affects the printed lines,
  // not the verdict below.
  const std::size_t kShown = std::getenv("QUORVEL_CORPUS_SHOW_ALL") ? SIZE_MAX : 300;
  for (std::size_t i = 0; i < unlisted.size() && i < kShown; ++i) std::cout << "  " << unlisted[i] << "\n";
  EXPECT_TRUE(unlisted.empty()) << unlisted.size() << " differences not in known_differences.tsv";
  for (const KnownDifference& k : known) {
    if (checked.contains(k.file)) {
      EXPECT_TRUE(k.seen) << "listed difference no longer occurs: " << k.file << " " << k.part << " " << k.rule;
    }
  }
}

}  // namespace
}  // namespace quorvel
