// Layers: Add, Duplicate, Change, Swap, Move and Delete.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

using fn::nameOrType;

// True only for finite numbers, so NaN and infinite values count as missing in the pin and size
// maths below.
bool isNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}

Value add(RunState& run, const Array& args) {
  Value parentRef = args.empty() ? Value() : args[0];
  // Besides text, only a nullish parent passes. When resolve returns the Document kind, the layer
  // is added at the top level.
  if (!parentRef.isString() && !parentRef.isNullish())
    throw Error("Add parent must be a node id or \"document\"");
  LayerReference parent = fn::resolve(run, parentRef, "Add parent", true);
  if (parent.kind == LayerReference::Kind::Layer) {
    // Library layers (non-empty alias) and layers inside instances are rejected with the same
    // message as a bad reference.
    if (parent.insideInstance || !parent.alias.empty())
      throw Error("Add parent must be a node id or \"document\"");
    const std::string& type = parent.node["type"].asString();
    if (!isContainer(parent.node))
      throw Error("Cannot add into " + type + "; only frames and groups accept children");
  }
  // Link targets are resolved before intake, and placeNewTopLevelFrame later reads this same
  // resolved data.
  Value data = fn::resolveLinkTargets(run, args.size() > 1 ? args[1] : Value());
  Value layer = intake::takeIn(run, data);
  std::string uid = layer["uid"].asString();
  bool top = parent.kind == LayerReference::Kind::Document;
  // In a doc with pages, a top-level layer that has no page of its own goes on the page on show.
  // It gets none when no page is on show.
  if (top && run.doc["pages"].isArray() && !layer["page"].isString() && !run.pageOnShow.empty())
    layer = layer.with("page", run.pageOnShow);
  run.setDoc(insertNode(run.doc, top ? "" : parent.uid, layer));
  // A nested add marks the parent as changed; a top-level add marks the new layer itself.
  run.changed.insert(top ? uid : parent.uid);
  fn::listCreated(run, layer, true);
  if (top) fn::placeNewTopLevelFrame(run, uid, data);
  return uid;
}

// Children placed freely follow their pins when the frame's size changes.
Value followPins(const Value& frame, double oldW, double oldH, double newW, double newH) {
  const std::string& layout = frame["layout"].asString();
  bool free = frame["type"].asString() == "group" || layout == "none";
  auto pinned = [&](const Value& child) {
    Value c = child;
    if (!free && !child["absolute"].asBool()) return c;
    auto axis = [&](const char* pinKey, const char* pos, const char* size, double before,
                    double after) {
      const std::string& pin = child[pinKey].asString();
      double delta = after - before;
      // A child with no numeric position is left alone on that axis, even when it has a stretch
      // pin.
      if (!isNumber(c[pos])) return;
      double p = c[pos].asNumber();
      // Pins other than those handled below, such as "left" and "top", leave the child where it
      // is.
      if (pin == "right" || pin == "bottom") {
        c = c.with(pos, p + delta);
      } else if (pin == "center") {
        c = c.with(pos, p + js::round(delta / 2));
      } else if (pin == "left_right" || pin == "top_bottom") {
        // Stretch pins change only the size, and never below 1.
        if (isNumber(c[size])) c = c.with(size, std::max(1.0, c[size].asNumber() + delta));
      } else if (pin == "scale" && before > 0) {
        double ratio = after / before;
        c = c.with(pos, js::round(p * ratio));
        if (isNumber(c[size]))
          c = c.with(size, std::max(1.0, js::round(c[size].asNumber() * ratio)));
      }
    };
    axis("pinX", "x", "width", oldW, newW);
    axis("pinY", "y", "height", oldH, newH);
    return c;
  };
  Array children;
  for (const Value& child : frame["children"].asArray()) children.push_back(pinned(child));
  return frame.with("children", Value(std::move(children)));
}

