// Layers on the clipboard: copied with what they need from their document,
// pasted into another document (or the same) with their variables, components
// and libraries made to work there.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/error.h"
#include "base/js.h"
#include "document/document.h"
#include "editor/commands/edits.h"
#include "editor/commands/places.h"

namespace vexa::edits {

namespace {

constexpr const char* kKind = "layers";
constexpr const char* kNoLayers = "The clipboard holds no Vexa layers to paste.";

// Every string inside a value, depth first.
void eachString(const Value& value, const std::function<void(const std::string&)>& visit) {
  if (value.isString()) {
    visit(value.asString());
  } else if (value.isArray()) {
    for (const Value& item : value.asArray()) eachString(item, visit);
  } else if (value.isObject()) {
    for (const auto& [key, item] : value.asObject()) eachString(item, visit);
  }
}

// Every string of a value passed through `change` (records and lists rebuilt
// only where something changed).
Value mapStrings(const Value& value, const std::function<Value(const std::string&)>& change) {
  if (value.isString()) {
    Value changed = change(value.asString());
    return changed.isDefined() ? changed : value;
  }
  if (value.isArray()) {
    Value out = value;
    for (std::size_t i = 0; i < value.size(); ++i) {
      Value item = mapStrings(value[i], change);
      if (!item.sameAs(value[i])) out = out.withAt(i, item);
    }
    return out;
  }
  if (value.isObject()) {
    Value out = value;
    for (const auto& [key, item] : value.asObject()) {
      Value mapped = mapStrings(item, change);
      if (!mapped.sameAs(item)) out = out.with(key, mapped);
    }
    return out;
  }
  return value;
}

// "$name" of the document's own variables (library references have a colon).
std::optional<std::string> ownReference(const std::string& text) {
  if (text.size() < 2 || text[0] != '$' || text.find(':') != std::string::npos) return std::nullopt;
  return text.substr(1);
}

std::optional<std::string> libraryAlias(const std::string& text) {
  if (text.size() < 2 || text[0] != '$') return std::nullopt;
  std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 1) return std::nullopt;
  return text.substr(1, colon - 1);
}

void eachNode(const Value& nodes, const std::function<void(const Value&)>& visit) {
  for (const Value& node : nodes.asArray()) {
    visit(node);
    eachNode(node["children"], visit);
  }
}

std::size_t countLayers(const Value& nodes, std::size_t limit) {
  std::size_t count = 0;
  std::function<void(const Value&)> walk = [&](const Value& list) {
    for (const Value& node : list.asArray()) {
      if (++count > limit) return;
      walk(node["children"]);
    }
  };
  walk(nodes);
  return count;
}

// The components a set of layers shows through its instances (and theirs), in
// the document they were copied from.
Array componentsUsed(const Value& document, const Value& layers) {
  Array out;
  std::set<std::string> seen;
  std::function<void(const Value&)> visit = [&](const Value& nodes) {
    eachNode(nodes, [&](const Value& node) {
      if (node["type"].asString() != "instance") return;
      std::string of = node["of"].asString();
      if (of.empty() || of.find(':') != std::string::npos || !seen.insert(of).second) return;
      if (auto component = findComponent(document, of)) {
        out.push_back(*component);
        visit(Value::array({*component}));
      }
    });
  };
  visit(layers);
  return out;
}

}  // namespace

std::string copyLayers(const Value& document, const std::vector<std::string>& references,
                       const std::string& documentPath, const BoxOf& boxes) {
  Array layers, places;
  for (const std::string& ref : references) {
    if (detail::insideInstance(ref)) continue;
    auto found = locateNode(document, ref);
    if (!found) continue;
    layers.push_back(found->found.node);
    Rect box = detail::boxOf(document, ref, boxes);
    places.push_back(
        Value::object({{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}}));
  }
  Value list(std::move(layers));
  Array components = componentsUsed(document, list);
  // The variables used, and those their values use in turn.
  std::set<std::string> names;
  std::vector<std::string> pending;
  auto note = [&](const std::string& text) {
    if (auto name = ownReference(text))
      if (document["variables"].has(*name) && names.insert(*name).second) pending.push_back(*name);
  };
  eachString(list, note);
  eachString(Value(components), note);
  while (!pending.empty()) {
    std::string name = pending.back();
    pending.pop_back();
    eachString(document["variables"][name]["value"], note);
  }
  Object variables;
  for (const std::string& name : names) variables.set(name, document["variables"][name]);
  // Libraries by where they are, so that another document can link them.
  Object imports;
  for (const auto& [alias, path] : document["imports"].asObject())
    if (path.isString())
      imports.set(alias, documentPath.empty() ? path.asString()
                                              : resolveImportPath(documentPath, path.asString()));
  Value payload = Value::object({{"vexa", kKind},
                                 {"version", 1},
                                 {"documentId", document["documentId"]},
                                 {"layers", list},
                                 {"boxes", Value(std::move(places))},
                                 {"variables", Value(std::move(variables))},
                                 {"themes", document["themes"]},
                                 {"components", Value(std::move(components))},
                                 {"imports", Value(std::move(imports))}});
  return toJson(payload);
}

