// Structured-error capture for libxml2 calls of the schema step: every error of the
// parser, the schema compiler and the validator is kept instead of printed.
#include "xsd/xml_errors.hpp"

#include <libxml/globals.h>

namespace quorvel::xsd {

// Redirects libxml2's structured errors to an object of the caller for the lifetime of a
// ScopedErrorCapture. The constructor saves the current handler and context before installing its
// own, and the destructor puts them back, so captures can nest if they end in reverse order. The
// target object travels as the context pointer and must outlive the capture.
void ErrorCollector::handler(void* self, xmlErrorPtr error) {
  if (self == nullptr || error == nullptr) return;
  CapturedError captured;
  captured.code = error->code;
  captured.domain = error->domain;
  captured.level = error->level;
  if (error->message != nullptr) captured.message = error->message;
  while (!captured.message.empty() && (captured.message.back() == '\n' || captured.message.back() == ' ')) {
    captured.message.pop_back();
  }
  captured.node = error->node;
  static_cast<ErrorCollector*>(self)->errors_.push_back(std::move(captured));
}

std::optional<std::string> ErrorCollector::first_error_text() const {
  for (const CapturedError& error : errors_) {
    // Warnings are passed over, so a run that raised nothing else yields no text.
    if (error.level >= XML_ERR_ERROR) return error.message;
  }
  return std::nullopt;
}

ScopedErrorCapture::ScopedErrorCapture(ErrorCollector& collector)
    : saved_function_(xmlStructuredError), saved_context_(xmlStructuredErrorContext) {
  xmlSetStructuredErrorFunc(&collector, ErrorCollector::handler);
}

void ErrorSeen::handler(void* self, xmlErrorPtr error) {
  if (self != nullptr && error != nullptr && error->level >= XML_ERR_ERROR) static_cast<ErrorSeen*>(self)->seen_ = true;
}

ScopedErrorCapture::ScopedErrorCapture(ErrorSeen& seen)
    : saved_function_(xmlStructuredError), saved_context_(xmlStructuredErrorContext) {
  // The handler casts the context back to ErrorSeen, so the two must be installed as a pair.
  xmlSetStructuredErrorFunc(&seen, ErrorSeen::handler);
}

ScopedErrorCapture::~ScopedErrorCapture() { xmlSetStructuredErrorFunc(saved_context_, saved_function_); }

}  // namespace quorvel::xsd
