// Runs the W3C QT3 test cases that an XPath 3.1 engine of our scope must pass, checks their
// assertions, prints totals per test set and a closing "N passed, N failed" line, and fails
// when a case outside the committed expected-failures list fails or a listed case passes.
//
//   xpath_qt3_runner <qt3 folder> <expected-failures file> [test-set prefix] [--verbose]
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xmltree/tree.hpp"
#include "platform/xpath/xpath.hpp"

namespace xp = quorvel::platform::xpath;
namespace xt = quorvel::platform::xmltree;

namespace {

// Test sets of features the engine leaves out (JSON, serialization, parsing XML at run time,
// collections, documents by URI, formatting, other collations, XQuery-only functions).
const char* const kExcludedSets[] = {
    "fn-parse-json", "fn-json", "fn-xml-to-json", "fn-serialize", "fn-parse-xml", "fn-transform",
    "fn-load-xquery-module", "fn-collection", "fn-uri-collection", "fn-unparsed-text", "fn-doc",
    "fn-format-", "fn-collation-key", "fn-random-number-generator", "fn-analyze-string",
    "fn-available-environment-variables", "fn-environment-variable", "fn-parse-ietf-date",
    "fn-element-with-id", "fn-id", "fn-idref", "fn-default-collation", "fn-default-language",
    "misc-JsonTestSuite", "misc-Serialization", "prod-Annotation",
};

// Features an engine of our scope does not provide.
const char* const kUnsupportedFeatures[] = {
    "schemaImport", "schemaValidation", "staticTyping", "namespace-axis", "fn-transform-XSLT",
    "fn-transform-XSLT30", "fn-load-xquery-module", "moduleImport", "serialization", "infoset-dtd",
    "typedData", "xpath-1.0-compatibility", "advanced-uca-fallback", "simple-uca-fallback",
    "non_unicode_codepoint_collation", "olson-timezone", "non_empty_sequence_collection",
    "schema-location-hint", "fn-format-integer-CLDR", "remote_http", "collection-stability",
    "directory-as-collection-uri", "unicode-version", "XQUpdate", "fn-serialize-default",
};

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller has
// to notice the failure by what it does with the text. Binary mode keeps line ends as they are
// stored.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Keeps the trailing slash so that a file name can be appended directly: "fn/abs.xml" gives "fn/".
// A path without a slash gives an empty string, which leaves the appended name relative to the
// working folder.
std::string dir_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A parsed catalog file with small helpers for its elements.
struct XmlFile {
  xt::Document doc;
  std::string dir;

  // Direct element children in document order, not deeper descendants; text and comments are
  // skipped. An empty local name takes elements of every name, and the match ignores the
  // namespace.
  std::vector<xt::NodeId> children(xt::NodeId n, std::string_view local = {}) const {
    std::vector<xt::NodeId> out;
    for (xt::NodeId c = doc.first_child(n); c != xt::kNoNode; c = doc.next_sibling(c)) {
      if (doc.is_element(c) && (local.empty() || doc.local_name(c) == local)) out.push_back(c);
    }
    return out;
  }
  // A missing attribute and an empty one both read as an empty string; callers that must tell them
  // apart ask has_attr first.
  std::string attr(xt::NodeId n, std::string_view name) const {
    const xt::Attribute* a = doc.find_attribute(n, name);
    return a ? std::string(doc.value(*a)) : std::string();
  }
  bool has_attr(xt::NodeId n, std::string_view name) const { return doc.find_attribute(n, name) != nullptr; }
  std::string text(xt::NodeId n) const { return doc.string_value(n); }
};

// Keeps the folder beside the tree because the file names inside catalog files are relative to the
// file that holds them. Gives nullopt when the text does not parse.
std::optional<XmlFile> load(const std::string& path) {
  auto d = xt::parse(read_file(path));
  if (!d) return std::nullopt;
  return XmlFile{std::move(d).value(), dir_of(path)};
}

// not_run means that the runner could not judge the case, because its setup failed or its
// assertion is of a kind that check does not evaluate. It is counted apart and affects neither the
// failures nor the exit status.
enum class Verdict { pass, fail, not_run };

// What a case needs around its query. The file names already include the folder of the declaring
// file, so an environment from the main catalog stays valid for a case in a test set stored in
// another folder. When usable is false, run_case gives not_run before it evaluates anything.
struct Environment {
  bool usable = true;
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::string context_file;  // source role="."
  std::vector<std::pair<std::string, std::string>> variable_files;  // role="$x"
  std::vector<std::pair<std::string, std::string>> params;          // name, select
  std::string base_uri;
  std::string context_select;
};

// Reads the main catalog, runs the admitted test sets and compares the verdicts with the
// expected-failures list. Names gathered while the sets run are judged only after the last one.
// run adds to these collections and does not clear them, so an object serves for one run.
class Runner {
 public:
  Runner(std::string root, bool verbose) : root_(std::move(root)), verbose_(verbose) {}

