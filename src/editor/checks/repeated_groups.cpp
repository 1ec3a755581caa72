// Copies of one layer tree that should be one component: frames with equal
// structural signatures, three or more of them, or two on different screens.
#include <algorithm>
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Writes the most significant digit first, and the do-while gives "0" for zero. 71 = 1·36 + 35
// gives "1z".
std::string base36(std::uint32_t n) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  do {
    out.insert(out.begin(), digits[n % 36]);
    n /= 36;
  } while (n);
  return out;
}

// Runs two 32-bit multiply-xor hashes over the UTF-16 units: the first with the FNV-1a offset and
// prime, the second with its own constants. Unsigned arithmetic wraps. The two base-36 results are
// concatenated into one key.
std::string hashed(const std::string& text) {
  std::uint32_t h1 = 2166136261u, h2 = 2538058380u;
  for (char16_t c : js::toUtf16(text)) {
    h1 = (h1 ^ c) * 16777619u;
    h2 = (h2 ^ c) * 2246822507u;
  }
  return base36(h1) + base36(h2);
}

// Identity, names, children, content, paint and position or size keys stay out of the property
// list. This lets copies that differ only in these still match.
bool excludedKey(std::string_view key) {
  static const std::set<std::string_view> keys = {"uid",     "id",   "name",   "children",
                                                  "content", "fill", "stroke", "overrides",
                                                  "x",       "y",    "width",  "height"};
  return keys.count(key) > 0;
}

struct Candidate {
  std::string uid, name, screen;
  std::string signature;
  std::optional<std::string> drift;    // its layer-tree signature, to compare with components
  std::vector<std::string> ancestors;  // candidate frames it lies inside
};

// Counts the node plus its descendants. Levels past depth 200 add nothing.
int layerCount(const Value& node, int depth) {
  if (depth > 200) return 0;
  int n = 1;
  for (const Value& child : node["children"].asArray()) n += layerCount(child, depth + 1);
  return n;
}

void collect(const Value& node, const std::string& screen, std::vector<std::string>& ancestors,
             std::vector<Candidate>& out, int depth) {
  // Layers kept as they are, disabled layers and instances are skipped together with their whole
  // subtrees.
  if (!node.isObject() || depth > 200 || keepsAll(node)) return;
  if (node["enabled"].isBool() && !node["enabled"].asBool()) return;
  const std::string& type = node["type"].asString();
  if (type == "instance") return;
  // A candidate is a non-root, non-component frame of at least 3 layers that is not marked as a
  // deliberate repeat.
  bool candidate = type == "frame" && depth > 0 && !node["component"].asBool() &&
                   !deliberateOf(node).has("repeat") && layerCount(node, 0) >= 3;
  if (candidate) {
    std::string name = node["name"].asString();
    out.push_back(Candidate{node["uid"].asString(), name.empty() ? type : name, screen,
                            repeatSignature(node), driftSignature(node), ancestors});
    // Only candidate frames are pushed. Each candidate therefore records the candidate frames that
    // enclose it on the same screen, and the pop after the children restores the stack.
    ancestors.push_back(node["uid"].asString());
  }
  for (const Value& child : node["children"].asArray())
    collect(child, screen, ancestors, out, depth + 1);
  if (candidate) ancestors.pop_back();
}

// Candidate lists are cached per screen node, up to 4096 of them.
std::shared_ptr<const std::vector<Candidate>> candidatesOf(const Value& screen) {
  static IdentityCache<std::vector<Candidate>> cache(4096);
  if (auto hit = cache.find(screen)) return hit;
  auto list = std::make_shared<std::vector<Candidate>>();
  std::vector<std::string> ancestors;
  collect(screen, screen["uid"].asString(), ancestors, *list, 0);
  cache.put(screen, Value(), list);
  return list;
}

struct Group {
  std::vector<const Candidate*> members;
};

