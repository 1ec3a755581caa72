// Components, instances and their overrides.
#include <algorithm>

#include "base/js.h"
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

using detail::isContainerType;
using detail::isInstanceNode;
using detail::typeOf;
using detail::uidOf;

// Expands component instances and edits their overrides. resolveInstance finds the component named
// by an instance's "of", in this document or in a library chosen by alias. It copies the
// instance's extra fields over that component and rebuilds its children through applyOverrides,
// whose keys are slash paths of uid or name segments. setOverride writes such a path onto the
// first instance along the way, and findByPath walks a path that steps through instances. The
// variant functions group components by variant set and pick the member that best fits a property
// change.
Libraries::Libraries(std::initializer_list<Entry> entries) {
  for (const auto& [alias, library] : entries) add(alias, library);
}

const Value* Libraries::find(std::string_view alias) const {
  for (const auto& entry : entries_)
    if (entry.first == alias) return &entry.second;
  return nullptr;
}

bool Libraries::add(std::string alias, Value library) {
  if (contains(alias)) return false;
  entries_.emplace_back(std::move(alias), std::move(library));
  return true;
}

void Libraries::set(std::string_view alias, Value library) {
  for (auto& entry : entries_) {
    if (entry.first == alias) {
      entry.second = std::move(library);
      return;
    }
  }
  entries_.emplace_back(std::string(alias), std::move(library));
}

namespace {

// Empty segments are kept: "a//b" gives "a", "", "b", and "" gives one empty segment, so the
// result is never empty.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    parts.emplace_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string joinPath(const std::vector<std::string>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

// An override key segment names a node by uid or name, optionally after an
// "alias:" prefix.
bool segmentMatches(const std::string& segment, const Value& node) {
  auto matches = [&](std::string_view s) {
    return (!uidOf(node).empty() && s == uidOf(node)) ||
           (node["name"].isString() && s == node["name"].asString());
  };
  // The segment is first matched as written; only if that fails is the text after its first colon
  // tried, so "lib:title" can match a node named "title".
  if (matches(segment)) return true;
  std::size_t colon = segment.find(':');
  return colon != std::string::npos && matches(std::string_view(segment).substr(colon + 1));
}

// Searches depth-first in document order, descending only into containers. positions ends as the
// index path to the first match, and each step is popped on the way back out, so a failed search
// leaves it as it was.
bool findMatch(const Value& list, const std::string& segment, std::vector<std::size_t>& positions) {
  const Array& nodes = list.asArray();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    positions.push_back(i);
    if (segmentMatches(segment, nodes[i])) return true;
    if (isContainerType(typeOf(nodes[i])) && findMatch(nodes[i]["children"], segment, positions))
      return true;
    positions.pop_back();
  }
  return false;
}

bool isSwap(const Value& change) {
  return change.isObject() && change.has("type");
}

// A change for one node: a swap replaces it (keeping its uid when the record
// has none); anything else is laid over it.
Value applyChange(const Value& node, const Value& change) {
  // A swap record without its own uid takes the replaced node's uid, so later paths that name that
  // uid still reach it.
  if (isSwap(change)) return change.has("uid") ? change : change.with("uid", node["uid"]);
  return detail::mergeFields(node, change);
}

// Adds an entry to an instance's own overrides, merged with an existing entry
// for the same path unless either is a swap.
Value addOverride(const Value& instance, const std::string& path, const Value& change) {
  const Value& existing = instance["overrides"][path];
  Value merged = change;
  // Two plain records for the same path are merged field by field; a swap on either side replaces
  // the entry outright.
  if (existing.isObject() && change.isObject() && !isSwap(existing) && !isSwap(change))
    merged = detail::mergeFields(existing, change);
  Value overrides = instance["overrides"].isObject() ? instance["overrides"] : Value(Object{});
  return instance.with("overrides", overrides.with(path, merged));
}

