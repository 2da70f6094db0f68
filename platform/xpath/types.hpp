// The built-in atomic type hierarchy and sequence types (the `instance of`, `treat as`,
// function-signature side of the type system). Casting between atomic types is in cast.hpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xmltree/tree.hpp"
#include "platform/xpath/value.hpp"

namespace quorvel::platform::xpath {

// How an atomic type's value is held in an Item.
enum class Storage : std::uint8_t { none, string, boolean, decimal, integer, dbl, date_time, duration, qname, binary };

struct TypeInfo {
  std::string_view name;  // local name in the xs namespace
  AtomicType base;        // the type it is derived from (any_atomic for primitives)
  Storage storage;
};

const TypeInfo& type_info(AtomicType t);
inline std::string_view type_name(AtomicType t) { return type_info(t).name; }
// t is base or derived from it (xs:numeric admits the four numeric types and their subtypes).
bool derives_from(AtomicType t, AtomicType base);
// The primitive type (the last one below xs:anyAtomicType) of t; integer subtypes give
// integer, string subtypes string.
AtomicType primitive(AtomicType t);
std::optional<AtomicType> atomic_type_by_name(std::string_view local);
inline bool is_numeric(AtomicType t) {
  const Storage s = type_info(t).storage;
  return s == Storage::decimal || s == Storage::integer || s == Storage::dbl;
}
inline bool is_string_like(AtomicType t) {
  return derives_from(t, AtomicType::string) || t == AtomicType::untyped_atomic ||
         t == AtomicType::any_uri;
}

enum class Occurrence : std::uint8_t { one, optional, zero_or_more, one_or_more };

struct SequenceType;

// One item test: item(), an atomic type, a node kind test (with an optional name), or a
// function test.
struct ItemTest {
  enum class Kind : std::uint8_t {
    item,
    atomic,
    any_node,
    element,
    attribute,
    text,
    comment,
    processing_instruction,
    document,
    namespace_node,
    any_function,
    function,  // typed function test
    map,
    array,
  };
  Kind kind = Kind::item;
  AtomicType atomic = AtomicType::any_atomic;
  // element/attribute name: wildcard when !has_name
  bool has_name = false;
  bool schema_test = false;  // schema-element() / schema-attribute(): no schema is ever in scope
  xmltree::NameId local = 0;
  xmltree::NameId ns = 0;
  // As written, until the compiler resolves it: the atomic type's or the element/attribute's
  // lexical QName ("*" or empty for a wildcard).
  std::string lexical_name;
  std::string pi_target;  // processing-instruction("target"); empty for any
  // document-node(element(...)): the element test, when given
  std::shared_ptr<const ItemTest> document_element;
  std::vector<SequenceType> params;
  std::shared_ptr<const SequenceType> result;
};

struct SequenceType {
  bool empty = false;  // empty-sequence()
  ItemTest item;
  Occurrence occurrence = Occurrence::one;
};

// item()*: the type of untyped parameters and results.
SequenceType any_sequence_type();

}  // namespace quorvel::platform::xpath
