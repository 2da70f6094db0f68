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

struct Length {
  std::optional<long long> direct;
  std::optional<QPDFObjGen> ref;
};

// The /Length of a dictionary text: "n" or "n g R".
std::optional<Length> length_in(std::string_view dict) {
  std::size_t at = dict.find("/Length");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t pos = at + 7;
  auto first = integer_at(dict, pos);
  if (!first) return Length{};
  std::size_t after_first = pos;
  auto second = integer_at(dict, pos);
  pos = skip_space(dict, pos);
  if (second && pos < dict.size() && dict[pos] == 'R' && *first <= 0x7FFFFFFF && *second <= 0xFFFF) {
    return Length{std::nullopt, QPDFObjGen(static_cast<int>(*first), static_cast<int>(*second))};
  }
  (void)after_first;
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

}  // namespace

LoadScan scan_for_loading(QPDF& q, std::string_view bytes) {
  LoadScan scan;
  std::map<QPDFObjGen, std::size_t> offset_of;
  std::vector<std::size_t> offsets;
  for (const auto& [id, e] : q.getXRefTable()) {
    ++scan.entries;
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
  for (const auto& [id, offset] : offset_of) {
    std::string_view region = region_of(offset);
    std::size_t kw = region.find("stream");
    if (kw == std::string_view::npos) continue;
    auto length = length_in(region.substr(0, kw));
    if (length && length->ref) scan.needs[id] = *length->ref;
    long long n = -1;
    if (length && length->direct) n = *length->direct;
    if (length && length->ref) {
      auto target = offset_of.find(*length->ref);
      if (target != offset_of.end()) n = integer_object(region_of(target->second)).value_or(-1);
    }
    std::size_t data = kw + 6;
    if (region.substr(data, 2) == "\r\n") {
      data += 2;
    } else if (data < region.size() && (region[data] == '\n' || region[data] == '\r')) {
      data += 1;
    }
    std::size_t start = offset + data;
    bool good = n >= 0 && static_cast<unsigned long long>(n) <= bytes.size() - std::min(start, bytes.size());
    if (good) {
      std::size_t end = skip_space(bytes, start + static_cast<std::size_t>(n));
      good = bytes.substr(end, 9) == "endstream";
    }
    if (!good) ++scan.bad_lengths;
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
