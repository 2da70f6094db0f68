// The run driver: options, page texts, input files and their classification, then the
// input set, the report and its one printed line.
#include "run.hpp"

#include <malloc.h>

#include <memory>
#include <optional>
#include <variant>

#include "check_inputs.hpp"
#include "command_line.hpp"
#include "compare/comparison.hpp"
#include "file_names.hpp"
#include "file_reading.hpp"
#include "input_reading.hpp"
#include "lib/template_fill.hpp"
#include "messages.hpp"
#include "official/preparation.hpp"
#include "output.hpp"
#include "page_texts.hpp"
#include "pdf/pdf_info.hpp"
#include "platform/codec/sha256.hpp"
#include "process.hpp"
#include "report_object.hpp"
#include "technical_report.hpp"
#include "xml/sniff.hpp"

namespace quorvel::app {
namespace {

constexpr std::uint64_t kInputFileLimit = 256 * kMiB;

// A PDF refused by its object count while read skips read_pdf's own size check, which no
// input within this limit fails.
static_assert(kInputFileLimit <= pdf::kMaxPdfBytes);

struct InputFile {
  FileRecord record;
  std::string bytes;
  std::optional<std::size_t> object_headers;  // see InputBytes
};

// Reads and classifies every file argument; the first failure ends the run.
struct Classified {
  std::vector<InputFile> pdfs;
  std::vector<InputFile> xmls;
  std::uint64_t input_bytes = 0;
};

std::variant<Classified, int> read_input_files(const Options& options) {
  Classified classified;
  std::vector<std::string> syntaxes;  // of the XML files, prepared for once all are read
  std::uint64_t& input_bytes = classified.input_bytes;
  for (std::size_t n = 0; n < options.files.size(); ++n) {
    const std::string& path = options.files[n];
    std::variant<InputBytes, FileReadFailure> read = read_input_file(path, kInputFileLimit);
    if (auto* failure = std::get_if<FileReadFailure>(&read)) {
      switch (failure->kind) {
        case FileReadFailure::Kind::system:
          print_error(fill(text::kFileSystemError, {path, failure->system_text}));
          break;
        case FileReadFailure::Kind::not_regular:
          print_error(fill(text::kNotAFile, {path}));
          break;
        case FileReadFailure::Kind::too_large:
          print_error(fill(text::kFileTooLarge, {path, std::to_string(failure->size / kMiB)}));
          break;
      }
      return 1;
    }
    InputBytes& input = std::get<InputBytes>(read);
    InputFile file;
    file.bytes = std::move(input.bytes);
    file.object_headers = input.object_headers;
    if (n < options.names.size()) {
      file.record.name = options.names[n];
    } else {
      file.record.name = std::string(last_component(path));
      file.record.path = path;
    }
    file.record.size = input.size;
    input_bytes += input.size;
    file.record.sha256 = std::move(input.sha256);
    if (input.pdf) {
      classified.pdfs.push_back(std::move(file));
    } else if (std::optional<std::string> syntax = xml::detect_syntax(file.bytes); syntax || has_xml_extension(path)) {
      syntaxes.push_back(syntax.value_or(""));
      classified.xmls.push_back(std::move(file));
    } else {
      print_error(fill(text::kNeitherPdfNorXml, {file.record.name}));
      return 1;
    }
  }
  tune_allocator(input_bytes);
  for (std::size_t n = 0; n < syntaxes.size(); ++n) {
    if (!syntaxes[n].empty()) official::prepare_checks_for(syntaxes[n], classified.xmls[n].bytes);
  }
  // Hashed only now, beside the preparations: the first digest of a process sets up
  // OpenSSL's providers, and with the digest of a 1,000-line invoice that held the schema
  // set's build back by 3.5 ms.
  for (InputFile& file : classified.xmls) file.record.sha256 = platform::codec::sha256_hex(file.bytes);
  return classified;
}

// The comparison with the page texts is made only with page texts, a PDF part (read or
// not) and an analysed XML.
std::optional<compare::CompareSummary> compare_for_run(const CheckInputs& inputs,
                                                       const std::optional<std::vector<std::string>>& pages) {
  if (!pages || !inputs.pdf || !inputs.analysis) return std::nullopt;
  return compare::compare_with_pages(inputs.analysis->invoice, *pages);
}

// The run's input set outlives it on purpose: the process exits right after the answer,
// and freeing a findings list of a million entries and the model of as many lines piece
// by piece would take a good part of the time it took to write them. The pointer keeps
// them reachable, so a leak checker has nothing to report; a later run in the same
// process frees the one before.
CheckInputs& inputs_kept_until_exit() {
  static std::unique_ptr<CheckInputs> kept;
  kept = std::make_unique<CheckInputs>();
  return *kept;
}

}  // namespace

int run(std::vector<std::string> args) {
  CommandLine line = scan_arguments(args);
  switch (line.request) {
    case Request::help:
      print_line(text::kUsage);
      return 0;
    case Request::version:
      print_json(version_object());
      return 0;
    case Request::usage_error:
      print_error(text::kUsage);
      return 2;
    case Request::check:
      break;
  }
  const Options& options = line.options;

  std::optional<std::vector<std::string>> pages;
  if (options.pages_path) {
    PageTextsOutcome read = read_page_texts(*options.pages_path);
    if (auto* failure = std::get_if<PageTextsFailure>(&read)) {
      print_error(fill(text::kPagesUnreadable, {failure->reason}));
      return 2;
    }
    pages = std::move(std::get<std::vector<std::string>>(read));
  }

  auto files = read_input_files(options);
  if (auto* code = std::get_if<int>(&files)) return *code;
  Classified& classified = std::get<Classified>(files);
  if (classified.pdfs.size() > 1 || classified.xmls.size() > 1) {
    print_error(text::kTooManyFiles);
    return 2;
  }
  CheckInputs& inputs = inputs_kept_until_exit();
  inputs.xmlTextWanted = options.xml_text;
  InputFile* pdf = classified.pdfs.empty() ? nullptr : &classified.pdfs.front();
  InputFile* xml = classified.xmls.empty() ? nullptr : &classified.xmls.front();
  if (pdf && xml) {
    bool same_stem = pairing_stem(pdf->record.name) == pairing_stem(xml->record.name);
    inputs.pairNote = std::string(same_stem ? text::kPairSameStem : text::kPairDifferentStem);
  }
  // The separate XML first: it is the run's XML part even when the PDF embeds one.
  if (xml) load_xml_input(inputs, std::move(xml->record), std::move(xml->bytes));
  if (pdf && pdf->object_headers) {
    // Not kept while it was read: refused by its count, as read_pdf would refuse it.
    load_read_pdf(inputs, std::move(pdf->record), {}, pdf::too_many_objects(*pdf->object_headers));
  } else if (pdf) {
    load_pdf_input(inputs, std::move(pdf->record), std::move(pdf->bytes));
  }

  // The checks are done: what their threads freed goes back to the system before the
  // report, the largest single allocation of the run, is written. A small run ends
  // sooner than the trimming would pay.
  if (is_large_input(classified.input_bytes)) ::malloc_trim(0);
  TechnicalReport technical = build_technical_report(inputs);
  std::string report;
  LineWriter answer;
  write_report(report, technical, options.xml_text, compare_for_run(inputs, pages), [&answer](std::string& piece) {
    answer.write(piece);
    piece.clear();
  });
  answer.finish(report);
  return 0;
}

}  // namespace quorvel::app
