// Collects libxml2's structured errors of one operation on this thread, so that
// nothing reaches standard error and the caller can read codes, texts and nodes.
#pragma once

#include <libxml/xmlerror.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel::xsd {

struct CapturedError {
  int code = 0;
  int domain = 0;
  int level = 0;
  std::string message;   // libxml2's text without its trailing line break
  void* node = nullptr;  // the offending node, when libxml2 names one
};

class ErrorCollector {
 public:
  static void handler(void* self, xmlErrorPtr error);

  const std::vector<CapturedError>& errors() const { return errors_; }
  std::optional<std::string> first_error_text() const;

 private:
  std::vector<CapturedError> errors_;
};

// Notes only whether an error (not a warning) occurred: a text may raise a warning per
// namespace declaration, and none of them needs keeping.
class ErrorSeen {
 public:
  static void handler(void* self, xmlErrorPtr error);
  bool seen() const { return seen_; }

 private:
  bool seen_ = false;
};

// Routes this thread's libxml2 errors into a collector while it lives.
class ScopedErrorCapture {
 public:
  explicit ScopedErrorCapture(ErrorCollector& collector);
  explicit ScopedErrorCapture(ErrorSeen& seen);
  ~ScopedErrorCapture();
  ScopedErrorCapture(const ScopedErrorCapture&) = delete;
  ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;

 private:
  xmlStructuredErrorFunc saved_function_;
  void* saved_context_;
};

}  // namespace quorvel::xsd