Value applyOverride(const Value& list, const std::vector<std::string>& segments, std::size_t at,
                    const Value& change) {
  std::vector<std::size_t> positions;
  // A segment that no node matches leaves the list unchanged, so a stale override key has no
  // effect.
  if (!findMatch(list, segments[at], positions)) return list;
  return detail::replaceAt(list, positions.data(), positions.size(), [&](const Value& node) {
    // On the last segment the change is applied. At an instance, the rest of the path becomes one
    // of that instance's own overrides, used when it is expanded; "card/title" with card an
    // instance stores "title" on card. In a container the search continues among its children, and
    // any other node stays as it is.
    if (at + 1 == segments.size()) return applyChange(node, change);
    if (isInstanceNode(node)) return addOverride(node, joinPath(segments, at + 1), change);
    if (isContainerType(typeOf(node)))
      return node.with("children", applyOverride(node["children"], segments, at + 1, change));
    return node;
  });
}

}  // namespace

Value applyOverrides(const Value& children, const Value& overrides) {
  Value list = children;
  for (const auto& [key, change] : overrides.asObject()) {
    // Keys are applied in the object's order, each to the list left by the previous one, and an
    // empty key is skipped.
    if (key.empty()) continue;
    list = applyOverride(list, splitPath(key), 0, change);
  }
  return list;
}

std::optional<Value> findComponent(const Value& document, std::string_view uid) {
  if (uid.empty()) return std::nullopt;
  if (auto found = findNode(document["children"], uid)) return found->node;
  if (auto found = findNode(document["components"], uid)) return found->node;
  return std::nullopt;
}

std::optional<ResolvedInstance> resolveInstance(const Value& instance, const Value& document,
                                                const Libraries& libraries) {
  const std::string& of = instance["of"].asString();
  if (of.empty()) return std::nullopt;
  const Value* searchDocument = &document;
  std::string alias;
  std::string_view reference = of;
  std::size_t colon = of.find(':');
  // A prefix before the first colon selects a library by alias; an unknown alias fails rather than
  // falling back to this document.
  if (colon != std::string::npos) {
    alias = of.substr(0, colon);
    reference = std::string_view(of).substr(colon + 1);
    searchDocument = libraries.find(alias);
    if (!searchDocument) return std::nullopt;
  }
  std::optional<Value> component = findComponent(*searchDocument, reference);
  if (!component) return std::nullopt;

  // These fields belong to the instance and are never copied onto the component, so the expanded
  // node keeps the component's uid and type; any other instance field replaces the component's
  // value.
  static const std::string_view kOwnFields[] = {"uid",       "id",   "type",     "of",
                                                "overrides", "name", "component"};
  Object node = component->asObject();
  for (const auto& [key, value] : instance.asObject()) {
    bool own = false;
    for (std::string_view field : kOwnFields) own = own || key == field;
    if (!own) node.set(key, value);
  }
  // The instance's uid becomes the expanded node's id, and the component flag is dropped so the
  // result reads as an ordinary layer.
  node.set("id", instance["uid"]);
  if (instance.has("name")) node.set("name", instance["name"]);
  node.erase("component");
  const Value& children = (*component)["children"];
  if (children.isArray())
    node.set("children", applyOverrides(children, instance["overrides"]));
  else
    node.erase("children");
  return ResolvedInstance{Value(std::move(node)), *searchDocument, alias, *component};
}

Value setOverride(const Value& document, std::string_view instancePath, const Value& change) {
  std::vector<std::string> segments = splitPath(instancePath);
  // Walks the segments left to right and acts at the first one that is an instance; the segments
  // before it only have to exist. If the instance is the last segment, the change is merged into
  // it. Otherwise the remaining segments become an override key on it: "page/card/title" with card
  // an instance stores "title" on card.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    auto at = locateNode(document, segments[i]);
    if (!at) throw Error("No layer " + segments[i] + ".");
    if (!isInstanceNode(at->found.node)) continue;
    if (i + 1 == segments.size())
      return updateNode(document, segments[i],
                        [&](const Value& node) { return detail::mergeFields(node, change); });
    std::string rest = joinPath(segments, i + 1);
    return updateNode(document, segments[i],
                      [&](const Value& node) { return addOverride(node, rest, change); });
  }
  throw Error("Layer " + std::string(instancePath) + " is not inside an instance.");
}

