// Copies of layers with new identities (duplicating layers and pages), and the
// metadata tag.
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace {

using UidMap = std::unordered_map<std::string, std::string>;

// The first pass gives each distinct non-empty uid one fresh uid, including nodes inside instance
// overrides. A uid seen again keeps its first mapping, so all references to it agree.
void collectUids(const Value& node, UidMap& map);

void collectOverrideUids(const Value& overrides, UidMap& map) {
  for (const auto& [key, change] : overrides.asObject()) {
    (void)key;
    // An override with a type is a whole replacement node; its own children are also walked below.
    if (change.has("type")) collectUids(change, map);
    for (const Value& child : change["children"].asArray()) collectUids(child, map);
  }
}

void collectUids(const Value& node, UidMap& map) {
  const std::string& uid = detail::uidOf(node);
  if (!uid.empty() && !map.count(uid)) map.emplace(uid, newUid());
  if (detail::isInstanceNode(node)) collectOverrideUids(node["overrides"], map);
  for (const Value& child : node["children"].asArray()) collectUids(child, map);
}

// Override keys are slash-separated uid paths, and mapped segments are replaced: with a mapped to
// x, "a/b" becomes "x/b".
std::string mapPathKey(const std::string& key, const UidMap& map) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = key.find('/', start);
    std::string segment =
        key.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    auto it = map.find(segment);
    out += it == map.end() ? segment : it->second;
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

Value copyNode(const Value& node, const UidMap& map);

Value copyOverrides(const Value& overrides, const UidMap& map) {
  Object out;
  for (const auto& [key, change] : overrides.asObject()) {
    Value next = change;
    if (change.has("type")) next = copyNode(change, map);
    // A change without a type but with children keeps its other fields and gets its children
    // copied; any other change is kept as is.
    if (change["children"].isArray() && !change.has("type"))
      next = change.with("children", detail::mapList(change["children"], [&](const Value& child) {
                           return copyNode(child, map);
                         }));
    out.set(mapPathKey(key, map), next);
  }
  return Value(std::move(out));
}

// Non-objects come back unchanged. Each copy drops "id" and "component".
Value copyNode(const Value& node, const UidMap& map) {
  if (!node.isObject()) return node;
  Object out = node.asObject();
  auto it = map.find(detail::uidOf(node));
  if (it != map.end()) out.set("uid", Value(it->second));
  out.erase("id");
  out.erase("component");
  if (detail::isInstanceNode(node)) {
    // "of" is remapped only when its target is among the copied nodes; otherwise it still points
    // at the original component.
    auto target = map.find(node["of"].asString());
    if (target != map.end()) out.set("of", Value(target->second));
    if (node["overrides"].isObject()) out.set("overrides", copyOverrides(node["overrides"], map));
  }
  if (node["children"].isArray()) {
    Array children;
    for (const Value& child : node["children"].asArray()) children.push_back(copyNode(child, map));
    out.set("children", Value(std::move(children)));
  }
  return Value(std::move(out));
}

}  // namespace

// All uids are collected before any node is copied, so "of" references and override keys can be
// remapped even when they name a node later in the list. The optional map receives old to new
// uids.
Value freshCopy(const Value& nodes, UidMap* uidMap) {
  UidMap map;
  for (const Value& node : nodes.asArray()) collectUids(node, map);
  Array out;
  for (const Value& node : nodes.asArray()) out.push_back(copyNode(node, map));
  if (uidMap) *uidMap = std::move(map);
  return Value(std::move(out));
}

std::string metadataTypeTag(const Value& metadata) {
  static const std::pair<std::vector<const char*>, const char*> kTags[] = {
      {{"prototype"}, "vexa.prototype"},
      {{"motion"}, "vexa.motion"},
      {{"comments"}, "vexa.comments"},
      {{"variant"}, "vexa.variant"},
      {{"repo", "file", "symbol", "hash", "also"}, "source"},
      {{"codeReady", "inCode"}, "vexa.code"},
      {{"lens"}, "vexa.lens"},
  };
  // The first row with any non-nullish member wins, so row order sets priority: metadata with both
  // motion and repo is tagged vexa.motion. With no match, the result is an empty string.
  for (const auto& [members, tag] : kTags)
    for (const char* member : members)
      if (!metadata[member].isNullish()) return tag;
  return {};
}

}  // namespace vexa
