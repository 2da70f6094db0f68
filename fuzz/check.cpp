// Fuzz target of the whole check of one XML file as the program runs it: syntax sniffing
// with its preparations, intake, schema step, rule sets, plausibility checks and the
// printed report with its text rendering. Any crash, sanitizer report or escaped panic is
// a defect, and so is an answer that is not one valid JSON object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check_inputs.hpp"
#include "official/preparation.hpp"
#include "process.hpp"
#include "report_object.hpp"
#include "technical_report.hpp"
#include "xml/sniff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  static const bool prepared = (app::prepare_process(), true);
  (void)prepared;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::string> syntax = xml::detect_syntax(bytes)) official::prepare_checks_for(*syntax, bytes);

  app::CheckInputs inputs;
  app::FileRecord record{"rechnung.xml", std::string(64, '0'), std::string("rechnung.xml"), size};
  app::load_xml_input(inputs, std::move(record), std::move(bytes));
  app::TechnicalReport technical = app::build_technical_report(inputs);
  std::string answer;
  app::write_report(answer, technical, true, std::nullopt);
  nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
  if (!parsed.is_object() || !parsed["report"].is_string()) std::abort();
  return 0;
}
