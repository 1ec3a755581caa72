// Frames that copy a component's layers instead of being an instance of it.
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Finds frames whose layers match a component's layers, so that a copy of a component can be
// reported. driftSignature turns a frame into a text of "type:name" entries down to a fixed depth,
// and counts the layers and the layers that have their own name. componentSignatures maps the
// signature of each component frame in the document to that component's name, and keeps the map
// per thread until the document's children or components records change. checkDrift looks up each
// plain frame of a screen in that map and adds a "drift" issue when it finds a match.
struct Shape {
  std::string text;
  int layers = 0;
  int named = 0;  // named other than their type
};

// Appends "type:name" for one node and counts it as a layer; its children follow in parentheses,
// each with a trailing comma. A childless text named "Title" adds just "text:Title".
void describe(const Value& node, int depth, Shape& shape) {
  const std::string& type = node["type"].asString();
  std::string name = node["name"].asString();
  ++shape.layers;
  // An empty name, or a name equal to the type such as "text" on a text layer, does not count as
  // named.
  if (!name.empty() && name != type) ++shape.named;
  shape.text += type + ":" + name;
  // A node at depth 4 is still written and counted, but its children are never visited, so deeper
  // layers do not affect the signature.
  if (depth >= 4) return;
  const Array& children = node["children"].asArray();
  if (children.empty()) return;
  shape.text += "(";
  for (const Value& child : children) {
    describe(child, depth + 1, shape);
    shape.text += ",";
  }
  shape.text += ")";
}

}  // namespace

std::optional<std::string> driftSignature(const Value& frame) {
  // Keyed by the frame record's identity. A frame too small to have a signature is cached as an
  // empty optional too, so it is not walked again.
  static IdentityCache<std::optional<std::string>> cache(16384);
  if (auto hit = cache.find(frame)) return *hit;
  Shape shape;
  // The frame itself is not named in its signature: a copy is usually
  // renamed, its layers are what match.
  shape.text = frame["type"].asString() + "(";
  // The frame counts as one layer but never as a named one.
  ++shape.layers;
  for (const Value& child : frame["children"].asArray()) {
    describe(child, 1, shape);
    shape.text += ",";
  }
  shape.text += ")";
  std::optional<std::string> result;
  // Needs at least 3 layers, the frame included, and 2 named ones. A frame with two named children
  // gives 3 layers and 2 named, so it gets a signature; with one named child it gets none.
  if (shape.layers >= 3 && shape.named >= 2) result = shape.text;
  cache.put(frame, Value(), std::make_shared<const std::optional<std::string>>(result));
  return result;
}

const std::unordered_map<std::string, std::string>& componentSignatures(const Value& document) {
  // Per-thread state, so concurrent runs need no lock; each thread rebuilds its own map.
  thread_local Value lastChildren, lastComponents;
  thread_local bool filled = false;
  thread_local std::unordered_map<std::string, std::string> signatures;
  if (filled && lastChildren.sameAs(document["children"]) &&
      lastComponents.sameAs(document["components"]))
    return signatures;
  signatures.clear();
  // Components are gathered per top-level layer (cached), so an edit looks
  // into one layer again.
  for (const char* list : {"children", "components"})
    for (const Value& top : document[list].asArray())
      for (const auto& [uid, component] : *componentsInside(top)) {
        if (component["type"].asString() != "frame") continue;
        if (auto sig = driftSignature(component)) {
          std::string name = component["name"].asString();
          // emplace keeps the first component found for a repeated signature; an unnamed component
          // is labelled by its uid.
          signatures.emplace(*sig, name.empty() ? uid : name);
        }
      }
  lastChildren = document["children"];
  lastComponents = document["components"];
  filled = true;
  return signatures;
}

void checkDrift(const Run& run, std::vector<Issue>& out) {
  const auto& components = componentSignatures(run.document);
  if (components.empty()) return;
  for (const Layer& layer : run.tree.layers) {
    const Value& node = layer.node;
    // Skips layers inside instances, layers kept by a "*" mark, non-frames, and components, so a
    // component never matches its own signature.
    if (layer.inInstance || layer.keptAll || node["type"].asString() != "frame" ||
        node["component"].asBool())
      continue;
    auto sig = driftSignature(node);
    if (!sig) continue;
    auto it = components.find(*sig);
    if (it == components.end()) continue;
    add(out, layer,
        issueFor(layer, run.tree, "drift",
                 "It has the same layers as the component \"" + it->second +
                     "\". Use an instance, so a change to the component reaches it.",
                 false));
  }
}

}  // namespace vexa::checks::detail
