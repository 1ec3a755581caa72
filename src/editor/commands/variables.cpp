// Variables: add, rename, delete, set a themed value; instances of components.
#include <algorithm>
#include <functional>

#include "base/error.h"
#include "base/js.h"
#include "document/document.h"
#include "editor/commands/edits.h"

namespace vexa::edits {

namespace {

// The only types addVariable accepts; the lookup is an exact, case-sensitive string match.
const char* const kTypes[] = {"color", "number", "string", "boolean", "image", "timing", "easing"};

// The value a new variable gets when addVariable is given none; types not tested here (string,
// image) fall through to empty text.
Value emptyValueOf(std::string_view type) {
  if (type == "color") return "#000000ff";
  if (type == "number" || type == "timing") return 0;
  if (type == "boolean") return false;
  if (type == "easing") return "ease";
  return "";
}

// A value a variable of the type can hold: its kind of value, or a reference.
Value checkedValue(std::string_view type, std::string_view name, const Value& value) {
  // A reference passes for every type without looking at the variable it names.
  if (isReference(value)) return value;
  // Numbers and timings need a number, booleans a bool, and every other type (color, string,
  // image, easing) any string; colour text itself is not tested here.
  bool fits = (type == "number" || type == "timing") ? value.isNumber()
              : type == "boolean"                    ? value.isBool()
                                                     : value.isString();
  if (!fits)
    throw Error("The variable " + std::string(name) + " holds " +
                (type == "number" || type == "timing" ? "a number"
                 : type == "boolean"                  ? "true or false"
                                                      : "text") +
                ", not " + toJson(value) + ".");
  return value;
}

// Rebuilds only what changes: a string goes through change, and the result replaces it unless that
// result is undefined; arrays and objects are walked recursively, but object keys are never passed
// to change. When no string changes, the original value comes back as it was. Example: with "$a"
// mapped to "$b", ["$a", {"x": "$a", "y": 1}] becomes ["$b", {"x": "$b", "y": 1}].
Value mapStrings(const Value& value, const std::function<Value(const std::string&)>& change) {
  if (value.isString()) {
    Value changed = change(value.asString());
    return changed.isDefined() ? changed : value;
  }
  if (value.isArray() || value.isObject()) {
    Value out = value;
    if (value.isArray()) {
      for (std::size_t i = 0; i < value.size(); ++i) {
        Value item = mapStrings(value[i], change);
        // The item is replaced in the copy only when the mapped item is not the same value, so
        // untouched parts stay shared.
        if (!item.sameAs(value[i])) out = out.withAt(i, item);
      }
    } else {
      for (const auto& [key, item] : value.asObject()) {
        Value mapped = mapStrings(item, change);
        if (!mapped.sameAs(item)) out = out.with(key, mapped);
      }
    }
    return out;
  }
  return value;
}

// Every "$name" reference in the layers, components and variable values
// passed through `change`.
Value mapReferences(const Value& document, const std::string& name,
                    const std::function<Value()>& replacement) {
  // Only a string exactly equal to "$name" matches; "$name " or a longer name with the same start
  // is left alone.
  std::string reference = "$" + name;
  // replacement runs once for each match, so every match gets its own returned value.
  auto change = [&](const std::string& s) { return s == reference ? replacement() : Value(); };
  Value doc = document;
  // Only these three top-level lists are walked; strings under other document keys are kept as
  // they are.
  for (const char* list : {"children", "components", "variables"})
    if (document[list].isDefined()) doc = doc.with(list, mapStrings(document[list], change));
  return doc;
}

std::string trimmedName(std::string_view name) {
  return js::trim(name);
}

}  // namespace

Value addVariable(const Value& document, std::string_view rawName, std::string_view type,
                  Value value) {
  // Only the new name is trimmed, so " a " is stored as "a".
  std::string name = trimmedName(rawName);
  if (name.empty()) throw Error("A variable needs a name.");
  if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes))
    throw Error(
        "Variables are of the types color, number, string, boolean, image, timing and "
        "easing, not \"" +
        std::string(type) + "\".");
  // The duplicate test runs on the trimmed name, so " a " collides with an existing "a".
  if (document["variables"].has(name)) throw Error("A variable named " + name + " exists already.");
  if (value.isUndefined()) value = emptyValueOf(type);
  value = checkedValue(type, name, value);
  // A missing or non-object variables entry is replaced by an empty object before the new variable
  // is added.
  Value variables = document["variables"].isObject() ? document["variables"] : Value(Object{});
  return document.with(
      "variables",
      variables.with(name, Value::object({{"type", std::string(type)}, {"value", value}})));
}

Value renameVariable(const Value& document, std::string_view rawName, std::string_view rawTo) {
  // The old name is looked up as given, untrimmed, while the new name is trimmed.
  std::string name(rawName), to = trimmedName(rawTo);
  if (!document["variables"].has(name)) throw Error("No variable named " + name + ".");
  if (to.empty()) throw Error("A variable needs a name.");
  // Renaming to the same name returns the document untouched, before the clash test that would
  // otherwise refuse it.
  if (to == name) return document;
  if (document["variables"].has(to)) throw Error("A variable named " + to + " exists already.");
  // The same place in the list, under the new name.
  Object renamed;
  for (const auto& [key, variable] : document["variables"].asObject())
    renamed.set(key == name ? to : key, variable);
  Value doc = document.with("variables", Value(std::move(renamed)));
  // References are rewritten after the list is renamed, including those inside variables' own
  // values; each "$name" string becomes "$to".
  return mapReferences(doc, name, [&] { return Value("$" + to); });
}

