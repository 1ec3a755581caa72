// The facts the document-level checks gather from each screen, cached by the
// screen's record so that an edit gathers them from one screen only.
#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Recursion stops below depth 200. A layer whose "enabled" is the boolean false is dropped
// together with its whole subtree. A non-boolean "enabled" is not resolved here and counts as
// enabled.
void gather(const Value& node, ScreenFacts& facts, int depth) {
  if (!node.isObject() || depth > 200) return;
  if (node["enabled"].isBool() && !node["enabled"].asBool()) return;
  const Value& prototype = node["metadata"]["prototype"];
  // Only layers carrying a links array add link facts. The label used for them falls back to the
  // layer's name.
  if (prototype["links"].isArray()) {
    std::string label = labelOf(node);
    if (label.empty()) label = node["name"].asString();
    Value links = normalizeLinks(prototype, IncompleteLinks::Keep);
    for (const Value& link : links.asArray()) {
      LinkFact fact;
      fact.uid = node["uid"].asString();
      fact.name = node["name"].asString();
      fact.type = node["type"].asString();
      fact.label = label;
      fact.trigger = link["trigger"].asString();
      fact.action = link["action"].asString();
      fact.target = link["target"].asString();
      fact.overlayPosition = link["overlay"]["position"].asString();
      // A link without an overlay flag is recorded as closing on an outside click.
      fact.closeOnOutside = link["overlay"]["closeOnOutside"].asBool(true);
      facts.links.push_back(std::move(fact));
    }
  }
  // References are collected from every field except "children", which the recursion below covers.
  // This catches bound values such as fills or sizes in nested arrays and objects.
  for (const auto& [key, value] : node.asObject()) {
    if (key == "children") continue;
    // The reference is stored without its first character.
    if (isReference(value)) facts.references.insert(value.asString().substr(1));
    if (value.isArray() || value.isObject()) {
      // The inner scan gives up below nesting depth 50. A value that is neither an array nor an
      // object yields no elements from asArray or asObject.
      std::function<void(const Value&, int)> refs = [&](const Value& v, int d) {
        if (d > 50) return;
        if (isReference(v)) facts.references.insert(v.asString().substr(1));
        for (const Value& e : v.asArray()) refs(e, d + 1);
        for (const auto& [k, e] : v.asObject()) refs(e, d + 1);
      };
      refs(value, 0);
    }
  }
  for (const Value& child : node["children"].asArray()) gather(child, facts, depth + 1);
}

}  // namespace

// Facts are cached by screen identity in a process-wide cache of 4096 entries. An unchanged screen
// record is not walked again, and callers share the same read-only facts.
std::shared_ptr<const ScreenFacts> screenFacts(const Value& screen) {
  static IdentityCache<ScreenFacts> cache(4096);
  if (auto hit = cache.find(screen)) return hit;
  auto facts = std::make_shared<ScreenFacts>();
  gather(screen, *facts, 0);
  const Value& flow = screen["metadata"]["prototype"]["flow"];
  // The flow comes only from the screen root's own prototype metadata, not from its descendants.
  if (flow.isString() && !flow.asString().empty()) facts->flows.push_back(flow.asString());
  cache.put(screen, Value(), facts);
  return facts;
}

Issue documentIssue(const Value& layer, const Value& screen, std::string kind, std::string message,
                    bool suggestion) {
  Issue issue;
  issue.key = layer["uid"].asString();
  issue.screen = screen["uid"].asString();
  std::string name = layer["name"].asString();
  // An unnamed layer is reported by its type, for example "frame".
  issue.name = name.empty() ? layer["type"].asString() : name;
  issue.kind = std::move(kind);
  issue.message = std::move(message);
  issue.suggestion = suggestion;
  return issue;
}

}  // namespace vexa::checks::detail
