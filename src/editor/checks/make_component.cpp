// Components made from repeated layers (MakeComponent) and variant sets made
// from groups of them (MakeComponentSet).
#include <algorithm>
#include <functional>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// Every uid a prototype link of the document points at.
std::set<std::string> linkTargets(const Value& document) {
  std::set<std::string> out;
  std::function<void(const Value&, int)> visit = [&](const Value& node, int depth) {
    // Depth is capped at 200, so deeper nodes add no targets.
    if (!node.isObject() || depth > 200) return;
    for (const Value& link : node["metadata"]["prototype"]["links"].asArray())
      if (link["target"].isString()) out.insert(link["target"].asString());
    for (const Value& child : node["children"].asArray()) visit(child, depth + 1);
  };
  // Targets are gathered from both the page tree and the components list.
  for (const char* list : {"children", "components"})
    for (const Value& top : document[list].asArray()) visit(top, 0);
  return out;
}

// Tests descendants only, not the member itself, so a link to the member frame as a whole does not
// block it.
bool pointsInside(const Value& member, const std::set<std::string>& targets) {
  for (const Value& child : member["children"].asArray()) {
    if (targets.count(child["uid"].asString())) return true;
    if (pointsInside(child, targets)) return true;
  }
  return false;
}

// Walks the first copy and a member side by side (their structures are
// equal), recording per layer of the first copy how the member differs.
bool differences(const Value& first, const Value& member, Object& overrides) {
  const Array& a = first["children"].asArray();
  const Array& b = member["children"].asArray();
  // Pairs children by index, up to the length of the shorter list.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    Object change;
    for (const char* key : {"content", "fill", "stroke", "name"})
      if (!(a[i][key] == b[i][key]))
        change.set(key, b[i][key].isDefined() ? b[i][key] : Value(nullptr));
    if (a[i]["type"].asString() == "instance") {
      // An override the first copy has must be there in the member too.
      for (const auto& [path, value] : a[i]["overrides"].asObject())
        if (!b[i]["overrides"].has(path)) return false;
      // Once the subset test passes, any remaining difference copies the member's whole overrides
      // object.
      if (!(a[i]["overrides"] == b[i]["overrides"])) change.set("overrides", b[i]["overrides"]);
    }
    // Changes are keyed by the first copy's uid, since the instance refers to uids[0] and its
    // layers.
    if (!change.empty()) overrides.set(a[i]["uid"].asString(), Value(std::move(change)));
    // Recurses so that nested differences are keyed the same way. A failed subset test anywhere
    // fails the member.
    if (!differences(a[i], b[i], overrides)) return false;
  }
  return true;
}

}  // namespace

// uids[0] becomes the component in place. Each other matching uid is replaced by an instance of
// it, and each rejected uid goes into skipped with a reason. Repeated uids are ignored without a
// note.
Result<ComponentMade> makeComponentFrom(const Value& document,
                                        const std::vector<std::string>& uids) {
  if (uids.empty()) return fail("not found");
  auto firstAt = locateNode(document, uids[0]);
  if (!firstAt) return fail("not found");
  Value first = firstAt->found.node;
  if (first["type"].asString() != "frame")
    return fail("the first layer is a " + first["type"].asString() + ", not a frame");
  ComponentMade made;
  made.component = uids[0];
  made.doc = updateNode(document, uids[0],
                        [](const Value& node) { return node.with("component", Value(true)); });
  // The signature and link targets come from the original document, before any replacement.
  std::string signature = repeatSignature(first);
  std::set<std::string> targets = linkTargets(document);
  std::set<std::string> done{uids[0]};
  for (std::size_t i = 1; i < uids.size(); ++i) {
    const std::string& uid = uids[i];
    if (!done.insert(uid).second) continue;
    // Looked up in made.doc, where earlier members have already been replaced.
    auto at = locateNode(made.doc, uid);
    if (!at) {
      made.skipped.push_back({uid, "not found"});
      continue;
    }
    Value member = at->found.node;
    if (member["type"].asString() != "frame" || repeatSignature(member) != signature) {
      made.skipped.push_back({uid, "its layers are not the same as the first copy's"});
      continue;
    }
    if (pointsInside(member, targets)) {
      made.skipped.push_back({uid, "a prototype link points at a layer inside it"});
      continue;
    }
    Object overrides;
    if (!differences(first, member, overrides)) {
      made.skipped.push_back({uid, "an instance inside it lacks an override the first copy has"});
      continue;
    }
    Object instance{{"uid", Value(uid)}, {"type", Value("instance")}, {"of", Value(uids[0])}};
    // Copies the member's identity and placement fields so the instance sits where the member was.
    for (const char* key : {"id", "page", "name", "x", "y", "width", "height", "absolute"})
      if (member.has(key)) instance.set(key, member[key]);
    // The frame's own fill and stroke go on the instance when they differ, as null when the member
    // lacks them.
    for (const char* key : {"fill", "stroke"})
      if (!(member[key] == first[key]))
        instance.set(key, member[key].isDefined() ? member[key] : Value(nullptr));
    if (!overrides.empty()) instance.set("overrides", Value(std::move(overrides)));
    Value replacement(std::move(instance));
    made.doc = updateNode(made.doc, uid, [&](const Value&) { return replacement; });
    made.instances.push_back(uid);
  }
  return made;
}

