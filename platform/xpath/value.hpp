// Items and sequences of the XPath data model: node references into the document store,
// atomic values of the built-in types, and function items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/decimal/decimal.hpp"

namespace quorvel::platform::xpath {

using decimal::Decimal;
using decimal::Integer;

// The built-in atomic types the engine knows, in a fixed order (see types.cpp for names and
// the derivation hierarchy).
enum class AtomicType : std::uint8_t {
  any_atomic,
  untyped_atomic,
  string,
  normalized_string,
  token,
  language,
  nmtoken,
  name,
  ncname,
  id,
  idref,
  entity,
  any_uri,
  boolean,
  decimal,
  integer,
  non_positive_integer,
  negative_integer,
  long_,
  int_,
  short_,
  byte_,
  non_negative_integer,
  unsigned_long,
  unsigned_int,
  unsigned_short,
  unsigned_byte,
  positive_integer,
  double_,
  float_,
  date,
  date_time,
  date_time_stamp,
  time,
  duration,
  day_time_duration,
  year_month_duration,
  g_year,
  g_year_month,
  g_month,
  g_month_day,
  g_day,
  qname,
  notation,
  hex_binary,
  base64_binary,
  numeric,  // the union xs:numeric, only in sequence types
  count_
};

// A node: document number in the store, node index in its tree, and for an attribute its
// index in the tree's attribute array plus one. Comparing the three in order gives
// document order (an element's attributes follow it and precede its children).
struct NodeRef {
  std::uint32_t doc = 0;
  std::uint32_t node = 0;
  std::uint32_t attr = 0;
  bool is_attribute() const { return attr != 0; }
  friend bool operator==(const NodeRef&, const NodeRef&) = default;
  friend auto operator<=>(const NodeRef&, const NodeRef&) = default;
};

struct NodeRefHash {
  std::size_t operator()(const NodeRef& n) const {
    return (static_cast<std::size_t>(n.doc) << 48) ^ (static_cast<std::size_t>(n.attr) << 24) ^
           n.node;
  }
};

// Calendar values: every date/time type uses the fields it has; the others stay at their
// defaults. tz is the timezone offset in minutes, or kNoTimezone.
inline constexpr int kNoTimezone = 100000;
struct DateTime {
  std::int64_t year = 1972;  // a leap year, as the reference for types without a year
  int month = 12;
  int day = 31;
  int hour = 0;
  int minute = 0;
  Decimal second;  // 0 <= second < 60
  int tz = kNoTimezone;
};

// months and seconds carry the same sign.
struct Duration {
  std::int64_t months = 0;
  Decimal seconds;
};

struct QNameValue {
  std::string uri;
  std::string prefix;
  std::string local;
};

struct FunctionItem;
class Item;
using Sequence = std::vector<Item>;

class Item {
 public:
  enum class Kind : std::uint8_t { node, atomic, function };

  Item() : Item(AtomicType::boolean, false) {}
  static Item node(NodeRef n) { return Item(n); }
  static Item boolean(bool b) { return Item(AtomicType::boolean, b); }
  static Item integer(Integer v, AtomicType t = AtomicType::integer) { return Item(t, std::move(v)); }
  static Item integer(std::int64_t v) { return Item(AtomicType::integer, Integer(v)); }
  static Item decimal(Decimal v) {
    return Item(AtomicType::decimal, std::make_shared<const Decimal>(std::move(v)));
  }
  static Item dbl(double v) { return Item(AtomicType::double_, v); }
  static Item flt(float v) { return Item(AtomicType::float_, static_cast<double>(v)); }
  static Item string(std::string s, AtomicType t = AtomicType::string) {
    return Item(t, std::make_shared<const std::string>(std::move(s)));
  }
  static Item untyped(std::string s) { return string(std::move(s), AtomicType::untyped_atomic); }
  // A string-like value that is a view into a document's text (the store keeps the text for
  // as long as its queries and their values are used): no copy, no allocation.
  static Item text_view(std::string_view s, AtomicType t = AtomicType::untyped_atomic) { return Item(t, s); }
  static Item date_time(DateTime v, AtomicType t) {
    return Item(t, std::make_shared<const DateTime>(std::move(v)));
  }
  static Item duration(Duration v, AtomicType t) {
    return Item(t, std::make_shared<const Duration>(std::move(v)));
  }
  static Item qname(QNameValue v, AtomicType t = AtomicType::qname) {
    return Item(t, std::make_shared<const QNameValue>(std::move(v)));
  }
  static Item function(std::shared_ptr<const FunctionItem> f);

  Kind kind() const { return kind_; }
  bool is_node() const { return kind_ == Kind::node; }
  bool is_atomic() const { return kind_ == Kind::atomic; }
  bool is_function() const { return kind_ == Kind::function; }
  AtomicType type() const { return type_; }

  const NodeRef& as_node() const { return std::get<NodeRef>(v_); }
  bool as_bool() const { return std::get<bool>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const Integer& as_integer() const { return std::get<Integer>(v_); }
  const Decimal& as_decimal() const { return *std::get<std::shared_ptr<const Decimal>>(v_); }
  // The text of string-like types (string and its subtypes, anyURI, untypedAtomic,
  // hexBinary/base64Binary in canonical form, NOTATION).
  std::string_view as_string() const {
    if (const auto* view = std::get_if<std::string_view>(&v_)) return *view;
    return *std::get<std::shared_ptr<const std::string>>(v_);
  }
  const DateTime& as_date_time() const { return *std::get<std::shared_ptr<const DateTime>>(v_); }
  const Duration& as_duration() const { return *std::get<std::shared_ptr<const Duration>>(v_); }
  const QNameValue& as_qname() const { return *std::get<std::shared_ptr<const QNameValue>>(v_); }
  const std::shared_ptr<const FunctionItem>& as_function() const {
    return std::get<std::shared_ptr<const FunctionItem>>(v_);
  }
  // The same value under another type of the same storage (a cast down the hierarchy).
  Item relabel(AtomicType t) const {
    Item copy = *this;
    copy.type_ = t;
    return copy;
  }

 private:
  using Value = std::variant<NodeRef, bool, double, Integer, std::shared_ptr<const Decimal>,
                             std::shared_ptr<const std::string>, std::string_view,
                             std::shared_ptr<const DateTime>,
                             std::shared_ptr<const Duration>, std::shared_ptr<const QNameValue>,
                             std::shared_ptr<const FunctionItem>>;
  explicit Item(NodeRef n) : kind_(Kind::node), type_(AtomicType::any_atomic), v_(n) {}
  template <class T>
  Item(AtomicType t, T v) : kind_(Kind::atomic), type_(t), v_(std::move(v)) {}

  Kind kind_;
  AtomicType type_;
  Value v_;
};

}  // namespace quorvel::platform::xpath
