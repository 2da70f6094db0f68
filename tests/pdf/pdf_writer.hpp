// A small writer of PDF files for tests: numbered objects written as given, a classic
// cross-reference table and a trailer. Broken files are made by editing its output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <map>
#include <string>
#include <string_view>

#include <zlib.h>

namespace quorvel::testing {

inline std::string deflate(std::string_view data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  return out.substr(0, len);  // without the spare capacity of the bound
}

class PdfWriter {
 public:
  // The body of object `num` (its text between "obj" and "endobj").
  void set(int num, std::string body) { objects_[num] = std::move(body); }
  int add(std::string body) {
    int num = next_++;
    set(num, std::move(body));
    return num;
  }
  int reserve() { return next_++; }
  // A stream object; `dict` is the inside of its dictionary without /Length.
  static std::string stream(std::string_view dict, std::string_view data) {
    return "<<" + std::string(dict) + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + std::string(data) +
           "\nendstream";
  }
  int add_stream(std::string_view dict, std::string_view data) { return add(stream(dict, data)); }

  std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // Inside of the trailer dictionary besides /Size, e.g. "/Root 1 0 R /ID [<00><00>]".
  std::string trailer;

  // Object `num` stored in object stream `stream` (written by finish_with_xref_stream).
  void set_compressed(int num, int stream, std::string body) { compressed_[num] = {stream, std::move(body)}; }

  // The same file with a cross-reference stream (object `xref_num`) instead of a table;
  // compressed objects go into their object streams, whose data is deflated unless
  // `objstm_data` replaces it (for bombs).
  std::string finish_with_xref_stream(int xref_num, std::string xref_data_override = "",
                                      std::string objstm_data_override = "") {
    std::map<int, std::vector<int>> by_stream;
    std::map<int, std::size_t> index_in_stream;
    for (const auto& [num, c] : compressed_) {
      index_in_stream[num] = by_stream[c.first].size();
      by_stream[c.first].push_back(num);
    }
    for (const auto& [stm, nums] : by_stream) {
      std::string head;
      std::string body;
      for (int n : nums) {
        head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
        body += compressed_[n].second + " ";
      }
      std::string data = objstm_data_override.empty() ? deflate(head + body) : objstm_data_override;
      set(stm, stream("/Type/ObjStm /Filter/FlateDecode /N " + std::to_string(nums.size()) + " /First " +
                          std::to_string(head.size()),
                      data));
    }
    std::string out = header;
    std::map<int, std::size_t> offsets;
    for (const auto& [num, body] : objects_) {
      offsets[num] = out.size();
      out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    int size = std::max({xref_num + 1, objects_.empty() ? 1 : objects_.rbegin()->first + 1,
                         compressed_.empty() ? 1 : compressed_.rbegin()->first + 1});
    std::string rows;
    auto row = [&](int type, std::uint32_t field2, std::uint16_t field3) {
      rows.push_back(static_cast<char>(type));
      for (int shift = 24; shift >= 0; shift -= 8) rows.push_back(static_cast<char>((field2 >> shift) & 0xFF));
      rows.push_back(static_cast<char>(field3 >> 8));
      rows.push_back(static_cast<char>(field3 & 0xFF));
    };
    std::size_t xref_offset = out.size();
    offsets[xref_num] = xref_offset;
    for (int n = 0; n < size; ++n) {
      if (auto c = compressed_.find(n); c != compressed_.end()) {
        row(2, static_cast<std::uint32_t>(c->second.first), static_cast<std::uint16_t>(index_in_stream[n]));
      } else if (auto o = offsets.find(n); o != offsets.end()) {
        row(1, static_cast<std::uint32_t>(o->second), 0);
      } else {
        row(0, 0, n == 0 ? 65535 : 0);
      }
    }
    std::string data = xref_data_override.empty() ? rows : xref_data_override;
    std::string filter = xref_data_override.empty() ? "" : " /Filter/FlateDecode";
    out += std::to_string(xref_num) + " 0 obj\n" +
           stream("/Type/XRef /W [1 4 2] /Size " + std::to_string(size) + filter + " " + trailer, data) +
           "\nendobj\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
    return out;
  }

  std::string finish() const {
    std::string out = header;
    std::map<int, std::size_t> offsets;
    int size = 1;
    for (const auto& [num, body] : objects_) {
      offsets[num] = out.size();
      out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
      size = std::max(size, num + 1);
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n) {
      char line[32];
      auto it = offsets.find(n);
      if (it == offsets.end()) {
        std::snprintf(line, sizeof line, "0000000000 65535 f \n");
      } else {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
      }
      out += line;
    }
    out += "trailer\n<</Size " + std::to_string(size) + " " + trailer + ">>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
  }

 private:
  std::map<int, std::string> objects_;
  std::map<int, std::pair<int, std::string>> compressed_;
  int next_ = 1;
};


}  // namespace quorvel::testing
