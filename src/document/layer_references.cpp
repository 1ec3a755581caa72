// Layer references: the one way agents and tools name a layer.
#include <algorithm>

#include "document/document.h"
#include "document/layer_references.h"

namespace vexa {

namespace {

// Resolves the text that names a layer into a LayerReference. Text without a colon is tried in
// order as a uid, as the readable id of a root, and as a "root id/inner id" pair searched only
// inside that root's own scope. When allowed, it is then tried as a uid path that steps through
// instances. "<alias>:..." repeats the same search inside a library. A component nested in a tree
// is a scope of its own, so its layers cannot be reached through the layer that contains it.
bool isComponent(const Value& node) {
  return node["component"].asBool();
}

// The components placed inside a tree, depth-first in document order (each
// a root of its own; components inside them too).
void nestedComponents(const Value& list, std::vector<Value>& out) {
  for (const Value& node : list.asArray()) {
    if (!node.isObject()) continue;
    if (isComponent(node)) out.push_back(node);
    nestedComponents(node["children"], out);
  }
}

struct Root {
  Value node;
  NodeList list = NodeList::Children;
  bool nested = false;  // a component placed inside another layer
};

// The root whose readable id is `id`: top-level layers, then panel-only
// components, then components placed anywhere.
std::optional<Root> rootById(const Value& document, std::string_view id) {
  if (id.empty()) return std::nullopt;
  for (const Value& top : document["children"].asArray())
    if (top["id"].isString() && top["id"].asString() == id) return Root{top, NodeList::Children};
  for (const Value& top : document["components"].asArray())
    if (top["id"].isString() && top["id"].asString() == id) return Root{top, NodeList::Components};
  // Nested components are searched only after every top-level id has missed, so a top-level layer
  // wins when both share an id.
  for (NodeList list : {NodeList::Children, NodeList::Components}) {
    std::vector<Value> nested;
    for (const Value& top :
         document[list == NodeList::Children ? "children" : "components"].asArray())
      nestedComponents(top["children"], nested);
    for (const Value& c : nested)
      if (c["id"].isString() && c["id"].asString() == id) return Root{c, list, true};
  }
  return std::nullopt;
}

// A layer of the root's own scope (nested components are scopes of their own).
bool findInScope(const Value& node, std::string_view id, Value& found, Value& parent) {
  for (const Value& child : node["children"].asArray()) {
    if (!child.isObject()) continue;
    // A component child is skipped together with its subtree, because its layers belong to its own
    // scope.
    if (isComponent(child)) continue;
    if (child["id"].isString() && child["id"].asString() == id) {
      found = child;
      parent = node;
      return true;
    }
    if (findInScope(child, id, found, parent)) return true;
  }
  return false;
}

// The nearest component on the way down (or the top-level layer): the root
// whose scope the layer belongs to.
std::string rootOfPath(const Value& list, const std::vector<std::size_t>& positions) {
  std::string root;
  const Value* level = &list;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Value& node = (*level)[positions[i]];
    // For positions [2, 0, 3] where the node at [2, 0] is a component, the root is that
    // component's uid, not the top-level node's.
    if (i == 0 || isComponent(node)) root = node["uid"].asString();
    level = &node["children"];
  }
  return root;
}

std::optional<LayerReference> byUid(const Value& document, std::string_view uid) {
  // Text that cannot be a uid is rejected before the tree is searched, leaving it to be read as a
  // readable id.
  if (!isWellFormedUid(uid)) return std::nullopt;
  auto located = locateNode(document, uid);
  if (!located) return std::nullopt;
  LayerReference ref;
  ref.node = located->found.node;
  ref.parent = located->found.parent;
  ref.uid = std::string(uid);
  ref.path = ref.uid;
  ref.list = located->list;
  // Only a direct entry of the components list is panel-only; a layer under it is not.
  ref.panelOnly = located->list == NodeList::Components && located->found.positions.size() == 1;
  ref.root = rootOfPath(document[ref.list == NodeList::Children ? "children" : "components"],
                        located->found.positions);
  return ref;
}

LayerReference fromRoot(const Root& root) {
  LayerReference ref;
  ref.node = root.node;
  ref.uid = root.node["uid"].asString();
  ref.path = ref.uid;
  ref.root = ref.uid;
  ref.list = root.list;
  ref.panelOnly = root.list == NodeList::Components && !root.nested;
  return ref;
}

std::optional<LayerReference> inDocument(const Value& document, const Libraries& libraries,
                                         std::string_view text,
                                         const LayerReferenceOptions& options) {
  std::size_t slashes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
  // With no slash, a layer uid wins over a readable id spelled the same.
  if (slashes == 0) {
    if (auto ref = byUid(document, text)) return ref;
    if (auto root = rootById(document, text)) {
      LayerReference ref = fromRoot(*root);
      // The parent of a nested component, for callers that edit around it.
      if (root->nested)
        if (auto found = byUid(document, ref.uid)) ref.parent = found->parent;
      return ref;
    }
    return std::nullopt;
  }
  // One slash is first read as a root id and an inner id; if that fails, the text falls through to
  // the instance path below.
  if (slashes == 1) {
    std::size_t slash = text.find('/');
    std::string_view head = text.substr(0, slash), tail = text.substr(slash + 1);
    if (auto root = rootById(document, head)) {
      Value node, parent;
      if (findInScope(root->node, tail, node, parent)) {
        LayerReference ref;
        ref.node = node;
        ref.parent = parent;
        ref.uid = node["uid"].asString();
        ref.path = ref.uid;
        ref.root = root->node["uid"].asString();
        ref.list = root->list;
        return ref;
      }
    }
  }
  if (!options.throughInstances) return std::nullopt;
  // A uid path that steps into instances ("card/title").
  auto match = findByPath(document, libraries, text);
  if (!match || !match->node.isObject()) return std::nullopt;
  LayerReference ref;
  ref.node = match->node;
  ref.parent = match->parent;
  ref.uid = match->node["uid"].asString();
  ref.path = std::string(text);
  // The root is the first path segment as written. list comes from locating that segment in this
  // document and keeps its default when it is not found.
  ref.root = std::string(text.substr(0, text.find('/')));
  ref.insideInstance = true;
  if (auto located = locateNode(document, ref.root)) ref.list = located->list;
  ref.alias = match->alias;
  return ref;
}

}  // namespace

std::optional<LayerReference> resolveLayerReference(const Value& document,
                                                    const Libraries& libraries,
                                                    std::string_view reference,
                                                    const LayerReferenceOptions& options) {
  if (reference.empty()) return std::nullopt;
  if (reference == "document") {
    if (!options.allowDocument) return std::nullopt;
    LayerReference ref;
    ref.kind = LayerReference::Kind::Document;
    ref.uid = "document";
    ref.path = "document";
    return ref;
  }
  std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos) return inDocument(document, libraries, reference, options);
  // "<alias>:<reference inside that library>"
  if (!options.allowLibrary) return std::nullopt;
  std::string alias(reference.substr(0, colon));
  const Value* library = libraries.find(alias);
  if (!library) return std::nullopt;
  // Only throughInstances carries over into the library search.
  LayerReferenceOptions inner;
  inner.throughInstances = options.throughInstances;
  auto ref = inDocument(*library, libraries, reference.substr(colon + 1), inner);
  if (!ref) return std::nullopt;
  ref->alias = alias;
  return ref;
}

}  // namespace vexa
