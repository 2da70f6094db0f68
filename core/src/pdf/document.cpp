// Safe access to qpdf's values: every call that may resolve an object is guarded, so a
// damaged object reads as null instead of an exception escaping into the checks.
#include "pdf/document.hpp"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "pdf/qpdf_filters.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::pdf {
namespace {

// Collects decoded bytes up to a cap.
class CappedSink : public Pipeline {
 public:
  explicit CappedSink(std::size_t cap) : Pipeline("capped sink", nullptr), cap_(cap) {}
  void write(const unsigned char* data, std::size_t len) override {
    if (len > cap_ - out.size()) {
      over = true;
      throw std::runtime_error("decoded stream data exceeds its size limit");
    }
    out.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  std::string out;
  bool over = false;

 private:
  std::size_t cap_;
};

// Receives a stream's stored bytes: counts them all, or keeps the first `max` and then
// stops the piping.
class StoredBytes : public Pipeline {
 public:
  StoredBytes(std::size_t max, bool keep) : Pipeline("stored bytes", nullptr), max_(max), keep_(keep) {}
  void write(const unsigned char* data, std::size_t len) override {
    seen += len;
    if (!keep_) return;
    out.append(reinterpret_cast<const char*>(data), std::min(len, max_ - out.size()));
    if (out.size() == max_) throw std::runtime_error("enough stored bytes");
  }
  void finish() override {}
  std::string out;
  std::size_t seen = 0;

 private:
  std::size_t max_;
  bool keep_;
};

void pipe_stored(Handle stream, StoredBytes& sink) {
  try {
    bool filtered = false;
    stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_none, true, false);
  } catch (const std::exception&) {
  }
}

}  // namespace

void drop_warnings(QPDF& q) {
  if (q.numWarnings() > 1000) q.getWarnings();
}

qpdf_object_type_e kind_of(Handle value) {
  try {
    return value.getTypeCode();
  } catch (const std::exception&) {
    return ::ot_null;
  }
}

bool is_dict(Handle value) { return kind_of(value) == ::ot_dictionary; }
bool is_dict_like(Handle value) {
  auto k = kind_of(value);
  return k == ::ot_dictionary || k == ::ot_stream;
}

Handle dict_of(Handle value) {
  try {
    if (kind_of(value) == ::ot_stream) return value.getDict();
  } catch (const std::exception&) {
    return Handle::newNull();
  }
  return value;
}

bool has_key(Handle dict, std::string_view key) {
  Handle d = dict_of(dict);
  if (!is_dict(d)) return false;
  try {
    std::string k(key);
    if (d.hasKey(k)) return true;
    // qpdf answers an absent key with a new null object each time but a present one with
    // the value it holds, so a key with a null value gives the same object twice. Copying
    // the dictionary to look would cost its whole size on every lookup.
    return d.getKey(k).isSameObjectAs(d.getKey(k));
  } catch (const std::exception&) {
    return false;
  }
}

Handle entry(Handle dict, std::string_view key) {
  Handle d = dict_of(dict);
  if (!is_dict(d)) return Handle::newNull();
  try {
    return d.getKey(std::string(key));
  } catch (const std::exception&) {
    return Handle::newNull();
  }
}

std::optional<Handle> resolved_entry(Handle dict, std::string_view key) {
  if (!has_key(dict, key)) return std::nullopt;
  return entry(dict, key);
}

bool is_reference(Handle value) {
  try {
    return value.isIndirect();
  } catch (const std::exception&) {
    return false;
  }
}

Handle direct_entry(Handle dict, std::string_view key) {
  Handle v = entry(dict, key);
  return is_reference(v) ? Handle::newNull() : v;
}

std::optional<Handle> dict_by_identity(const Document& doc, QPDFObjGen id) {
  try {
    Handle h = doc.qpdf->getObject(id);
    if (is_dict(h)) return h;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::string name_bytes(Handle value) {
  if (kind_of(value) != ::ot_name) return {};
  try {
    return value.getName();
  } catch (const std::exception&) {
    return {};
  }
}

// qpdf writes names with their leading slash and with "#xx" escapes already decoded.
std::optional<std::string> name_text(Handle value) {
  if (kind_of(value) != ::ot_name) return std::nullopt;
  std::string n = name_bytes(value);
  if (!n.empty() && n[0] == '/') n.erase(0, 1);
  return platform::text::utf8_lossy(n);
}

std::string string_bytes(Handle value) {
  if (kind_of(value) != ::ot_string) return {};
  try {
    return value.getStringValue();
  } catch (const std::exception&) {
    return {};
  }
}

bool is_text_object(Handle value) {
  auto k = kind_of(value);
  return k == ::ot_name || k == ::ot_string;
}

std::optional<std::string> dict_name(Handle dict, std::string_view key) { return name_text(entry(dict, key)); }

bool is_name(Handle value, std::string_view text) {
  auto n = name_text(value);
  return n && *n == text;
}

std::vector<std::string> filter_names(Handle array) {
  std::vector<std::string> out;
  if (kind_of(array) != ::ot_array) return out;
  try {
    int n = array.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      if (auto t = name_text(array.getArrayItem(i))) out.push_back(std::move(*t));
    }
  } catch (const std::exception&) {
  }
  return out;
}

Decoded decode_stream(const Document& doc, Handle stream, std::size_t cap) {
  if (kind_of(stream) != ::ot_stream) return {};
  if (!has_key(stream, "/Filter")) {
    if (stored_size(doc, stream) > cap) return Decoded{std::nullopt, true};
    return Decoded{stored_prefix(stream, cap), false};
  }
  StreamCapScope scope(cap);
  CappedSink sink(cap);
  std::size_t warnings_before = doc.qpdf->numWarnings();
  bool filtered = false;
  bool ok = false;
  try {
    ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_specialized, false, false);
  } catch (const std::exception&) {
    ok = false;
  }
  bool reached = sink.over || decode_cap_reached();
  bool warned = doc.qpdf->numWarnings() != warnings_before;
  if (warned) doc.qpdf->getWarnings();  // only the count mattered
  if (!ok || !filtered || reached || warned) return Decoded{std::nullopt, reached};
  // Decoded contents may be kept for the whole run (embedded files): without the spare
  // capacity of their growth.
  sink.out.shrink_to_fit();
  return Decoded{std::move(sink.out), false};
}

std::size_t stored_size(const Document& doc, Handle stream) {
  if (kind_of(stream) != ::ot_stream) return 0;
  QPDFObjGen id = stream.getObjGen();
  if (auto it = doc.stored_sizes.find(id); it != doc.stored_sizes.end()) return it->second;
  StoredBytes counter(0, false);
  pipe_stored(stream, counter);
  doc.stored_sizes[id] = counter.seen;
  return counter.seen;
}

std::string stored_prefix(Handle stream, std::size_t max) {
  StoredBytes keeper(max, true);
  pipe_stored(stream, keeper);
  return std::move(keeper.out);
}

}  // namespace quorvel::pdf
