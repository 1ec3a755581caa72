// New layers, and layers moving between parents: place, group, frame,
// ungroup, duplicate, reorder, move into.
#include <algorithm>
#include <cmath>
#include <map>

#include "base/error.h"
#include "document/document.h"
#include "editor/commands/edits.h"
#include "editor/commands/places.h"

namespace vexa::edits {

using detail::boxOf;
using detail::insideInstance;
using detail::originOf;
using detail::parentOf;
using detail::placesFreely;

namespace {

// A layer's place among its siblings.
struct Sibling {
  std::string uid;
  std::string parent;
  std::size_t index = 0;
  Value node;
};

// Collects the referenced layers that sit in a children list, in the order given. Any reference
// inside an instance throws before the rest are looked at. References that are not found, or that
// are found in a list other than children, are skipped. Repeated references are kept once, at
// their first place.
std::vector<Sibling> siblingsOf(const Value& document, const std::vector<std::string>& references) {
  std::vector<Sibling> out;
  for (const std::string& ref : references) {
    if (insideInstance(ref))
      throw Error("Layers inside an instance come from its component: change them there.");
    auto found = locateNode(document, ref);
    if (!found || found->list != NodeList::Children) continue;
    if (std::any_of(out.begin(), out.end(), [&](const Sibling& s) { return s.uid == ref; }))
      continue;
    const Value& parent = found->found.parent;
    // The parent is "" when the found parent is not an object, that is, when the layer is at the
    // top level of the document.
    out.push_back({ref, parent.isObject() ? parent["uid"].asString() : "", found->found.index,
                   found->found.node});
  }
  return out;
}

// Layers that share one parent, in stacking order (bottom first).
std::vector<Sibling> sharedParent(const Value& document, const std::vector<std::string>& references,
                                  const char* what) {
  // The same filtering as siblingsOf, so references that were all skipped count as no selection.
  // `what` is also used as a verb stem: "group" gives "grouped" and "frame" gives "framed".
  std::vector<Sibling> layers = siblingsOf(document, references);
  if (layers.empty()) throw Error(std::string("Select the layers to ") + what + " first.");
  for (const Sibling& s : layers)
    if (s.parent != layers.front().parent)
      throw Error(std::string("Layers in different parents cannot be ") + what +
                  "ed together: select layers that share a parent.");
  // wrap relies on this order: front() is the bottom layer and back() is the topmost.
  std::sort(layers.begin(), layers.end(),
            [](const Sibling& a, const Sibling& b) { return a.index < b.index; });
  return layers;
}

// "" stands for the document itself. An unknown uid returns a reference to a static empty Value,
// so callers see size 0 rather than a reference to a temporary.
const Value& childrenOf(const Value& document, std::string_view containerUid) {
  if (containerUid.empty()) return document["children"];
  static const Value none;
  auto found = locateNode(document, containerUid);
  return found ? found->found.node["children"] : none;
}

// The page point a layer's x and y would have to count from to keep it where
// it is: its laid-out corner, or for a group (which is where its children
// are) the point its children count from.
geometry::Point startOf(const Value& document, const Sibling& s, const BoxOf& boxes) {
  // A group's x and y are not where its children begin, so its children's origin is used. Any
  // other layer uses the corner of its laid-out box.
  if (s.node["type"].asString() == "group") return originOf(document, s.uid, boxes);
  Rect box = boxOf(document, s.uid, boxes);
  return {box.x, box.y};
}

// Wraps layers of one parent into `wrapper` (a group or a frame) whose
// children count from `origin` on the page: the wrapper takes the topmost
// one's place; the layers keep their places on the page.
Placed wrap(const Value& document, const std::vector<Sibling>& layers, Value wrapper,
            geometry::Point origin, const BoxOf& boxes) {
  // Example: with origin (100,50), a layer starting at (130,70) becomes a child at (30,20). Fill
  // sizes are frozen to the laid-out box, and "absolute" is dropped because the wrapper places its
  // children by x and y.
  const std::string& parent = layers.front().parent;
  Array children;
  for (const Sibling& s : layers) {
    geometry::Point start = startOf(document, s, boxes);
    Value node = detail::withFixedSizes(s.node, boxOf(document, s.uid, boxes))
                     .without("absolute")
                     .with("x", std::round(start.x - origin.x))
                     .with("y", std::round(start.y - origin.y));
    children.push_back(node);
  }
  // The wrapper gets an x and y only when its parent places children freely. In a flow parent it
  // takes its place from the layout. Example: parent origin (40,10) and wrapper origin (100,50)
  // give x 60 and y 40.
  if (placesFreely(document, parent)) {
    geometry::Point from = originOf(document, parent, boxes);
    wrapper =
        wrapper.with("x", std::round(origin.x - from.x)).with("y", std::round(origin.y - from.y));
  }
  wrapper = wrapper.with("children", Value(std::move(children)));
  Value doc = document;
  // All layers are removed before the insertion index is used, so that index counts siblings that
  // remain.
  for (const Sibling& s : layers) doc = removeNode(doc, s.uid);
  // Example: layers at 2, 4 and 5 (three of them). The sibling that was just above index 5 is now
  // at 6-3=3. Inserting at 3 puts the wrapper where the topmost layer stood.
  std::size_t at = layers.back().index + 1 - layers.size();
  doc = insertNode(doc, parent, wrapper, at);
  // The new wrapper's uid is returned as the resulting selection.
  return {doc, {wrapper["uid"].asString()}};
}

}  // namespace

// The final return covers any value outside the listed cases.
std::string layerKindName(LayerKind kind) {
  switch (kind) {
    case LayerKind::Frame:
      return "Frame";
    case LayerKind::Rectangle:
      return "Rectangle";
    case LayerKind::Ellipse:
      return "Ellipse";
    case LayerKind::Line:
      return "Line";
    case LayerKind::Text:
      return "Text";
  }
  return "Layer";
}

// Sizes are rounded and clamped at zero. Text gets no width or height, and "auto" text resize is
// set instead. `rising` only affects Line. Frames get layout "none", so children placed into them
// keep their x and y.
Value newLayer(LayerKind kind, double width, double height, bool rising) {
  width = std::max(0.0, std::round(width));
  height = std::max(0.0, std::round(height));
  Object node;
  node.set("uid", newUid());
  node.set("name", layerKindName(kind));
  switch (kind) {
    case LayerKind::Frame:
      node.set("type", "frame");
      node.set("x", 0);
      node.set("y", 0);
      node.set("width", width);
      node.set("height", height);
      node.set("layout", "none");
      node.set("fill", "#ffffffff");
      break;
    case LayerKind::Rectangle:
    case LayerKind::Ellipse:
      node.set("type", kind == LayerKind::Rectangle ? "rectangle" : "ellipse");
      node.set("x", 0);
      node.set("y", 0);
      node.set("width", width);
      node.set("height", height);
      node.set("fill", "#d9d9d9ff");
      break;
    case LayerKind::Line: {
      // Turns the integer-valued size into digits. Calling std::to_string on the double itself
      // would add a fractional part to the path string.
      auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
      node.set("type", "path");
      node.set("x", 0);
      node.set("y", 0);
      node.set("width", width);
      node.set("height", height);
      // Example: width 100 and height 50 give "M0 50L100 0" when rising (bottom-left to top-right)
      // and "M0 0L100 50" otherwise.
      node.set("geometry", rising ? "M0 " + n(height) + "L" + n(width) + " 0"
                                  : "M0 0L" + n(width) + " " + n(height));
      node.set("viewBox", Value::array({0, 0, width, height}));
      node.set("stroke", "#000000ff");
      node.set("strokeWidth", 1);
      break;
    }
    case LayerKind::Text:
      node.set("type", "text");
      node.set("x", 0);
      node.set("y", 0);
      node.set("content", "");
      node.set("fontSize", 14);
      node.set("fill", "#000000ff");
      node.set("textResize", "auto");
      break;
  }
  return Value(std::move(node));
}

Placed placeLayers(const Value& document, std::string_view containerUid, Value nodes,
                   geometry::Point at, const BoxOf& boxes) {
  // A single node is treated as a one-element list. An empty list leaves the document unchanged.
  if (!nodes.isArray()) nodes = Value::array({nodes});
  if (nodes.size() == 0) return {document, {}};
  if (!containerUid.empty()) {
    auto found = locateNode(document, containerUid);
    if (!found) throw Error("No layer " + std::string(containerUid) + " in this document.");
    if (!isContainer(found->found.node))
      throw Error("A " + found->found.node["type"].asString() + " cannot hold other layers.");
  }
  Placed placed{document, {}};
  geometry::Point origin = originOf(document, containerUid, boxes);
  // The first layer's top-left corner goes to `at`; the others keep their
  // places relative to it.
  geometry::Point start = detail::groupStart(nodes[0]);
  // The first layer's visible corner is its x and y plus groupStart, because a group's own x and y
  // differ from where its children begin.
  double firstX = nodes[0]["x"].asNumber(0) + start.x, firstY = nodes[0]["y"].asNumber(0) + start.y;
  if (placesFreely(document, containerUid)) {
    for (const Value& node : nodes.asArray()) {
      // The first node gets `at` minus the origin minus its group start, so its corner lands
      // exactly on `at`. Example: at (300,200), origin (100,50), first x 10 and second x 40 give x
      // 200 and 230.
      Value moved = node.with("x", std::round(at.x - origin.x + node["x"].asNumber(0) - firstX))
                        .with("y", std::round(at.y - origin.y + node["y"].asNumber(0) - firstY));
      placed.document = insertNode(placed.document, containerUid, moved);
      // The returned uids are read from the incoming nodes, so those nodes must already carry
      // uids.
      placed.uids.push_back(node["uid"].asString());
    }
    return placed;
  }
  // In the flow: one after another from the place the point falls at.
  std::size_t index = flowIndexAt(document, containerUid, at, boxes);
  for (const Value& node : nodes.asArray()) {
    // In a flow container x and y have no effect, so they are dropped. Each following node goes
    // right after the previous one.
    Value inFlow = node.without("x").without("y");
    placed.document = insertNode(placed.document, containerUid, inFlow, index++);
    placed.uids.push_back(node["uid"].asString());
  }
  return placed;
}

Placed groupLayers(const Value& document, const std::vector<std::string>& references,
                   const BoxOf& boxes) {
  std::vector<Sibling> layers = sharedParent(document, references, "group");
  std::vector<Rect> all;
  for (const Sibling& s : layers) all.push_back(boxOf(document, s.uid, boxes));
  // The dereference is sound because sharedParent throws when no layers remain, so `all` is never
  // empty. The group gets no size; its box is the union of its children.
  Rect bounds = *detail::unionOf(all);
  Value group = Value::object({{"uid", newUid()}, {"type", "group"}, {"name", "Group"}});
  return wrap(document, layers, group, {bounds.x, bounds.y}, boxes);
}

Placed frameLayers(const Value& document, const std::vector<std::string>& references,
                   const BoxOf& boxes) {
  std::vector<Sibling> layers = sharedParent(document, references, "frame");
  std::vector<Rect> all;
  for (const Sibling& s : layers) all.push_back(boxOf(document, s.uid, boxes));
  Rect bounds = *detail::unionOf(all);
  // The frame's size is the rounded union. Layout "none" lets the wrapped layers keep their page
  // places by x and y.
  Value frame = Value::object({{"uid", newUid()},
                               {"type", "frame"},
                               {"name", "Frame"},
                               {"width", std::round(bounds.width)},
                               {"height", std::round(bounds.height)},
                               {"layout", "none"}});
  return wrap(document, layers, frame, {bounds.x, bounds.y}, boxes);
}

Placed ungroupLayers(const Value& document, const std::vector<std::string>& references) {
  Placed out{document, {}};
  // Each step works on out.document, so earlier ungroupings are already applied. References inside
  // an instance, layers not found, and layers that are not groups are skipped silently.
  for (const std::string& ref : references) {
    if (insideInstance(ref)) continue;
    auto found = locateNode(out.document, ref);
    if (!found || found->list != NodeList::Children) continue;
    const Value group = found->found.node;
    if (group["type"].asString() != "group") continue;
    std::string parent =
        found->found.parent.isObject() ? found->found.parent["uid"].asString() : "";
    bool free = placesFreely(out.document, parent);
    bool absolute = group["absolute"].asBool();
    std::size_t index = found->found.index;
    Value doc = removeNode(out.document, ref);
    for (const Value& child : group["children"].asArray()) {
      Value freed = child;
      // Children's x and y are relative to the group's own x and y. They are added together when
      // the parent places by position or the group was absolute. Example: group x 20 and child x 5
      // give 25. In a flow parent the children keep their numbers unchanged.
      if (free || absolute) {
        freed = freed.with("x", group["x"].asNumber(0) + child["x"].asNumber(0))
                    .with("y", group["y"].asNumber(0) + child["y"].asNumber(0));
        if (absolute) freed = freed.with("absolute", true);
      }
      // The children take the group's former index in their own order, so the bottom child ends up
      // where the group was.
      doc = insertNode(doc, parent, freed, index++);
      out.uids.push_back(child["uid"].asString());
    }
    out.document = doc;
  }
  return out;
}

Placed duplicateLayers(const Value& document, const std::vector<std::string>& references,
                       const BoxOf& boxes) {
  std::vector<Sibling> layers = siblingsOf(document, references);
  // Later siblings first, so that the earlier indexes stay true.
  std::sort(layers.begin(), layers.end(), [](const Sibling& a, const Sibling& b) {
    // Within one parent, going from the highest index down means each insertion at index+1 lands
    // above every layer still waiting. Example: with indexes 1 and 3, the copy of 3 goes in at 4
    // first; the copy of 1 then goes in at 2 without disturbing it.
    return a.parent != b.parent ? a.parent < b.parent : a.index > b.index;
  });
  Placed out{document, {}};
  for (const Sibling& s : layers) {
    Value copy = freshCopy(Value::array({s.node}))[0];
    // A copy of a screen goes beside it rather than over it.
    if (s.parent.empty() && s.node["type"].asString() == "frame") {
      Rect box = boxOf(document, s.uid, boxes);
      // Example: a top-level frame at x 0 with width 375.4 gets a copy at x 415.
      copy = copy.with("x", s.node["x"].asNumber(0) + std::round(box.width) + 40);
    }
    out.document = insertNode(out.document, s.parent, copy, s.index + 1);
    // Prepending reverses the processing order, so within one parent the uids list the copies
    // bottom first.
    out.uids.insert(out.uids.begin(), copy["uid"].asString());
  }
  return out;
}

Value reorderLayers(const Value& document, const std::vector<std::string>& references,
                    Order order) {
  std::vector<Sibling> layers = siblingsOf(document, references);
  std::map<std::string, std::vector<Sibling>> byParent;
  // Layers are grouped per parent so that each parent's children list is rebuilt once. Indexes
  // from different parents never affect each other.
  for (Sibling& s : layers) byParent[s.parent].push_back(std::move(s));
  Value doc = document;
  for (auto& [parent, moving] : byParent) {
    const Value& siblings = childrenOf(doc, parent);
    std::size_t count = siblings.size();
    std::vector<bool> chosen(count, false);
    for (const Sibling& s : moving) chosen[s.index] = true;
    // The new order of the parent's children, as indexes into the old one.
    std::vector<std::size_t> next(count);
    for (std::size_t i = 0; i < count; ++i) next[i] = i;
    switch (order) {
      case Order::Front:
      case Order::Back: {
        // Front moves the unchosen layers to the bottom and Back moves the chosen ones there. The
        // partition is stable, so each side keeps its relative order.
        std::stable_partition(next.begin(), next.end(), [&](std::size_t i) {
          return order == Order::Front ? !chosen[i] : chosen[i];
        });
        break;
      }
      case Order::Forward:
        // Each chosen layer swaps with the first unchosen one above it.
        for (std::size_t i = count; i-- > 1;)
          if (chosen[next[i - 1]] && !chosen[next[i]]) std::swap(next[i - 1], next[i]);
        break;
      case Order::Backward:
        // This mirrors Forward, going bottom-up, so each chosen layer swaps with the unchosen one
        // just below it.
        for (std::size_t i = 0; i + 1 < count; ++i)
          if (chosen[next[i + 1]] && !chosen[next[i]]) std::swap(next[i], next[i + 1]);
        break;
    }
    Array reordered;
    for (std::size_t i : next) reordered.push_back(siblings[i]);
    // A parent of "" is the document itself, so its top-level children are replaced directly.
    if (parent.empty()) {
      doc = doc.with("children", Value(std::move(reordered)));
    } else {
      Value list(std::move(reordered));
      doc = updateNode(doc, parent, [&](const Value& node) { return node.with("children", list); });
    }
  }
  return doc;
}

Value moveLayersInto(const Value& document, const std::vector<std::string>& references,
                     std::string_view containerUid, std::size_t index, const BoxOf& boxes) {
  std::vector<Sibling> layers = siblingsOf(document, references);
  if (!containerUid.empty()) {
    auto found = locateNode(document, containerUid);
    if (!found) throw Error("No layer " + std::string(containerUid) + " in this document.");
    if (!isContainer(found->found.node))
      throw Error("A " + found->found.node["type"].asString() + " cannot hold other layers.");
  }
  // Sorting by parent and then by ascending index keeps the layers' relative stacking in the
  // target.
  std::sort(layers.begin(), layers.end(), [](const Sibling& a, const Sibling& b) {
    return a.parent != b.parent ? a.parent < b.parent : a.index < b.index;
  });
  bool free = placesFreely(document, containerUid);
  // Taken from the document before any move. Every layer that leaves its parent is placed relative
  // to this same origin.
  geometry::Point to = originOf(document, containerUid, boxes);
  Value doc = document;
  for (const Sibling& s : layers) {
    Value node = s.node;
    // A layer already in the target keeps its node unchanged and is only moved to the index.
    if (s.parent != containerUid) {
      if (free) {
        // It stays where it is on the page.
        geometry::Point start = startOf(document, s, boxes);
        node = detail::withFixedSizes(node, boxOf(document, s.uid, boxes))
                   .without("absolute")
                   .with("x", std::round(start.x - to.x))
                   .with("y", std::round(start.y - to.y));
      } else {
        // A flow container lays the layer out itself, so only the absolute flag is cleared. Its x,
        // y and sizes are left as they were.
        node = node.without("absolute");
      }
      doc = updateNode(doc, s.uid, [&](const Value&) { return node; });
    }
    doc = moveNode(doc, s.uid, containerUid, index);
    // Stepping the index puts each following layer right after the previous one. kAtEnd is left as
    // it is, and each layer is appended in turn.
    if (index != kAtEnd) ++index;
  }
  return doc;
}

}  // namespace vexa::edits
