// Layers: Add, Change and Delete.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

using fn::nameOrType;

bool isNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}

std::string number(double n) {
  return js::numberToString(js::round(n));
}

// Where a new top-level frame goes when it would cover another screen of its
// page by more than 8 px inside each edge.
void placeTopLevelFrame(RunState& run, const std::string& uid, const Value& data) {
  auto located = locateNode(run.doc, uid);
  if (!located) return;
  Value frame = located->found.node;
  if (frame["type"].asString() != "frame") return;
  std::string page = pageOf(run.doc, frame);
  auto boxOf = [&](const Value& node) -> Box {
    if (run.layout)
      if (auto b = run.layout->box(run.doc, node["uid"].asString())) return *b;
    double w = isNumber(node["width"]) ? node["width"].asNumber() : 390;
    double h = isNumber(node["height"]) ? node["height"].asNumber() : 844;
    return {isNumber(node["x"]) ? node["x"].asNumber() : 0,
            isNumber(node["y"]) ? node["y"].asNumber() : 0, w, h};
  };
  Box mine = boxOf(frame);
  std::vector<std::pair<Value, Box>> others;
  for (const Value& top : run.doc["children"].asArray()) {
    if (top["uid"].asString() == uid || pageOf(run.doc, top) != page) continue;
    if (top["enabled"].isBool() && !top["enabled"].asBool()) continue;
    others.emplace_back(top, boxOf(top));
  }
  auto overlaps = [](const Box& a, const Box& b) {
    double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 8 && h > 8;
  };
  const Value* hit = nullptr;
  for (const auto& [node, box] : others)
    if (node["type"].asString() == "frame" && overlaps(mine, box)) {
      hit = &node;
      break;
    }
  if (!hit) return;
  std::string name = nameOrType(frame);
  if (!isNumber(data["x"]) || !isNumber(data["y"])) {
    double right = -1e300, top = 1e300;
    for (const auto& [node, box] : others) {
      right = std::max(right, box.x + box.width);
      top = std::min(top, box.y);
    }
    double x = right + 80, y = top;
    run.setDoc(updateNode(run.doc, uid, Value::object({{"x", x}, {"y", y}})));
    run.warnings.push_back("\"" + name + "\" (" + uid + ") overlapped \"" + nameOrType(*hit) +
                           "\", so it was moved to free space at x " + number(x) + ", y " +
                           number(y) + ". Set x and y on a screen to choose where it goes.");
    return;
  }
  run.warnings.push_back("\"" + name + "\" (" + uid + ") overlaps \"" + nameOrType(*hit) + "\" (" +
                         (*hit)["uid"].asString() +
                         ") on the canvas. Give screens x and y side by side.");
  run.overlapReported.insert(uid);
}

Value add(RunState& run, const Array& args) {
  Value parentRef = args.empty() ? Value() : args[0];
  if (!parentRef.isString() && !parentRef.isNullish())
    throw Error("Add parent must be a node id or \"document\"");
  LayerReference parent = fn::resolve(run, parentRef, "Add parent", true);
  if (parent.kind == LayerReference::Kind::Layer) {
    if (parent.insideInstance || !parent.alias.empty())
      throw Error("Add parent must be a node id or \"document\"");
    const std::string& type = parent.node["type"].asString();
    if (!isContainer(parent.node))
      throw Error("Cannot add into " + type + "; only frames and groups accept children");
  }
  Value data = args.size() > 1 ? args[1] : Value();
  Value layer = intake::takeIn(run, data);
  std::string uid = layer["uid"].asString();
  bool top = parent.kind == LayerReference::Kind::Document;
  if (top && run.doc["pages"].isArray() && !layer["page"].isString() && !run.pageOnShow.empty())
    layer = layer.with("page", run.pageOnShow);
  run.setDoc(insertNode(run.doc, top ? "" : parent.uid, layer));
  run.changed.insert(top ? uid : parent.uid);
  fn::listCreated(run, layer, true);
  if (top) placeTopLevelFrame(run, uid, data);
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
      if (!isNumber(c[pos])) return;
      double p = c[pos].asNumber();
      if (pin == "right" || pin == "bottom") {
        c = c.with(pos, p + delta);
      } else if (pin == "center") {
        c = c.with(pos, p + js::round(delta / 2));
      } else if (pin == "left_right" || pin == "top_bottom") {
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
  if (!target.alias.empty()) throw Error("Change target not found: " + args[0].asString() + ".");
  Value layer = target.node;
  Value prepared = intake::prepareChange(run, props, layer, args[0].asString());
  std::vector<std::string> keys;
  for (const auto& [key, value] : prepared.asObject())
    if (toJson(layer[key]) != toJson(value) || layer[key].isUndefined() != value.isUndefined())
      keys.push_back(key);

  if (target.insideInstance) {
    if (!keys.empty()) run.setDoc(setOverride(run.doc, target.path, prepared));
  } else if (!keys.empty()) {
    run.setDoc(updateNode(run.doc, target.uid, [&](const Value& node) {
      Value merged = node;
      for (const auto& [key, value] : prepared.asObject()) merged = merged.with(key, value);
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

Value remove(RunState& run, const Array& args) {
  Value ref = args.empty() ? Value() : args[0];
  if (ref.isString() && ref.asString() == "document")
    throw Error(
        "Delete cannot remove the document; delete its screens instead (Get(document, { depth: 1 "
        "}) lists them).");
  LayerReference target = fn::resolve(run, ref, "Delete target");
  if (target.insideInstance || !target.alias.empty())
    throw Error("Delete target not found: " + ref.asString() + ".");
  ChangeLine line = fn::lineAbout(run, target.uid, "Deleted ", "");
  Value before = run.doc;
  run.setDoc(removeNode(run.doc, target.uid));
  run.changed.insert(target.uid);
  ++run.changeCount;
  run.changes.push_back(line);
  auto used = stillUsed(before, target.node, run.doc);
  if (!used.empty()) {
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
}  // namespace functions

}  // namespace vexa::script