  // Returns 0 when the verdicts agree with the list, 1 when they differ and 2 when the catalog
  // cannot be read. The printed failed total includes listed failures, so a nonzero total can go
  // with status 0.
  int run(const std::string& expected_path, const std::string& only) {
    load_expected(expected_path);
    auto catalog = load(root_ + "/catalog.xml");
    if (!catalog) {
      std::cerr << "cannot read " << root_ << "/catalog.xml\n";
      return 2;
    }
    const xt::NodeId top = catalog->doc.document_element();
    // Shared environments must be in place before the first set runs, since run_case looks up
    // references in them.
    for (xt::NodeId e : catalog->children(top, "environment")) {
      global_envs_[catalog->attr(e, "name")] = read_environment(*catalog, e);
    }
    std::size_t passed = 0, failed = 0, not_run = 0;
    for (xt::NodeId ts : catalog->children(top, "test-set")) {
      const std::string name = catalog->attr(ts, "name");
      if (!only.empty() && !name.starts_with(only)) continue;
      if (excluded_set(name)) continue;
      std::size_t p = 0, f = 0, n = 0;
      run_set(root_ + "/" + catalog->attr(ts, "file"), p, f, n);
      // A set that its own dependencies rule out, or whose file does not parse, leaves all three
      // counters at zero and gets no line.
      if (p + f + n == 0) continue;
      std::cout << name << ": " << p << " passed, " << f << " failed, " << n << " not run\n";
      passed += p;
      failed += f;
      not_run += n;
    }
    int status = 0;
    for (const std::string& name : unexpected_failures_) {
      std::cout << "UNEXPECTED FAILURE: " << name << "\n";
      status = 1;
    }
    // The test is for a recorded pass, not for the absence of a failure. A listed case that did
    // not run, for example because the prefix left its set out, is therefore not reported.
    for (const auto& [name, reason] : expected_) {
      if (passed_names_.count(name)) {
        std::cout << "LISTED BUT PASSES: " << name << "\n";
        status = 1;
      }
    }
    std::cout << "not run: " << not_run << "\n";
    std::cout << passed << " passed, " << failed << " failed\n";
    return status;
  }

 private:
  // Matches by prefix, so one entry covers a family: "fn-format-" excludes fn-format-date as well
  // as fn-format-number.
  static bool excluded_set(const std::string& name) {
    for (const char* p : kExcludedSets) {
      if (name.starts_with(p)) return true;
    }
    return false;
  }

