// A lexer of content streams that hands out operators only: operands other than names
// are skipped, nested strings and inline image data included, so a byte that merely
// looks like "rg" inside a string or an image is never taken for an operator.
#include "pdfa/content_scan.hpp"

#include <cstddef>

namespace quorvel::pdfa {
namespace {

bool is_delimiter(char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}

enum class Token { end, name, word, open_array, close_array, open_dict, close_dict, other };

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  // The next token; `text` is a name without its slash or a word (number, operator).
  Token next(std::string_view& text) {
    skip_white_and_comments();
    if (i_ >= s_.size()) return Token::end;
    char c = s_[i_];
    if (c == '/') {
      std::size_t start = ++i_;
      while (i_ < s_.size() && !is_pdf_white(s_[i_]) && !is_delimiter(s_[i_])) ++i_;
      text = s_.substr(start, i_ - start);
      return Token::name;
    }
    if (c == '(') {
      skip_literal_string();
      return Token::other;
    }
    if (c == '<') {
      if (i_ + 1 < s_.size() && s_[i_ + 1] == '<') {
        i_ += 2;
        return Token::open_dict;
      }
      std::size_t close = s_.find('>', i_);
      i_ = close == std::string_view::npos ? s_.size() : close + 1;
      return Token::other;
    }
    if (c == '>') {
      i_ += (i_ + 1 < s_.size() && s_[i_ + 1] == '>') ? 2 : 1;
      return Token::close_dict;
    }
    if (c == '[' || c == ']') {
      ++i_;
      return c == '[' ? Token::open_array : Token::close_array;
    }
    if (is_delimiter(c)) {  // ')', '{', '}'
      ++i_;
      return Token::other;
    }
    std::size_t start = i_;
    while (i_ < s_.size() && !is_pdf_white(s_[i_]) && !is_delimiter(s_[i_])) ++i_;
    text = s_.substr(start, i_ - start);
    return Token::word;
  }

  // After the "ID" of an inline image: steps over its data up to and past the "EI"
  // that stands between white space and white space (or the end).
  void skip_image_data() {
    std::size_t from = i_ + 1;  // one white-space byte follows "ID"
    while (from < s_.size()) {
      std::size_t at = s_.find("EI", from);
      if (at == std::string_view::npos) break;
      bool before = at > 0 && is_pdf_white(s_[at - 1]);
      bool after = at + 2 >= s_.size() || is_pdf_white(s_[at + 2]) || is_delimiter(s_[at + 2]);
      if (before && after) {
        i_ = at + 2;
        return;
      }
      from = at + 1;
    }
    i_ = s_.size();
  }

 private:
  void skip_white_and_comments() { i_ = pdfa::skip_white_and_comments(s_, i_); }

  void skip_literal_string() {
    int depth = 0;
    for (; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '\\') {
        ++i_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++i_;
        return;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

bool is_operand_word(std::string_view w) {
  char c = w.empty() ? '0' : w[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || w == "true" || w == "false" || w == "null";
}

// The dictionary of an inline image, from after "BI" to past its data: the names of its
// colour space value are gathered.
void read_inline_image(Lexer& lexer, std::vector<std::string_view>& space) {
  bool key_next = true;
  bool in_space = false;
  int depth = 0;
  std::string_view text;
  for (Token t; (t = lexer.next(text)) != Token::end;) {
    if (t == Token::word && text == "ID" && depth == 0) {
      lexer.skip_image_data();
      return;
    }
    if (t == Token::open_array || t == Token::open_dict) {
      ++depth;
      continue;
    }
    if (t == Token::close_array || t == Token::close_dict) {
      if (depth > 0 && --depth == 0) {
        in_space = false;
        key_next = true;
      }
      continue;
    }
    if (depth > 0) {
      if (in_space && t == Token::name) space.push_back(text);
      continue;
    }
    if (key_next) {
      in_space = t == Token::name && (text == "CS" || text == "ColorSpace");
      key_next = false;
      continue;
    }
    if (in_space && t == Token::name) space.push_back(text);
    key_next = true;
    // An array value keeps in_space until it closes (handled above).
  }
}

}  // namespace

bool is_pdf_white(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::size_t skip_white_and_comments(std::string_view s, std::size_t at) {
  while (at < s.size()) {
    if (is_pdf_white(s[at])) {
      ++at;
    } else if (s[at] == '%') {
      while (at < s.size() && s[at] != '\n' && s[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

bool find_operator(std::string_view content, const std::function<bool(const ContentOperator&)>& visit) {
  Lexer lexer(content);
  ContentOperator op;
  std::string_view text;
  for (Token t; (t = lexer.next(text)) != Token::end;) {
    if (t == Token::name) {
      op.last_name = text;
      continue;
    }
    if (t != Token::word || is_operand_word(text)) continue;
    op.name = text;
    op.image_space.clear();
    if (text == "BI") read_inline_image(lexer, op.image_space);
    if (visit(op)) return true;
    op.last_name = {};
  }
  return false;
}

}  // namespace quorvel::pdfa
