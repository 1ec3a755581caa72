// Reading: Get, Outline and Help.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Usage text thrown when Get has neither an id nor a function.
constexpr const char* kGetUsage =
    "Get requires a node id or a visitor function: Get(\"id\") returns one node (call it per id; "
    "there is no { ids: [...] }), Get(\"id\", (node, ctx) => …) visits a subtree, Get(document, "
    "…) the whole document.";

// Replaces each instance with its resolved node; an unresolved instance stays as it is, and depth
// 40 stops instances that keep resolving into themselves.
Value expandInstances(const Value& node, const Value& document, const Libraries& libraries,
                      int depth) {
  if (!node.isObject() || depth > 40) return node;
  Value out = node;
  if (node["type"].asString() == "instance") {
    auto resolved = resolveInstance(node, document, libraries);
    if (!resolved) return node;
    out = resolved->node;
    // The resolved node is expanded against the document it came from, so its own instances
    // resolve there.
    return expandInstances(out, resolved->document, libraries, depth + 1);
  }
  if (!out["children"].isArray()) return out;
  Array children;
  for (const Value& c : out["children"].asArray())
    children.push_back(expandInstances(c, document, libraries, depth + 1));
  return out.with("children", Value(std::move(children)));
}

// At depth 0, a non-empty child list becomes ["..."]; with depth 1, a node keeps its children but
// their children become ["..."].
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
      // Overlap with no area is fully clipped; the 0.5 px tolerance ignores rounding, so a 100 px
      // box at x 0 inside a parent from x 50 overlaps only 50 px and is partially clipped.
      if (w <= 0 || h <= 0)
        problems = Value::array({"fully clipped"});
      else if (w < box->width - 0.5 || h < box->height - 0.5)
        problems = Value::array({"partially clipped"});
    }
    bounds = boundsValue(rel);
  }
  Object entry;
  // Only containers with a child list are nested; their children get this layer's absolute box as
  // their parent box, and non-object children are skipped.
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

// Outline: one line per layer, indented two spaces per level.
struct OutlineWriter {
  RunState& run;
  int maxDepth;
  std::string out;

  // Counts all descendants: two children, one of them with three children, give 5.
  static std::size_t inside(const Value& node) {
    std::size_t n = 0;
    for (const Value& c : node["children"].asArray()) n += 1 + inside(c);
    return n;
  }

  // For a local component the id comes from fn::readableIdOf; for a library component it is
  // prefixed with the alias, falling back to the uid when the base has no id.
  std::string kind(const Value& node) {
    const std::string& type = node["type"].asString();
    if (type != "instance") return type;
    const std::string& of = node["of"].asString();
    auto resolved = resolveInstance(node, run.doc, run.libs());
    if (!resolved) return "instance of " + of + " \"Missing component\"";
    std::string id = resolved->base["id"].asString();
    if (resolved->alias.empty())
      id = fn::readableIdOf(run, resolved->base["uid"].asString());
    else
      id = resolved->alias + ":" + (id.empty() ? resolved->base["uid"].asString() : id);
    return "instance of " + id + " " + fn::quotedName(resolved->base);
  }

  // `key` names the layer for the layout: its uid, or the uid path of a layer
  // inside an instance (only ever the first line; instances are not entered).
  void line(const Value& node, const std::string& key, int level, int depth) {
    // Two spaces of indent per level, then name, kind, readable id and the rounded drawn size when
    // the layout knows the key.
    std::string text(2 * level, ' ');
    text += fn::nameOrType(node) + " [" + kind(node) + "] " +
            fn::readableIdOf(run, node["uid"].asString());
    if (run.layout)
      if (auto b = run.layout->box(run.doc, key))
        text += " " + js::numberToString(js::round(b->width)) + "×" +
                js::numberToString(js::round(b->height));
    if (node["type"].asString() == "text") {
      // Text content is shortened to 40 with js::cutScalars and its newlines become spaces, so
      // each layer stays on one line.
      std::string content = js::cutScalars(node["content"].asString(), 40);
      std::replace(content.begin(), content.end(), '\n', ' ');
      text += " \"" + content + "\"";
    }
    // Children are cut once maxDepth is reached and summarised as a count; instances are never
    // entered, so they are never reported as cut.
    bool cut =
        depth >= maxDepth && node["children"].size() > 0 && node["type"].asString() != "instance";
    if (cut) text += " (+" + std::to_string(inside(node)) + " inside)";
    out += text + "\n";
    if (cut || node["type"].asString() == "instance") return;
    for (const Value& c : node["children"].asArray())
      if (c.isObject()) line(c, c["uid"].asString(), level + 1, depth + 1);
  }
};

// Reads only the stored page list, so a document whose pages were never written out has no page
// ids here.
bool isPage(const Value& doc, const std::string& id) {
  if (!doc["pages"].isArray()) return false;
  for (const Value& p : doc["pages"].asArray())
    if (p["id"].asString() == id) return true;
  return false;
}

}  // namespace

