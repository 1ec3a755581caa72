/*
 * Places layers on the page. Page boxes and container origins come from the `boxes` callback when
 * it answers for a uid; otherwise they are built by adding each layer's x and y along its parents.
 * originOf and boxOf recurse through parentOf, and groupStart corrects for groups, whose position
 * is the union of their visible children. flowIndexAt turns a page point into an insertion index
 * among a container's children, using those boxes. withFixedSizes freezes "fill" sizes for a layer
 * leaving automatic layout.
 */
#include "editor/commands/places.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"

namespace vexa::edits::detail {

namespace {

bool hidden(const Value& node) {
  // Only an explicit false hides a layer. A missing or non-boolean "enabled" counts as visible.
  return node["enabled"].isBool() && !node["enabled"].asBool();
}

}  // namespace

// Takes the smallest x and y over the visible children, and nested groups add their own start.
// Example: children at (10,30) and (20,5) give (10,5). A group with no visible children gives
// (0,0).
Point groupStart(const Value& group) {
  Point start;
  if (group["type"].asString() != "group") return start;
  bool any = false;
  for (const Value& child : group["children"].asArray()) {
    if (hidden(child)) continue;
    Point at{child["x"].asNumber(0), child["y"].asNumber(0)};
    if (child["type"].asString() == "group") {
      Point inner = groupStart(child);
      at = {at.x + inner.x, at.y + inner.y};
    }
    start = any ? Point{std::min(start.x, at.x), std::min(start.y, at.y)} : at;
    any = true;
  }
  return start;
}

namespace {

double numberOr(const Value& v, double fallback) {
  return v.isNumber() ? v.asNumber() : fallback;
}

}  // namespace

bool insideInstance(std::string_view reference) {
  // Any '/' in a reference marks it as a path into an instance rather than a plain uid.
  return reference.find('/') != std::string_view::npos;
}

std::optional<std::string> parentOf(const Value& document, std::string_view uid) {
  auto found = locateNode(document, uid);
  if (!found || found->list != NodeList::Children) return std::nullopt;
  const Value& parent = found->found.parent;
  return parent.isObject() ? parent["uid"].asString() : std::string();
}

bool placesFreely(const Value& document, std::string_view containerUid) {
  if (containerUid.empty()) return true;
  auto found = locateNode(document, containerUid);
  // A uid not found in the document is treated as a free container, the same as the page.
  if (!found) return true;
  const Value& node = found->found.node;
  if (node["type"].asString() == "group") return true;
  return node["type"].asString() == "frame" && node["layout"].asString() == "none";
}

bool placedByPosition(const Value& document, std::string_view uid) {
  auto parent = parentOf(document, uid);
  if (!parent) return false;
  if (placesFreely(document, *parent)) return true;
  auto found = locateNode(document, uid);
  // A parent that places by flow still lets an absolute child be placed by its x and y. Layers
  // that are not in a children list give false.
  return found && found->found.node["absolute"].asBool();
}

Point originOf(const Value& document, std::string_view containerUid, const BoxOf& boxes) {
  if (containerUid.empty()) return {0, 0};
  auto found = locateNode(document, containerUid);
  if (!found) return {0, 0};
  const Value& node = found->found.node;
  if (boxes)
    if (auto box = boxes(std::string(containerUid))) {
      // A group's laid-out box is the union of its children, so its groupStart is subtracted to
      // reach the point the children count from. Example: box at (110,65) with start (10,5) gives
      // (100,60).
      if (node["type"].asString() != "group") return {box->x, box->y};
      Point start = groupStart(node);
      return {box->x - start.x, box->y - start.y};
    }
  // Without a canvas box, the origin is the parent's origin plus this layer's own x and y,
  // recursing up to the page at (0,0).
  Point parent = originOf(document, parentOf(document, containerUid).value_or(""), boxes);
  return {parent.x + node["x"].asNumber(0), parent.y + node["y"].asNumber(0)};
}

Rect boxOf(const Value& document, std::string_view uid, const BoxOf& boxes) {
  if (boxes)
    if (auto box = boxes(std::string(uid))) return *box;
  auto found = locateNode(document, uid);
  if (!found) return {};
  const Value& node = found->found.node;
  // A group with no canvas box is the union of its visible children's boxes. If none are visible,
  // it falls through to its own x and y with a width and height of 0.
  if (node["type"].asString() == "group") {
    std::vector<Rect> children;
    for (const Value& child : node["children"].asArray())
      if (!hidden(child)) children.push_back(boxOf(document, child["uid"].asString(), boxes));
    if (auto all = unionOf(children)) return *all;
  }
  Point origin = originOf(document, parentOf(document, uid).value_or(""), boxes);
  return {origin.x + node["x"].asNumber(0), origin.y + node["y"].asNumber(0),
          numberOr(node["width"], 0), numberOr(node["height"], 0)};
}

std::optional<Rect> unionOf(const std::vector<Rect>& boxes) {
  std::optional<Rect> all;
  for (const Rect& box : boxes) all = all ? all->united(box) : box;
  return all;
}

}  // namespace vexa::edits::detail

namespace vexa::edits {

using detail::boxOf;
using detail::Point;

std::size_t flowIndexAt(const Value& document, std::string_view containerUid, Point point,
                        const BoxOf& boxes, const std::vector<std::string>& excluded) {
  Value container = containerUid.empty() ? document : Value();
  if (!containerUid.empty())
    if (auto found = locateNode(document, containerUid)) container = found->found.node;
  const Value& children = container["children"];
  // The page and free frames have no flow: a point falls at the end.
  std::string layout = containerUid.empty() ? "none" : container["layout"].asString();
  // A container whose layout is not set is treated as horizontal.
  if (layout.empty()) layout = "horizontal";
  bool wraps = layout == "grid" || container["wrap"].asBool();
  std::size_t position = 0;
  for (const Value& child : children.asArray()) {
    std::string uid = child["uid"].asString();
    if (std::find(excluded.begin(), excluded.end(), uid) != excluded.end()) continue;
    // Out-of-flow, hidden and excluded children never decide the index, but only excluded ones are
    // left out of the count. Example: in a vertical layout with centres at y 50 and 150, a point
    // at y 100 returns 1.
    bool inFlow = layout != "none" && !child["absolute"].asBool() && !detail::hidden(child);
    if (inFlow) {
      Rect box = boxOf(document, uid, boxes);
      double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
      bool after;
      if (layout == "vertical" && !wraps)
        after = point.y < cy;
      else if (!wraps)
        after = point.x < cx;
      else  // rows: a later row, or the same row further along
        after = point.y < box.y || (point.y <= box.bottom() && point.x < cx);
      if (after) return position;
    }
    ++position;
  }
  return position;
}

}  // namespace vexa::edits

namespace vexa::edits::detail {

Value withFixedSizes(const Value& node, const Rect& laidOut) {
  Value out = node;
  auto fills = [](const Value& size) {
    // Any string starting with "fill" counts as a fill size. Numbers and other strings are kept as
    // they are.
    return size.isString() && size.asString().rfind("fill", 0) == 0;
  };
  if (fills(node["width"])) out = out.with("width", laidOut.width);
  if (fills(node["height"])) out = out.with("height", laidOut.height);
  return out;
}

}  // namespace vexa::edits::detail
