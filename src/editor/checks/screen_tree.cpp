// The walk of one screen as the checks see it: enabled layers in depth-first
// order, instances seen through their components (with the keys the selection
// and the renderer use), forced themes and library variables applied, and the
// deliberate marks carried down.
#include <cmath>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Bounds for hostile documents: instance nesting as deep as the renderer
// draws, and a budget of layers per screen.
constexpr int kMaxInstanceDepth = 40;
// When this many layers have been recorded, the walk stops and marks the tree as truncated.
constexpr std::size_t kMaxLayers = 20000;

// Builder holds references into the caller's document, libraries and tree, so it must not outlive
// buildScreenTree. libraryThemes remembers one theme context per library alias for a single build.
struct Builder {
  const Value& document;
  const Libraries& libraries;
  ScreenTree& tree;
  std::unordered_map<std::string, std::shared_ptr<const ThemeContext>> libraryThemes;

  // The first request for an alias fixes its context. Later requests reuse that context even if
  // the surrounding theme differs. A missing library is built from an empty value.
  std::shared_ptr<const ThemeContext> libraryTheme(const std::string& alias,
                                                   const ThemeContext& from) {
    auto it = libraryThemes.find(alias);
    if (it != libraryThemes.end()) return it->second;
    const Value* library = libraries.find(alias);
    auto context = std::make_shared<const ThemeContext>(makeThemeContext(
        library ? *library : Value(), libraries, from.theme, alias, from.forceTheme));
    libraryThemes.emplace(alias, context);
    return context;
  }

  // Unlike the facts walk, "enabled" is resolved through the theme's variables here, so a variable
  // can switch a layer off. A missing flag means enabled.
  bool enabled(const Value& node, const ThemeContext& theme) {
    const Value& e = node["enabled"];
    if (e.isUndefined()) return true;
    return boolFromResolved(resolveValue(e, theme.variables));
  }