Value change(RunState& run, const Array& args) {
  LayerReference target = fn::resolve(run, args.empty() ? Value() : args[0], "Change target");
  Value props = args.size() > 1 ? args[1] : Value();
  if (!props.isObject()) throw Error("Change requires an object");
  // Library layers cannot be changed and are reported as not found.
  if (!target.alias.empty()) throw Error("Change target not found: " + args[0].asString() + ".");
  Value layer = target.node;
  Value prepared =
      intake::prepareChange(run, fn::resolveLinkTargets(run, props), layer, args[0].asString());
  // A key is listed only if its JSON or whether it is defined differs from the layer. If nothing
  // differs the doc is untouched, but the call is still counted and logged as "no change (same
  // values)".
  std::vector<std::string> keys;
  for (const auto& [key, value] : prepared.asObject())
    if (toJson(layer[key]) != toJson(value) || layer[key].isUndefined() != value.isUndefined())
      keys.push_back(key);

  // Inside an instance, the whole prepared object becomes an override at the layer's path, and
  // pins are not followed there.
  if (target.insideInstance) {
    if (!keys.empty()) run.setDoc(setOverride(run.doc, target.path, prepared));
  } else if (!keys.empty()) {
    run.setDoc(updateNode(run.doc, target.uid, [&](const Value& node) {
      Value merged = node;
      for (const auto& [key, value] : prepared.asObject()) merged = merged.with(key, value);
      // Pins are followed only when both the old and the merged sizes are finite numbers and the
      // node has children. The old size is read from the node before merging.
      bool sizes = isNumber(node["width"]) && isNumber(node["height"]) &&
                   isNumber(merged["width"]) && isNumber(merged["height"]);
      if (sizes && merged["children"].size() > 0)
        merged = followPins(merged, node["width"].asNumber(), node["height"].asNumber(),
                            merged["width"].asNumber(), merged["height"].asNumber());
      return merged;
    }));
  }
  run.changed.insert(target.uid);
  ++run.changeCount;
  std::string what;
  for (std::size_t i = 0; i < keys.size(); ++i) what += (i ? ", " : "") + keys[i];
  run.changes.push_back(fn::lineAbout(run, target.uid, "Updated ",
                                      keys.empty() ? ": no change (same values)" : ": " + what));
  return Value();
}

// The components inside a subtree and how many instances elsewhere use each.
std::vector<std::pair<Value, std::size_t>> stillUsed(const Value& before, const Value& removed,
                                                     const Value& after) {
  std::vector<Value> components;
  std::function<void(const Value&)> collect = [&](const Value& node) {
    if (node["component"].asBool()) components.push_back(node);
    for (const Value& c : node["children"].asArray()) collect(c);
  };
  collect(removed);
  (void)before;
  std::vector<std::pair<Value, std::size_t>> out;
  for (const Value& component : components) {
    const std::string& uid = component["uid"].asString();
    std::size_t n = 0;
    std::function<void(const Value&)> count = [&](const Value& node) {
      if (node["type"].asString() == "instance" && node["of"].asString() == uid) ++n;
      for (const Value& c : node["children"].asArray()) count(c);
    };
    for (const char* list : {"children", "components"})
      for (const Value& top : after[list].asArray()) count(top);
    if (n > 0) out.emplace_back(component, n);
  }
  return out;
}

// "Deleted component …" when instances elsewhere still use components that
// went with a removed subtree.
void warnMissingComponents(RunState& run, const Value& before, const Value& removed) {
  auto used = stillUsed(before, removed, run.doc);
  if (used.empty()) return;
  std::string names;
  std::size_t total = 0;
  for (std::size_t i = 0; i < used.size(); ++i) {
    names += (i ? ", " : "") + fn::quotedName(used[i].first);
    total += used[i].second;
  }
  run.warnings.push_back("Deleted component " + names + ": " + std::to_string(total) +
                         " instance(s) still use it and now draw as \"Missing component\". "
                         "Delete or Swap them, or undo.");
}

Value remove(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  // The text "document" is rejected before resolving, with a hint on how to list its screens.
  if (ref.isString() && ref.asString() == "document")
    throw Error(
        "Delete cannot remove the document; delete its screens instead (Get(document, { depth: 1 "
        "}) lists them).");
  LayerReference target = fn::resolve(run, ref, "Delete target");
  // Library layers and layers inside instances are reported as not found.
  if (target.insideInstance || !target.alias.empty())
    throw Error("Delete target not found: " + ref.asString() + ".");
  // The change line is built before removal, while the layer can still be looked up by name.
  ChangeLine line = fn::lineAbout(run, target.uid, "Deleted ", "");
  Value before = run.doc;
  run.setDoc(removeNode(run.doc, target.uid));
  run.changed.insert(target.uid);
  ++run.changeCount;
  run.changes.push_back(line);
  // The count uses the doc after removal, so instances inside the deleted subtree are not counted.
  warnMissingComponents(run, before, target.node);
  return Value();
}

