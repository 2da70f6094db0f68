// The option scan of one call: what was asked for, and the options and file arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::app {

struct Options {
  bool xml_text = false;                  // --xml
  std::vector<std::string> names;         // each --name value, in order
  std::optional<std::string> pages_path;  // --pages; a later one replaces an earlier one
  std::vector<std::string> files;         // every argument that is no option
};

enum class Request { check, help, version, usage_error };

struct CommandLine {
  Request request = Request::usage_error;
  Options options;
};

// Scans left to right and stops at the first answer (-h, --help, --version) or usage
// error; a check needs one or two file arguments.
CommandLine scan_arguments(const std::vector<std::string>& args);

// The object printed for --version.
nlohmann::json version_object();

}  // namespace quorvel::app