  // parent is an index into tree.layers, or −1 for the root. source is the document that instances
  // are resolved against; it changes when the walk enters a library component.
  void visit(const Value& node, int parent, const std::string& key, const std::string& renderPrefix,
             std::shared_ptr<const ThemeContext> theme, const Value& source, int instanceDepth,
             bool inInstance) {
    // The budget is checked before anything else. Once it is reached, every further visit returns
    // at once.
    if (tree.layers.size() >= kMaxLayers) {
      tree.truncated = true;
      return;
    }
    if (!node.isObject()) return;
    if (!enabled(node, *theme)) return;
    // A node with its own theme gets a new context for itself and its subtree. The parent's
    // context is not changed.
    if (node.has("theme")) theme = std::make_shared<const ThemeContext>(themeForNode(node, *theme));

    std::string uid = node["uid"].asString();
    Layer layer;
    layer.node = node;
    layer.key = key;
    layer.renderKey = renderPrefix.empty() ? uid : renderPrefix + "/" + uid;
    layer.parent = parent;
    layer.inInstance = inInstance;
    layer.theme = theme;
    // Depth, keptAll and visibility are inherited from the parent, while the root keeps the Layer
    // defaults. Indices are used rather than pointers because push_back can move the vector's
    // elements.
    if (parent >= 0) {
      const Layer& p = tree.layers[parent];
      layer.depth = p.depth + 1;
      layer.keptAll = p.keptAll;
      layer.visible = p.visible;
    }
    // Opacity that resolves to 0 or less hides this layer and, through inheritance, all of its
    // descendants. An opacity that is not a number counts as 1.
    const Value& opacity = node["opacity"];
    if (opacity.isDefined() && numberFromResolved(resolveValue(opacity, theme->variables), 1) <= 0)
      layer.visible = false;
    // What an instance keeps, it keeps for everything seen inside it.
    if (parent >= 0 && tree.layers[parent].inInstance) layer.kept = tree.layers[parent].kept;
    if (keepsAll(node)) layer.keptAll = true;
    for (const auto& [kind, reason] : deliberateOf(node).asObject()) layer.kept.insert(kind);
    if (layer.keptAll) layer.kept.insert("*");

    // An instance is recorded with its component's content in place of its own.
    if (node["type"].asString() == "instance") {
      // Instance nesting deeper than the renderer draws stops here, and the instance itself is not
      // recorded.
      if (instanceDepth >= kMaxInstanceDepth) {
        tree.truncated = true;
        return;
      }
      auto resolved = resolveInstance(node, source, libraries);
      // An instance that cannot be resolved is still recorded, as a leaf with no children.
      if (!resolved) {
        int index = static_cast<int>(tree.layers.size());
        tree.layers.push_back(std::move(layer));
        if (parent >= 0) tree.layers[parent].children.push_back(index);
        return;
      }
      // A component from a library switches both the theme context and the source document. Nested
      // instances inside it then resolve against that library.
      std::shared_ptr<const ThemeContext> inner = theme;
      Value innerSource = source;
      if (!resolved->alias.empty()) {
        inner = libraryTheme(resolved->alias, *theme);
        innerSource = resolved->document;
      }
      // The shown node keeps the instance's uid, so keys and render keys name the instance and not
      // the component.
      Value shown = resolved->node.with("uid", uid);
      if (shown.has("theme"))
        inner = std::make_shared<const ThemeContext>(themeForNode(shown, *inner));
      layer.node = shown;
      layer.fromInstance = true;
      layer.inInstance = true;
      layer.theme = inner;
      if (keepsAll(shown)) layer.keptAll = true;
      for (const auto& [kind, reason] : deliberateOf(shown).asObject()) layer.kept.insert(kind);
      if (layer.keptAll) layer.kept.insert("*");
      // The instance's render key becomes the prefix for everything inside it. Instance "a" with
      // child "b", which is itself an instance holding "c", gives render keys "a", "a/b" and
      // "a/b/c".
      int index = static_cast<int>(tree.layers.size());
      std::string ownRender = layer.renderKey;
      tree.layers.push_back(std::move(layer));
      if (parent >= 0) tree.layers[parent].children.push_back(index);
      // Children of an instance count one more level of instance depth and are marked as inside an
      // instance.
      for (const Value& child : shown["children"].asArray())
        visit(child, index, key + "/" + child["uid"].asString(), ownRender, inner, innerSource,
              instanceDepth + 1, true);
      return;
    }

    // Each layer is pushed before its children, so indices follow depth-first pre-order and the
    // root is always at index 0.
    int index = static_cast<int>(tree.layers.size());
    tree.layers.push_back(std::move(layer));
    if (parent >= 0) tree.layers[parent].children.push_back(index);
    // Children of a non-container node are ignored even when it has them.
    if (!isContainer(node)) return;
    for (const Value& child : node["children"].asArray())
      visit(child, index, key + "/" + child["uid"].asString(), renderPrefix, theme, source,
            instanceDepth, inInstance);
  }
};

}  // namespace

// bounds, when given, maps render keys to the boxes actually drawn. Without it, sizes come from
// the nodes' own fields.
ScreenTree buildScreenTree(const Value& document, const Libraries& libraries, const Value& screen,
                           const ThemeContext& theme, const Bounds* bounds) {
  ScreenTree tree;
  tree.screen = screen;
  tree.uid = screen["uid"].asString();
  tree.component = screen["component"].asBool();
  Builder builder{document, libraries, tree, {}};
  auto context = std::make_shared<const ThemeContext>(theme);
  // The screen's own key is its uid; its children's keys start over at their
  // uids (only layers inside instances carry paths).
  const Value& node = screen;
  if (!node.isObject()) return tree;
  // The keys built during the visit are only provisional; both loops below replace every one of
  // them.
  builder.visit(node, -1, tree.uid, "", context, document, 0, false);
  if (tree.layers.empty()) return tree;
  // Keys of ordinary layers are their own uids: rewrite the paths built above
  // for layers outside instances.
  for (Layer& layer : tree.layers)
    if (!layer.inInstance) layer.key = layer.node["uid"].asString();
  for (Layer& layer : tree.layers) {
    if (!layer.inInstance) continue;
    // Inside an instance the key runs from the outermost instance down.
    const Layer* p = &layer;
    std::vector<std::string> uids;
    while (p) {
      uids.push_back(p->node["uid"].asString());
      if (p->parent < 0) break;
      const Layer& up = tree.layers[p->parent];
      if (!up.inInstance) break;
      p = &up;
    }
    std::string key;
    for (auto it = uids.rbegin(); it != uids.rend(); ++it) key += (key.empty() ? "" : "/") + *it;
    layer.key = key;
  }
  // A Run with an empty design system is used here only to measure the root. The width falls back
  // to 1000 when unknown, and a width of 500 or less, such as 390, marks the screen as a phone.
  Run probe{document, libraries, DesignSystem{}, bounds, tree, theme};
  double width = 1000;
  if (auto w = probe.drawnWidth(tree.layers[0])) width = *w;
  tree.width = width;
  tree.phone = width <= 500;
  if (auto h = probe.drawnHeight(tree.layers[0])) tree.height = *h;
  return tree;
}

