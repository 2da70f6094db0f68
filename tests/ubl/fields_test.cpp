// Step paths, trimmed texts, identifiers, locations and attachment decoding.
#include <gtest/gtest.h>

#include "ubl/fields.hpp"
#include "xml/digest.hpp"

namespace quorvel::ubl {
namespace {

// Checks how the invoice mapping reads single values from the XML tree. Step paths select
// elements, the reading functions trim their text or attributes, and each value found is added to
// a FieldList together with its field number and location. Locations are checked closely because
// one list remembers prefixes between records: results must not depend on which elements were
// recorded before. The attachment cases at the end use the same list and also write warnings into
// the invoice.
xml::XmlDocument parse(const std::string& text) {
  Result<xml::XmlDocument> document = xml::parse_xml_document(text);
  EXPECT_TRUE(document.ok()) << (document.ok() ? "" : document.error());
  return std::move(document).value();
}

// The prefix in a step is ignored, so ram:ID finds a:ID and b:ID alike. Matches come in document
// order and not in the order of the alternatives. Case counts: ID does not match id.
TEST(StepPaths, AlternativesCompareLocalNamesOnly) {
  const xml::XmlDocument doc = parse(
      "<r xmlns:a='urn:a' xmlns:b='urn:b'><a:ID>1</a:ID><IssuerAssignedID>2</IssuerAssignedID><b:ID>3</b:ID>"
      "<Other>4</Other></r>");
  std::vector<std::string> texts;
  for (const xml::Node& n : children_by_step(doc.root_element(), "ram:IssuerAssignedID|ram:ID")) {
    texts.push_back(n.text());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(step_matches("x:ID|y:Name", "Name"));
  EXPECT_FALSE(step_matches("x:ID", "id"));
  EXPECT_TRUE(step_matches("ID", "ID"));
}

// Leading, doubled and trailing slashes make empty steps, which are skipped, so "/a//b/" finds all
// three b elements under both a elements. A path without any step gives the starting element
// itself.
TEST(StepPaths, SelectPathSkipsEmptyStepsAndStopsAtNothing) {
  const xml::XmlDocument doc = parse("<r><a><b>1</b><b>2</b></a><a><b>3</b></a></r>");
  const xml::Node root = doc.root_element();
  EXPECT_EQ(select_path(root, "/a//b/").size(), 3u);
  EXPECT_EQ(select_path(root, "x/b").size(), 0u);
  ASSERT_EQ(select_path(root, "").size(), 1u);
  EXPECT_EQ(select_path(root, "")[0], root);
  EXPECT_FALSE(first_by_path(root, "a/b").has_value());  // one step: "/" is no separator
}

// first_of_path gives what select_path gives first, also where the first match of an
// early step leads nowhere and where a name occurs nowhere in the document.
TEST(StepPaths, FirstOfPathIsTheFirstElementSelectPathReaches) {
  // The first a has no b, so for "a/b" the search has to go on to the second a and give "1". The
  // last b stands directly under the root and must not be taken for it.
  const xml::XmlDocument doc = parse("<r><a><c/></a><x/><a><b>1</b><b>2</b></a><a><b>3</b></a><b>4</b></r>");
  const xml::Node root = doc.root_element();
  for (const char* path : {"a/b", "a", "b", "/a//b/", "a/c", "a/nowhere", "nowhere/b", "x/b", "", "a|x/b|c"}) {
    const std::vector<xml::Node> all = select_path(root, path);
    const std::optional<xml::Node> first = first_of_path(root, path);
    // Asserted, since the next comparison reads the front of the list.
    ASSERT_EQ(first.has_value(), !all.empty()) << path;
    if (first) {
      EXPECT_EQ(*first, all.front()) << path;
    }
  }
  EXPECT_EQ(first_of_path(root, "a/b")->text(), "1");
}

// An alternative with an empty local name names no element, so text, comment and
// processing-instruction children never match it.
TEST(StepPaths, EmptyNamesMatchNothing) {
  // Text, comment and processing instruction stand beside one element, so a step that compared
  // empty names as equal would find them.
  const xml::XmlDocument doc = parse("<r>t<!-- c --><?pi d?><a>1</a></r>");
  const xml::Node root = doc.root_element();
  for (const char* path : {"x:", "x:|", ":", "x:|y:"}) {
    EXPECT_TRUE(children_by_step(root, path).empty()) << path;
    EXPECT_FALSE(first_of_path(root, path).has_value()) << path;
  }
  // One empty alternative does not spoil the others: y:a still matches.
  EXPECT_EQ(children_by_step(root, "x:|y:a").size(), 1u);
}

// The comment and the processing instruction cut the text into three nodes. Their contents are
// joined before trimming, so " a", "b" and "c " give "abc".
TEST(FieldReading, TextsSplitByOtherNodesAreJoined) {
  const xml::XmlDocument doc = parse("<r><n> a<!-- c -->b<?pi d?>c </n><a/><b/><a/></r>");
  FieldList fields;
  EXPECT_EQ(text_by_path(fields, doc.root_element(), "n", "BT-22"), "abc");
  // A position is written just where siblings share the name: the second a is a[2], while the
  // single b has none.
  EXPECT_EQ(xml_location(children_by_step(doc.root_element(), "a")[1]), "/r/a[2]");
  EXPECT_EQ(xml_location(*first_by_path(doc.root_element(), "b")), "/r/b");
}

// The first n is blank and counts as absent, even though the second one has text. Nothing is
// recorded for it, so a record always stands for a value that was found.
TEST(FieldReading, OnlyTheFirstElementReachedCounts) {
  const xml::XmlDocument doc = parse("<r><n>  </n><n>text</n><m> \t x <i>y</i> </m><!-- c --></r>");
  FieldList fields;
  EXPECT_FALSE(text_by_path(fields, doc.root_element(), "n", "BT-1").has_value());
  EXPECT_TRUE(fields.records.empty());
  // The text of nested elements belongs to the value, and only its ends are trimmed. The raw
  // variant keeps the blanks, and it tells an element that is blank from one that is missing.
  EXPECT_EQ(text_by_path(fields, doc.root_element(), "m", "BT-22"), "x y");
  EXPECT_EQ(raw_text_by_path(doc.root_element(), "m"), " \t x y ");
  EXPECT_EQ(raw_text_by_path(doc.root_element(), "n"), "  ");
  EXPECT_FALSE(raw_text_by_path(doc.root_element(), "z").has_value());
  // Just the one successful text_by_path left a record; raw_text_by_path does not get the list and
  // cannot add one.
  ASSERT_EQ(fields.records.size(), 1u);
  EXPECT_EQ(fields.records[0].label, "Rechnungshinweis");
  EXPECT_EQ(fields.records[0].path(), "/r/m");
  EXPECT_FALSE(fields.records[0].context.has_value());
}

// The scheme is trimmed like the text, and a blank one counts as absent. An element without text
// gives no identifier and no record, even if it carries a scheme.
TEST(FieldReading, IdentifiersRecordTheirScheme) {
  const xml::XmlDocument doc =
      parse("<r><id schemeID=' 0088 '>4000</id><id schemeID='  '>5000</id><id>6000</id><id schemeID='x'/></r>");
  FieldList fields;
  // The context set on the list is carried into the records added while it stands.
  fields.context = "Position 2";
  const std::vector<xml::Node> ids = children_by_step(doc.root_element(), "id");
  const std::optional<Identifier> with = read_identifier(fields, ids[0], "BT-29");
  const std::optional<Identifier> blank = read_identifier(fields, ids[1], "BT-29");
  const std::optional<Identifier> without = read_identifier(fields, ids[2], "BT-29");
  EXPECT_FALSE(read_identifier(fields, ids[3], "BT-29").has_value());
  ASSERT_TRUE(with && blank && without);
  EXPECT_EQ(with->scheme, "0088");
  EXPECT_FALSE(blank->scheme.has_value());
  ASSERT_EQ(fields.records.size(), 3u);
  // The recorded value shows the scheme in brackets after two spaces; without a scheme the plain
  // text remains.
  EXPECT_EQ(fields.records[0].value, "4000  [0088]");
  EXPECT_EQ(fields.records[1].value, "5000");
  EXPECT_EQ(fields.records[2].value, "6000");
  EXPECT_EQ(fields.records[0].path(), "/r/id[1]");
  EXPECT_EQ(fields.records[0].context, "Position 2");
}

// Both unitCode attributes have the same local name. The first is blank, which gives no value, and
// the search does not go on to C62.
TEST(FieldReading, AttributesAreTrimmedAndTheFirstOfTheirNameCounts) {
  const xml::XmlDocument doc = parse("<r xmlns:p='urn:p'><e p:unitCode=' ' unitCode='C62' listID=' L '/></r>");
  const xml::Node e = *first_by_path(doc.root_element(), "e");
  EXPECT_FALSE(attribute_value(e, "unitCode").has_value());
  EXPECT_EQ(attribute_value(e, "listID"), "L");
  EXPECT_FALSE(attribute_value(e, "missing").has_value());
}

// Positions count siblings by local name, whatever their namespace: the Note in the default
// namespace is the third, so it is Note[3] although its written form occurs once. Prefixes
// declared on the element itself are used as well.
TEST(Locations, PrefixesAndPositions) {
  const xml::XmlDocument doc = parse(
      "<rsm:Root xmlns:rsm='urn:r'><ram:Note xmlns:ram='urn:a'/><ram:Note xmlns:ram='urn:a'/>"
      "<Note xmlns='urn:d'><x:Deep xmlns:x='urn:x'><x:Leaf/></x:Deep></Note><Single/>"
      "<xml:lang-holder xmlns:xml='http://www.w3.org/XML/1998/namespace'/></rsm:Root>");
  const xml::Node root = doc.root_element();
  const std::vector<xml::Node> notes = children_by_step(root, "Note");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(xml_location(notes[0]), "/rsm:Root/ram:Note[1]");
  EXPECT_EQ(xml_location(notes[1]), "/rsm:Root/ram:Note[2]");
  EXPECT_EQ(xml_location(notes[2]), "/rsm:Root/Note[3]");
  EXPECT_EQ(xml_location(*first_of_path(root, "Note/Deep/Leaf")), "/rsm:Root/Note[3]/x:Deep/x:Leaf");
  EXPECT_EQ(xml_location(*first_by_path(root, "Single")), "/rsm:Root/Single");
  EXPECT_EQ(xml_location(*first_by_path(root, "lang-holder")), "/rsm:Root/xml:lang-holder");
}

TEST(Locations, ManySiblingsStayLinear) {
  std::string text = "<r>";
  for (int i = 0; i < 50000; ++i) text += "<l><id>1</id></l>";
  text += "</r>";
  const xml::XmlDocument doc = parse(text);
  FieldList fields;
  for (const xml::Node& line : children_by_step(doc.root_element(), "l")) text_by_path(fields, line, "id", "BT-126");
  ASSERT_EQ(fields.records.size(), 50000u);
  EXPECT_EQ(fields.records.back().path(), "/r/l[50000]/id");
}

// The location written without any remembered prefixes: each step asks the tree for the
// prefix in scope at that element.
std::string location_by_asking_the_tree(xml::Node element) {
  std::vector<std::string> steps;
  // The walk ends at the document node, which is no element.
  for (xml::Node at = element; at && at.is_element(); at = at.parent()) {
    std::string step;
    if (!at.namespace_uri().empty()) {
      // An empty prefix means the default namespace, and the step is then written without a colon.
      if (const std::optional<std::string_view> prefix = at.prefix_for(at.namespace_uri()); prefix && !prefix->empty()) {
        step.append(*prefix).append(":");
      }
    }
    steps.push_back(step.append(at.local_name()));
  }
  std::string out;
  // The steps were collected from the element up to the root, so they are joined backwards.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += "/" + *it;
  return out;
}

// The prefix comes from the bindings in scope and not from the way the element was written. Inside
// s the prefix a means another namespace, so b is used; outside it a wins over b; in t the nearer
// c wins.
TEST(Locations, RedeclaredPrefixHidesTheOuterBinding) {
  const xml::XmlDocument doc = parse(
      "<r xmlns:a='urn:u' xmlns:b='urn:u'><s xmlns:a='urn:other'><b:e/><a:f/></s><b:e/><t xmlns:c='urn:u'>"
      "<b:e/></t><w xmlns=''><b:e/></w></r>");
  FieldList fields;
  // One list takes all five, so the b chosen inside s must not be reused for the elements after
  // it.
  for (const char* path : {"s/e", "s/f", "e", "t/e", "w/e"}) {
    record_field(fields, "BT-1", "v", *first_of_path(doc.root_element(), path));
  }
  std::vector<std::string> paths;
  for (const FieldRecord& r : fields.records) paths.push_back(r.path());
  EXPECT_EQ(paths, (std::vector<std::string>{"/r/s/b:e", "/r/s/a:f", "/r/a:e", "/r/t/c:e", "/r/w/a:e"}));
}

// Random nestings of declarations that bind, rebind and hide prefixes: the remembered
// prefixes of one field list give what the tree gives for each element on its own.
TEST(Locations, RememberedPrefixesAgreeWithTheTree) {
  // The fixed seed gives the same documents on each run, so a failure can be repeated.
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The high bits are used because the low bits of such a generator repeat after a few steps.
    return (seed >> 16) % n;
  };
  const char* prefixes[] = {"p", "q", "r"};
  for (int round = 0; round < 40; ++round) {
    std::string text = "<root xmlns:p='urn:0' xmlns:q='urn:1'>";
    std::vector<std::string> open;
    for (int i = 0; i < 60; ++i) {
      // With an element open, one draw in three closes it, which gives nestings of varying depth.
      if (!open.empty() && next(3) == 0) {
        text += "</" + open.back() + ">";
        open.pop_back();
        continue;
      }
      // Elements use p or q only. The prefix r occurs just in declarations, as a further name for
      // a namespace that p or q may also have.
      const std::string name = std::string(prefixes[next(2)]) + ":e" + std::to_string(i);
      text += "<" + name;
      for (const char* prefix : prefixes) {
        // Each prefix is declared on about one element in four, with one of three namespaces, so
        // prefixes often hide each other or share a namespace.
        if (next(4) == 0) text += " xmlns:" + std::string(prefix) + "='urn:" + std::to_string(next(3)) + "'";
      }
      text += ">";
      open.push_back(name);
    }
    while (!open.empty()) {
      text += "</" + open.back() + ">";
      open.pop_back();
    }
    text += "</root>";
    // Names whose prefix is not bound where they stand make the text ill-formed; skip those.
    Result<xml::XmlDocument> parsed = xml::parse_xml_document(text);
    if (!parsed.ok()) continue;
    const xml::Node root = parsed->root_element();
    std::vector<xml::Node> elements;
    // The walk starts behind the root, which is itself not in the list.
    for (xml::Node n = next_in_subtree(root, root); n; n = next_in_subtree(n, root)) {
      if (n.is_element()) elements.push_back(n);
    }
    FieldList fields;
    // The test before the decrement lets the unsigned index reach 0 without wrapping round.
    for (std::size_t k = elements.size(); k-- > 0;) {  // deepest first, then their ancestors
      record_field(fields, "BT-1", "v", elements[k]);
      const std::string expected = location_by_asking_the_tree(elements[k]);
      // Sibling positions are not part of this comparison.
      std::string got = fields.records.back().path();
      // Cuts from the opening to the closing bracket: with "[" at 5 and "]" at 8 it removes 8 - 5
      // + 1 = 4 characters, as in "[12]".
      for (std::size_t at; (at = got.find('[')) != std::string::npos;) got.erase(at, got.find(']', at) - at + 1);
      ASSERT_EQ(got, expected) << text;
    }
  }
}

// The display text is expected twice, as the recorded value and inside the warning. The bytes are
// compared only for a case that decodes.
struct AttachmentCase {
  const char* name;
  const char* element;
  std::optional<std::string> filename;
  std::optional<std::string> mime;
  bool decodes;
  std::string bytes;
  std::string display;
};

// Line breaks and indentation in the Base64 text are ignored, and an empty element decodes to an
// empty file. Missing padding is refused, and so are leftover bits: three characters before one
// "=" carry 18 bits for two bytes, and the last two must be zero, but 9 has the value 61, binary
// 111101, and ends in 01.
TEST(Attachments, DecodeOrWarn) {
  const AttachmentCase cases[] = {
      {"wrapped and indented", "<o>\n  SGFs\n  bG8=\n</o>", "a.txt", "text/plain", true, "Hallo",
       "a.txt (text/plain)"},
      {"empty element", "<o/>", "leer.pdf", "application/pdf", true, "", "leer.pdf (application/pdf)"},
      {"broken without name or type", "<o>SGFsbG8</o>", std::nullopt, std::nullopt, false, "",
       "eingebettete Datei ()"},
      {"non-zero leftover bits", "<o>SGFsbG9=</o>", "b", std::nullopt, false, "", "b ()"},
  };
  for (const AttachmentCase& c : cases) {
    const xml::XmlDocument doc = parse(c.element);
    Invoice invoice;
    Attachment attachment;
    attachment.filename = c.filename;
    attachment.mime = c.mime;
    FieldList fields;
    decode_attachment(invoice, attachment, doc.root_element(), fields);
    // The record is written whether or not the content decodes, so the attachment is listed either
    // way.
    ASSERT_EQ(fields.records.size(), 1u) << c.name;
    EXPECT_EQ(fields.records[0].bt, "BT-125") << c.name;
    EXPECT_EQ(fields.records[0].value, c.display) << c.name;
    // The flag tells whether decoding worked and not whether there are bytes: the empty element
    // sets it with size 0.
    EXPECT_EQ(attachment.hasContent, c.decodes) << c.name;
    if (c.decodes) {
      EXPECT_EQ(attachment.size, c.bytes.size()) << c.name;
      EXPECT_EQ(attachment.sha256, xml::sha256_hex(c.bytes)) << c.name;
      EXPECT_TRUE(invoice.parseWarnings.empty()) << c.name;
    } else {
      // A failed decoding leaves size and digest unset and adds one warning.
      EXPECT_FALSE(attachment.size.has_value()) << c.name;
      EXPECT_FALSE(attachment.sha256.has_value()) << c.name;
      EXPECT_EQ(invoice.parseWarnings,
                std::vector<std::string>{"Anlage " + c.display + ": Base64-Inhalt ist nicht dekodierbar."})
          << c.name;
    }
  }
}

}  // namespace
}  // namespace quorvel::ubl
