// Reading: Get.
#include <algorithm>
#include <cmath>

#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

constexpr const char* kGetUsage =
    "Get requires a node id or a visitor function: Get(\"id\") returns one node (call it per id; "
    "there is no { ids: [...] }), Get(\"id\", (node, ctx) => …) visits a subtree, Get(document, "
    "…) the whole document.";

Value expandInstances(const Value& node, const Value& document, const Libraries& libraries,
                      int depth) {
  if (!node.isObject() || depth > 40) return node;
  Value out = node;
  if (node["type"].asString() == "instance") {
    auto resolved = resolveInstance(node, document, libraries);
    if (!resolved) return node;
    out = resolved->node;
    return expandInstances(out, resolved->document, libraries, depth + 1);
  }
  if (!out["children"].isArray()) return out;
  Array children;
  for (const Value& c : out["children"].asArray())
    children.push_back(expandInstances(c, document, libraries, depth + 1));
  return out.with("children", Value(std::move(children)));
}

Value cutDepth(const Value& node, double depth) {
  if (!node["children"].isArray()) return node;
  if (depth <= 0)
    return node["children"].size() ? node.with("children", Value::array({"..."})) : node;
  Array children;
  for (const Value& c : node["children"].asArray()) children.push_back(cutDepth(c, depth - 1));
  return node.with("children", Value(std::move(children)));
}

Value boundsValue(const Box& b) {
  return Value::object({{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}});
}

// One entry of a visitor's walk: the layer without its child list, its box
// relative to its parent's, and whether its parent cuts it off.
Value walkEntry(RunState& run, const Value& node, const std::optional<Box>& parentBox) {
  std::optional<Box> box;
  if (run.layout) box = run.layout->box(run.doc, node["uid"].asString());
  Value bounds = Value::null();
  Value problems = Value::array({});
  if (box) {
    Box rel = *box;
    if (parentBox) {
      rel.x -= parentBox->x;
      rel.y -= parentBox->y;
      double w = std::min(box->x + box->width, parentBox->x + parentBox->width) -
                 std::max(box->x, parentBox->x);
      double h = std::min(box->y + box->height, parentBox->y + parentBox->height) -
                 std::max(box->y, parentBox->y);
      if (w <= 0 || h <= 0)
        problems = Value::array({"fully clipped"});
      else if (w < box->width - 0.5 || h < box->height - 0.5)
        problems = Value::array({"partially clipped"});
    }
    bounds = boundsValue(rel);
  }
  Object entry;
  bool container = isContainer(node) && node["children"].isArray();
  entry.set("node", container ? node.without("children") : node);
  entry.set("bounds", bounds);
  entry.set("problems", problems);
  if (container) {
    Array children;
    for (const Value& c : node["children"].asArray())
      if (c.isObject()) children.push_back(walkEntry(run, c, box));
    entry.set("children", Value(std::move(children)));
  }
  return Value(std::move(entry));
}

}  // namespace

namespace functions {

Value Get(RunState& run, const Array& args) {
  Value id;
  bool visitor = false;
  Value options = Value::object({});
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (fn::isFunction(args[i]))
      visitor = true;
    else if (i > 0 && args[i].isObject())
      options = args[i];
    else if (i == 0)
      id = args[i];
  }
  if (id.isUndefined() && !visitor) throw Error(kGetUsage);
  LayerReference ref;
  if (id.isUndefined()) {
    ref.kind = LayerReference::Kind::Document;
  } else {
    ref = fn::resolve(run, id, "Get target", true, true, true);
  }
  const Value& doc = run.named();
  if (visitor) {
    Array entries;
    if (ref.kind == LayerReference::Kind::Document) {
      for (const Value& top : doc["children"].asArray())
        if (top.isObject()) entries.push_back(walkEntry(run, top, std::nullopt));
    } else {
      std::optional<Box> parentBox;
      if (run.layout && ref.parent.isObject())
        parentBox = run.layout->box(run.doc, ref.parent["uid"].asString());
      entries.push_back(walkEntry(run, ref.node, parentBox));
    }
    return Value(std::move(entries));
  }
  Value node = ref.kind == LayerReference::Kind::Document
                   ? Value::object({{"uid", "document"},
                                    {"name", "document"},
                                    {"type", "frame"},
                                    {"children", doc["children"]}})
                   : ref.node;
  if (options["resolveInstances"].asBool()) {
    const Value* home = ref.alias.empty() ? &doc : run.libs().find(ref.alias);
    node = expandInstances(node, home ? *home : doc, run.libs(), 0);
  }
  if (options["resolveVariables"].asBool())
    node = resolveValue(node, variableTable(doc, run.theme, run.libs()));
  if (options["depth"].isNumber() && options["depth"].asNumber() >= 0)
    node = cutDepth(node, std::floor(options["depth"].asNumber()));
  return node;
}

}  // namespace functions

}  // namespace vexa::script