namespace functions {

Value Get(RunState& run, const Array& args) {
  Value id;
  bool visitor = false;
  Value options = Value::object({});
  // A function anywhere makes this a visitor call, an object after the first argument becomes the
  // options, and only the first non-function argument is taken as the id.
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
  // With only a visitor, the walk covers the whole document.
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
      // The parent's box is passed so the root entry's bounds and clipping are relative to its
      // parent, as in the nested entries.
      if (run.layout && ref.parent.isObject())
        parentBox = run.layout->box(run.doc, ref.parent["uid"].asString());
      entries.push_back(walkEntry(run, ref.node, parentBox));
    }
    return Value(std::move(entries));
  }
  // The document is returned as a frame-like node whose children are the top-level layers.
  Value node = ref.kind == LayerReference::Kind::Document
                   ? Value::object({{"uid", "document"},
                                    {"name", "document"},
                                    {"type", "frame"},
                                    {"children", doc["children"]}})
                   : ref.node;
  if (options["resolveInstances"].asBool()) {
    // A node reached through a library alias expands its instances against that library's document
    // when it is found, otherwise against the named document.
    const Value* home = ref.alias.empty() ? &doc : run.libs().find(ref.alias);
    node = expandInstances(node, home ? *home : doc, run.libs(), 0);
  }
  if (options["resolveVariables"].asBool())
    node = resolveValue(node, variableTable(doc, run.theme, run.libs()));
  // Depth is cut last, so it applies to the tree after instances are expanded; a negative depth is
  // ignored.
  if (options["depth"].isNumber() && options["depth"].asNumber() >= 0)
    node = cutDepth(node, std::floor(options["depth"].asNumber()));
  return node;
}

Value Outline(RunState& run, const Array& args) {
  // A missing or undefined target outlines the whole document.
  Value id = args.empty() || args[0].isUndefined() ? Value("document") : args[0];
  Value depthArg = args.size() > 1 ? args[1] : Value();
  double depth = 2;
  if (depthArg.isDefined()) {
    depth = depthArg.asNumber(-1);
    if (!depthArg.isNumber() || !(depth >= 0))
      throw Error("Outline depth must be a number, 0 or more (2 when left out).");
  }
  // Depth is capped at 1000 so the cast to int cannot overflow.
  OutlineWriter writer{run, static_cast<int>(std::min(std::floor(depth), 1000.0)), {}};
  const Value& doc = run.named();
  auto topLevel = [&](const std::string& page, int level) {
    for (const Value& top : doc["children"].asArray())
      if (top.isObject() && (page.empty() || pageOf(doc, top) == page))
        writer.line(top, top["uid"].asString(), level, 0);
  };
  std::string text = id.isString() ? id.asString() : "";
  std::optional<LayerReference> ref;
  // A layer lookup is tried first, so a string that names both a layer and a page outlines the
  // layer.
  if (id.isString() && text != "document") {
    LayerReferenceOptions lookup;
    lookup.throughInstances = true;
    ref = resolveLayerReference(doc, run.libs(), text, lookup);
    if (!ref && isPage(doc, text)) {
      topLevel(text, 0);
      // Drops the final newline, as the end of the function does.
      return writer.out.empty() ? writer.out : writer.out.substr(0, writer.out.size() - 1);
    }
    ref = fn::resolve(run, id, "Outline target", true, false, true);
  } else if (!id.isString()) {
    // Called only so a non-string target fails with the usual not-found error.
    fn::resolve(run, id, "Outline target", true);  // fails by the not-found rule
  }
  if (ref && ref->kind == LayerReference::Kind::Layer) {
    writer.line(ref->node, ref->path, 0, 0);
  } else {
    Value pages = pagesOf(doc);
    // With one page or none, no page headings are written and layers start at level 0.
    if (pages.size() <= 1) {
      topLevel("", 0);
    } else {
      for (const Value& page : pages.asArray()) {
        std::string pageId = page["id"].asString();
        writer.out += "Page \"" + page["name"].asString() + "\" " + pageId +
                      (pageId == run.pageOnShow ? " (open)" : "") + "\n";
        topLevel(pageId, 1);
      }
    }
  }
  // Removes the trailing newline of the last line.
  if (!writer.out.empty()) writer.out.pop_back();
  return writer.out;
}

// Without an argument, lists every function name in table order.
Value Help(RunState&, const Array& args) {
  if (args.empty() || args[0].isUndefined()) {
    std::string names;
    for (const FunctionEntry& e : functionTable())
      names += (names.empty() ? "" : ", ") + std::string(e.name);
    return "Functions: " + names + ". Signatures and rules: read_guide(\"execute.md\").";
  }
  // Help("Name"): that function's signature and what it does, from the table.
  std::string wanted = args[0].isString() ? args[0].asString() : toJson(args[0]);
  for (const FunctionEntry& e : functionTable()) {
    // Names match case-insensitively, so Help("outline") finds Outline; an empty signature falls
    // back to "Name(…)".
    if (js::lower(wanted) != js::lower(e.name)) continue;
    std::string signature = *e.signature ? e.signature : std::string(e.name) + "(…)";
    std::string text = *e.summary ? std::string(": ") + e.summary : std::string();
    if (!e.fn) text += " (not available in this build yet)";
    return signature + text + ".";
  }
  throw Error("Help: no function " + wanted + ". Help() lists them.");
}

}  // namespace functions

}  // namespace vexa::script
