// A small writer of PDF files for tests: numbered objects written as given, a classic
// cross-reference table and a trailer. Broken files are made by editing its output.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include <zlib.h>

namespace quorvel::testing {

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
  int next_ = 1;
};

inline std::string deflate(std::string_view data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(len);
  return out;
}

}  // namespace quorvel::testing
