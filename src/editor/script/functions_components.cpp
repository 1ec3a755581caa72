// Components: SetVariant, MakeComponent and MakeComponentSet. Making
// components from repeated layers is the design checks' work; these turn
// their answers into the run's record.
#include <algorithm>

#include "base/js.h"
#include "editor/checks/checks.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Usage text thrown when the second argument is neither text nor an object, or is an object with
// no properties.
constexpr const char* kSetVariantUsage = "SetVariant(path, variantId | { property: value })";

// Turns a wanted property value into the text that is compared with variant props: strings as they
// are, numbers through the js number formatting, booleans as "true" or "false", and anything else
// as JSON.
std::string propText(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isBool()) return v.asBool() ? "true" : "false";
  return toJson(v);
}

// Builds an instance's "of" value: with alias "ui" and uid "u1" it gives "ui:u1"; with an empty
// alias it gives just "u1".
std::string ofFor(const std::string& alias, const std::string& uid) {
  return alias.empty() ? uid : alias + ":" + uid;
}

// The member a variant id names: its uid, readable id, or "alias:" either.
const Value* memberNamed(const std::vector<Value>& members, const std::string& alias,
                         const std::string& wanted) {
  // Each member's uid is tried, then its readable id, both bare and with the alias prefix. Empty
  // names are skipped. The first match is returned, or null when no member matches.
  for (const Value& m : members)
    for (const std::string& name : {m["uid"].asString(), m["id"].asString()})
      if (!name.empty() && (wanted == name || wanted == ofFor(alias, name))) return &m;
  return nullptr;
}

// Points an instance at another component. A layer inside an instance cannot be edited in place,
// so its new "of" is stored as an override at the layer's path; any other layer is updated
// directly. In both cases the uid is marked changed, the change is counted and one change line is
// added.
void recordInstanceChange(RunState& run, const LayerReference& target, const std::string& of) {
  if (target.insideInstance)
    run.setDoc(setOverride(run.doc, target.path, Value::object({{"of", of}})));
  else
    run.setDoc(updateNode(run.doc, target.uid, Value::object({{"of", of}})));
  run.changed.insert(target.uid);
  ++run.changeCount;
  run.changes.push_back(fn::lineAbout(run, target.uid, "Updated ", ": of"));
}

// Turns the checks' skipped members into the {id, reason} records returned to the script.
Value skippedList(const std::vector<checks::SkippedMember>& skipped) {
  Array out;
  for (const auto& s : skipped) out.push_back(Value::object({{"id", s.uid}, {"reason", s.reason}}));
  return Value(std::move(out));
}

Value uidList(const std::vector<std::string>& uids) {
  Array out;
  for (const auto& u : uids) out.push_back(Value(u));
  return Value(std::move(out));
}

// Change lines for a component made from copies and the copies made its instances.
void recordComponentMade(RunState& run, const std::string& component,
                         const std::vector<std::string>& instances, const std::string& set) {
  // Adds one change for the component and one for each instance, so changeCount grows by 1 +
  // instances.size(); for example, two instances add 3.
  run.changed.insert(component);
  ++run.changeCount;
  run.changes.push_back(
      fn::lineAbout(run, component, "Made ",
                    set.empty() ? " a component" : " a component of the \"" + set + "\" set"));
  // Read once, after the caller has set the doc that holds the new component, so that every
  // instance line can name it.
  std::string componentId = fn::readableIdOf(run, component);
  for (const std::string& uid : instances) {
    run.changed.insert(uid);
    ++run.changeCount;
    run.changes.push_back(fn::lineAbout(run, uid, "Made ", " an instance of " + componentId));
  }
}

}  // namespace

