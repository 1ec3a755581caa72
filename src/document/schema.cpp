/*
 * Looks up schema fields by name through an index built once over the static kFields table, and
 * answers which node kinds carry a given field. field() is the one lookup path; isKnownField
 * builds on it. carries() turns a node's type text into a Kind with kindOf, and also accepts
 * boolean groups when the field allows them. Alias keys are matched to field names by a linear
 * scan of kAliases.
 */
#include "document/schema.h"

#include <string>
#include <unordered_map>

namespace vexa::schema {

namespace {

const std::unordered_map<std::string_view, const Field*>& fieldIndex() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Field*> map;
    // Built once on first call; it stores pointers into kFields, and emplace keeps the first entry
    // when names repeat.
    for (const Field& f : kFields) map.emplace(f.name, &f);
    return map;
  }();
  return index;
}

}  // namespace

std::span<const Field> fields() {
  return kFields;
}

const Field* field(std::string_view name) {
  const auto& index = fieldIndex();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

bool isKnownField(std::string_view name) {
  return field(name) != nullptr;
}

Value defaultValue(const Field& f) {
  // The None type gives an undefined Value.
  switch (f.byDefault.type) {
    case Default::Type::Number:
      return Value(f.byDefault.number);
    case Default::Type::Boolean:
      return Value(f.byDefault.boolean);
    case Default::Type::Text:
      return Value(f.byDefault.text);
    case Default::Type::None:
      break;
  }
  return Value();
}

// Unknown type text gives false. A group also counts through containsBooleanGroups, but only when
// it is a boolean group.
bool carries(const Field& f, std::string_view type, bool booleanGroup) {
  auto kind = kindOf(type);
  if (!kind) return false;
  if (*kind == Kind::Group && booleanGroup && f.kinds.containsBooleanGroups()) return true;
  return f.kinds.contains(*kind);
}

bool carries(const Field& f, const Value& node) {
  // A node is a boolean group when its booleanOp is a string.
  return carries(f, node["type"].asString(), node["booleanOp"].isString());
}

std::vector<std::string_view> kindsCarrying(const Field& f) {
  std::vector<std::string_view> out;
  for (const KindInfo& k : kKinds)
    if (f.kinds.contains(k.kind)) out.push_back(k.type);
  return out;
}

std::optional<std::string_view> aliasOf(std::string_view key) {
  for (const Alias& a : kAliases)
    if (a.key == key) return a.field;
  return std::nullopt;
}

}  // namespace vexa::schema
