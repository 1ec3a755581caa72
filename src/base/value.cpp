/*
 * Values hold scalars directly and strings, arrays and objects through shared pointers to const
 * data, so copies share one payload and its address serves as identity. Each edit (with, without,
 * withAt, pushed) copies the container and returns a new Value, leaving the original untouched.
 * Accessors asked for the wrong kind hand back a fallback or a shared empty constant. Object keeps
 * members in a vector, index-like keys first in ascending order, and from a size threshold on adds
 * a hash index from key to position.
 */
#include "base/value.h"

#include <algorithm>
#include <cstdint>

namespace vexa {

namespace {

// Returned by reference from accessors, so they need static lifetime.
const Value kUndefined;
const std::string kEmptyString;
const Array kEmptyArray;
const Object kEmptyObject;

// A key that JavaScript treats as an array index: canonical decimal, below 2^32 - 1.
bool isIndexKey(std::string_view key, std::uint32_t* out = nullptr) {
  if (key.empty() || key.size() > 10) return false;
  if (key.size() > 1 && key[0] == '0') return false;
  std::uint64_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n >= 4294967295ull) return false;
  if (out) *out = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

Value::Value(Object o) : data_(std::make_shared<const Object>(std::move(o))) {}

Value Value::object(std::initializer_list<std::pair<std::string, Value>> members) {
  Object o;
  o.reserve(members.size());
  for (const auto& [key, value] : members) o.set(key, value);
  return Value(std::move(o));
}

bool Value::asBool(bool fallback) const {
  if (auto* b = std::get_if<bool>(&data_)) return *b;
  return fallback;
}

double Value::asNumber(double fallback) const {
  if (auto* n = std::get_if<double>(&data_)) return *n;
  return fallback;
}

const std::string& Value::asString() const {
  if (auto* s = std::get_if<std::shared_ptr<const std::string>>(&data_)) return **s;
  return kEmptyString;
}

const Array& Value::asArray() const {
  if (auto* a = std::get_if<std::shared_ptr<const Array>>(&data_)) return **a;
  return kEmptyArray;
}

const Object& Value::asObject() const {
  if (auto* o = std::get_if<std::shared_ptr<const Object>>(&data_)) return **o;
  return kEmptyObject;
}

const Value& Value::operator[](std::string_view key) const {
  if (auto* o = std::get_if<std::shared_ptr<const Object>>(&data_)) return (*o)->get(key);
  return kUndefined;
}

const Value& Value::operator[](std::size_t index) const {
  if (auto* a = std::get_if<std::shared_ptr<const Array>>(&data_)) {
    if (index < (*a)->size()) return (**a)[index];
  }
  return kUndefined;
}

bool Value::has(std::string_view key) const {
  return asObject().contains(key);
}

std::size_t Value::size() const {
  if (isObject()) return asObject().size();
  if (isArray()) return asArray().size();
  return 0;
}

// On a non-object this starts from an empty object; a v that is undefined removes the key, through
// Object::set.
Value Value::with(std::string_view key, Value v) const {
  Object o = asObject();
  o.set(key, std::move(v));
  return Value(std::move(o));
}

Value Value::without(std::string_view key) const {
  // An absent key returns this same Value, keeping its identity.
  if (!has(key)) return *this;
  Object o = asObject();
  o.erase(key);
  return Value(std::move(o));
}

Value Value::withAt(std::size_t index, Value v) const {
  Array a = asArray();
  // Gaps are filled with null: [1].withAt(3, x) gives [1, null, null, x].
  if (index >= a.size()) a.resize(index + 1, Value::null());
  a[index] = std::move(v);
  return Value(std::move(a));
}

Value Value::pushed(Value v) const {
  Array a = asArray();
  a.push_back(std::move(v));
  return Value(std::move(a));
}

// Scalars have no identity and all give nullptr.
const void* Value::identity() const {
  switch (kind()) {
    case Kind::String:
      return std::get<std::shared_ptr<const std::string>>(data_).get();
    case Kind::Array:
      return std::get<std::shared_ptr<const Array>>(data_).get();
    case Kind::Object:
      return std::get<std::shared_ptr<const Object>>(data_).get();
    default:
      return nullptr;
  }
}

// Scalars compare by value; strings, arrays and objects by identity only, so two equal strings in
// separate payloads are not sameAs, though operator== holds for them.
bool Value::sameAs(const Value& other) const {
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Undefined:
    case Kind::Null:
      return true;
    case Kind::Bool:
      return asBool() == other.asBool();
    case Kind::Number:
      return asNumber() == other.asNumber();
    default:
      return identity() == other.identity();
  }
}

std::shared_ptr<const Array> Value::arrayPtr() const {
  if (auto* a = std::get_if<std::shared_ptr<const Array>>(&data_)) return *a;
  return nullptr;
}

std::shared_ptr<const Object> Value::objectPtr() const {
  if (auto* o = std::get_if<std::shared_ptr<const Object>>(&data_)) return *o;
  return nullptr;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Null:
      return true;
    case Value::Kind::Bool:
      return a.asBool() == b.asBool();
    case Value::Kind::Number:
      return a.asNumber() == b.asNumber();
    case Value::Kind::String:
      return a.identity() == b.identity() || a.asString() == b.asString();
    case Value::Kind::Array: {
      if (a.identity() == b.identity()) return true;
      const Array& x = a.asArray();
      const Array& y = b.asArray();
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
    }
    case Value::Kind::Object: {
      if (a.identity() == b.identity()) return true;
      const Object& x = a.asObject();
      const Object& y = b.asObject();
      if (x.size() != y.size()) return false;
      // Keys are unique and the sizes match, so finding every key of x in y with an equal value
      // proves equality whatever the member order.
      for (const auto& [key, value] : x) {
        const Value* other = y.find(key);
        if (!other || !(*other == value)) return false;
      }
      return true;
    }
  }
  return false;
}