Placed pasteLayers(const Value& document, std::string_view text, std::string_view containerUid,
                   std::optional<geometry::Point> at, const std::string& documentPath,
                   const BoxOf& boxes) {
  JsonParse parsed = parseJson(text);
  const Value& payload = parsed.value;
  if (!parsed.ok() || payload["vexa"].asString() != kKind || !payload["layers"].isArray() ||
      payload["layers"].size() == 0)
    throw Error(kNoLayers);
  std::size_t count = countLayers(payload["layers"], kPasteLimit);
  if (count > kPasteLimit)
    throw Error("The clipboard holds more than " + js::numberToString(kPasteLimit) +
                " layers; Vexa pastes at most " + js::numberToString(kPasteLimit) +
                " at a time. Copy fewer layers.");
  // Whatever the text holds becomes layers the model accepts: unknown kinds and
  // fields a kind cannot have are dropped, as when a file is read.
  for (const Value& node : payload["layers"].asArray())
    if (!node["type"].isString() || !node["uid"].isString()) throw Error(kNoLayers);
  Value tidy = normalizeDocument(Value::object(
      {{"version", "3.0"},
       {"children", payload["layers"]},
       {"components", payload["components"].isArray() ? payload["components"] : Value(Array{})}}));
  Value layers = tidy["children"];
  Value components = tidy["components"];
  Value doc = document;
  std::vector<std::string> notes;
  bool sameDocument =
      payload["documentId"].isString() && payload["documentId"] == document["documentId"];

  if (!sameDocument) {
    // Variables: the target's own of the same name and type win; missing ones
    // come along; a name the target uses for another type gives the value.
    Value variables = doc["variables"].isObject() ? doc["variables"] : Value(Object{});
    std::map<std::string, Value> literal;
    std::vector<std::string> added;
    for (const auto& [name, variable] : payload["variables"].asObject()) {
      const Value& mine = variables[name];
      if (!mine.isDefined()) {
        variables = variables.with(name, variable);
        added.push_back(name);
      } else if (mine["type"] != variable["type"]) {
        literal[name] = pickThemedValue(variable["value"], Value(Object{}));
      }
    }
    if (!added.empty()) {
      doc = doc.with("variables", variables);
      // Their theme axes and values come along too.
      Value themes = doc["themes"].isObject() ? doc["themes"] : Value(Object{});
      for (const auto& [axis, values] : payload["themes"].asObject()) {
        Value have = themes[axis].isArray() ? themes[axis] : Value(Array{});
        for (const Value& v : values.asArray())
          if (std::find(have.asArray().begin(), have.asArray().end(), v) == have.asArray().end())
            have = have.pushed(v);
        if (have.size() > 0) themes = themes.with(axis, have);
      }
      if (themes.size() > 0) doc = doc.with("themes", themes);
      notes.push_back("Added " + std::to_string(added.size()) +
                      (added.size() == 1 ? " variable" : " variables") +
                      " from the copied layers.");
    }
    if (!literal.empty()) {
      auto toLiteral = [&](const std::string& s) -> Value {
        if (auto name = ownReference(s))
          if (auto it = literal.find(*name); it != literal.end()) return it->second;
        return Value();
      };
      layers = mapStrings(layers, toLiteral);
      components = mapStrings(components, toLiteral);
    }
    // Libraries: each alias the layers reach is linked in the target, by the
    // same file, under an alias free there.
    std::set<std::string> aliases;
    auto noteAlias = [&](const std::string& s) {
      if (auto alias = libraryAlias(s)) aliases.insert(*alias);
    };
    eachString(layers, noteAlias);
    eachNode(layers, [&](const Value& node) {
      std::string of = node["of"].asString();
      if (std::size_t colon = of.find(':'); colon != std::string::npos && colon > 0)
        aliases.insert(of.substr(0, colon));
    });
    for (const std::string& alias : aliases) {
      const Value& path = payload["imports"][alias];
      if (!path.isString()) continue;
      PastedLibrary link =
          aliasForPastedLibrary(doc["imports"].isObject() ? doc["imports"] : Value(Object{}),
                                documentPath, path.asString(), alias);
      doc = doc.with("imports", link.imports);
      if (link.alias != alias) layers = renameLibraryAlias(layers, alias, link.alias);
    }
    // Components the instances show, when the target lacks them.
    Array missing;
    for (const Value& component : components.asArray())
      if (!locateNode(doc, component["uid"].asString())) missing.push_back(component);
    if (!missing.empty()) {
      Value list = doc["components"].isArray() ? doc["components"] : Value(Array{});
      for (const Value& component : missing) list = list.pushed(component);
      doc = doc.with("components", list);
      notes.push_back("Added " + std::to_string(missing.size()) +
                      (missing.size() == 1 ? " component" : " components") +
                      " the copied instances show.");
    }
  }

  // New uids: the same layers pasted twice are two sets of layers. Their x and
  // y become where they were on their page, so that they keep their places
  // relative to each other wherever they land.
  layers = freshCopy(layers);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Value& box = payload["boxes"][i];
    if (!box.isObject()) continue;
    geometry::Point start = detail::groupStart(layers[i]);
    layers = layers.withAt(i, layers[i]
                                  .with("x", box["x"].asNumber(0) - start.x)
                                  .with("y", box["y"].asNumber(0) - start.y));
  }
  geometry::Point where = at.value_or(
      geometry::Point{payload["boxes"][0]["x"].asNumber(0), payload["boxes"][0]["y"].asNumber(0)});
  Placed placed = placeLayers(doc, containerUid, layers, where, boxes);
  for (const std::string& note : notes) placed.notice += (placed.notice.empty() ? "" : " ") + note;
  return placed;
}

}  // namespace vexa::edits
