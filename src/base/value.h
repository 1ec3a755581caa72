// The one value type both halves of Vexa speak: an immutable JSON-like tree.
//
// Arrays and objects are shared through shared_ptr<const …>, so copying a Value is
// cheap and an edit copies only the path it changes; untouched subtrees keep their
// identity, which is what undo and the identity-keyed caches rely on. A default
// Value is `undefined`: the absence of a member, distinct from null and from any
// default the reader might assume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vexa {

class Value;
class Object;
using Array = std::vector<Value>;

class Value {
 public:
  enum class Kind : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) : data_(nullptr) {}
  Value(bool b) : data_(b) {}
  Value(int n) : data_(static_cast<double>(n)) {}
  Value(long n) : data_(static_cast<double>(n)) {}
  Value(long long n) : data_(static_cast<double>(n)) {}
  Value(unsigned n) : data_(static_cast<double>(n)) {}
  Value(unsigned long n) : data_(static_cast<double>(n)) {}
  Value(unsigned long long n) : data_(static_cast<double>(n)) {}
  Value(double n) : data_(n) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(std::string s) : data_(std::make_shared<const std::string>(std::move(s))) {}
  Value(Array a) : data_(std::make_shared<const Array>(std::move(a))) {}
  Value(Object o);
  Value(std::shared_ptr<const Array> a) : data_(std::move(a)) {}
  Value(std::shared_ptr<const Object> o) : data_(std::move(o)) {}

  static Value null() { return Value(nullptr); }
  static Value array(std::initializer_list<Value> items) { return Value(Array(items)); }
  static Value object(std::initializer_list<std::pair<std::string, Value>> members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isUndefined() const { return kind() == Kind::Undefined; }
  bool isDefined() const { return !isUndefined(); }
  bool isNull() const { return kind() == Kind::Null; }
  // Absent or null: the two ways JSON and callers say "nothing here".
  bool isNullish() const { return isUndefined() || isNull(); }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // Typed reads that never throw: a value of another kind gives the fallback.
  bool asBool(bool fallback = false) const;
  double asNumber(double fallback = 0) const;
  const std::string& asString() const;  // "" when not a string
  const Array& asArray() const;         // empty when not an array
  const Object& asObject() const;       // empty when not an object

  // Member and element access; undefined when absent or of another kind.
  const Value& operator[](std::string_view key) const;
  const Value& operator[](std::size_t index) const;
  const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }
  bool has(std::string_view key) const;
  std::size_t size() const;  // members of an object, elements of an array, else 0

  // Copy-on-write edits: a new value sharing everything the edit does not touch.
  // Setting a member to undefined removes it. On a value that is not an object
  // (or array), `with` starts from an empty one.
  Value with(std::string_view key, Value v) const;
  Value without(std::string_view key) const;
  Value withAt(std::size_t index, Value v) const;
  Value pushed(Value v) const;

  // Identity: the shared storage of strings, arrays and objects; null for scalars.
  const void* identity() const;
  // Same storage (containers and strings) or equal scalars. Cheap, never deep.
  bool sameAs(const Value& other) const;

  std::shared_ptr<const Array> arrayPtr() const;
  std::shared_ptr<const Object> objectPtr() const;

  // Deep structural equality; object member order is ignored, as JSON readers would.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

 private:
  std::variant<std::monostate, std::nullptr_t, bool, double, std::shared_ptr<const std::string>,
               std::shared_ptr<const Array>, std::shared_ptr<const Object>>
      data_;
};

// The members of an object in JavaScript's property order: keys that are array
// indexes ("0", "17") first in ascending order, then the others as inserted. A
// plain Object is a mutable builder; once inside a Value it is frozen and shared.
class Object {
 public:
  using Member = std::pair<std::string, Value>;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;
  Object(std::initializer_list<Member> members);

  const Value& get(std::string_view key) const;  // undefined when absent
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Replaces in place (keeping the member's position) or adds; undefined removes.
  void set(std::string_view key, Value v);
  bool erase(std::string_view key);
  void reserve(std::size_t n) { members_.reserve(n); }

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  const std::vector<Member>& members() const { return members_; }

 private:
  std::ptrdiff_t indexOf(std::string_view key) const;
  void reindex();
  std::vector<Member> members_;
  // Large objects (token maps, id tables) also keep a key index; small ones are
  // faster to scan. Built and kept up to date by the mutating calls only, so a
  // frozen object is safe to read from several threads.
  std::shared_ptr<std::unordered_map<std::string, std::size_t>> index_;
};

// JSON text as JavaScript's JSON.stringify writes it: numbers in their shortest
// round-trip form (1, 0.5, 1e+21, -0 as 0, non-finite as null), strings escaped
// as it escapes them, undefined members left out. `indent` > 0 pretty-prints.
std::string toJson(const Value& v, int indent = 0);

struct JsonParse {
  Value value;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
// Strict JSON text (RFC 8259) into a Value; the error names what and where.
JsonParse parseJson(std::string_view text);

}  // namespace vexa
