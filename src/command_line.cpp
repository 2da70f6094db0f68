// Reading the argument list: exact, case-sensitive options, everything else a file.
// Also the version object, the one answer that needs no input file.
#include "command_line.hpp"

#include "messages.hpp"
#include "official/labels.hpp"
#include "version.hpp"

namespace quorvel::app {

CommandLine scan_arguments(const std::vector<std::string>& args) {
  CommandLine line;
  Options& options = line.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      line.request = Request::help;
      return line;
    }
    if (arg == "--version") {
      line.request = Request::version;
      return line;
    }
    if (arg == "--json") continue;
    if (arg == "--xml") {
      options.xml_text = true;
      continue;
    }
    if (arg == "--name" || arg == "--pages") {
      // The value is taken whatever it looks like, also "-x" or "--version".
      if (i + 1 >= args.size()) {
        line.request = Request::usage_error;
        return line;
      }
      if (arg == "--name") {
        options.names.push_back(args[++i]);
      } else {
        options.pages_path = args[++i];
      }
      continue;
    }
    if (arg.starts_with("--")) {
      line.request = Request::usage_error;
      return line;
    }
    options.files.push_back(arg);
  }
  line.request = (options.files.empty() || options.files.size() > 2) ? Request::usage_error : Request::check;
  return line;
}

nlohmann::json version_object() {
  nlohmann::json object = nlohmann::json::object();
  object["core"] = std::string(version_text());
  object["en16931"] = official::rule_set_label("en16931-ubl");
  object["program"] = std::string(text::kProgramName);
  object["ruleSet"] = official::scope_text();
  object["scope"] = std::string(text::kDisclaimer);
  object["xrechnung"] = official::rule_set_label("xrechnung-ubl");
  object["xsd"] = std::string(text::kXsdLabel);
  return object;
}

}  // namespace quorvel::app
