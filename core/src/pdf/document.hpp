// The loaded PDF as the checks see it: qpdf's document with its trailer, catalog, object
// table and our own page list, and the few safe operations on values that every reading
// step uses. No operation here throws: a qpdf error reads as a missing value.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pdf {

using Handle = QPDFObjectHandle;

struct Document {
  std::unique_ptr<QPDF> qpdf;
  Handle trailer;
  std::optional<Handle> catalog;  // none when the reader gives no catalog
  std::vector<Handle> pages;      // in page order
  std::vector<QPDFObjGen> object_ids;  // the object table, ascending by (number, generation)
  // Stored lengths already measured: a stream named a thousand times is measured once.
  mutable std::map<QPDFObjGen, std::size_t> stored_sizes;
};

// qpdf keeps every warning until asked for them; nobody reads them here, so they are
// dropped now and then, or a file of millions of broken objects would fill the memory.
void drop_warnings(QPDF& q);

// The kind of a value, reference followed; a value that cannot be resolved is null.
qpdf_object_type_e kind_of(Handle value);
bool is_dict(Handle value);       // a dictionary, not a stream
bool is_dict_like(Handle value);  // a dictionary or a stream
// The dictionary of a dictionary or a stream (the value itself for a dictionary).
Handle dict_of(Handle value);

// Whether the dictionary (or stream dictionary) has the key, whatever its value: qpdf
// hides keys whose value is null or a reference that leads nowhere.
bool has_key(Handle dict, std::string_view key);
// The value of a key as written (null when absent); qpdf follows references lazily, so
// the value's kind is the followed one.
Handle entry(Handle dict, std::string_view key);
// resolved_entry: the value with references followed, none when the key is absent.
std::optional<Handle> resolved_entry(Handle dict, std::string_view key);
// Whether the value is written as an indirect reference.
bool is_reference(Handle value);
// The value of a key only when it is written directly, not as a reference (else null).
Handle direct_entry(Handle dict, std::string_view key);

// The dictionary by identity: the object if it is a dictionary (not a stream).
std::optional<Handle> dict_by_identity(const Document& doc, QPDFObjGen id);

// Name and string bytes (empty for other kinds).
std::string name_bytes(Handle value);
std::string string_bytes(Handle value);
bool is_text_object(Handle value);  // a name or a string
// The name's bytes read as UTF-8 with invalid sequences replaced; none for other kinds.
std::optional<std::string> name_text(Handle value);
// dict_name: the key's value followed, when it is a name, as text.
std::optional<std::string> dict_name(Handle dict, std::string_view key);
bool is_name(Handle value, std::string_view text);

// The texts of the names in an array's elements, each followed, in order.
std::vector<std::string> filter_names(Handle array);

struct Decoded {
  std::optional<std::string> bytes;  // none on failure
  bool cap_reached = false;          // the failure was the cap
};
// The stream content after all its filters, at most `cap` bytes; a stream without a
// Filter entry gives its stored content. Counts as decoded only when the filters were
// really applied and qpdf raised no warning on the way.
Decoded decode_stream(const Document& doc, Handle stream, std::size_t cap);
// The stored (undecoded) content: its length, and its first `max` bytes; neither
// copies more of the content than it gives.
std::size_t stored_size(const Document& doc, Handle stream);
std::string stored_prefix(Handle stream, std::size_t max);

}  // namespace quorvel::pdf
