// Instance overrides as override elements. A model key is a "/"-path of uids or
// names inside the component; the file says the same place as a path of
// readable ids that changes only where it passes into a nested instance.
#include "document/xml/overrides_xml.h"

#include <functional>

#include "document/xml/reader_internal.h"

namespace vexa::xml::detail {

namespace {

// Splits on every '/', keeping empty pieces, so "" gives one empty segment and "a//b" gives {"a",
// "", "b"}; a trailing slash adds a trailing empty segment.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    out.emplace_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// A segment matches on the node's uid, or on its name when the name is a string; failing that, the
// text after the first colon is tried, so "lib:abc" also matches a node whose uid or name is
// "abc".
bool segmentMatches(std::string_view segment, const Value& node) {
  auto same = [&](std::string_view s) {
    return s == node["uid"].asString() || (node["name"].isString() && s == node["name"].asString());
  };
  if (same(segment)) return true;
  std::size_t colon = segment.find(':');
  return colon != std::string_view::npos && same(segment.substr(colon + 1));
}

// Depth-first through frames and groups, as overrides are applied.
const Value* findFirst(const Value& list, std::string_view segment) {
  // Returns the first match in document order, a node before its own descendants; entries that are
  // not objects are skipped, and the children of instances and other types are not searched.
  for (const auto& node : list.asArray()) {
    if (!node.isObject()) continue;
    if (segmentMatches(segment, node)) return &node;
    const std::string& type = node["type"].asString();
    if (type == "frame" || type == "group")
      if (const Value* hit = findFirst(node["children"], segment)) return hit;
  }
  return nullptr;
}

// path joins with "/" the ids of every instance crossed and of the final node; kind is the final
// node's type.
struct Target {
  std::string path;  // readable ids
  std::string kind;
};

// Where a model key lands: the readable path and the target's kind.
std::optional<Target> resolveKey(const std::string& key, const Value& component, std::string alias,
                                 WriteContext& ctx) {
  // The walk starts at the component's top-level children; nodes later points into a frame or
  // group's children or into holder's copy of a nested component.
  const Value* nodes = &component["children"];
  Value holder;  // keeps a resolved nested component alive
  Target target;
  auto segments = splitPath(key);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Value* hit = findFirst(*nodes, segments[i]);
    if (!hit) return std::nullopt;
    const std::string& type = (*hit)["type"].asString();
    const bool last = i + 1 == segments.size();
    // Frames and groups crossed on the way add no id, since the reader finds any id anywhere in a
    // component's scope; e.g. key "g/f/inst/t" through group g and frame f gives "instId/tId".
    if (last || type == "instance") {
      const Value& id = (*hit)["id"];
      // A step without a non-empty string id cannot be named in the file, so the whole key fails
      // and the caller keeps it as data.
      if (!id.isString() || id.asString().empty()) return std::nullopt;
      target.path += (target.path.empty() ? "" : "/") + id.asString();
    }
    if (last) {
      target.kind = type;
      return target;
    }
    if (type == "instance") {
      // The nested instance's component, in the document it lives in.
      const std::string& of = (*hit)["of"].asString();
      std::optional<Value> next;
      // With an alias, the component was found in a library, so the nested `of` is looked up there
      // first; otherwise, or when that fails, ctx.componentOf decides, and its alias replaces the
      // current one for deeper steps.
      if (!alias.empty()) {
        if (const Value* lib = ctx.libraries->find(alias)) next = findComponent(*lib, of);
      }
      if (!next) {
        std::string nestedAlias;
        const Value* c = ctx.componentOf(*hit, &nestedAlias);
        if (c) {
          next = *c;
          alias = nestedAlias;
        }
      }
      if (!next) return std::nullopt;
      // Replacing holder drops the previous copy, which is safe only because nodes is re-pointed
      // into the new copy on the next line.
      holder = *next;
      nodes = &holder["children"];
    } else if (type == "frame" || type == "group") {
      nodes = &(*hit)["children"];
    } else {
      // Any other type cannot hold further segments, so a key that goes on past it does not
      // resolve.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A slot fill is a change object whose only field is a children array.
bool isSlotFill(const Value& change) {
  return change.isObject() && change.size() == 1 && change["children"].isArray();
}

// The key and change are kept verbatim; readOverrides restores them from the Field child
// unchanged.
Element keptAsData(const std::string& key, const Value& change) {
  Element x;
  x.tag = "XOverride";
  x.set("key", key);
  x.add(fieldElement(change, nullptr));
  return x;
}

}  // namespace

void writeOverrides(const Value& instance, std::vector<Element>& out, WriteContext& ctx) {
  std::string alias;
  // With no component, every object change fails to resolve and is written as an XOverride.
  const Value* component = ctx.componentOf(instance, &alias);
  Value componentHeld = component ? *component : Value();
  const std::string instanceId = instance["id"].asString();

  struct Pending {
    Target target;
    Value change;
    bool swap;
  };
  std::vector<Pending> merged;
  std::vector<std::pair<std::size_t, Element>> order;  // position among the output elements

  // Output follows the overrides object's iteration order, with kept and unresolved entries
  // written in place as they come.
  for (const auto& [key, change] : instance["overrides"].asObject()) {
    if (change.isUndefined()) continue;
    // "@kept-" entries are made by readOverrides for elements whose `at` did not resolve; if the
    // stored XML no longer parses, the string change falls through and is kept as data.
    if (key.starts_with("@kept-") && change.isString()) {
      // An element that could not be placed when read: written back as it was.
      auto parsed = parseXml(change.asString());
      if (parsed.ok()) {
        out.push_back(std::move(parsed).value());
        continue;
      }
    }
    std::optional<Target> target;
    // Only object changes are resolved; strings, numbers and other values always go to keptAsData.
    if (component && change.isObject()) target = resolveKey(key, componentHeld, alias, ctx);
    if (!target) {
      ctx.note("override \"" + key + "\" on \"" + instanceId +
               "\": target not found, kept as data");
      out.push_back(keptAsData(key, change));
      continue;
    }
    // A string "type" marks the change as a whole replacement layer, written as a Swap.
    const bool swap = change["type"].isString();
    // Entries that land on the same place say one thing: merge them, unless a swap.
    bool joined = false;
    // Fields of the later entry overwrite same-named fields of the earlier one; e.g. keys "a/t"
    // and "t" both landing on "inst/tId" with {text} and {fill} give one element with both fields.
    for (auto& p : merged) {
      if (p.target.path != target->path || p.swap || swap || isSlotFill(p.change) ||
          isSlotFill(change))
        continue;
      Value c = p.change;
      for (const auto& [k, v] : change.asObject()) c = c.with(k, v);
      p.change = c;
      joined = true;
      break;
    }
    if (joined) continue;
    merged.push_back({*target, change, swap});
    // The placeholder holds the merged element's position at its first entry, ahead of entries
    // pushed later.
    out.emplace_back();  // placeholder, filled below in the same order
    order.emplace_back(out.size() - 1, Element());
  }

  // Elements are built only after every merge is known, then dropped into their placeholders.
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const Pending& p = merged[i];
    Element e;
    if (p.swap) {
      e.tag = "Swap";
      e.set("at", p.target.path);
      Place place;
      e.add(writeNode(p.change, place, ctx));
    } else if (isSlotFill(p.change)) {
      e.tag = "Slot";
      e.set("at", p.target.path);
      Place place;
      for (const auto& child : p.change["children"].asArray())
        if (child.isObject()) e.add(writeNode(child, place, ctx));
    } else {
      Place place;
      place.override = true;
      place.tableKind = p.target.kind;
      // The type is added so writeNode picks the right element; an empty kind falls back to
      // "frame", and the reader strips the type again.
      Value record = p.change.with("type", p.target.kind.empty() ? "frame" : p.target.kind);
      e = writeNode(record, place, ctx);
      e.set("at", p.target.path);
    }
    out[order[i].first] = std::move(e);
  }
}

// A node element counts as an override only when it carries `at`.
bool isOverrideElement(const Element& e) {
  return e.tag == "XOverride" || e.tag == "Swap" || e.tag == "Slot" ||
         (isNodeElement(e.tag) && e.has("at"));
}

namespace {

// Readable id -> {uid, of, type} for every node of a library component.
void scopeOfLibraryComponent(const Value& list,
                             std::unordered_map<std::string, ScopeEntry>& scope) {
  // Recurses into every node's children; when an id repeats, the later node's entry replaces the
  // earlier one.
  for (const auto& n : list.asArray()) {
    if (n["id"].isString())
      scope[n["id"].asString()] =
          ScopeEntry{n["uid"].asString(), n["of"].asString(), n["type"].asString()};
    scopeOfLibraryComponent(n["children"], scope);
  }
}

// Scopes are cached in ctx.scopes under the full `of` text.
const std::unordered_map<std::string, ScopeEntry>* scopeFor(const std::string& ofText,
                                                            ReadContext& ctx) {
  std::size_t colon = ofText.find(':');
  // For "alias:name" with a known library alias, the scope is built once from the library
  // component and cached.
  if (colon != std::string::npos && ctx.libraries && ctx.libraries->find(ofText.substr(0, colon))) {
    auto it = ctx.scopes.find(ofText);
    if (it != ctx.scopes.end()) return &it->second;
    std::string uid = ctx.componentUid(ofText);
    if (uid.empty()) return nullptr;
    // The part of the uid after the alias prefix names the component inside that library.
    auto c = findComponent(*ctx.libraries->find(ofText.substr(0, colon)), uid.substr(colon + 1));
    if (!c) return nullptr;
    auto& scope = ctx.scopes[ofText];
    scopeOfLibraryComponent((*c)["children"], scope);
    return &scope;
  }
  // A local component's scope is never built here: only one already in ctx.scopes is returned, and
  // only when the component is known or still being built.
  if (!ctx.component(ofText) && !ctx.building.count(ofText)) return nullptr;
  auto it = ctx.scopes.find(ofText);
  return it == ctx.scopes.end() ? nullptr : &it->second;
}

}  // namespace

Value readOverrides(const Element& use, const std::string& componentUid, ReadContext& ctx) {
  (void)componentUid;
  // A missing `of` leaves an empty text, which scopeFor must resolve like any other name.
  const std::string ofText = use.has("of") ? *use.attribute("of") : "";
  // Override elements that change a nested instance's component say so with `of`.
  std::unordered_map<std::string, std::string> nestedOf;
  // Maps `at` to `of` for override elements that also change a nested instance's component, so
  // later paths through that instance use the new component's scope.
  for (const auto& c : use.children)
    if (!c.isText() && isOverrideElement(c) && c.has("at") && c.has("of"))
      nestedOf[*c.attribute("at")] = *c.attribute("of");

  // Turns a readable path into a model key of uids; e.g. "card/title" finds card (uid u1, an
  // instance) in the scope of ofText, then title (uid u2) in card's component, giving "u1/u2" and
  // title's type in kind.
  auto resolve = [&](const std::string& at, std::string* kind) -> std::optional<std::string> {
    std::string scopeOf = ofText;
    std::string uids, walked;
    auto segments = splitPath(at);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const auto* scope = scopeFor(scopeOf, ctx);
      if (!scope) return std::nullopt;
      auto it = scope->find(segments[i]);
      if (it == scope->end()) return std::nullopt;
      uids += (uids.empty() ? "" : "/") + it->second.uid;
      walked += (walked.empty() ? "" : "/") + segments[i];
      if (i + 1 == segments.size()) {
        *kind = it->second.type;
        return uids;
      }
      // Every step before the last must be an instance, matching the writer, which names only
      // instances and the final node.
      if (it->second.type != "instance") return std::nullopt;
      auto changed = nestedOf.find(walked);
      std::string next = changed != nestedOf.end() ? changed->second : it->second.of;
      // Inside a library, a plain `of` names that library's component.
      std::size_t colon = scopeOf.find(':');
      if (colon != std::string::npos && next.find(':') == std::string::npos)
        next = scopeOf.substr(0, colon) + ":" + next;
      scopeOf = next;
    }
    return std::nullopt;
  };