// The parent a layer goes into: "document" (the top) or a frame or group of
// this document outside any instance. `verb` is "add", "duplicate" or "move".
LayerReference containerFor(RunState& run, const Value& reference, const std::string& what,
                            const std::string& verb) {
  // With true, resolve may return the document, which is always accepted as the top level.
  LayerReference parent = fn::resolve(run, reference, what, true);
  if (parent.kind == LayerReference::Kind::Document) return parent;
  if (parent.insideInstance)
    throw Error("Cannot " + verb + " into a layer inside an instance; only frames and groups " +
                "accept children. Change the instance's overrides instead.");
  if (!isContainer(parent.node))
    throw Error("Cannot " + verb + " into " + parent.node["type"].asString() +
                "; only frames and groups accept children");
  return parent;
}

// Top-level layers carry the page they are on; nested ones carry none.
Value withPageFor(RunState& run, Value layer, bool top, const std::string& fallbackPage) {
  // Nested layers lose any page key. A top-level layer keeps a text page it already has; otherwise
  // it gets the fallback, but only in a doc with a pages list and only when the fallback is not
  // empty.
  if (!top) return layer.has("page") ? layer.without("page") : layer;
  if (!run.doc["pages"].isArray() || layer["page"].isString()) return layer;
  return fallbackPage.empty() ? layer : layer.with("page", fallbackPage);
}

std::string topPageOf(RunState& run, const LayerReference& ref) {
  // For a layer in the children tree, returns the page of its top-level root. For anything else,
  // or when the root cannot be found, returns the page on show.
  if (ref.list != NodeList::Children) return run.pageOnShow;
  auto root = locateNode(run.doc, ref.root);
  return root ? pageOf(run.doc, root->found.node) : run.pageOnShow;
}

// The first layer named `name` (any case) inside `node`, at most 12 levels down.
const Value* layerNamed(const Value& node, const std::string& name, int depth = 0) {
  // Depth-first search that checks a child and then its subtree before the next sibling, going no
  // more than 12 levels down. The caller must pass the name already lowercased.
  if (depth >= 12) return nullptr;
  for (const Value& child : node["children"].asArray()) {
    if (js::lower(child["name"].asString()) == name) return &child;
    if (const Value* found = layerNamed(child, name, depth + 1)) return found;
  }
  return nullptr;
}

// Duplicate's `overrides`: entries keyed by a source uid or a layer name,
// each replacing (a record with a type, taken in as Add takes a new layer) or
// merged over that layer of the copy (checked as Change checks its
// properties).
Value applyCopyOverrides(RunState& run, const Value& copy, const Value& source,
                         const Value& overrides,
                         const std::unordered_map<std::string, std::string>& uidMap,
                         const std::string& sourceText) {
  if (!overrides.isObject())
    throw Error(
        "Duplicate overrides must be an object of layer (uid or name) to change, e.g. "
        "{ overrides: { Title: { content: \"New\" } } }");
  // The copy is wrapped in a holder, so that updateNode can search a tree whose top layer is the
  // copy itself.
  Value holder = Value::object({{"children", Value::array({copy})}});
  std::string top = copy["uid"].asString();
  for (const auto& [key, change] : overrides.asObject()) {
    std::string target;
    // A key that is a source uid in uidMap (other than the source's own uid) maps to that layer's
    // copy. Any other key is matched, ignoring case, as a layer name inside the source and mapped
    // the same way. The copy's top layer can never be a target.
    auto mapped = uidMap.find(key);
    if (mapped != uidMap.end() && key != source["uid"].asString()) {
      target = mapped->second;
    } else if (const Value* named = layerNamed(source, js::lower(key))) {
      auto m = uidMap.find((*named)["uid"].asString());
      if (m != uidMap.end()) target = m->second;
    }
    if (target.empty() || target == top)
      throw Error("Duplicate override \"" + key + "\" names no layer inside " + sourceText +
                  ": use a uid or a layer name from Get(" + toJson(Value(sourceText)) + ").");
    if (!change.isObject())
      throw Error("Duplicate override \"" + key + "\" must be an object of properties.");
    std::string label = fn::quotedName(copy);
    holder = updateNode(holder, target, [&](const Value& node) {
      // A change with a text "type" replaces the layer through intake but keeps the old uid, so
      // its place and later override keys still find it. Any other change is checked by
      // prepareOverride and merged, and it can never alter the uid.
      if (change["type"].isString()) {
        // The replacement keeps the place (and uid) of the layer it replaces.
        Value taken = intake::takeIn(run, change.without("uid"));
        return taken.with("uid", node["uid"]);
      }
      Value prepared = intake::prepareOverride(run, change, node, label);
      Value merged = node;
      for (const auto& [k, v] : prepared.asObject())
        if (k != "uid") merged = merged.with(k, v);
      return merged;
    });
  }
  return holder["children"][0];
}

