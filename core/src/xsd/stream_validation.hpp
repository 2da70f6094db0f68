// The two ways the schema step hands a text to libxml2's validator: read as a stream
// with the reader limits applied while reading, or (for xs:ID uniqueness) as a tree.
#pragma once

#include <libxml/parser.h>

#include <memory>
#include <string_view>

#include "xsd/validator.hpp"

struct _xmlSchema;

namespace quorvel::xsd {

// A SAX parser over the text as the schema step reads it: already decoded UTF-8 whatever
// its declaration says, no network, libxml2's own depth cap lifted (the reader limits
// decide), nothing printed. Nothing when libxml2 cannot set it up.
struct ParserDeleter {
  void operator()(xmlParserCtxt* ctxt) const;
};
using StreamParser = std::unique_ptr<xmlParserCtxt, ParserDeleter>;
StreamParser make_stream_parser(std::string_view text, const xmlSAXHandler& handler, void* user_data);

struct StreamOutcome {
  ValidatorRun run;
  bool repeats_id_value = false;  // an "Id" attribute value occurs twice
};

StreamOutcome validate_stream(_xmlSchema* schema, std::string_view text, const ReaderLimits& limits,
                              ValidatorErrorSink& sink);

// The same on a libxml2 tree, for a text the stream found readable and within the limits.
ValidatorRun validate_tree(_xmlSchema* schema, std::string_view text, ValidatorErrorSink& sink);

}  // namespace quorvel::xsd
