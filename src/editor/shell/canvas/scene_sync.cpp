// Keeping a renderer's scene in step with the document as it is edited.
#include <algorithm>
#include <functional>
#include <unordered_map>

#include "editor/shell/canvas/scene_sync.h"

namespace vexa::canvas {
using namespace scene;
namespace {

// Two library sets match only when they have the same names in the same iteration order and each
// library value passes sameAs with its counterpart. Any mismatch sends sync down the full rebuild
// path.
bool sameLibraries(const Libraries& a, const Libraries& b) {
  if (a.size() != b.size()) return false;
  auto ia = a.begin();
  auto ib = b.begin();
  // The iterators advance together; the size check above keeps ib from running past b.end().
  for (; ia != a.end(); ++ia, ++ib)
    if (ia->first != ib->first || !ia->second.sameAs(ib->second)) return false;
  return true;
}

// Looks for a quoted "$name" token in serialized JSON. Because the closing quote is part of the
// search, changed "color" does not match text holding "$colorDark".
bool mentions(const std::string& json, const std::string& name) {
  return json.find("\"$" + name + "\"") != std::string::npos;
}

// Component uids an instance subtree points at, followed through the
// components themselves.
void usedComponents(const Value& document, const Value& node, std::set<std::string>& seen,
                    std::vector<Value>& out) {
  // Non-object values, such as plain override values, are skipped.
  if (!node.isObject()) return;
  if (node["type"].asString() == "instance") {
    std::string of = node["of"].asString();
    // An `of` containing ':' is never looked up in the document. The seen set pushes each
    // component once, in first-visit order, and stops self-referencing components from recursing.
    // Two walks over equal trees therefore give lists that sync can compare by position.
    if (!of.empty() && of.find(':') == std::string::npos && seen.insert(of).second) {
      if (auto c = findComponent(document, of)) {
        out.push_back(*c);
        usedComponents(document, *c, seen, out);
      }
    }
    // Override values are walked as well, so instances held inside overrides count.
    for (const auto& [_, change] : node["overrides"].asObject())
      usedComponents(document, change, seen, out);
  }
  for (const Value& child : node["children"].asArray()) usedComponents(document, child, seen, out);
}

// Counts the page's top-level layers that are not explicitly disabled; a missing or non-boolean
// "enabled" counts as visible. An empty pageId means the document's first page, the same rule sync
// uses.
std::size_t visibleOnPage(const Value& document, const std::string& pageId) {
  std::string page = pageId.empty() ? pagesOf(document)[0]["id"].asString() : pageId;
  std::size_t n = 0;
  for (const Value& top : document["children"].asArray()) {
    if (pageOf(document, top) != page) continue;
    const Value& enabled = top["enabled"];
    if (enabled.isBool() && !enabled.asBool()) continue;
    ++n;
  }
  return n;
}

// Tokens are resolved once from the document, libraries, theme and force switch, so every root
// built from this input sees the same tokens.
SceneInput sceneInputOf(const SyncInput& in) {
  SceneInput s;
  s.document = in.document;
  s.pageId = in.pageId;
  s.libraries = in.libraries;
  s.documentPath = in.documentPath;
  s.tokens = documentTokens(in.document, in.libraries, in.theme, in.forceTheme);
  return s;
}

}  // namespace

std::string consoleLine(const std::string& message) {
  return "Vexa canvas: " + message;
}
std::string hostLogLine(const std::string& message) {
  return "canvas: " + message;
}

// The renderer is held by reference and must outlive this object.
SceneSync::SceneSync(render::Renderer& renderer, Log log)
    : renderer_(renderer), log_(std::move(log)) {}

void SceneSync::reset() {
  // With have_ cleared, the next sync rebuilds whatever it is given.
  have_ = false;
  roots_.clear();
}

std::set<std::string> SceneSync::changedVariables(const Value& before, const Value& after) {
  std::set<std::string> changed;
  const Value& a = before["variables"];
  const Value& b = after["variables"];
  // Variable objects that pass sameAs mean no variable changed, and the scan below is skipped.
  if (a.sameAs(b)) return changed;
  for (const auto& [name, v] : b.asObject()) {
    const Value* old = a.asObject().find(name);
    // A variable counts as changed when it is new, or when its value differs both by sameAs and by
    // ==.
    if (!old || !(old->sameAs(v) || *old == v)) changed.insert(name);
  }
  for (const auto& [name, _] : a.asObject())
    if (!b.asObject().contains(name)) changed.insert(name);
  // Variables whose values mention a changed one change with it.
  std::unordered_map<std::string, std::string> texts;
  // Each variable is serialized once, so the repeated passes below only search strings.
  for (const auto& [name, v] : b.asObject()) texts[name] = toJson(v);
  // Runs passes until one adds nothing. For example, if "accent" changed, "button" holds "$accent"
  // and "hover" holds "$button", one pass adds button and a pass at or after it adds hover. The
  // set only grows and is bounded by the number of variables, so the loop ends.
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& [name, text] : texts) {
      if (changed.count(name)) continue;
      for (const auto& c : changed)
        if (mentions(text, c)) {
          changed.insert(name);
          grew = true;
          break;
        }
    }
  }
  return changed;
}

