// The three expression rewrites. None parses XPath: they know where string literals
// are and which characters can belong to a name, nothing more.
#include "schematron/rewrite.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace quorvel::schematron {
namespace {

// Prepares the XPath texts of a loaded schema in place by scanning characters, with no syntax
// tree. prepare_expressions drives the work: it first gives context calls their argument
// everywhere, then turns calls of schema functions into calls through variables, and lastly
// threads $self through functions that call themselves. Each later step searches for text the
// earlier one wrote, so the order matters. The scanners track the open quote character; a doubled
// quote inside a literal closes and reopens it, which leaves the state right.
bool is_quote(char c) { return c == '\'' || c == '"'; }

// "$" counts as a name character so that a name already written as a variable, such as $f(, is not
// taken for a plain call and given a second "$".
bool is_name_character(char32_t cp) {
  return cp == '$' || cp == '-' || cp == '.' || cp == ':' || cp == '_' || platform::text::is_alphabetic(cp) ||
         platform::text::is_numeric(cp);
}

// The code point that ends just before byte `pos`.
char32_t code_point_before(std::string_view text, std::size_t pos) {
  // Needs pos of at least 1. Steps back over UTF-8 continuation bytes, four bytes at most, so that
  // a non-ASCII letter before a name is judged whole.
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return platform::text::decode_utf8_at(text, start).cp;
}

// One pass from left to right that never searches the inserted text, so `to` may contain `from`.
// `from` must not be empty, or the position would not advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(text, pos, at - pos).append(to);
  }
  out.append(text, pos);
  text = std::move(out);
}

// Runs `apply` on one expression text of every kind the rewrites touch, in the order
// of the preparation pass: global values, then per rule context, lets and tests.
template <class Apply>
void for_each_rule_expression(CompiledSchema& schema, Apply apply) {
  for (SchemaVariable& variable : schema.variables) apply(variable.value);
  for (Pattern& pattern : schema.patterns) {
    for (SchematronRule& rule : pattern) {
      apply(rule.context);
      for (SchemaVariable& let : rule.lets) apply(let.value);
      for (Assertion& assertion : rule.assertions) apply(assertion.test);
    }
  }
}

}  // namespace

std::string normalize_context_calls(std::string_view text) {
  std::string out;
  std::string pending;
  char quote = 0;
  // Replacements run only on the text collected between literals, so normalize-space() =
  // 'string-length()' becomes normalize-space(string(.)) = 'string-length()'.
  auto flush = [&] {
    replace_all(pending, "normalize-space()", "normalize-space(string(.))");
    replace_all(pending, "string-length()", "string-length(string(.))");
    out += pending;
    pending.clear();
  };
  for (char c : text) {
    if (quote != 0) {
      out.push_back(c);
      if (c == quote) quote = 0;
    } else if (is_quote(c)) {
      flush();
      out.push_back(c);
      quote = c;
    } else {
      pending.push_back(c);
    }
  }
  flush();
  return out;
}

std::string rewrite_function_calls(std::string_view text, const std::vector<SchemaFunction>& functions) {
  std::string current(text);
  // Each function gets its own pass over the result of the pass before. With name f and item name
  // g, my-f(f(1)) becomes my-f($g(1)): the "-" before the first f( shows that it ends a longer
  // name.
  for (const SchemaFunction& function : functions) {
    std::string pattern = function.name + "(";
    std::string replacement = "$" + function.item_name + "(";
    std::string out;
    out.reserve(current.size());
    char quote = 0;
    for (std::size_t i = 0; i < current.size();) {
      if (std::string_view(current).substr(i).starts_with(pattern)) {
        bool at_boundary = i == 0 || !is_name_character(code_point_before(current, i));
        // A match inside a literal or a longer name is copied unchanged and skipped as a whole.
        out += quote == 0 && at_boundary ? replacement : pattern;
        i += pattern.size();
        continue;
      }
      char c = current[i++];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (is_quote(c)) {
        quote = c;
      }
      out.push_back(c);
    }
    current = std::move(out);
  }
  return current;
}

std::string rewrite_self_calls(std::string_view body, std::string_view item_name) {
  std::string pattern = "$" + std::string(item_name) + "(";
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = body.find(pattern, pos);
    if (at == std::string_view::npos) {
      out.append(body.substr(pos));
      return out;
    }
    out.append(body.substr(pos, at - pos)).append("$self(");
    std::size_t args_start = at + pattern.size();
    std::size_t i = args_start;
    int depth = 1;
    char quote = 0;
    bool closed = false;
    // Looks for the parenthesis that closes this call; nested ones raise the depth and those in
    // literals do not count.
    for (; i < body.size(); ++i) {
      char c = body[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (is_quote(c)) {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 1) {
          closed = true;
          break;
        }
        --depth;
      }
    }
    // If the call is never closed, the arguments run to the end of the body.
    std::string_view args = body.substr(args_start, i - args_start);
    if (args.empty()) {
      out.append("$self)");
    } else {
      // The arguments may hold further self calls, hence the recursion: for item name f, $f($f(1)
      // + 2) becomes $self($self(1, $self) + 2, $self).
      out.append(rewrite_self_calls(args, item_name)).append(", $self)");
    }
    pos = closed ? i + 1 : body.size();
  }
}

void prepare_expressions(CompiledSchema& schema) {
  for (SchemaFunction& function : schema.functions) function.body = normalize_context_calls(function.body);
  for_each_rule_expression(schema, [](std::string& text) { text = normalize_context_calls(text); });

  const std::vector<SchemaFunction> functions = schema.functions;
  for (SchemaFunction& function : schema.functions) {
    function.body = rewrite_function_calls(function.body, functions);
    // Recursion shows only after the call rewrite, when a function's own name has become its item
    // name. The parameter goes last because rewrite_self_calls appends $self as the last argument.
    if (function.body.find("$" + function.item_name + "(") != std::string::npos) {
      function.body = rewrite_self_calls(function.body, function.item_name);
      function.params.push_back(FunctionParam{"self", std::nullopt});
    }
  }
  for_each_rule_expression(schema, [&functions](std::string& text) { text = rewrite_function_calls(text, functions); });
}

}  // namespace quorvel::schematron
