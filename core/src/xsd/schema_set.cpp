// The 20 compiled-in schema documents, the resolver `Embedded` that serves them to
// libxml2 as its external-entity loader, and the once-per-kind build of a schema set.
#include "xsd/schema_set.hpp"

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlschemastypes.h>

#include <mutex>
#include <optional>

#include "lib/artefacts.hpp"
#include "lib/template_fill.hpp"
#include "platform/base/panic.hpp"
#include "xsd/messages.hpp"
#include "xsd/xml_errors.hpp"

namespace quorvel::xsd {
namespace {

struct KindRow {
  std::string_view label;
  std::string_view root_path;
};

constexpr std::array<KindRow, 3> kKinds = {{
    {"UBL 2.1 Invoice", "ubl/maindoc/UBL-Invoice-2.1.xsd"},
    {"UBL 2.1 CreditNote", "ubl/maindoc/UBL-CreditNote-2.1.xsd"},
    {"UN/CEFACT CII D16B", "cii/CrossIndustryInvoice_100pD16B.xsd"},
}};

constexpr std::array<std::string_view, 20> kCatalogueNames = {
    "UBL-Invoice-2.1.xsd",
    "UBL-CreditNote-2.1.xsd",
    "CCTS_CCT_SchemaModule-2.1.xsd",
    "UBL-CommonAggregateComponents-2.1.xsd",
    "UBL-CommonBasicComponents-2.1.xsd",
    "UBL-CommonExtensionComponents-2.1.xsd",
    "UBL-CommonSignatureComponents-2.1.xsd",
    "UBL-CoreComponentParameters-2.1.xsd",
    "UBL-ExtensionContentDataType-2.1.xsd",
    "UBL-QualifiedDataTypes-2.1.xsd",
    "UBL-SignatureAggregateComponents-2.1.xsd",
    "UBL-SignatureBasicComponents-2.1.xsd",
    "UBL-UnqualifiedDataTypes-2.1.xsd",
    "UBL-XAdESv132-2.1.xsd",
    "UBL-XAdESv141-2.1.xsd",
    "UBL-xmldsig-core-schema-2.1.xsd",
    "CrossIndustryInvoice_100pD16B.xsd",
    "CrossIndustryInvoice_QualifiedDataType_100pD16B.xsd",
    "CrossIndustryInvoice_ReusableAggregateBusinessInformationEntity_100pD16B.xsd",
    "CrossIndustryInvoice_UnqualifiedDataType_100pD16B.xsd",
};

std::array<EmbeddedSchema, 20> make_catalogue() {
  std::array<EmbeddedSchema, 20> catalogue{};
  for (std::size_t i = 0; i < kCatalogueNames.size(); ++i) {
    std::optional<std::string_view> text = artefacts::schema_file(kCatalogueNames[i]);
    check(text.has_value(), "schema document missing from the embedded artefacts");
    catalogue[i] = EmbeddedSchema{kCatalogueNames[i], *text};
  }
  return catalogue;
}

// The first refusal of the resolver during a build on this thread. libxml2 only warns
// when an xs:import cannot be loaded and would build a partial set; the build looks
// here afterwards and fails instead.
thread_local std::optional<std::string> t_refused_location;
// Set while this thread builds a schema set, so that only the schema documents' own parses
// leave out their layout.
thread_local bool t_building = false;

bool is_layout(const xmlChar* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') return false;
  }
  return true;
}

// The white space between a schema document's elements would become text nodes that the
// schema compiler only steps over; left out, the UBL set builds a tenth faster. Text that
// is white space alone means nothing anywhere in a schema document, annotations included.
void characters_without_layout(void* context, const xmlChar* text, int length) {
  if (!is_layout(text, length)) xmlSAX2Characters(context, text, length);
}

xmlParserInputPtr embedded_entity_loader(const char* url, const char* /*public_id*/, xmlParserCtxtPtr context) {
  std::string_view location = url ? std::string_view(url) : std::string_view();
  Result<std::string> text = Embedded{}.resolve(location);
  if (!text) {
    if (!t_refused_location) t_refused_location = text.error();
    return nullptr;
  }
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateMem(text->data(), static_cast<int>(text->size()), XML_CHAR_ENCODING_NONE);
  if (buffer == nullptr) return nullptr;
  xmlParserInputPtr input = xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE);
  if (input == nullptr) {
    xmlFreeParserInputBuffer(buffer);
    return nullptr;
  }
  // The location is the base against which the document's own schemaLocations resolve.
  input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  if (t_building && context != nullptr && context->sax != nullptr && context->sax->characters == xmlSAX2Characters) {
    context->sax->characters = characters_without_layout;
  }
  return input;
}

}  // namespace

std::string_view schema_kind_label(SchemaKind kind) { return kKinds[static_cast<std::size_t>(kind)].label; }

std::string_view schema_kind_root_path(SchemaKind kind) { return kKinds[static_cast<std::size_t>(kind)].root_path; }

std::span<const EmbeddedSchema> embedded_schemas() {
  static const std::array<EmbeddedSchema, 20> catalogue = make_catalogue();
  return catalogue;
}

Result<std::string> Embedded::resolve(std::string_view location) const {
  std::size_t cut = location.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? location : location.substr(cut + 1);
  for (const EmbeddedSchema& entry : embedded_schemas()) {
    if (entry.file_name == name) return std::string(entry.text);
  }
  return make_error(fill(messages::kNotEmbedded, {location}));
}

void SchemaSetDeleter::operator()(_xmlSchema* schema) const { xmlSchemaFree(schema); }

void install_schema_resolver() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // libxml2 fills its table of built-in types on the first schema build without a lock;
    // filled here, once, builds of several kinds may run on several threads.
    xmlSchemaInitTypes();
    xmlSetExternalEntityLoader(embedded_entity_loader);
  });
}

Result<CompiledSchemaSet> build_schema_set(SchemaKind kind) {
  install_schema_resolver();
  std::string location = std::string(kSchemaLocationPrefix) + std::string(schema_kind_root_path(kind));
  t_refused_location.reset();

  ErrorCollector errors;
  CompiledSchemaSet schema;
  {
    ScopedErrorCapture capture(errors);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(location.c_str());
    if (parser != nullptr) {
      xmlSchemaSetParserStructuredErrors(parser, ErrorCollector::handler, &errors);
      t_building = true;
      schema.reset(xmlSchemaParse(parser));
      t_building = false;
      xmlSchemaFreeParserCtxt(parser);
    }
  }

  std::optional<std::string> refused = std::move(t_refused_location);
  t_refused_location.reset();
  if (schema && !refused) return schema;
  std::string reason = refused ? *refused : errors.first_error_text().value_or(std::string(messages::kUnknownBuildError));
  return make_error(fill(messages::kBuildFailed, {schema_kind_label(kind), reason}));
}

}  // namespace quorvel::xsd