SceneSync::Action SceneSync::rebuild(const SyncInput& input) {
  // Builds every root of the page and replaces the renderer's whole scene.
  roots_ = buildScene(sceneInputOf(input));
  std::vector<Value> nodes;
  nodes.reserve(roots_.size());
  for (const auto& r : roots_) nodes.push_back(r.node);
  auto status = renderer_.setScene(nodes);
  // A rejected scene is only logged: roots_, have_ and last_ are still updated below, so the next
  // sync compares against this input.
  if (!status.ok() && log_) log_("Scene rejected: " + status.error());
  for (const auto& r : roots_)
    for (const auto& key : r.media)
      if (isUnsupportedMediaKey(key)) renderer_.markMediaUnreadable(key);
  have_ = true;
  last_ = input;
  return Action::Rebuilt;
}

SceneSync::Action SceneSync::sync(const SyncInput& input) {
  // Libraries, theme, force switch, path and page feed every root, so a change to any of them
  // rebuilds everything.
  if (!have_ || !sameLibraries(input.libraries, last_.libraries) || !(input.theme == last_.theme) ||
      input.forceTheme != last_.forceTheme || input.documentPath != last_.documentPath ||
      input.pageId != last_.pageId)
    return rebuild(input);
  // The very same document value means nothing was edited since the last sync.
  if (input.document.sameAs(last_.document)) return Action::Nothing;

  std::set<std::string> changedVars = changedVariables(last_.document, input.document);
  std::string page =
      input.pageId.empty() ? pagesOf(input.document)[0]["id"].asString() : input.pageId;

  // Old roots by uid, with the records they were built from.
  std::unordered_map<std::string, std::size_t> oldIndex;
  // Maps each old root's uid to its position, so roots can be matched to their previous build.
  for (std::size_t i = 0; i < roots_.size(); ++i) oldIndex[roots_[i].uid] = i;

  struct Plan {
    // Points into input.document's children, which outlive the plan inside this call.
    const Value* record;
    int keep;  // old index, or −1
  };
  std::vector<Plan> plan;
  std::size_t touchedByVariables = 0, total = 0;
  for (const Value& top : input.document["children"].asArray()) {
    if (pageOf(input.document, top) != page) continue;
    ++total;
    std::string uid = top["uid"].asString();
    auto it = oldIndex.find(uid);
    // A root is reused only if its top-level record passes sameAs with the record it was built
    // from.
    bool unchanged = it != oldIndex.end() && roots_[it->second].source.sameAs(top);
    // What the root draws also depends on the components its instances use.
    std::vector<Value> components;
    std::set<std::string> seen;
    usedComponents(input.document, top, seen, components);
    std::vector<Value> oldComponents;
    std::set<std::string> oldSeen;
    // Reuse also requires that the components it uses, collected from the old and new documents,
    // match one for one. An edited component therefore rebuilds every root that draws it, even
    // roots that were not touched.
    if (unchanged) {
      usedComponents(last_.document, top, oldSeen, oldComponents);
      if (components.size() != oldComponents.size()) unchanged = false;
      for (std::size_t i = 0; unchanged && i < components.size(); ++i)
        if (!components[i].sameAs(oldComponents[i])) unchanged = false;
    }
    bool usesChanged = false;
    if (!changedVars.empty()) {
      // Variable use is detected by searching the root's JSON, plus the JSON of its components,
      // for a "$name" token of any changed variable.
      std::string text = toJson(top);
      for (const Value& c : components) text += toJson(c);
      for (const auto& v : changedVars)
        if (mentions(text, v)) {
          usesChanged = true;
          break;
        }
    }
    if (usesChanged) ++touchedByVariables;
    plan.push_back({&top, unchanged && !usesChanged ? static_cast<int>(it->second) : -1});
  }
  // If more than half of the page's roots use changed variables, one full rebuild is done instead.
  // For example, 3 touched of 5 gives 6 > 5 and rebuilds; 2 of 4 gives 4 > 4, false, and updates
  // in place.
  if (touchedByVariables * 2 > total) return rebuild(input);

  // Nothing to send when every root is kept in its old place.
  bool same = plan.size() == roots_.size();
  for (std::size_t i = 0; same && i < plan.size(); ++i) same = plan[i].keep == static_cast<int>(i);
  if (same) {
    // last_ still moves forward, so the next comparison starts from this document.
    last_ = input;
    return Action::Nothing;
  }

  SceneInput sceneInput = sceneInputOf(input);
  // order gets one entry per root kept or built: its old index, or −1. fresh holds the built nodes
  // in the order of the −1 entries, and next mirrors order with the SceneRoot records.
  std::vector<int> order;
  std::vector<Value> fresh;
  std::vector<SceneRoot> next;
  for (const auto& p : plan) {
    if (p.keep >= 0) {
      order.push_back(p.keep);
      next.push_back(roots_[p.keep]);
      continue;
    }
    auto built = buildRoot(sceneInput, *p.record);
    // A root that buildRoot declines gets no entry in order, fresh or next.
    if (!built) continue;  // hidden
    order.push_back(-1);
    fresh.push_back(built->node);
    for (const auto& key : built->media)
      if (isUnsupportedMediaKey(key)) renderer_.markMediaUnreadable(key);
    next.push_back(std::move(*built));
  }
  auto status = renderer_.updateScene(order, fresh);
  // A failed incremental update falls back to a full rebuild.
  if (!status.ok()) {
    if (log_) log_("scene update failed, rebuilding: " + status.error());
    return rebuild(input);
  }
  roots_ = std::move(next);
  last_ = input;
  std::size_t visible = visibleOnPage(input.document, input.pageId);
  // After a successful update, a renderer that reports no roots while the page has enabled layers
  // is rebuilt fully.
  if (renderer_.rootCount() == 0 && visible > 0) {
    if (log_)
      log_("renderer held no screens for " + std::to_string(visible) + " on the page, rebuilding");
    return rebuild(input);
  }
  return Action::Updated;
}

bool SceneSync::checkBeforePaint() {
  // Before the first sync there is no input to rebuild from, so nothing is checked.
  if (!have_) return false;
  if (renderer_.rootCount() == 0 && visibleOnPage(last_.document, last_.pageId) > 0) {
    if (log_) log_("renderer was empty before a paint, rebuilding");
    // The rebuild reuses the last synced input.
    rebuild(last_);
    return true;
  }
  return false;
}

}  // namespace vexa::canvas
