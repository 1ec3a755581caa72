// What the library functions share: arguments decoded from the engine, layer
// references by the not-found rule, and how layers are written in the reply.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/js.h"
#include "editor/script/engine.h"
#include "editor/script/run_state.h"

namespace vexa::script {

// The document with readable ids assigned, built lazily and cached until the next setDoc. Any
// change to `doc` must go through setDoc, or lookups resolve against a stale copy.
const Value& RunState::named() {
  if (!namedFresh_) {
    named_ = assignIds(doc);
    namedFresh_ = true;
  }
  return named_;
}

// Marks the named copy stale and records that the run changed something.
void RunState::setDoc(Value next) {
  doc = std::move(next);
  namedFresh_ = false;
  somethingChanged = true;
}

// With no libraries attached, a static empty set is answered so callers always get a reference.
const Libraries& RunState::libs() const {
  static const Libraries none;
  return libraries ? *libraries : none;
}

namespace fn {

namespace {

// Reverses the argument tagging: an object whose tag is "NaN" becomes a NaN number, "bigint" and
// "symbol" become their "text" member, and "error" keeps its other members. A function keeps its
// tag so isFunction can recognise it.
Value decode(const Value& v) {
  if (v.isArray()) {
    Array out;
    out.reserve(v.size());
    for (const Value& item : v.asArray()) out.push_back(decode(item));
    return Value(std::move(out));
  }
  if (!v.isObject()) return v;
  if (const Value* tag = v.asObject().find(kTag)) {
    const std::string& kind = tag->asString();
    if (kind == "undefined") return Value();
    if (kind == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (kind == "Infinity") return std::numeric_limits<double>::infinity();
    if (kind == "-Infinity") return -std::numeric_limits<double>::infinity();
    if (kind == "-0") return -0.0;
    if (kind == "bigint" || kind == "symbol") return v["text"];
    if (kind == "error") return v.without(kTag);
    return v;  // a function: kept as its marker
  }
  Object out;
  out.reserve(v.size());
  for (const auto& [key, item] : v.asObject()) {
    Value d = decode(item);
    // An undefined member is an absent one, as JSON would have it.
    if (d.isDefined()) out.set(key, std::move(d));
  }
  return Value(std::move(out));
}

// Levenshtein distance in one row: `diag` carries the previous row's value at j − 1. For example,
// "lyr12" and "lyr13" are 1 apart.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// Depth-first, parent before children, skipping entries that are not objects.
void everyLayer(const Value& list, const std::function<void(const Value&)>& f) {
  for (const Value& node : list.asArray()) {
    if (!node.isObject()) continue;
    f(node);
    everyLayer(node["children"], f);
  }
}

std::string referenceText(const Value& reference) {
  if (reference.isString()) return reference.asString();
  if (reference.isNumber()) return js::numberToString(reference.asNumber());
  return toJson(reference);
}

// " Did you mean …?" for a reference that found nothing.
std::string suggestions(RunState& run, const std::string& text) {
  std::vector<std::pair<std::string, std::string>> byName;  // uid, name
  struct Near {
    std::size_t distance, prefix;
    std::string uid, name;
  };
  std::vector<Near> byUid;
  std::string wanted = js::lower(text);
  auto visit = [&](const Value& node) {
    const std::string& uid = node["uid"].asString();
    std::string name = node["name"].asString();
    if (!name.empty() && js::lower(name) == wanted) byName.emplace_back(uid, name);
    if (text.size() >= 3 && uid.size() >= 3 && uid != text &&
        (uid.size() > text.size() ? uid.size() - text.size() : text.size() - uid.size()) <= 2) {
      std::size_t d = editDistance(uid, text);
      if (d <= 2) byUid.push_back({d, commonPrefix(uid, text), uid, nameOrType(node)});
    }
  };
  everyLayer(run.doc["children"], visit);
  everyLayer(run.doc["components"], visit);
  std::stable_sort(byUid.begin(), byUid.end(), [](const Near& a, const Near& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.prefix > b.prefix;
  });
  std::vector<std::string> items;
  for (const auto& [uid, name] : byName)
    if (items.size() < 5) items.push_back(uid + " (\"" + name + "\")");
  for (const Near& n : byUid)
    if (items.size() < 5) items.push_back(n.uid + " (\"" + n.name + "\")");
  if (items.empty())
    return " Ids are listed as created in earlier replies; Outline() or Get() finds them.";
  std::string out = " Did you mean ";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  out += "?";
  if (!byName.empty()) out += " Pass the id, not the name.";
  return out;
}

}  // namespace

// Unreadable JSON becomes a script-facing Error instead of a partly decoded value.
Value decodeArgs(std::string_view json) {
  JsonParse parsed = parseJson(json);
  if (!parsed.ok())
    throw Error("The script handed over data that could not be read: " + parsed.error);
  return decode(parsed.value);
}

bool isFunction(const Value& v) {
  return v.isObject() && v[kTag].asString() == "function";
}

// A nullish or empty reference gets its own message, because it usually means an earlier lookup
// returned nothing. Non-string references such as numbers are never resolved, so they fall through
// to the not-found message with suggestions. Only plain layers of the working copy, with no
// library alias, are recorded as read.
LayerReference resolve(RunState& run, const Value& reference, const std::string& what,
                       bool allowDocument, bool allowLibrary, bool allowPanelOnly) {
  if (reference.isNullish() || (reference.isString() && reference.asString().empty())) {
    const char* given = reference.isUndefined() ? "undefined"
                        : reference.isNull()    ? "null"
                                                : "an empty string";
    throw Error(what + " was given " + given +
                " instead of an id: the lookup before it found nothing. Check it with Print() "
                "first.");
  }
  std::string text = referenceText(reference);
  LayerReferenceOptions options;
  options.allowDocument = allowDocument;
  options.allowLibrary = allowLibrary;
  options.throughInstances = true;
  auto ref = reference.isString() ? resolveLayerReference(run.named(), run.libs(), text, options)
                                  : std::nullopt;
  if (!ref) throw Error(what + " not found: " + text + "." + suggestions(run, text));
  if (ref->panelOnly && !allowPanelOnly)
    throw Error(what + ": " + text + " (\"" + nameOrType(ref->node) +
                "\") is a panel-only component: it has no main on the canvas. Get() reads it and "
                "instances can use it as ref; to change it, ask the person to put it on the "
                "canvas from the Components panel.");
  if (ref->kind == LayerReference::Kind::Layer && ref->alias.empty()) run.read.insert(ref->uid);
  return *ref;
}

std::string nameOrType(const Value& node) {
  const std::string& name = node["name"].asString();
  return name.empty() ? node["type"].asString() : name;
}

std::string quotedName(const Value& node) {
  return "\"" + nameOrType(node) + "\"";
}

// Top-level layers and components answer their own id. Other layers walk their ancestors: the root
// is the top-level ancestor, replaced by the deepest component on the way. If children[1] is "s1"
// and its child at 4 is component "c2", the layer's answer is "c2/<id>". The uid is the fallback
// whenever an id is missing.
std::string readableIdOf(RunState& run, const std::string& uid) {
  const Value& named = run.named();
  auto located = locateNode(named, uid);
  if (!located) return uid;
  const Value& node = located->found.node;
  std::string id = node["id"].asString();
  if (id.empty()) return uid;
  if (located->found.positions.size() == 1 || node["component"].asBool()) return id;
  // Inside a root: the root's id, "/" and the layer's.
  const Value* level = &named[located->list == NodeList::Children ? "children" : "components"];
  std::string root;
  for (std::size_t i = 0; i + 1 < located->found.positions.size(); ++i) {
    const Value& step = (*level)[located->found.positions[i]];
    if (i == 0 || step["component"].asBool()) root = step["id"].asString();
    level = &step["children"];
  }
  return root.empty() ? uid : root + "/" + id;
}

// `bare` is the readable id; `full` adds the quoted name or type read from the working document.
ChangeLine lineAbout(RunState& run, const std::string& uid, std::string before, std::string after) {
  ChangeLine line;
  line.before = std::move(before);
  line.after = std::move(after);
  line.bare = readableIdOf(run, uid);
  Value node;
  if (auto located = locateNode(run.doc, uid)) node = located->found.node;
  line.full = line.bare + " " + quotedName(node);
  return line;
}

// Rewrites each prototype link target to the uid it resolves to and leaves unresolved links as
// they were. Children are handled recursively; below depth 200 the data is returned unchanged.
Value resolveLinkTargets(RunState& run, const Value& data, int depth) {
  if (!data.isObject() || depth > 200) return data;
  Value out = data;
  const Value& links = data["metadata"]["prototype"]["links"];
  if (links.isArray()) {
    Array resolved;
    for (const Value& link : links.asArray()) {
      const Value& target = link["target"];
      std::optional<LayerReference> ref;
      if (target.isString() && !target.asString().empty())
        ref = resolveLayerReference(run.named(), run.libs(), target.asString());
      resolved.push_back(ref ? link.with("target", ref->uid) : link);
    }
    Value prototype = data["metadata"]["prototype"].with("links", Value(std::move(resolved)));
    out = out.with("metadata", data["metadata"].with("prototype", prototype));
  }
  if (data["children"].isArray()) {
    Array children;
    for (const Value& child : data["children"].asArray())
      children.push_back(resolveLinkTargets(run, child, depth + 1));
    out = out.with("children", Value(std::move(children)));
  }
  return out;
}

// Records the layer's uid, display name and type as created and marks it changed. With `subtree`
// set, every descendant is recorded as well.
void listCreated(RunState& run, const Value& node, bool subtree) {
  if (!node.isObject()) return;
  run.created.push_back({node["uid"].asString(), nameOrType(node), node["type"].asString()});
  run.changed.insert(node["uid"].asString());
  if (!subtree) return;
  for (const Value& child : node["children"].asArray()) listCreated(run, child, true);
}

}  // namespace fn

}  // namespace vexa::script
