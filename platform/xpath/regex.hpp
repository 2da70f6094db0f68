// XPath regular expressions (XSD syntax plus ^ $ and reluctant quantifiers, flags s m i x q)
// translated into ICU patterns, compiled once per pattern and flags.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace quorvel::platform::xpath {

class RegexCache {
 public:
  RegexCache();
  ~RegexCache();
  // FORX0001 for bad flags, FORX0002 for a pattern that is not an XPath regex. Safe to call
  // from several threads: a compiled pattern is immutable and may be shared.
  const icu::RegexPattern& get(std::string_view pattern, std::string_view flags);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::RegexPattern>> cache_;
};

// Sets up what every compiled pattern of the process shares: ICU builds its tables of
// character classes with the first pattern it compiles and readies its matching with the
// first match, a few milliseconds together. Run ahead on a preparing thread, so that the
// first query with a regular expression does not wait for it. Changes no result.
void prepare_regex_engine();

// The ICU pattern text for an XPath pattern (exposed for tests).
std::string translate_regex(std::string_view pattern, bool dot_all, bool multiline, bool extended);

}  // namespace quorvel::platform::xpath
