// Commit checks: every layer whose metadata a script changed is checked for
// prototype links, prototype settings and motion that will not play as written.
#include <unordered_map>

#include "editor/data_checks/commit_internal.h"

namespace vexa::data_checks {

namespace detail {

CommitDocument::CommitDocument(const Value& document, const Libraries& libraries)
    : document_(document), libraries_(libraries) {
  // On-canvas layers are indexed before components, so places_ lists canvas layers first, each
  // list depth-first with parents before children.
  index(document["children"], Value(), "", true, 0);
  index(document["components"], Value(), "", false, 0);
}

void CommitDocument::index(const Value& nodes, const Value& parent, const std::string& screen,
                           bool onCanvas, int depth) {
  // Deeper layers are left out of the index, so they are never checked.
  if (depth > kMaxNesting) return;
  for (const Value& node : nodes.asArray()) {
    if (!node.isObject()) continue;
    Place place;
    place.node = node;
    place.parent = parent;
    place.topLevel = parent.isUndefined();
    // A top-level layer is its own screen; its descendants inherit its uid.
    place.screen = place.topLevel ? node["uid"].asString() : screen;
    place.onCanvas = onCanvas;
    const std::string& uid = node["uid"].asString();
    // emplace keeps the first index for a duplicated uid; later layers with that uid are still in
    // places_ and still walked by forEach.
    byUid_.emplace(uid, places_.size());
    // Copied before place is moved into places_, since a moved-from string need not keep its text.
    std::string below = place.screen;
    places_.push_back(std::move(place));
    index(node["children"], node, below, onCanvas, depth + 1);
  }
}

const Place* CommitDocument::place(const std::string& uid) const {
  auto it = byUid_.find(uid);
  // The pointer is into places_, which only the constructor fills, so it stays valid as long as
  // the CommitDocument lives.
  return it == byUid_.end() ? nullptr : &places_[it->second];
}

std::string CommitDocument::variableType(const std::string& name) const {
  std::size_t colon = name.find(':');
  if (colon == std::string::npos) return document_["variables"][name]["type"].asString();
  const Value* library = libraries_.find(name.substr(0, colon));
  // An alias that names no linked library gives an empty type.
  if (!library) return {};
  return (*library)["variables"][name.substr(colon + 1)]["type"].asString();
}

bool CommitDocument::variableExists(const std::string& name) const {
  return name.find(':') != std::string::npos || document_["variables"].has(name);
}

std::string layerPrefix(const Value& layer) {
  const Value& name = layer["name"];
  std::string shown =
      name.isString() && !name.asString().empty() ? name.asString() : layer["uid"].asString();
  // For a layer with an empty name and uid "u1", the prefix is "u1" (u1): .
  return "\"" + shown + "\" (" + layer["uid"].asString() + "): ";
}

namespace {

bool sameMetadata(const Value& a, const Value& b) {
  // Metadata that appears or disappears counts as a change; two missing ones count as the same.
  if (a.isUndefined() || b.isUndefined()) return a.isUndefined() && b.isUndefined();
  // Identity is tried first; failing that, equal JSON text counts as unchanged.
  return a.sameAs(b) || toJson(a) == toJson(b);
}

void collectMetadata(const Value& nodes, std::unordered_map<std::string, Value>& out, int depth) {
  if (depth > kMaxNesting) return;
  for (const Value& node : nodes.asArray()) {
    // The first layer with a uid wins, as in CommitDocument's index.
    out.emplace(node["uid"].asString(), node["metadata"]);
    collectMetadata(node["children"], out, depth + 1);
  }
}

void checkLayer(const Place& place, const CommitDocument& doc, Warnings& out) {
  const Value& metadata = place.node["metadata"];
  if (!metadata.isObject()) return;
  std::string prefix = layerPrefix(place.node);
  const Value& prototype = metadata["prototype"];
  if (prototype.isDefined()) {
    // A missing links entry is accepted; one that is present must be an array.
    bool linksOk = !prototype["links"].isDefined() || prototype["links"].isArray();
    if (!prototype.isObject() || !linksOk)
      out.push_back(prefix +
                    "metadata.prototype must be an object; its links must be an array: { links: "
                    "[...] }.");
    if (prototype.isObject()) {
      // Links are only walked when they are an array, but the settings are checked for any object
      // prototype.
      if (linksOk) checkLinks(prototype, place, doc, prefix, out);
      checkPrototypeSettings(prototype, place, doc, prefix, out);
    }
  }
  // Motion is checked whenever the key is present, whatever its value.
  if (metadata.has("motion")) checkMotion(metadata["motion"], place, prefix, out);
}

}  // namespace
}  // namespace detail

Warnings checkCommit(const Value& before, const Value& after, const Libraries& libraries) {
  Warnings out;
  std::unordered_map<std::string, Value> earlier;
  // The metadata of before is gathered by uid, from canvas layers and components alike.
  detail::collectMetadata(before["children"], earlier, 0);
  detail::collectMetadata(before["components"], earlier, 0);
  detail::CommitDocument doc(after, libraries);
  doc.forEach([&](const detail::Place& place) {
    auto it = earlier.find(place.node["uid"].asString());
    Value old = it == earlier.end() ? Value() : it->second;
    // A layer new in after has undefined old metadata, so it is checked only when it carries
    // metadata; layers gone from after are never visited.
    if (detail::sameMetadata(old, place.node["metadata"])) return;
    detail::checkLayer(place, doc, out);
  });
  return out;
}

}  // namespace vexa::data_checks