  Object overrides;
  bool any = false;
  for (const auto& c : use.children) {
    if (c.isText() || !isOverrideElement(c)) continue;
    any = true;
    // XOverride restores its key and Field verbatim; one missing either is dropped, though it
    // still counts toward any.
    if (c.tag == "XOverride") {
      const std::string* key = c.attribute("key");
      const Element* field = c.child("Field");
      if (key && field) overrides.set(*key, readField(*field));
      continue;
    }
    const std::string at = c.has("at") ? *c.attribute("at") : "";
    std::string kind;
    auto key = resolve(at, &kind);
    if (!key) {
      ctx.note("override at=\"" + at + "\" on line " + std::to_string(c.line) +
               ": target not found, kept as it is");
      // An unresolved element is kept as its XML text under a fresh "@kept-N" key, the counter
      // coming from ctx so keys do not collide across instances; writeOverrides parses it back.
      std::string text = writeXml(c);
      // A trailing newline from writeXml is removed.
      if (!text.empty() && text.back() == '\n') text.pop_back();
      overrides.set("@kept-" + std::to_string(++ctx.keptCounter), text);
      continue;
    }
    Value change;
    if (c.tag == "Swap") {
      // Only the first node child becomes the swap; with none, the element is skipped.
      for (const auto& child : c.children) {
        if (child.isText() || !isNodeElement(child.tag)) continue;
        ReadPlace place;
        change = readNode(child, place, ctx);
        // A swap without its own uid keeps the uid of the layer it replaces.
        if (!child.has("uid")) change = change.without("uid");
        break;
      }
      if (change.isUndefined()) continue;
    } else if (c.tag == "Slot") {
      Array children;
      for (const auto& child : c.children) {
        if (child.isText() || !isNodeElement(child.tag)) continue;
        ReadPlace place;
        children.push_back(readNode(child, place, ctx));
      }
      change = Value::object({{"children", Value(std::move(children))}});
    } else {
      ReadPlace place;
      place.override = true;
      place.tableKind = kind;
      // The type is read through kind and removed, since writeOverrides adds it back from the
      // target.
      change = readNode(c, place, ctx).without("type");
    }
    // Two elements on one key merge, later fields winning, matching how the writer merges entries.
    if (overrides.contains(*key)) {
      Value merged = overrides.get(*key);
      for (const auto& [k, v] : change.asObject()) merged = merged.with(k, v);
      change = merged;
    }
    overrides.set(*key, change);
  }
  // With no override elements at all, an undefined Value is returned instead of an empty object.
  if (!any) return Value();
  return Value(std::move(overrides));
}

}  // namespace vexa::xml::detail
