// A plain scan of each object's bytes for its stream length, to give qpdf its objects in
// an order where every length is already known, and to foresee qpdf's repair of wrong
// lengths, which costs a pass over the whole cross-reference table per stream. The scan
// is a hint: a wrong guess changes only the order or the cost estimate, never a value.
#include "pdf/load_order.hpp"

#include "pdf/document.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <vector>

namespace quorvel::pdf {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

std::size_t skip_space(std::string_view b, std::size_t pos) {
  while (pos < b.size() && is_space(b[pos])) ++pos;
  return pos;
}

std::optional<long long> integer_at(std::string_view b, std::size_t& pos) {
  pos = skip_space(b, pos);
  std::size_t start = pos;
  long long v = 0;
  while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9' && pos - start < 12) v = v * 10 + (b[pos++] - '0');
  if (pos == start) return std::nullopt;
  return v;
}

// How far past a position the scan looks for the next token: white space longer than
// this is taken as no token, so no stretch of the file is read more than once per object.
constexpr std::size_t kNearby = 256;

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Past a literal string that opens at `pos`: nested parentheses balance, a backslash
// escapes the next byte.
std::size_t skip_literal_string(std::string_view b, std::size_t pos) {
  int depth = 0;
  for (; pos < b.size(); ++pos) {
    if (b[pos] == '\\') {
      ++pos;
    } else if (b[pos] == '(') {
      ++depth;
    } else if (b[pos] == ')' && --depth == 0) {
      return pos + 1;
    }
  }
  return pos;
}

struct StreamDict {
  std::string_view length_value;  // the text after the dictionary's own /Length key, if it has one
  std::size_t data = 0;           // where the stream data begins, from the region's start
};

// The dictionary of a stream object at the start of `region`, when the object is one: after
// "obj" a dictionary, its closing ">>", white space, the keyword "stream" and an end of line.
// Strings, comments and nested dictionaries are passed over, so a key or a string that
// merely holds the word "stream" makes no stream.
std::optional<StreamDict> stream_dict(std::string_view region) {
  // The first "obj" after white space: not the tail of an "endobj" that a misplaced
  // offset lets the region begin with.
  std::size_t pos = region.find("obj");
  while (pos != std::string_view::npos && (pos == 0 || !is_space(region[pos - 1]))) pos = region.find("obj", pos + 3);
  if (pos == std::string_view::npos) return std::nullopt;
  pos = skip_space(region, pos + 3);
  if (region.substr(pos, 2) != "<<") return std::nullopt;
  StreamDict found;
  int depth = 0;
  while (pos < region.size()) {
    char c = region[pos];
    if (region.substr(pos, 2) == "<<") {
      ++depth;
      pos += 2;
    } else if (region.substr(pos, 2) == ">>") {
      pos += 2;
      if (--depth == 0) break;
    } else if (c == '(') {
      pos = skip_literal_string(region, pos);
    } else if (c == '<') {  // a hex string
      std::size_t close = region.find('>', pos);
      pos = close == std::string_view::npos ? close : close + 1;
    } else if (c == '%') {
      pos = region.find_first_of("\r\n", pos);
    } else if (c == '/') {
      std::size_t name_end = pos + 1;
      while (name_end < region.size() && !is_space(region[name_end]) && !is_delimiter(region[name_end])) ++name_end;
      if (depth == 1 && found.length_value.empty() && region.substr(pos, name_end - pos) == "/Length") {
        found.length_value = region.substr(name_end);
      }
      pos = name_end;
    } else {
      ++pos;
    }
  }
  if (depth != 0 || pos > region.size()) return std::nullopt;
  pos = skip_space(region, pos);
  if (region.substr(pos, 6) != "stream") return std::nullopt;
  pos += 6;
  if (region.substr(pos, 2) == "\r\n") {
    found.data = pos + 2;
  } else if (pos < region.size() && (region[pos] == '\n' || region[pos] == '\r')) {
    found.data = pos + 1;
  } else {
    return std::nullopt;
  }
  return found;
}

struct Length {
  std::optional<long long> direct;
  std::optional<QPDFObjGen> ref;
};

// The value of a /Length key: "n" or "n g R".
Length length_in(std::string_view value) {
  std::size_t pos = 0;
  auto first = integer_at(value, pos);
  if (!first) return Length{};
  auto second = integer_at(value, pos);
  pos = skip_space(value, pos);
  if (second && pos < value.size() && value[pos] == 'R' && *first <= 0x7FFFFFFF && *second <= 0xFFFF) {
    return Length{std::nullopt, QPDFObjGen(static_cast<int>(*first), static_cast<int>(*second))};
  }
  return Length{first, std::nullopt};
}

// The integer that an uncompressed object holds ("n g obj 123 endobj"), if it is one.
std::optional<long long> integer_object(std::string_view region) {
  std::size_t pos = 0;
  if (!integer_at(region, pos) || !integer_at(region, pos)) return std::nullopt;
  pos = skip_space(region, pos);
  if (region.substr(pos, 3) != "obj") return std::nullopt;
  pos += 3;
  auto v = integer_at(region, pos);
  pos = skip_space(region, pos);
  if (!v || region.substr(pos, 6) != "endobj") return std::nullopt;
  return v;
}

// Backwards from "obj": white space, a generation, white space, an object number. The
// look back is bounded, so the count costs one pass over the bytes.
constexpr std::size_t kLookBack = 64;
// What a piece leaves for the next: the look back of a keyword that starts in its last
// three bytes, whose end or following byte is still to come.
constexpr std::size_t kTail = kLookBack + 3;

// The headers whose "obj" starts in [from, until) of `text`, looking back no further than
// its start. A keyword that ends where `text` ends counts only at the end of the file:
// otherwise the byte after it is not known yet.
std::size_t count_headers_in(std::string_view text, std::size_t from, std::size_t until, bool file_ends) {
  auto back_over = [&](std::size_t pos, std::size_t floor, bool digits) {
    std::size_t start = pos;
    while (pos > floor && (digits ? text[pos - 1] >= '0' && text[pos - 1] <= '9' : is_space(text[pos - 1]))) --pos;
    return start - pos;
  };
  std::size_t count = 0;
  for (std::size_t at = text.find("obj", from); at < until; at = text.find("obj", at + 3)) {
    std::size_t after = at + 3;
    if (after == text.size() && !file_ends) break;
    if (after < text.size() && !is_space(text[after]) && !is_delimiter(text[after])) continue;
    std::size_t floor = at > kLookBack ? at - kLookBack : 0;
    std::size_t pos = at;
    bool header = true;
    for (bool digits : {false, true, false, true}) {
      std::size_t n = back_over(pos, floor, digits);
      header = header && n > 0;
      pos -= n;
    }
    if (header) ++count;
  }
  return count;
}

}  // namespace