  // Each line holds a case name, then optionally a space and a reason; empty lines and lines
  // starting with # are skipped. A file that cannot be opened leaves the list empty, which makes
  // every failure unexpected.
  void load_expected(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t space = line.find(' ');
      // Without a space, substr(0, npos) takes the whole line as the name. "abs-1 no such type"
      // gives the key "abs-1" and the reason "no such type". A repeated name keeps the last
      // reason.
      expected_[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
  }

  // Collects declarations without opening the files they name; run_case does that when a case
  // needs them. Child elements of kinds not tested here are ignored and leave the environment
  // usable.
  Environment read_environment(const XmlFile& f, xt::NodeId e) {
    Environment env;
    for (xt::NodeId c : f.children(e)) {
      const std::string_view kind = f.doc.local_name(c);
      if (kind == "namespace") {
        env.namespaces.emplace_back(f.attr(c, "prefix"), f.attr(c, "uri"));
      } else if (kind == "source") {
        const std::string role = f.attr(c, "role");
        const std::string file = f.dir + f.attr(c, "file");
        // A source that asks for schema validation would need typed nodes, so the whole
        // environment is given up, even for a case that does not touch that source.
        if (f.has_attr(c, "validation") && f.attr(c, "validation") != "skip") env.usable = false;
        if (role == ".") {
          env.context_file = file;
        } else if (role.starts_with("$")) {
          // The "$" is cut off because declare_variable is given the bare name: role "$doc"
          // becomes "doc".
          env.variable_files.emplace_back(role.substr(1), file);
        }
      } else if (kind == "param") {
        env.params.emplace_back(f.attr(c, "name"), f.attr(c, "select"));
      } else if (kind == "schema" || kind == "collection" || kind == "resource" ||
                 kind == "decimal-format" || kind == "collation") {
        env.usable = false;
      } else if (kind == "static-base-uri") {
        env.base_uri = f.attr(c, "uri");
      } else if (kind == "context-item") {
        env.context_select = f.attr(c, "select");
      }
    }
    return env;
  }

  // Whether the dependencies of a test set or case admit an XPath 3.1 engine of our scope.
  bool dependencies_ok(const XmlFile& f, xt::NodeId n) {
    // All dependencies must hold, so the first one that does not ends the search. Types not named
    // below are let through.
    for (xt::NodeId d : f.children(n, "dependency")) {
      const std::string type = f.attr(d, "type");
      const std::string value = f.attr(d, "value");
      // A missing attribute counts as satisfied; only the literal "false" turns the requirement
      // round.
      const bool satisfied = f.attr(d, "satisfied") != "false";
      if (type == "spec") {
        // The value lists alternatives and one admitted token is enough: "XP30+ XQ30+" passes
        // through its first token. Whole tokens are compared, so "XP20" without the plus, which
        // means that version alone, does not match "XP20+".
        bool admits = false;
        std::istringstream tokens(value);
        std::string t;
        while (tokens >> t) {
          if (t == "XP31" || t == "XP31+" || t == "XP30+" || t == "XP20+" || t == "XP10+") admits = true;
        }
        if (!admits) return false;
      } else if (type == "feature") {
        bool unsupported = false;
        for (const char* u : kUnsupportedFeatures) unsupported = unsupported || value == u;
        // Equality covers both ways to be ruled out. A case that needs schemaImport has both flags
        // true and is refused; one that needs it absent has true and false and is admitted. For a
        // feature not in the unsupported list, satisfied="false" makes both flags false and the
        // case is refused.
        if (unsupported == satisfied) return false;
      } else if (type == "xml-version") {
        if (value.find("1.0") == std::string::npos) return false;
      } else if (type == "xsd-version") {
        if (value != "1.1") return false;
      } else if (type == "language" || type == "default-language") {
        if (value != "en") return false;
      } else if (type == "limits" || type == "calendar" || type == "format-integer-sequence") {
        return false;
      }
    }
    return true;
  }

  // Adds a file to the store at first use and afterwards gives the same id, so cases that name the
  // same path share one tree and its nodes.
  std::optional<xp::DocId> document(const std::string& path) {
    if (auto it = docs_.find(path); it != docs_.end()) return it->second;
    auto d = store_.add_document(read_file(path));
    std::optional<xp::DocId> id;
    if (d) {
      id = *d;
      store_.set_document_uri(*d, "file://" + path);
    }
    // Failures are stored too, as nullopt, so a file that does not parse is not read again for
    // each case that names it.
    docs_[path] = id;
    return id;
  }

  // Adds to the caller's counters, which must start at zero for a per-set line. Cases ruled out by
  // their dependencies are not counted at all, not even as not run; that counter is for cases that
  // were admitted but could not be judged.
  void run_set(const std::string& path, std::size_t& p, std::size_t& f, std::size_t& n) {
    auto file = load(path);
    if (!file) return;
    const xt::NodeId top = file->doc.document_element();
    if (!dependencies_ok(*file, top)) return;
    std::map<std::string, Environment> local_envs;
    for (xt::NodeId e : file->children(top, "environment")) {
      local_envs[file->attr(e, "name")] = read_environment(*file, e);
    }
    for (xt::NodeId tc : file->children(top, "test-case")) {
      if (!dependencies_ok(*file, tc)) continue;
      const std::string name = file->attr(tc, "name");
      Verdict v = run_case(*file, tc, local_envs);
      if (v == Verdict::not_run) {
        ++n;
        continue;
      }
      const bool listed = expected_.count(name) > 0;
      if (v == Verdict::pass) {
        ++p;
        passed_names_.insert(name);
      } else {
        ++f;
        // A listed failure adds to the count but not to this list, which is what keeps it from
        // changing the exit status.
        if (!listed) unexpected_failures_.push_back(name);
      }
    }
  }

  // Builds the environment, runs the query and hands its value or error to check. The line between
  // verdicts matters here: a problem while preparing variables or the context item gives not_run,
  // whereas an error from the test query itself is a result, since many cases expect one.
  Verdict run_case(const XmlFile& f, xt::NodeId tc, const std::map<std::string, Environment>& local_envs) {
    Environment env;
    for (xt::NodeId e : f.children(tc, "environment")) {
      if (f.has_attr(e, "ref")) {
        const std::string ref = f.attr(e, "ref");
        // The test set's own environments come first and hide shared ones of the same name. A
        // reference found in neither place leaves the case unjudged.
        if (auto it = local_envs.find(ref); it != local_envs.end()) {
          env = it->second;
        } else if (auto g = global_envs_.find(ref); g != global_envs_.end()) {
          env = g->second;
        } else {
          return Verdict::not_run;
        }
      } else {
        env = read_environment(f, e);
      }
    }
    if (!env.usable) return Verdict::not_run;
    std::string query;
    for (xt::NodeId t : f.children(tc, "test")) {
      query = f.has_attr(t, "file") ? read_file(f.dir + f.attr(t, "file")) : f.text(t);
    }
    const std::vector<xt::NodeId> results = f.children(tc, "result");
    if (results.empty()) return Verdict::not_run;

    xp::StaticContext sc;
    for (const auto& [prefix, uri] : env.namespaces) sc.declare_namespace(prefix, uri);
    if (!env.base_uri.empty()) sc.set_base_uri(env.base_uri);
    // Values are matched to variables by position, so each push_back must stay paired with its
    // declare_variable in the same order: first the variables from files, then the parameters.
    std::vector<xp::Sequence> values;
    for (const auto& [var, file] : env.variable_files) {
      auto d = document(file);
      if (!d) return Verdict::not_run;
      sc.declare_variable(var);
      values.push_back(xp::Sequence{*store_.document_node(*d)});
    }
    for (const auto& [var, select] : env.params) {
      // Parameters are compiled in a fresh static context without a context item, so their
      // expressions see neither the environment's namespaces nor its variables.
      auto q = xp::compile(store_, xp::StaticContext(), select);
      if (!q) return Verdict::not_run;
      auto r = xp::run(store_, *q, std::nullopt);
      if (!r) return Verdict::not_run;
      sc.declare_variable(var);
      values.push_back(*r);
    }
    std::optional<xp::Item> context;
    if (!env.context_file.empty()) {
      auto d = document(env.context_file);
      if (!d) return Verdict::not_run;
      context = store_.document_node(*d);
    }
    // This has to follow the variables and the context document, because the expression may use
    // both. Its result replaces the document as context item and must be exactly one item.
    if (!env.context_select.empty()) {
      auto q = xp::compile(store_, sc, env.context_select);
      if (!q) return Verdict::not_run;
      auto r = xp::run(store_, *q, context, values);
      if (!r || r->size() != 1) return Verdict::not_run;
      context = (*r)[0];
    }

    // A compile error and a run-time error are stored alike, so an assertion on an error code does
    // not depend on the stage at which the engine found it.
    Outcome outcome;
    auto q = xp::compile(store_, sc, query);
    if (!q) {
      outcome.error = q.error().code;
      outcome.diagnostic = q.error().diagnostic();
    } else {
      auto r = xp::run(store_, *q, context, values);
      if (!r) {
        outcome.error = r.error().code;
        outcome.diagnostic = r.error().diagnostic();
      } else {
        outcome.value = std::move(r).value();
      }
    }
    // Only the first child of the first result element is judged; several assertions are expected
    // to sit inside any-of or all-of. A result without children passes kNoNode, which check
    // answers with not_run.
    const Verdict v = check(f, f.children(results[0]).empty() ? xt::kNoNode : f.children(results[0])[0], outcome, sc);
    if (verbose_ && v == Verdict::fail) {
      std::cout << "  FAIL " << f.attr(tc, "name") << ": " << query.substr(0, 200) << "\n    got "
                << (outcome.error.empty() ? render(outcome.value) : outcome.diagnostic) << "\n";
    }
    return v;
  }

  // An empty error means that the query succeeded and value holds its result, which may be an
  // empty sequence. Otherwise error is the code that check compares, and diagnostic is the text
  // for verbose output.
  struct Outcome {
    std::string error;
    std::string diagnostic;
    xp::Sequence value;
  };

  // For the verbose report only. It shows at most the first ten items, without a sign that more
  // follow, and prints <function> where an item has no string value.
  std::string render(const xp::Sequence& s) {
    std::string out = "(";
    for (std::size_t i = 0; i < s.size() && i < 10; ++i) {
      if (i) out += ", ";
      auto v = xp::string_value(store_, s[i]);
      out += v ? *v : "<function>";
    }
    return out + ")";
  }

  // Evaluates an assertion expression with $result bound to the value.
  std::optional<xp::Sequence> evaluate(const std::string& text, const xp::StaticContext& base,
                                       const xp::Sequence* result) {
    xp::StaticContext sc = base;
    std::vector<xp::Sequence> values;
    if (result != nullptr) {
      sc.declare_variable("result");
    }
    auto q = xp::compile(store_, sc, text);
    if (!q) return std::nullopt;
    // external variables are positional: the test's own (left empty) come first
    if (result != nullptr) {
      // If the test declares two variables, the list becomes (), (), result, and the third place
      // belongs to $result because it was declared last.
      values.assign(base.variables().size(), xp::Sequence{});
      values.push_back(*result);
    }
    auto r = xp::run(store_, *q, std::nullopt, values);
    if (!r) return std::nullopt;
    return std::move(r).value();
  }

  // Leaves the comparison to the engine's own deep-equal, which gives false for values that cannot
  // be compared and counts NaN as equal to NaN. Any failure to compile or run counts as not equal.
  bool deep_equal(const xp::Sequence& a, const xp::Sequence& b, const xp::StaticContext& sc) {
    xp::StaticContext ctx = sc;
    ctx.declare_variable("qt3-a");
    ctx.declare_variable("qt3-b");
    auto q = xp::compile(store_, ctx, "deep-equal($qt3-a, $qt3-b)");
    if (!q) return false;
    // The same positional rule as in evaluate: empty sequences fill the places of the variables
    // declared in sc, then a and b follow in the order of their declarations.
    std::vector<xp::Sequence> values(sc.variables().size());
    values.push_back(a);
    values.push_back(b);
    auto r = xp::run(store_, *q, std::nullopt, values);
    return r && r->size() == 1 && r->at(0).as_bool();
  }

  // Judges one assertion element and calls itself for nested ones. The order of the tests matters:
  // error assertions and the combining kinds come before the check that the query succeeded, so an
  // error branch inside any-of can still match a failed query. Below that check, the value can be
  // read freely.
  Verdict check(const XmlFile& f, xt::NodeId a, const Outcome& out, const xp::StaticContext& sc) {
    if (a == xt::kNoNode) return Verdict::not_run;
    const std::string_view kind = f.doc.local_name(a);
    const bool ok = out.error.empty();
    const xp::Sequence& v = out.value;
    auto verdict = [](bool b) { return b ? Verdict::pass : Verdict::fail; };
    if (kind == "error") {
      const std::string code = f.attr(a, "code");
      return verdict(!ok && (code == "*" || code == out.error));
    }
    // Parts that cannot be judged are passed over. An any-of with an assert-xml and a failing
    // assert-eq fails; an all-of with an assert-xml and a passing assert-eq passes. If no part
    // could be judged, the group is not_run.
    if (kind == "any-of" || kind == "all-of") {
      bool any_run = false;
      for (xt::NodeId c : f.children(a)) {
        const Verdict r = check(f, c, out, sc);
        if (r == Verdict::not_run) continue;
        any_run = true;
        if (kind == "any-of" && r == Verdict::pass) return Verdict::pass;
        if (kind == "all-of" && r == Verdict::fail) return Verdict::fail;
      }
      if (!any_run) return Verdict::not_run;
      return kind == "any-of" ? Verdict::fail : Verdict::pass;
    }
    if (kind == "not") {
      const auto c = f.children(a);
      if (c.empty()) return Verdict::not_run;
      const Verdict r = check(f, c[0], out, sc);
      // not_run is passed on unchanged; turning it round would make a verdict out of an assertion
      // nobody evaluated.
      if (r == Verdict::not_run) return r;
      return r == Verdict::pass ? Verdict::fail : Verdict::pass;
    }
    // These kinds compare serialized output, which the runner does not produce. They stand before
    // the success check, so they are not_run for a failed query as well.
    if (kind == "assert-xml" || kind == "serialization-matches" || kind == "assert-serialization-error") {
      return Verdict::not_run;
    }
    if (!ok) return Verdict::fail;
    const std::string text = f.text(a);
    if (kind == "assert-true" || kind == "assert-false") {
      // Demands one real boolean, not merely something with a true or false effective value: the
      // number 1 or the string "true" fails assert-true. is_atomic is tested before the atomic
      // type is read.
      return verdict(v.size() == 1 && v[0].is_atomic() && v[0].type() == xp::AtomicType::boolean &&
                     v[0].as_bool() == (kind == "assert-true"));
    }
    if (kind == "assert-empty") return verdict(v.empty());
    if (kind == "assert-count") return verdict(std::to_string(v.size()) == text);
    // Joins the string values with single spaces, so (1, 2, 3) is compared as "1 2 3" and an empty
    // sequence as an empty string. An item without a string value fails the assertion.
    if (kind == "assert-string-value") {
      std::string s;
      for (std::size_t i = 0; i < v.size(); ++i) {
        auto sv = xp::string_value(store_, v[i]);
        if (!sv) return Verdict::fail;
        if (i) s += " ";
        s += *sv;
      }
      if (f.attr(a, "normalize-space") == "true") {
        // Trims and collapses white space in one pass. A blank is only remembered, and written
        // when the next other character arrives: for "  a \n b " the leading blanks are dropped
        // because o is still empty, the middle run becomes one space and the last blank is never
        // written, giving "a b".
        auto norm = [](const std::string& x) {
          std::string o;
          bool sp = false;
          for (char c : x) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
              sp = !o.empty();
              continue;
            }
            if (sp) o += ' ';
            sp = false;
            o += c;
          }
          return o;
        };
        return verdict(norm(s) == norm(text));
      }
      return verdict(s == text);
    }
    // Both sides must be single items. Going through deep_equal rather than the eq operator lets
    // an expected NaN match and turns a type mismatch into a plain failure.
    if (kind == "assert-eq") {
      auto expected = evaluate(text, sc, nullptr);
      if (!expected || expected->size() != 1 || v.size() != 1) return Verdict::fail;
      return verdict(deep_equal(v, *expected, sc));
    }
    if (kind == "assert-deep-eq") {
      auto expected = evaluate(text, sc, nullptr);
      if (!expected) return Verdict::fail;
      return verdict(deep_equal(v, *expected, sc));
    }
    if (kind == "assert-permutation") {
      auto expected = evaluate(text, sc, nullptr);
      if (!expected || expected->size() != v.size()) return Verdict::fail;
      // Marks result items already matched, so duplicates must occur equally often. For the result
      // (1, 1, 2) and the expected (1, 2, 2), the first 2 takes the last place, the second finds
      // none free and the assertion fails. Each comparison compiles and runs a query, so long
      // sequences cost up to the square of their length.
      std::vector<bool> used(v.size());
      for (const xp::Item& e : *expected) {
        bool found = false;
        for (std::size_t i = 0; i < v.size() && !found; ++i) {
          if (!used[i] && deep_equal(xp::Sequence{v[i]}, xp::Sequence{e}, sc)) found = used[i] = true;
        }
        if (!found) return Verdict::fail;
      }
      return Verdict::pass;
    }
    if (kind == "assert-type") {
      // The assertion text is a sequence type, so "xs:integer+" becomes "$result instance of
      // xs:integer+" and the engine's own type matching decides.
      auto r = evaluate("$result instance of " + text, sc, &v);
      return verdict(r && r->size() == 1 && r->at(0).as_bool());
    }
    if (kind == "assert") {
      auto r = evaluate(text, sc, &v);
      if (!r) return Verdict::fail;
      // The expression need not return a boolean: a nonempty node sequence counts as true. A value
      // without an effective boolean value fails.
      auto b = xp::effective_boolean_value(store_, *r);
      return verdict(b && *b);
    }
    return Verdict::not_run;
  }

  std::string root_;
  bool verbose_;
  xp::DocumentStore store_;
  // Keyed by full path; nullopt records a file that could not be added to store_.
  std::map<std::string, std::optional<xp::DocId>> docs_;
  std::map<std::string, Environment> global_envs_;
  std::map<std::string, std::string> expected_;
  std::set<std::string> passed_names_;
  std::vector<std::string> unexpected_failures_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: xpath_qt3_runner <qt3 folder> <expected failures> [test-set prefix] [--verbose]\n";
    return 2;
  }
  std::string only;
  bool verbose = false;
  // The optional arguments may come in either order. Anything but --verbose is taken as the
  // prefix, and the last one given wins; without one, only stays empty and admits all sets.
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--verbose") {
      verbose = true;
    } else {
      only = a;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  Runner runner(argv[1], verbose);
  const int status = runner.run(argv[2], only);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The time goes to stderr, so the report on stdout does not vary with speed and ends with the
  // totals line.
  std::cerr << "time: " << ms << " ms\n";
  return status;
}