Value deleteVariable(const Value& document, std::string_view rawName) {
  std::string name(rawName);
  const Value& variable = document["variables"][name];
  if (!variable.isDefined()) throw Error("No variable named " + name + ".");
  // The default part of the themed value is kept, so each "$name" reference is replaced by that
  // literal value rather than left pointing at nothing.
  Value kept = splitThemedValue(variable["value"]).defaultValue;
  Value doc = document.with("variables", document["variables"].without(name));
  return mapReferences(doc, name, [&] { return kept; });
}

Value setVariableValue(const Value& document, std::string_view rawName, Value value,
                       const Value& theme) {
  std::string name(rawName);
  const Value& variable = document["variables"][name];
  if (!variable.isDefined()) throw Error("No variable named " + name + ".");
  // Only a direct reference to itself is refused here; loops through other variables pass.
  if (value == Value("$" + name)) throw Error("The variable " + name + " cannot refer to itself.");
  value = checkedValue(variable["type"].asString(), name, value);
  ThemedValueParts parts = splitThemedValue(variable["value"]);
  // With no theme, or an empty or non-object one, the default is set; otherwise the entry whose
  // theme equals the given one is replaced, or a new entry is appended at the end.
  if (!theme.isObject() || theme.size() == 0) {
    parts.defaultValue = value;
  } else {
    auto same = std::find_if(parts.whens.begin(), parts.whens.end(),
                             [&](const auto& when) { return when.first == theme; });
    if (same != parts.whens.end())
      same->second = value;
    else
      parts.whens.emplace_back(theme, value);
  }
  Value joined = joinThemedValue(parts.defaultValue, parts.whens);
  // When the joined value equals the stored one, the same document comes back, so callers can
  // compare to see that nothing changed.
  if (joined == variable["value"]) return document;
  return document.with("variables",
                       document["variables"].with(name, variable.with("value", joined)));
}

Value newInstance(const Value& document, std::string_view component, const Libraries* libraries) {
  std::string of(component);
  std::optional<Value> found;
  // A component written "alias:uid" is looked for in that linked library; with null libraries or
  // an unknown alias, found stays empty and the error below is thrown.
  std::size_t colon = of.find(':');
  if (colon == std::string::npos) {
    found = findComponent(document, of);
  } else if (libraries) {
    if (const Value* library = libraries->find(of.substr(0, colon)))
      found = findComponent(*library, of.substr(colon + 1));
  }
  if (!found) throw Error("No component " + of + " to place.");
  // Each call makes a new uid; of keeps the text as passed, alias included.
  Value instance = Value::object({{"uid", newUid()}, {"type", "instance"}, {"of", of}});
  // The component's name is copied only when it is a string.
  if ((*found)["name"].isString()) instance = instance.with("name", (*found)["name"]);
  return instance;
}

Value setVariant(const Value& document, std::string_view instanceUid, std::string_view property,
                 std::string_view value, const Libraries* libraries) {
  auto found = locateNode(document, instanceUid);
  if (!found || found->found.node["type"].asString() != "instance")
    throw Error("Variants are chosen on an instance.");
  const Value instance = found->found.node;
  std::string of = instance["of"].asString();
  std::size_t colon = of.find(':');
  // For of "lib:abc" the alias is "lib" and the uid "abc"; for "abc" the alias is empty.
  std::string alias = colon == std::string::npos ? "" : of.substr(0, colon);
  std::string uid = colon == std::string::npos ? of : of.substr(colon + 1);
  static const Libraries none;
  for (const VariantSet& set : variantSets(document, libraries ? *libraries : none)) {
    std::string setAlias =
        set.key.find(':') == std::string::npos ? "" : set.key.substr(0, set.key.find(':'));
    // A set is only considered when its key has the same alias as the instance, so a local
    // component is never matched in a library set, nor the other way round.
    if (setAlias != alias) continue;
    auto member = std::find_if(set.members.begin(), set.members.end(),
                               [&](const Value& m) { return m["uid"].asString() == uid; });
    if (member == set.members.end()) continue;
    Object current;
    // The member's current variant properties are what chooseVariant starts from, with only
    // property asked to take value.
    for (const auto& [name, v] : variantProps(*member)) current.set(name, v);
    auto chosen = chooseVariant(set.members, Value(std::move(current)), property, value);
    if (!chosen)
      throw Error("No variant of " + set.key + " has " + std::string(property) + " " +
                  std::string(value) + ".");
    // The alias is put back in front, so for "lib:abc" a chosen "def" gives "lib:def".
    std::string next = (alias.empty() ? "" : alias + ":") + (*chosen)["uid"].asString();
    // Choosing the variant already placed returns the document unchanged.
    if (next == of) return document;
    return updateNode(document, instanceUid,
                      [&](const Value& node) { return node.with("of", next); });
  }
  throw Error("This instance's component is not one of a set of variants.");
}

Value resetOverrides(const Value& document, std::string_view instanceUid, std::string_view path) {
  return updateNode(document, instanceUid, [&](const Value& node) {
    if (!node["overrides"].isObject()) return node;
    // An empty path clears every override; otherwise only the key path is removed.
    if (path.empty()) return node.without("overrides");
    Value overrides = node["overrides"].without(path);
    // Removing the last entry drops the overrides key itself rather than leaving an empty object.
    return overrides.size() == 0 ? node.without("overrides") : node.with("overrides", overrides);
  });
}

}  // namespace vexa::edits