// A component, unless it sits inside an instance, is placed as a new instance of itself. Any other
// layer is deep-copied with new uids, optional properties and per-layer overrides.
Value duplicate(RunState& run, const Array& args) {
  Value sourceRef = args.empty() ? Value() : args[0];
  LayerReference source = fn::resolve(run, sourceRef, "Duplicate source", false, true, true);
  LayerReference parent =
      containerFor(run, args.size() > 1 ? args[1] : Value(), "Duplicate parent", "duplicate");
  Value extra = fn::resolveLinkTargets(
      run, args.size() > 2 && args[2].isDefined() ? args[2] : Value::object({}));
  if (!extra.isObject())
    throw Error(
        "Duplicate takes an object of properties as its third argument, e.g. "
        "Duplicate(id, parent, { name: \"Copy\" })");
  bool top = parent.kind == LayerReference::Kind::Document;
  std::string sourceText = sourceRef.asString();
  bool component = source.node["component"].asBool() && !source.insideInstance;

  // The overrides object goes through the data checks, laid over what it
  // changes: the new instance of a component, or the copy of a layer.
  Value layer;
  if (component) {
    // Same "of" form as elsewhere: the plain uid for a local component, "alias:uid" for one from a
    // library.
    std::string of = source.alias.empty() ? source.uid : source.alias + ":" + source.uid;
    const std::string& name = source.node["name"].asString();
    Value instance = Value::object(
        {{"uid", newUid()},
         {"type", "instance"},
         {"of", of},
         {"name", name.empty() ? std::string("Component instance") : name + " instance"}});
    Value prepared = intake::prepareDuplicate(run, extra, instance);
    layer = instance;
    // uid, type and of stay fixed, so the new instance keeps pointing at its component.
    for (const auto& [key, value] : prepared.asObject())
      if (key != "uid" && key != "type" && key != "of") layer = layer.with(key, value);
  } else {
    if (!source.alias.empty())
      throw Error("Duplicate source " + sourceText +
                  " is a layer of a linked library; only its components can be placed (as "
                  "instances).");
    std::unordered_map<std::string, std::string> uidMap;
    // freshCopy gives the whole subtree new uids and fills uidMap from old uids to new ones;
    // applyCopyOverrides uses that map.
    Value copy = freshCopy(Value::array({source.node}), &uidMap)[0];
    Value prepared = intake::prepareDuplicate(run, extra, copy);
    for (const auto& [key, value] : prepared.asObject())
      if (key != "id" && key != "uid" && key != "overrides") copy = copy.with(key, value);
    if (prepared.has("overrides"))
      copy = applyCopyOverrides(run, copy, source.node, prepared["overrides"], uidMap, sourceText);
    layer = copy;
  }
  // A top-level duplicate without its own page goes on the page on show, not on the source's page.
  layer = withPageFor(run, layer, top, run.pageOnShow);
  std::string uid = layer["uid"].asString();
  run.setDoc(insertNode(run.doc, top ? "" : parent.uid, layer));
  run.changed.insert(top ? uid : parent.uid);
  fn::listCreated(run, layer, false);
  if (top) fn::placeNewTopLevelFrame(run, uid, extra);
  return uid;
}

Value swap(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  LayerReference target = fn::resolve(run, ref, "Swap target");
  if (target.insideInstance)
    throw Error("Swap cannot replace a layer inside an instance: Change(" + toJson(ref) +
                ", { … }) changes it there, or Swap the instance itself.");
  auto at = locateNode(run.doc, target.uid);
  // Only layers in the children tree can be swapped; anything else, such as an entry of the
  // components list, is reported as not found.
  if (!at || at->list != NodeList::Children)
    throw Error("Swap target not found: " + ref.asString() + ".");
  // A path with a single position means the layer is at the top level.
  bool top = at->found.positions.size() == 1;
  Value data = fn::resolveLinkTargets(run, args.size() > 1 ? args[1] : Value());
  Value layer = intake::takeIn(run, data);
  // For example, a screen at x 0, y 400 is replaced by one at the same spot, unless the new data
  // gives its own x or y.
  if (top) {
    // The new screen takes the old one's place on the canvas unless told otherwise.
    for (const char* key : {"x", "y", "page"})
      if (!data.has(key) && target.node.has(key)) layer = layer.with(key, target.node[key]);
  } else {
    layer = withPageFor(run, layer, false, "");
  }
  std::string parentUid = top ? "" : at->found.parent["uid"].asString();
  Value before = run.doc;
  // Removing and then inserting at the old index keeps the same slot among the siblings. before is
  // kept for the missing-component warning.
  run.setDoc(insertNode(removeNode(run.doc, target.uid), parentUid, layer, at->found.index));
  std::string uid = layer["uid"].asString();
  run.changed.insert(uid);
  if (!parentUid.empty()) run.changed.insert(parentUid);
  fn::listCreated(run, layer, true);
  warnMissingComponents(run, before, target.node);
  return uid;
}

