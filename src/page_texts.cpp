// Reading the page texts. The JSON is walked as events, so a hostile file (deep nesting,
// huge arrays of other values) is refused at its first wrong token without a tree.
#include "page_texts.hpp"

#include <cstddef>
#include <iterator>

#include <nlohmann/json.hpp>

#include "file_reading.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::app {
namespace {

constexpr std::uint64_t kPageFileLimit = 256 * kMiB;

// A byte iterator that records how far the JSON reader has read, so that a refusal from
// inside the event handler can name its line and column as the reader's own errors do.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** furthest_;
};

// " at line L column C" for the bytes read so far (lines counted from 1, the column in
// bytes of the current line).
std::string position_text(std::string_view read) {
  std::size_t line_start = read.rfind('\n');
  std::size_t lines = 1;
  for (char c : read) lines += c == '\n' ? 1 : 0;
  std::size_t column = line_start == std::string_view::npos ? read.size() : read.size() - line_start - 1;
  return " at line " + std::to_string(lines) + " column " + std::to_string(column);
}

// Accepts exactly one array of strings; anything else stops the parse with a reason.
class PageTextsReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> texts;
  std::string reason;
  bool wrong_type = false;  // the reason is our own (the reader's errors carry their position)

  bool null() override { return wrong("null"); }
  bool boolean(bool) override { return wrong("a boolean"); }
  bool number_integer(number_integer_t) override { return wrong("a number"); }
  bool number_unsigned(number_unsigned_t) override { return wrong("a number"); }
  bool number_float(number_float_t, const string_t&) override { return wrong("a number"); }
  bool string(string_t& value) override {
    if (!in_array_) return wrong("a string");
    ++count_;
    if (texts.size() < kMaxPageTexts) texts.push_back(std::move(value));
    return true;
  }
  bool binary(binary_t&) override { return wrong("binary data"); }
  bool start_object(std::size_t) override { return wrong("an object"); }
  bool key(string_t&) override { return wrong("an object"); }
  bool end_object() override { return wrong("an object"); }
  bool start_array(std::size_t) override {
    if (in_array_ || done_) return wrong("an array");
    in_array_ = true;
    return true;
  }
  bool end_array() override {
    in_array_ = false;
    done_ = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    reason = error.what();
    return false;
  }

 private:
  bool wrong(std::string_view what) {
    wrong_type = true;
    reason = in_array_ ? "invalid type: " + std::string(what) + " at element " + std::to_string(count_ + 1) +
                             ", expected a string"
                       : "invalid type: " + std::string(what) + ", expected an array of strings";
    return false;
  }
  bool in_array_ = false;
  bool done_ = false;
  std::size_t count_ = 0;
};

}  // namespace

PageTextsOutcome parse_page_texts(std::string_view bytes) {
  if (!platform::text::is_valid_utf8(bytes)) return PageTextsFailure{"stream did not contain valid UTF-8"};
  // The JSON reader would skip a byte-order mark without a word; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return PageTextsFailure{"expected value at line 1 column 1 (byte-order mark is not allowed)"};
  }
  PageTextsReader reader;
  const char* furthest = bytes.data();
  CountingIterator first(bytes.data(), &furthest);
  CountingIterator last(bytes.data() + bytes.size(), &furthest);
  bool ok = nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true, false);
  if (!ok && reader.reason.empty()) return PageTextsFailure{"invalid JSON"};
  if (!ok && reader.wrong_type) {
    reader.reason += position_text(bytes.substr(0, static_cast<std::size_t>(furthest - bytes.data())));
  }
  if (!ok) return PageTextsFailure{reader.reason};
  // The JSON reader takes a NUL byte outside a string for the end of the input; inside the
  // array it fails at it, so a NUL in an accepted text stands after the array, where
  // nothing may follow.
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    return PageTextsFailure{"trailing characters: a NUL byte after the array" + position_text(bytes.substr(0, nul + 1))};
  }
  return std::move(reader.texts);
}

PageTextsOutcome read_page_texts(const std::string& path) {
  // Page texts may come from a pipe ("--pages /dev/stdin", "--pages <(...)") or another
  // character device; their reading is bounded like that of a file.
  FileReadOutcome read = read_file_bounded(path, kPageFileLimit, Streams::accepted);
  if (auto* failure = std::get_if<FileReadFailure>(&read)) {
    switch (failure->kind) {
      case FileReadFailure::Kind::system:
        return PageTextsFailure{failure->system_text};
      case FileReadFailure::Kind::not_regular:
        // A directory gives the system's text, as reading it would; a socket is refused.
        return PageTextsFailure{failure->system_text.empty() ? "not a regular file" : failure->system_text};
      case FileReadFailure::Kind::too_large:
        return PageTextsFailure{"file is larger than 256 MB"};
    }
  }
  return parse_page_texts(std::get<std::string>(read));
}

}  // namespace quorvel::app