void ObjectHeaderCounter::add(std::string_view piece) {
  // The keywords that start in the kept tail or in the piece's first kLookBack bytes are
  // counted on the tail joined with the piece's head, so that their look back and a
  // keyword split between the two are seen whole; the rest are counted on the piece.
  std::string joined = tail_;
  joined.append(piece.substr(0, kTail));
  count_ += count_headers_in(joined, undecided_, tail_.size() + kLookBack, false);
  if (piece.size() > kLookBack) count_ += count_headers_in(piece, kLookBack, std::string_view::npos, false);
  if (piece.size() >= kTail) {
    tail_.assign(piece.substr(piece.size() - kTail));
  } else {
    tail_.append(piece);
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
  }
  undecided_ = tail_.size() - std::min<std::size_t>(tail_.size(), 3);
}

std::size_t ObjectHeaderCounter::finish() const {
  return count_ + count_headers_in(tail_, undecided_, std::string_view::npos, true);
}

std::size_t count_object_headers(std::string_view bytes) {
  ObjectHeaderCounter counter;
  counter.add(bytes);
  return counter.finish();
}

LoadScan scan_for_loading(QPDF& q, std::string_view bytes) {
  LoadScan scan;
  std::map<QPDFObjGen, std::size_t> offset_of;
  std::vector<std::size_t> offsets;
  const std::map<QPDFObjGen, QPDFXRefEntry> table = q.getXRefTable();  // a copy: taken once
  scan.entries = table.size();
  if (scan.entries > kMaxPdfObjects) return scan;
  for (const auto& [id, e] : table) {
    if (e.getType() == 2) {
      scan.needs[id] = QPDFObjGen(e.getObjStreamNumber(), 0);
    } else if (e.getType() == 1 && e.getOffset() >= 0 && static_cast<std::size_t>(e.getOffset()) < bytes.size()) {
      offset_of[id] = static_cast<std::size_t>(e.getOffset());
      offsets.push_back(static_cast<std::size_t>(e.getOffset()));
    }
  }
  std::sort(offsets.begin(), offsets.end());
  // An object's bytes reach at most to the next object's start, so the scans together
  // read each byte of the file about once.
  auto region_of = [&](std::size_t offset) {
    auto next = std::upper_bound(offsets.begin(), offsets.end(), offset);
    std::size_t end = next == offsets.end() ? bytes.size() : *next;
    return bytes.substr(offset, end - offset);
  };
  // What one offset holds, found once however many entries name it: a hostile table could
  // name one long region a million times.
  struct StreamAt {
    std::optional<QPDFObjGen> length_ref;
    bool good = false;
  };
  std::map<std::size_t, std::optional<StreamAt>> at_offset;
  auto stream_at = [&](std::size_t offset) {
    auto dict = stream_dict(region_of(offset));
    if (!dict) return std::optional<StreamAt>();
    Length length = length_in(dict->length_value);
    long long n = length.direct.value_or(-1);
    if (length.ref) {
      auto target = offset_of.find(*length.ref);
      if (target != offset_of.end()) n = integer_object(region_of(target->second).substr(0, kNearby)).value_or(-1);
    }
    std::size_t start = offset + dict->data;
    bool good = n >= 0 && static_cast<unsigned long long>(n) <= bytes.size() - std::min(start, bytes.size());
    if (good) {
      std::size_t end = static_cast<std::size_t>(start + n);
      end = skip_space(bytes.substr(0, std::min(bytes.size(), end + kNearby)), end);
      good = bytes.substr(end, 9) == "endstream";
    }
    return std::optional<StreamAt>(StreamAt{length.ref, good});
  };
  for (const auto& [id, offset] : offset_of) {
    auto [it, fresh] = at_offset.try_emplace(offset);
    if (fresh) it->second = stream_at(offset);
    const std::optional<StreamAt>& stream = it->second;
    if (!stream) continue;
    if (stream->length_ref) scan.needs[id] = *stream->length_ref;
    if (!stream->good) ++scan.bad_lengths;
  }
  return scan;
}

void resolve_in_safe_order(QPDF& q, const LoadScan& scan) {
  std::set<QPDFObjGen> done;
  for (const auto& entry : scan.needs) {
    std::vector<QPDFObjGen> path;
    std::set<QPDFObjGen> on_path;
    QPDFObjGen cur = entry.first;
    while (!done.count(cur) && on_path.insert(cur).second) {
      path.push_back(cur);
      auto it = scan.needs.find(cur);
      if (it == scan.needs.end()) break;
      cur = it->second;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      try {
        q.getObject(*it).getTypeCode();
      } catch (const std::exception&) {
      }
      drop_warnings(q);
      done.insert(*it);
    }
  }
}

}  // namespace quorvel::pdf