// A missing key comes back undefined and unresolved. The layer's own theme is used, falling back
// to the run's theme.
Value Run::resolved(const Layer& layer, std::string_view key) const {
  const Value& v = layer.node[key];
  if (v.isUndefined()) return v;
  return resolveValue(v, layer.theme ? layer.theme->variables : theme.variables);
}

// A value that is missing, not a number, or not finite (for example NaN) gives no number.
std::optional<double> Run::number(const Layer& layer, std::string_view key) const {
  Value v = resolved(layer, key);
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  return std::nullopt;
}

// A value that does not resolve to a string gives an empty string.
std::string Run::color(const Layer& layer, const Value& value) const {
  Value v = resolveValue(value, layer.theme ? layer.theme->variables : theme.variables);
  return v.isString() ? v.asString() : std::string();
}

const Layer* Run::parentOf(const Layer& layer) const {
  return layer.parent >= 0 ? &tree.layers[layer.parent] : nullptr;
}

// When bounds are given, only their entry counts, with no fallback to fields. Without bounds, a
// box exists only for a layer that is not placed by its parent's layout: a child of a group, a
// child of a frame with layout "none", or an absolute layer. A frame parent at (100, 50) with a
// child at x 10, y 20 gives (110, 70). A group child keeps its own x and y.
std::optional<Box> Run::box(const Layer& layer) const {
  if (bounds) {
    auto it = bounds->find(layer.renderKey);
    if (it != bounds->end()) return it->second;
    return std::nullopt;
  }
  auto w = number(layer, "width"), h = number(layer, "height");
  if (!w || !h) return std::nullopt;
  double x = number(layer, "x").value_or(0), y = number(layer, "y").value_or(0);
  const Layer* parent = parentOf(layer);
  if (!parent) return Box{x, y, *w, *h};
  std::string parentLayout = parent->node["layout"].asString();
  bool free = parent->node["type"].asString() == "group" || parentLayout == "none" ||
              layer.node["absolute"].asBool();
  if (!free) return std::nullopt;
  auto base = box(*parent);
  if (!base) return std::nullopt;
  if (parent->node["type"].asString() == "group") return Box{x, y, *w, *h};
  return Box{base->x + x, base->y + y, *w, *h};
}

// Unlike box, this falls back to the node's width field when bounds lack the layer.
std::optional<double> Run::drawnWidth(const Layer& layer) const {
  if (bounds) {
    auto it = bounds->find(layer.renderKey);
    if (it != bounds->end()) return it->second.width;
  }
  return number(layer, "width");
}

std::optional<double> Run::drawnHeight(const Layer& layer) const {
  if (bounds) {
    auto it = bounds->find(layer.renderKey);
    if (it != bounds->end()) return it->second.height;
  }
  return number(layer, "height");
}

Issue issueFor(const Layer& layer, const ScreenTree& tree, std::string kind, std::string message,
               bool suggestion) {
  Issue issue;
  issue.key = layer.key;
  issue.screen = tree.uid;
  std::string name = layer.node["name"].asString();
  issue.name = name.empty() ? layer.node["type"].asString() : name;
  issue.kind = std::move(kind);
  issue.message = std::move(message);
  issue.suggestion = suggestion;
  return issue;
}

// A layer whose kept set holds "*" or the issue's kind drops the issue. Kinds are added to kept
// during the walk from the deliberate marks, and inherited only inside instances.
void add(std::vector<Issue>& out, const Layer& layer, Issue issue) {
  if (layer.kept.count("*") || layer.kept.count(issue.kind)) return;
  out.push_back(std::move(issue));
}

}  // namespace vexa::checks::detail