std::string indexText(const Value& index) {
  return index.isNumber() ? js::numberToString(index.asNumber()) : toJson(index);
}

Value move(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  LayerReference target = fn::resolve(run, ref, "Move target");
  if (target.insideInstance)
    throw Error(
        "Move cannot take a layer out of an instance; Duplicate it, or Move the "
        "instance itself.");
  auto at = locateNode(run.doc, target.uid);
  if (!at || at->list != NodeList::Children)
    throw Error("Move target not found: " + ref.asString() + ".");
  // Move(id, index) keeps the parent.
  Value parentArg = args.size() > 1 ? args[1] : Value();
  Value indexArg = args.size() > 2 ? args[2] : Value();
  // Move(id, 2) is read as index 2 under the current parent. With three arguments, a number in
  // second place is not reinterpreted.
  if (parentArg.isNumber() && args.size() < 3) {
    indexArg = parentArg;
    parentArg = Value();
  }
  std::size_t index = kAtEnd;
  if (!indexArg.isUndefined()) {
    // Numbers that are not whole or are below 0 are rejected; for example, both 1.5 and -1 fail. A
    // value that is not a number becomes -1 and fails too. Leaving out the index keeps kAtEnd.
    double i = indexArg.asNumber(-1);
    if (!indexArg.isNumber() || !std::isfinite(i) || i < 0 || std::floor(i) != i)
      throw Error("Move index " + indexText(indexArg) +
                  " must be a whole number, 0 or more (0 = first, omit for last).");
    index = static_cast<std::size_t>(i);
  }
  std::string parentUid;  // "" is the top
  // A nullish parent keeps the current parent, which is "" when the layer is at the top level.
  if (parentArg.isNullish()) {
    parentUid = at->found.positions.size() == 1 ? "" : at->found.parent["uid"].asString();
  } else {
    LayerReference parent = containerFor(run, parentArg, "Move parent", "move");
    if (parent.kind == LayerReference::Kind::Layer) {
      // Rejects a parent that is the target itself or any layer found inside the target's subtree.
      if (parent.uid == target.uid || findNode(Value::array({target.node}), parent.uid))
        throw Error("Cannot move a node into itself or its own descendant");
      parentUid = parent.uid;
    }
  }
  // The page is read before the move, so a nested layer moved to the top level lands on the page
  // of its old top-level root.
  std::string page = topPageOf(run, target);
  std::string oldParent = at->found.positions.size() == 1 ? "" : at->found.parent["uid"].asString();
  Value next = moveNode(run.doc, target.uid, parentUid, index);
  // Only a layer that ends up at the top level of a doc with pages gets a page, and only when it
  // has none.
  if (parentUid.empty() && next["pages"].isArray())
    next = updateNode(next, target.uid, [&](const Value& node) {
      return node["page"].isString() ? node : node.with("page", page);
    });
  run.setDoc(std::move(next));
  run.changed.insert(target.uid);
  if (!oldParent.empty()) run.changed.insert(oldParent);
  if (!parentUid.empty()) run.changed.insert(parentUid);
  ++run.changeCount;
  std::string into = parentUid.empty() ? std::string("document") : fn::readableIdOf(run, parentUid);
  run.changes.push_back(fn::lineAbout(
      run, target.uid, "Moved ",
      " into " + into + (indexArg.isUndefined() ? "" : " at index " + indexText(indexArg))));
  return Value();
}

}  // namespace

namespace functions {
Value Add(RunState& run, const Array& args) {
  return add(run, args);
}
Value Change(RunState& run, const Array& args) {
  return change(run, args);
}
Value Delete(RunState& run, const Array& args) {
  return remove(run, args);
}
Value Duplicate(RunState& run, const Array& args) {
  return duplicate(run, args);
}
Value Swap(RunState& run, const Array& args) {
  return swap(run, args);
}
Value Move(RunState& run, const Array& args) {
  return move(run, args);
}
}  // namespace functions

}  // namespace vexa::script
