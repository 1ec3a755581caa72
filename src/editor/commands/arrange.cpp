// Boxes: align, distribute, resize, rotate.
#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "document/document.h"
#include "editor/commands/edits.h"
#include "editor/commands/places.h"

namespace vexa::edits {

using detail::boxOf;
using detail::insideInstance;
using detail::placedByPosition;

namespace {

// Moves a layer that position places by (dx, dy); others stay.
Value shift(const Value& document, const std::string& uid, double dx, double dy) {
  // A zero move or a layer that `placedByPosition` rejects returns the same document, so every
  // caller can pass any layer and let this decide whether x and y change.
  if ((dx == 0 && dy == 0) || !placedByPosition(document, uid)) return document;
  return updateNode(document, uid, [&](const Value& node) {
    // A missing x or y reads as 0 and still moves, but one that is present and not a number is
    // bound to a variable and is left alone.
    if (!(node["x"].isNumber() || !node.has("x")) || !(node["y"].isNumber() || !node.has("y")))
      return node;  // bound to a variable
    return node.with("x", node["x"].asNumber(0) + dx).with("y", node["y"].asNumber(0) + dy);
  });
}

// Keeps each reference that is not inside an instance and that `locateNode` finds in a children
// list, in first-seen order, with repeats dropped.
std::vector<std::string> onCanvas(const Value& document,
                                  const std::vector<std::string>& references) {
  std::vector<std::string> out;
  for (const std::string& ref : references) {
    if (insideInstance(ref)) continue;
    auto found = locateNode(document, ref);
    if (found && found->list == NodeList::Children &&
        std::find(out.begin(), out.end(), ref) == out.end())
      out.push_back(ref);
  }
  return out;
}

// Where `box` goes when `from` becomes `to`, in proportion.
Rect mapped(const Rect& box, const Rect& from, const Rect& to) {
  // A source side of zero keeps scale 1 so nothing divides by zero. For example, mapping from
  // {0,0,100,50} to {10,0,200,50} moves a box at x 50, width 20, to x 110, width 40.
  double sx = from.width > 0 ? to.width / from.width : 1;
  double sy = from.height > 0 ? to.height / from.height : 1;
  return {to.x + (box.x - from.x) * sx, to.y + (box.y - from.y) * sy, box.width * sx,
          box.height * sy};
}

}  // namespace

Value alignLayers(const Value& document, const std::vector<std::string>& references,
                  Alignment alignment, const BoxOf& boxes) {
  std::vector<std::string> layers = onCanvas(document, references);
  if (layers.empty()) return document;
  Rect target;
  // One layer lines up with its parent's box; a top-level layer has no parent and stays put.
  // Several layers line up with the union of their own boxes.
  if (layers.size() == 1) {
    std::string parent = detail::parentOf(document, layers[0]).value_or("");
    if (parent.empty()) return document;  // nothing to line up with
    target = boxOf(document, parent, boxes);
  } else {
    std::vector<Rect> all;
    for (const std::string& uid : layers) all.push_back(boxOf(document, uid, boxes));
    target = *detail::unionOf(all);
  }
  Value doc = document;
  for (const std::string& uid : layers) {
    // Every box is read from the untouched document, so a layer moved earlier in the loop does not
    // change the target or the next layer's offset.
    Rect b = boxOf(document, uid, boxes);
    double dx = 0, dy = 0;
    switch (alignment) {
      case Alignment::Left:
        dx = target.x - b.x;
        break;
      case Alignment::HorizontalCentre:
        dx = target.x + target.width / 2 - (b.x + b.width / 2);
        break;
      case Alignment::Right:
        dx = target.right() - b.right();
        break;
      case Alignment::Top:
        dy = target.y - b.y;
        break;
      case Alignment::VerticalCentre:
        dy = target.y + target.height / 2 - (b.y + b.height / 2);
        break;
      case Alignment::Bottom:
        dy = target.bottom() - b.bottom();
        break;
    }
    // Moves are rounded to whole units, so a centred layer may sit half a unit off.
    doc = shift(doc, uid, std::round(dx), std::round(dy));
  }
  return doc;
}

Value distributeLayers(const Value& document, const std::vector<std::string>& references, Axis axis,
                       const BoxOf& boxes) {
  std::vector<std::string> layers = onCanvas(document, references);
  // Fewer than three layers leave nothing between the two ends to spread, so the document comes
  // back unchanged.
  if (layers.size() < 3) return document;
  bool horizontal = axis == Axis::Horizontal;
  std::vector<std::pair<Rect, std::string>> placed;
  for (const std::string& uid : layers) placed.emplace_back(boxOf(document, uid, boxes), uid);
  auto start = [horizontal](const Rect& r) { return horizontal ? r.x : r.y; };
  auto length = [horizontal](const Rect& r) { return horizontal ? r.width : r.height; };
  // The sort is stable, so layers with the same start keep the order of the selection.
  std::stable_sort(placed.begin(), placed.end(),
                   [&](const auto& a, const auto& b) { return start(a.first) < start(b.first); });
  double first = start(placed.front().first);
  double last = 0, total = 0;
  for (const auto& [box, uid] : placed) {
    last = std::max(last, start(box) + length(box));
    total += length(box);
  }
  // For example, boxes at 0, 30 and 90, each 10 long, give first 0, last 100 and total 30, so the
  // gap is 70 / 2 = 35 and they land at 0, 45 and 90.
  double gap = (last - first - total) / static_cast<double>(placed.size() - 1);
  Value doc = document;
  double at = first;
  for (const auto& [box, uid] : placed) {
    // The first box always gets zero; each later one starts one gap after the end of the one
    // before it.
    double d = std::round(at - start(box));
    doc = horizontal ? shift(doc, uid, d, 0) : shift(doc, uid, 0, d);
    at += length(box) + gap;
  }
  return doc;
}

Rect resizedBox(const Rect& start, Handle handle, double dx, double dy, ResizeOptions options) {
  bool left = handle == Handle::TopLeft || handle == Handle::Left || handle == Handle::BottomLeft;
  bool right =
      handle == Handle::TopRight || handle == Handle::Right || handle == Handle::BottomRight;
  bool top = handle == Handle::TopLeft || handle == Handle::Top || handle == Handle::TopRight;
  bool bottom =
      handle == Handle::BottomLeft || handle == Handle::Bottom || handle == Handle::BottomRight;
  // Pulling from the centre moves both sides, so the change counts twice. A Right handle dragged
  // 10 on width 100 gives 110, or 120 from the centre.
  double factor = options.fromCentre ? 2 : 1;
  double width = start.width + factor * (right ? dx : left ? -dx : 0);
  double height = start.height + factor * (bottom ? dy : top ? -dy : 0);
  // Keeping the ratio needs a non-zero start size. A corner with sx 1.2 and sy 1.05 takes 1.2 for
  // both axes.
  if (options.keepRatio && start.width > 0 && start.height > 0) {
    double sx = width / start.width, sy = height / start.height;
    // A side handle leads with its own axis; a corner with the larger change.
    double scale = !(top || bottom)                       ? sx
                   : !(left || right)                     ? sy
                   : std::abs(sx - 1) >= std::abs(sy - 1) ? sx
                                                          : sy;
    width = start.width * scale;
    height = start.height * scale;
  }
  // The size never falls below 1, even when the drag crosses the opposite side.
  width = std::max(1.0, width);
  height = std::max(1.0, height);
  // The opposite side or corner stays; an axis no handle pulls keeps its middle.
  double centreX = start.x + start.width / 2, centreY = start.y + start.height / 2;
  Rect out{0, 0, width, height};
  // For example, a Left handle that turns width 100 at x 0 into 80 puts x at 20, so the right edge
  // stays at 100.
  out.x = options.fromCentre ? centreX - width / 2
          : left             ? start.right() - width
          : right            ? start.x
                             : centreX - width / 2;
  out.y = options.fromCentre ? centreY - height / 2
          : top              ? start.bottom() - height
          : bottom           ? start.y
                             : centreY - height / 2;
  return out;
}

Value setBoxes(const Value& document, const std::vector<std::pair<std::string, Rect>>& targets,
               const BoxOf& boxes, bool keepTextHeight) {
  Value doc = document;
  for (const auto& [uid, to] : targets) {
    if (insideInstance(uid)) continue;
    auto found = locateNode(doc, uid);
    if (!found) continue;
    const Value node = found->found.node;
    Rect from = boxOf(document, uid, boxes);
    // The group node itself gets no size; the recursion writes the mapped boxes of its children,
    // and nested groups recurse again.
    if (node["type"].asString() == "group") {
      // A group is its children: each takes its share of the new box.
      std::vector<std::pair<std::string, Rect>> children;
      for (const Value& child : node["children"].asArray()) {
        std::string childUid = child["uid"].asString();
        children.emplace_back(childUid, mapped(boxOf(document, childUid, boxes), from, to));
      }
      doc = setBoxes(doc, children, boxes, keepTextHeight);
      continue;
    }
    doc = updateNode(doc, uid, [&](const Value& n) {
      Value out = n.with("width", std::max(0.0, to.width));
      bool isText = n["type"].asString() == "text";
      // With keepTextHeight and an unchanged height, the height is not written and textResize
      // becomes "fixed-width"; in every other case it becomes "fixed".
      if (!isText || !keepTextHeight || to.height != from.height)
        out = out.with("height", std::max(0.0, to.height));
      if (isText)
        out = out.with("textResize",
                       keepTextHeight && to.height == from.height ? "fixed-width" : "fixed");
      return out;
    });
    // `from` comes from the original document, so the move is the full difference between the old
    // and new origins.
    doc = shift(doc, uid, to.x - from.x, to.y - from.y);
  }
  return doc;
}

Value rotateLayers(const Value& document, const std::vector<std::string>& references,
                   double degrees, const BoxOf& boxes) {
  Value doc = document;
  for (const std::string& uid : onCanvas(document, references)) {
    const Value node = locateNode(doc, uid)->found.node;
    if (node.has("rotation") && !node["rotation"].isNumber()) continue;  // bound to a variable
    double before = node["rotation"].asNumber(0);
    // The angle is brought into (-180, 180]. For example, 170 + 30 gives -160, and -170 - 30 gives
    // 160.
    double after = std::fmod(before + degrees, 360.0);
    if (after > 180) after -= 360;
    if (after <= -180) after += 360;
    Rect box = boxOf(document, uid, boxes);
    // The model turns about the top-left corner; the person turns about the
    // centre, so the corner moves: it stays at the same distance from the
    // centre, turned by the new angle.
    auto corner = [&](double angle) {
      // This returns the top-left corner's offset from the centre after turning by `angle`; at 0
      // it is (-hx, -hy).
      double r = angle * M_PI / 180;
      double hx = box.width / 2, hy = box.height / 2;
      return geometry::Point{-(hx * std::cos(r) + hy * std::sin(r)),
                             -(-hx * std::sin(r) + hy * std::cos(r))};
    };
    geometry::Point was = corner(before), now = corner(after);
    doc = updateNode(doc, uid, [&](const Value& n) {
      // A result of zero drops the key instead of storing 0.
      return after == 0 ? n.without("rotation") : n.with("rotation", after);
    });
    // Moving by the change in the corner's offset keeps the centre in place, though `shift` skips
    // layers not placed by position.
    doc = shift(doc, uid, now.x - was.x, now.y - was.y);
  }
  return doc;
}

}  // namespace vexa::edits