// Groups candidates of all screens by signature, in two passes. The first pass finds every group.
// The second regroups only candidates that are not inside a member of those groups, so copies
// nested in repeated cards are not reported again.
std::vector<Group> findGroups(const Value& document, const std::vector<Value>& screens) {
  const auto& components = componentSignatures(document);
  std::vector<const Candidate*> all;
  std::vector<std::shared_ptr<const std::vector<Candidate>>> keep;
  for (const Value& screen : screens) {
    keep.push_back(candidatesOf(screen));
    for (const Candidate& c : *keep.back()) all.push_back(&c);
  }
  // Copies of a component are drift, not a repeated group.
  if (!components.empty()) {
    std::vector<const Candidate*> kept;
    for (const Candidate* c : all)
      if (!c->drift || !components.count(*c->drift)) kept.push_back(c);
    all = std::move(kept);
  }
  // Signatures keep the order in which they were first met. A group needs 3 or more members, or
  // exactly 2 on two different screens. Two copies on one screen are not reported.
  auto group = [](const std::vector<const Candidate*>& list) {
    std::map<std::string, std::vector<const Candidate*>> bySignature;
    std::vector<std::string> order;
    for (const Candidate* c : list) {
      auto& members = bySignature[c->signature];
      if (members.empty()) order.push_back(c->signature);
      members.push_back(c);
    }
    std::vector<Group> groups;
    for (const auto& sig : order) {
      const auto& members = bySignature[sig];
      std::set<std::string> screensOf;
      for (const Candidate* c : members) screensOf.insert(c->screen);
      if (members.size() >= 3 || (members.size() == 2 && screensOf.size() == 2))
        groups.push_back({members});
    }
    return groups;
  };
  std::vector<Group> first = group(all);
  std::set<std::string> memberUids;
  for (const Group& g : first)
    for (const Candidate* c : g.members) memberUids.insert(c->uid);
  // A frame inside a member of a group is not counted again.
  std::vector<const Candidate*> outer;
  for (const Candidate* c : all)
    if (std::none_of(c->ancestors.begin(), c->ancestors.end(),
                     [&](const std::string& a) { return memberUids.count(a) > 0; }))
      outer.push_back(c);
  std::vector<Group> groups = group(outer);
  // Candidates hold pointers into the cached lists; keep them alive in the result.
  static thread_local std::vector<std::shared_ptr<const std::vector<Candidate>>> alive;
  // The returned pointers stay valid until the next findGroups call on the same thread replaces
  // this list.
  alive = std::move(keep);
  return groups;
}

}  // namespace

// Builds a structural signature from the node's type, its remaining properties as sorted key=JSON
// pairs, presence flags for content, fill, stroke, width and height, and the ordered signatures of
// its children. The result is hashed and cached per node, up to 65536 entries.
std::string repeatSignature(const Value& node) {
  static IdentityCache<std::string> cache(65536);
  if (auto hit = cache.find(node)) return *hit;
  std::vector<std::pair<std::string, std::string>> props;
  for (const auto& [key, value] : node.asObject()) {
    if (excludedKey(key)) continue;
    // Metadata counts without its "lens" entry. When only a "type" of "vexa.lens" remains, it adds
    // nothing to the signature.
    if (key == "metadata" && value.isObject()) {
      Value rest = value.without("lens");
      if (rest.size() == 1 && rest.has("type") && rest["type"].asString() == "vexa.lens") continue;
      if (rest.size() > 0) props.push_back({key, toJson(rest)});
      continue;
    }
    props.push_back({key, toJson(value)});
  }
  std::sort(props.begin(), props.end());
  std::string text = node["type"].asString() + "{";
  for (const auto& [k, v] : props) text += k + "=" + v + ";";
  text += "}";
  // Only the presence of these keys counts, as 1 or 0. Their values do not.
  for (const char* flag : {"content", "fill", "stroke", "width", "height"})
    text += node.has(flag) ? "1" : "0";
  text += "[";
  for (const Value& child : node["children"].asArray()) text += repeatSignature(child) + ",";
  text += "]";
  std::string signature = hashed(text);
  cache.put(node, Value(), std::make_shared<const std::string>(signature));
  return signature;
}

// One issue per group, keyed and named by its first member. The message counts members and
// distinct screens, and issue.repeat lists every member uid.
void checkRepeatedGroups(const DocumentRun& run, std::vector<Issue>& out) {
  for (const Group& group : findGroups(run.document, run.screens)) {
    const Candidate& first = *group.members[0];
    std::set<std::string> screens;
    for (const Candidate* c : group.members) screens.insert(c->screen);
    Issue issue;
    issue.key = first.uid;
    issue.screen = first.screen;
    issue.name = first.name;
    issue.kind = "repeat";
    issue.suggestion = true;
    issue.message =
        num(static_cast<double>(group.members.size())) + " copies of \"" + first.name +
        "\" repeat the same layers " +
        (screens.size() == 1 ? std::string("on this screen")
                             : "on " + num(static_cast<double>(screens.size())) + " screens") +
        ". Make one component of them, so a change reaches every copy.";
    for (const Candidate* c : group.members) issue.repeat.push_back(c->uid);
    out.push_back(std::move(issue));
  }
}

}  // namespace vexa::checks::detail

namespace vexa::checks {

// Runs the repeated-group check on a bare document: no libraries, no bounds, an empty variable
// table.
std::vector<RepeatedGroup> repeatedGroups(const Value& document) {
  std::vector<RepeatedGroup> out;
  if (!document.isObject()) return out;
  std::vector<Value> screens = detail::documentScreens(document);
  Libraries none;
  Value table;
  detail::DocumentRun run{document, none, nullptr, screens, table};
  std::vector<Issue> issues;
  detail::checkRepeatedGroups(run, issues);
  for (const Issue& issue : issues) {
    RepeatedGroup group;
    group.members = issue.repeat;
    for (const auto& uid : issue.repeat) {
      // Each member's screen is the part of its found path before the first '/', or the whole path
      // when there is none. A member not found gets an empty entry, so screens stays aligned with
      // members.
      auto found = findNode(document["children"], uid);
      group.screens.push_back(found ? found->path.substr(0, found->path.find('/')) : "");
    }
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace vexa::checks