std::optional<PathMatch> findByPath(const Value& document, const Libraries& libraries,
                                    std::string_view path) {
  std::vector<std::string> segments = splitPath(path);
  PathMatch match;
  match.document = document;
  // Only the first segment may carry an alias prefix, and it switches the search document for the
  // rest of the path.
  std::string first = segments[0];
  std::size_t colon = first.find(':');
  if (colon != std::string::npos) {
    const Value* library = libraries.find(first.substr(0, colon));
    if (!library) return std::nullopt;
    match.document = *library;
    match.alias = first.substr(0, colon);
    first = first.substr(colon + 1);
  }
  auto start = locateNode(match.document, first);
  if (!start) return std::nullopt;
  match.node = start->found.node;
  match.parent = start->found.parent;

  for (std::size_t i = 1; i < segments.size(); ++i) {
    Value holder = match.node;
    // Each instance along the way is expanded so that its overridden children are searched, and
    // the document it came from becomes the one used for the next step.
    if (isInstanceNode(match.node)) {
      auto resolved = resolveInstance(match.node, match.document, libraries);
      if (!resolved) return std::nullopt;
      holder = resolved->node;
      match.document = resolved->document;
      if (!resolved->alias.empty()) match.alias = resolved->alias;
    }
    auto found = findNode(holder["children"], segments[i]);
    if (!found) return std::nullopt;
    match.node = found->node;
    // A match directly in holder's children comes back without a parent, so holder takes that
    // role.
    match.parent = found->parent.isDefined() ? found->parent : holder;
  }
  return match;
}

// ---------------------------------------------------------------------------
// Variants

namespace {

// Variant values are compared as text: a number as JavaScript prints it, a boolean as "true" or
// "false", anything else as JSON.
std::string propText(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isBool()) return v.asBool() ? "true" : "false";
  return toJson(v);
}

void collectVariantMembers(const Value& document, const std::string& prefix,
                           std::vector<VariantSet>& sets) {
  // Only components with a non-empty metadata.variant.set are grouped. Library sets get the alias
  // prefix, so "buttons:Size" and "Size" stay apart. Properties and their distinct values are kept
  // in the order they are first seen.
  auto visit = [&](const Value& node) {
    if (!detail::isComponentNode(node)) return;
    const Value& set = node["metadata"]["variant"]["set"];
    if (!set.isString() || set.asString().empty()) return;
    std::string key = prefix + set.asString();
    auto it =
        std::find_if(sets.begin(), sets.end(), [&](const VariantSet& s) { return s.key == key; });
    if (it == sets.end()) {
      sets.push_back(VariantSet{key, {}, {}});
      it = sets.end() - 1;
    }
    it->members.push_back(node);
    for (const auto& entry : variantProps(node)) {
      const std::string& name = entry.first;
      const std::string& value = entry.second;
      auto prop = std::find_if(it->properties.begin(), it->properties.end(),
                               [&](const auto& p) { return p.first == name; });
      if (prop == it->properties.end()) {
        it->properties.push_back({name, {}});
        prop = it->properties.end() - 1;
      }
      if (std::find(prop->second.begin(), prop->second.end(), value) == prop->second.end())
        prop->second.push_back(value);
    }
  };
  detail::forEachNode(document["children"], visit);
  detail::forEachNode(document["components"], visit);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> variantProps(const Value& member) {
  std::vector<std::pair<std::string, std::string>> props;
  for (const auto& [name, value] : member["metadata"]["variant"]["props"].asObject())
    props.emplace_back(name, propText(value));
  return props;
}

std::vector<VariantSet> variantSets(const Value& document, const Libraries& libraries) {
  std::vector<VariantSet> sets;
  collectVariantMembers(document, "", sets);
  for (const auto& [alias, library] : libraries) collectVariantMembers(library, alias + ":", sets);
  return sets;
}

// Only members whose changed property has the changed value qualify, and each scores one point for
// every other current property it matches. Example: changing size to large while color is red, a
// large red member scores 1 and beats a large blue one at 0. A tie keeps the earlier member,
// because only a higher score replaces it. With no qualifying member the result is nullopt.
std::optional<Value> chooseVariant(const std::vector<Value>& members, const Value& currentProps,
                                   std::string_view changedName, std::string_view changedValue) {
  std::optional<Value> best;
  int bestScore = -1;
  for (const Value& member : members) {
    auto props = variantProps(member);
    auto has = [&](std::string_view name, std::string_view value) {
      for (const auto& [n, v] : props)
        if (n == name) return v == value;
      return false;
    };
    if (!has(changedName, changedValue)) continue;
    int score = 0;
    for (const auto& [name, value] : currentProps.asObject())
      if (name != changedName && has(name, propText(value))) ++score;
    if (score > bestScore) {
      best = member;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace vexa