namespace functions {

// Resolves the target and requires an instance whose component has metadata.variant with a text
// "set". It then gathers that set's members, picks one by id or by properties, and returns the
// resulting "of". The doc changes only when that "of" differs from the current one.
Value SetVariant(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  Value wanted = args.size() > 1 ? args[1] : Value();
  if (!wanted.isString() && !wanted.isObject()) throw Error(kSetVariantUsage);
  LayerReference target = fn::resolve(run, ref, "SetVariant target");
  std::string idText = ref.asString();
  const std::string& type = target.node["type"].asString();
  if (type != "instance")
    throw Error("SetVariant needs an instance (type \"instance\"); " + idText + " is a " + type);
  // When resolving fails, variant stays null, so the same error is thrown as for a component that
  // has no variant metadata.
  auto resolved = resolveInstance(target.node, run.doc, run.libs());
  const Value* variant = resolved ? &resolved->base["metadata"]["variant"] : nullptr;
  if (!variant || !variant->isObject() || !(*variant)["set"].isString())
    throw Error(idText + " is not an instance of a variant: its component has no metadata.variant");
  const std::string& setName = (*variant)["set"].asString();
  // Sets from a library are keyed "alias:set"; for example, alias "ui" and set "Button" give
  // "ui:Button". Local sets use the plain set name.
  std::string key = resolved->alias.empty() ? setName : resolved->alias + ":" + setName;
  std::vector<Value> members;
  // If more than one set has the key, the last one's members are kept. If none has it, members
  // stays empty and the lookups below throw.
  for (const VariantSet& set : variantSets(run.doc, run.libs()))
    if (set.key == key) members = set.members;

  const Value* chosen = nullptr;
  // String form: a member's uid or readable id, given bare or with the library alias as a prefix.
  if (wanted.isString()) {
    chosen = memberNamed(members, resolved->alias, wanted.asString());
    if (!chosen)
      throw Error(wanted.asString() + " is not a variant of the \"" + setName + "\" set");
  } else {
    // Object form: starting from the instance's current props, each property is applied in turn.
    // The chosen variant's props become the starting point for the next property, so { size: "L",
    // state: "hover" } first picks an L member and then, from its props, a hover one.
    if (wanted.size() == 0) throw Error(kSetVariantUsage);
    Value current = (*variant)["props"];
    std::optional<Value> pick;
    for (const auto& [property, value] : wanted.asObject()) {
      pick = chooseVariant(members, current, property, propText(value));
      if (!pick)
        throw Error("No \"" + setName + "\" variant has " + property + "=" + propText(value));
      current = (*pick)["metadata"]["variant"]["props"];
    }
    // pick is set here, because the object has at least one entry and any failed pick has already
    // thrown. The lookup uses an empty alias because a member's stored uid has no prefix.
    chosen = memberNamed(members, "", (*pick)["uid"].asString());
  }
  // The "of" is returned even when nothing changed, so the caller always gets the instance's
  // target.
  std::string of = ofFor(resolved->alias, (*chosen)["uid"].asString());
  if (of != target.node["of"].asString()) recordInstanceChange(run, target, of);
  return of;
}

// Takes any member layer of a repeated group that checks::repeatedGroups finds, and hands that
// whole group's members to makeComponentFrom.
Value MakeComponent(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  std::string idText = ref.isString() ? ref.asString() : toJson(ref);
  std::optional<LayerReference> target;
  // A reference that is not text is never resolved, so target stays empty, no groups are computed,
  // and the error below shows the reference as JSON.
  if (ref.isString()) target = resolveLayerReference(run.named(), run.libs(), ref.asString());
  const checks::RepeatedGroup* group = nullptr;
  auto groups = target ? checks::repeatedGroups(run.doc) : std::vector<checks::RepeatedGroup>{};
  // The loop does not break: if the layer belongs to several groups, the last group listed is
  // used.
  for (const auto& g : groups)
    if (std::find(g.members.begin(), g.members.end(), target->uid) != g.members.end()) group = &g;
  if (!group)
    throw Error("MakeComponent: no repeated group has layer " + idText +
                ". Pass the id of a \"repeat\" issue from GetIssues.");
  auto made = checks::makeComponentFrom(run.doc, group->members);
  std::string reasons;
  // Fails with the checks' error, or, when the checks made no instances, with every skipped uid
  // and its reason joined by "; ".
  if (!made.ok()) {
    reasons = made.error();
  } else if (made->instances.empty()) {
    for (const auto& s : made->skipped)
      reasons += (reasons.empty() ? "" : "; ") + s.uid + ": " + s.reason;
  }
  if (!reasons.empty())
    throw Error("MakeComponent: no copy could become an instance (" + reasons + ").");
  // The new doc is set before recording, so readableIdOf in recordComponentMade can find the new
  // component.
  run.setDoc(made->doc);
  recordComponentMade(run, made->component, made->instances, "");
  return Value::object({{"component", made->component},
                        {"instances", uidList(made->instances)},
                        {"skipped", skippedList(made->skipped)}});
}

// Needs a name that is not blank once trimmed. In every variant entry with a "members" array, each
// member reference is resolved to a plain uid before the list reaches checks::makeComponentSet.
Value MakeComponentSet(RunState& run, const Array& args) {
  Value name = args.empty() ? Value() : args[0];
  Value variants = args.size() > 1 ? args[1] : Value();
  if (!name.isString() || js::trim(name.asString()).empty())
    throw Error("MakeComponentSet: give the set a name, e.g. \"Button\"");
  // Members are named as everywhere else; the checks work on uids.
  Value byUid = variants;
  if (variants.isArray()) {
    Array out;
    // Entries without a members array, and a variants value that is not an array, are passed on
    // unchanged for makeComponentSet to judge.
    for (const Value& v : variants.asArray()) {
      if (!v["members"].isArray()) {
        out.push_back(v);
        continue;
      }
      Array members;
      for (const Value& m : v["members"].asArray()) {
        // A resolve error, or a member inside an instance, is rethrown with the "MakeComponentSet:
        // " prefix. The first bad member stops the whole call before the doc changes.
        try {
          LayerReference member = fn::resolve(run, m, "Member");
          if (member.insideInstance)
            throw Error(m.asString() + " is inside an instance; pass the instance's component");
          members.push_back(Value(member.uid));
        } catch (const Error& e) {
          throw Error(std::string("MakeComponentSet: ") + e.what());
        }
      }
      out.push_back(v.with("members", Value(std::move(members))));
    }
    byUid = Value(std::move(out));
  }
  std::string setName = js::trim(name.asString());
  // The checks receive the trimmed name and the list that uses uids.
  auto made = checks::makeComponentSet(run.doc, setName, byUid);
  if (!made.ok()) throw Error("MakeComponentSet: " + made.error());
  run.setDoc(made->doc);
  Array list;
  // Each variant records its component and instances with change lines naming the set, and adds
  // one entry to the returned list.
  for (const auto& v : made->variants) {
    recordComponentMade(run, v.component, v.instances, setName);
    list.push_back(Value::object({{"props", v.props},
                                  {"component", v.component},
                                  {"instances", uidList(v.instances)},
                                  {"skipped", skippedList(v.skipped)}}));
  }
  return Value::object({{"set", setName}, {"variants", Value(std::move(list))}});
}

}  // namespace functions

}  // namespace vexa::script