Object::Object(std::initializer_list<Member> members) {
  members_.reserve(members.size());
  for (const auto& [key, value] : members) set(key, value);
}

namespace {
// Below this many members lookups scan the vector; from it on they use index_.
constexpr std::size_t kIndexedSize = 24;
}

// Always builds a fresh map, so a rebuilt index is never shared with copies; shrinking below
// kIndexedSize drops it.
void Object::reindex() {
  if (members_.size() < kIndexedSize) {
    index_.reset();
    return;
  }
  auto index = std::make_shared<std::unordered_map<std::string, std::size_t>>();
  index->reserve(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) index->emplace(members_[i].first, i);
  index_ = std::move(index);
}

std::ptrdiff_t Object::indexOf(std::string_view key) const {
  if (index_) {
    // The map is keyed by std::string, so the view is copied for each lookup.
    auto it = index_->find(std::string(key));
    return it == index_->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (members_[i].first == key) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

const Value& Object::get(std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : kUndefined;
}

const Value* Object::find(std::string_view key) const {
  std::ptrdiff_t i = indexOf(key);
  return i < 0 ? nullptr : &members_[static_cast<std::size_t>(i)].second;
}

void Object::set(std::string_view key, Value v) {
  std::ptrdiff_t i = indexOf(key);
  // Setting undefined erases, so an Object never holds an undefined member.
  if (v.isUndefined()) {
    if (i >= 0) {
      members_.erase(members_.begin() + i);
      if (index_) reindex();
    }
    return;
  }
  if (i >= 0) {
    members_[static_cast<std::size_t>(i)].second = std::move(v);
    return;
  }
  std::uint32_t index = 0;
  // The new key goes after index keys smaller than it and before everything else: with members b,
  // a, setting "1" gives 1, b, a, and then "0" gives 0, 1, b, a. This shifts later positions, so
  // the index is rebuilt.
  if (isIndexKey(key, &index)) {
    // Index keys lead, in ascending order, as in every JavaScript object.
    auto pos = members_.begin();
    std::uint32_t other = 0;
    while (pos != members_.end() && isIndexKey(pos->first, &other) && other < index) ++pos;
    members_.insert(pos, Member(std::string(key), std::move(v)));
    if (index_ || members_.size() >= kIndexedSize) reindex();
    return;
  }
  members_.emplace_back(std::string(key), std::move(v));
  if (index_) {
    // Copies share the index until one of them changes it.
    if (index_.use_count() > 1)
      index_ = std::make_shared<std::unordered_map<std::string, std::size_t>>(*index_);
    // Appending leaves every other position as it was, so one new entry suffices.
    index_->emplace(members_.back().first, members_.size() - 1);
  } else if (members_.size() >= kIndexedSize) {
    reindex();
  }
}

bool Object::erase(std::string_view key) {
  std::ptrdiff_t i = indexOf(key);
  if (i < 0) return false;
  members_.erase(members_.begin() + i);
  if (index_) reindex();
  return true;
}

}  // namespace vexa