// All variants are validated first, and the first bad one fails the call. Then one component is
// made per variant, in order, each working on the document left by the previous one.
Result<ComponentSetMade> makeComponentSet(const Value& document, std::string_view rawName,
                                          const Value& variants) {
  std::string name = js::trim(rawName);
  if (name.empty()) return fail("give the set a name, e.g. \"Button\"");
  if (!variants.isArray() || variants.asArray().empty())
    return fail("give at least one variant: [{ props: { icon: \"start\" }, members: [id, …] }]");
  struct Wanted {
    Value props;
    std::vector<std::string> members;
  };
  std::vector<Wanted> wanted;
  std::set<std::string> seenProps, seenMembers;
  int n = 0;
  for (const Value& variant : variants.asArray()) {
    ++n;
    Object props;
    for (const auto& [key, value] : variant["props"].asObject()) {
      std::string k = js::trim(key);
      // Values become strings: numbers go through num and booleans become "true" or "false".
      // Anything else becomes empty and is dropped, as is an empty key.
      std::string v = value.isString()   ? js::trim(value.asString())
                      : value.isNumber() ? num(value.asNumber())
                      : value.isBool()   ? (value.asBool() ? "true" : "false")
                                         : "";
      if (!k.empty() && !v.empty()) props.set(k, Value(v));
    }
    if (props.empty()) return fail("variant " + num(n) + " has no props, e.g. { icon: \"start\" }");
    Value propsValue(std::move(props));
    // The JSON of the normalised props detects two variants with the same props.
    std::string json = toJson(propsValue);
    if (!seenProps.insert(json).second) return fail("two variants have the same props " + json);
    std::vector<std::string> members;
    for (const Value& m : variant["members"].asArray())
      if (m.isString() && !m.asString().empty()) members.push_back(m.asString());
    if (members.empty()) return fail("variant " + num(n) + " has no members");
    // A layer may belong to only one variant.
    for (const auto& m : members)
      if (!seenMembers.insert(m).second) return fail("layer " + m + " is in two variants");
    wanted.push_back({propsValue, members});
  }
  ComponentSetMade made;
  made.doc = document;
  for (const Wanted& w : wanted) {
    auto component = makeComponentFrom(made.doc, w.members);
    // A failure in any variant fails the whole set, and the components made for earlier variants
    // are not returned.
    if (!component.ok()) return fail(component.error());
    Value variant = Value::object({{"set", Value(name)}, {"props", w.props}});
    made.doc = updateNode(component->doc, component->component, [&](const Value& node) {
      Value metadata = node["metadata"].isObject() ? node["metadata"] : Value(Object{});
      metadata = metadata.with("variant", variant);
      // A type tag is added only when the metadata has none.
      if (!metadata.has("type")) metadata = metadata.with("type", Value(metadataTypeTag(metadata)));
      return node.with("metadata", metadata);
    });
    made.variants.push_back(
        {w.props, component->component, component->instances, component->skipped});
  }
  return made;
}

}  // namespace vexa::checks
