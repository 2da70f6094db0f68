// decode_attachment: the Base64 content of an embedded attachment, its size and digest.
// The display value and the parse warning name the file the way a reader recognises it.
#include "platform/codec/base64.hpp"
#include "platform/text/unicode.hpp"
#include "ubl/fields.hpp"
#include "ubl/messages.hpp"
#include "xml/digest.hpp"
#include "lib/template_fill.hpp"

namespace quorvel::ubl {

void decode_attachment(Invoice& invoice, Attachment& attachment, xml::Node element, FieldList& fields) {
  const std::string content = platform::text::remove_white_space(element_text(element).value_or(""));
  const std::string display = quorvel::fill("{} ({})", {attachment.filename.value_or(std::string(messages::kEmbeddedFile)),
                                                    attachment.mime.value_or("")});
  record_field(fields, "BT-125", display, element);
  std::optional<std::string> bytes = platform::codec::decode_base64(content);
  if (!bytes) {
    invoice.parseWarnings.push_back(quorvel::fill(messages::kAttachmentUndecodable, {display}));
    return;
  }
  attachment.size = bytes->size();
  attachment.sha256 = xml::sha256_hex(*bytes);
  attachment.hasContent = true;
  invoice.attachmentContents.push_back(std::move(*bytes));
}

}  // namespace quorvel::ubl
