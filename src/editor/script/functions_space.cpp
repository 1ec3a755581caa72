// Space on the canvas: where a new top-level frame goes when it would cover
// another screen, and FindEmptySpace for scripts that place screens themselves.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Width and height used for a top-level layer whose own width or height is not a finite number.
constexpr double kDefaultScreenWidth = 390;
constexpr double kDefaultScreenHeight = 844;
// Cap on collision pushes, so a crowded canvas cannot loop without end.
constexpr int kMaxPushes = 500;

// NaN and Infinity count as not given.
bool isNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}

// Rounds before printing, so warnings show whole pixels.
std::string number(double n) {
  return js::numberToString(js::round(n));
}

// Only an explicit false disables; a layer without "enabled" counts as on.
bool disabled(const Value& node) {
  return node["enabled"].isBool() && !node["enabled"].asBool();
}

// The drawn box of a top-level layer; without one (no renderer, nothing
// drawn yet), its own numbers, a phone screen's size standing in for sizes
// that are not numbers.
Box topLevelBox(RunState& run, const Value& node) {
  // A layout box of zero width and height counts as not drawn and falls back to the layer's own
  // numbers.
  if (run.layout)
    if (auto b = run.layout->box(run.doc, node["uid"].asString()))
      if (b->width > 0 || b->height > 0) return *b;
  return {isNumber(node["x"]) ? node["x"].asNumber() : 0,
          isNumber(node["y"]) ? node["y"].asNumber() : 0,
          isNumber(node["width"]) ? node["width"].asNumber() : kDefaultScreenWidth,
          isNumber(node["height"]) ? node["height"].asNumber() : kDefaultScreenHeight};
}

// The drawn boxes of the top-level layers of one page (none for layers that
// draw nothing), skipping `except`.
std::vector<std::pair<Value, Box>> obstaclesOn(RunState& run, const std::string& page,
                                               const std::string& except = {}) {
  std::vector<std::pair<Value, Box>> out;
  for (const Value& top : run.doc["children"].asArray()) {
    if (!top.isObject() || top["uid"].asString() == except || disabled(top)) continue;
    if (pageOf(run.doc, top) != page) continue;
    // With a layout, layers it gives no box or a zero box are left out instead of falling back to
    // their own numbers.
    if (run.layout) {
      auto b = run.layout->box(run.doc, top["uid"].asString());
      if (b && (b->width > 0 || b->height > 0)) out.emplace_back(top, *b);
      continue;
    }
    out.emplace_back(top, topLevelBox(run, top));
  }
  return out;
}

// Overlap by more than `inset` inside each edge.
bool covers(const Box& a, const Box& b, double inset) {
  double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > inset && h > inset;
}

// Closer than `padding` (touching counts as clear).
bool collides(const Box& a, const Box& b, double padding) {
  // Strict comparisons: with padding 0, a box ending at x 100 and one starting at x 100 do not
  // collide.
  return a.x < b.x + b.width + padding && b.x < a.x + a.width + padding &&
         a.y < b.y + b.height + padding && b.y < a.y + a.height + padding;
}

struct Extent {
  // Starts at extremes so the first box sets every edge; callers pass a non-empty list.
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
};
Extent extentOf(const std::vector<std::pair<Value, Box>>& boxes) {
  Extent e;
  for (const auto& [node, b] : boxes) {
    e.left = std::min(e.left, b.x);
    e.top = std::min(e.top, b.y);
    e.right = std::max(e.right, b.x + b.width);
    e.bottom = std::max(e.bottom, b.y + b.height);
  }
  return e;
}

// Returns the first collision in document order, as a pointer into `obstacles`, valid while that
// vector lives.
const Box* collidingWith(const Box& candidate, const std::vector<std::pair<Value, Box>>& obstacles,
                         double padding) {
  for (const auto& [node, b] : obstacles)
    if (collides(candidate, b, padding)) return &b;
  return nullptr;
}

// Falls back to the first page when pageOnShow is not a page id.
std::string pageOnShow(RunState& run) {
  Value pages = pagesOf(run.doc);
  for (const Value& p : pages.asArray())
    if (p["id"].asString() == run.pageOnShow) return run.pageOnShow;
  return pages[0]["id"].asString();
}

Value position(double x, double y) {
  return Value::object({{"x", x}, {"y", y}});
}

}  // namespace

namespace fn {

void placeNewTopLevelFrame(RunState& run, const std::string& uid, const Value& data) {
  auto located = locateNode(run.doc, uid);
  // Only a layer found at a single position, meaning a top-level layer, is considered, and only if
  // it is a frame.
  if (!located || located->found.positions.size() != 1) return;
  Value frame = located->found.node;
  if (frame["type"].asString() != "frame") return;
  Box mine = topLevelBox(run, frame);
  std::string page = pageOf(run.doc, frame);
  std::vector<std::pair<Value, Box>> others;
  for (const Value& top : run.doc["children"].asArray()) {
    if (!top.isObject() || top["uid"].asString() == uid || disabled(top)) continue;
    if (pageOf(run.doc, top) == page) others.emplace_back(top, topLevelBox(run, top));
  }
  const Value* hit = nullptr;
  // Only another frame counts, and only when the overlap is more than 8 px each way; other layer
  // types are still part of the extent below.
  for (const auto& [node, box] : others)
    if (node["type"].asString() == "frame" && covers(mine, box, 8)) {
      hit = &node;
      break;
    }
  if (!hit) return;
  std::string name = nameOrType(frame);
  // When the script gave no x and y, the frame is moved; when it gave both, it stays and only a
  // warning is added.
  if (!isNumber(data["x"]) || !isNumber(data["y"])) {
    Extent e = extentOf(others);
    // Placed 80 px right of everything else on the page: others spanning x 0..890 with top 0 put
    // it at x 970, y 0.
    double x = e.right + 80, y = e.top;
    run.warnings.push_back("\"" + name + "\" (" + uid + ") overlapped \"" + nameOrType(*hit) +
                           "\", so it was moved to free space at x " + number(x) + ", y " +
                           number(y) + ". Set x and y on a screen to choose where it goes.");
    run.setDoc(updateNode(run.doc, uid, Value::object({{"x", x}, {"y", y}})));
    return;
  }
  run.warnings.push_back("\"" + name + "\" (" + uid + ") overlaps \"" + nameOrType(*hit) + "\" (" +
                         (*hit)["uid"].asString() +
                         ") on the canvas. Give screens x and y side by side.");
  // Records that the overlap has already been reported for this uid.
  run.overlapReported.insert(uid);
}

}  // namespace fn

namespace functions {

Value FindEmptySpace(RunState& run, const Array& args) {
  Value options = args.empty() ? Value() : args[0];
  const Value& w = options["width"];
  const Value& h = options["height"];
  if (!isNumber(w) || !isNumber(h)) throw Error("FindEmptySpace requires width and height");
  double width = w.asNumber(), height = h.asNumber();
  double padding = isNumber(options["padding"]) ? options["padding"].asNumber() : 0;
  std::string direction =
      options["direction"].isString() ? options["direction"].asString() : std::string("right");
  if (direction != "right" && direction != "left" && direction != "bottom" && direction != "top")
    throw Error("FindEmptySpace direction is \"right\", \"left\", \"bottom\" or \"top\", not " +
                toJson(options["direction"]) + ".");

  if (options.has("nodeId") && !options["nodeId"].isUndefined()) {
    LayerReference ref = fn::resolve(run, options["nodeId"], "FindEmptySpace node");
    std::optional<Box> box;
    if (run.layout) box = run.layout->box(run.doc, ref.path);
    // Counts as top-level only when the node is a direct child of the document and not inside an
    // instance.
    bool top = !ref.insideInstance && ref.list == NodeList::Children && ref.root == ref.uid;
    if (!box && top) box = topLevelBox(run, ref.node);
    if (!box) throw Error("FindEmptySpace: " + options["nodeId"].asString() + " is not drawn.");
    Box c{0, 0, width, height};
    // The candidate starts padding away from the node on the chosen side, aligned with its left or
    // top edge.
    if (direction == "right") c.x = box->x + box->width + padding, c.y = box->y;
    if (direction == "left") c.x = box->x - width - padding, c.y = box->y;
    if (direction == "bottom") c.x = box->x, c.y = box->y + box->height + padding;
    if (direction == "top") c.x = box->x, c.y = box->y - height - padding;
    // Only top-level candidates are pushed clear of other layers; a nested node's candidate is
    // returned as it is.
    if (top) {
      auto obstacles = obstaclesOn(run, pageOf(run.doc, ref.node));
      for (int i = 0; i < kMaxPushes; ++i) {
        const Box* hit = collidingWith(c, obstacles, padding);
        if (!hit) break;
        // Each push jumps the candidate past the box it hit, in the chosen direction, then checks
        // again.
        if (direction == "right") c.x = hit->x + hit->width + padding;
        if (direction == "left") c.x = hit->x - width - padding;
        if (direction == "bottom") c.y = hit->y + hit->height + padding;
        if (direction == "top") c.y = hit->y - height - padding;
      }
    }
    return position(c.x, c.y);
  }

  // Without a node, the space is found around everything on the page on show.
  auto obstacles = obstaclesOn(run, pageOnShow(run));
  // An empty page puts the new screen at the origin.
  if (obstacles.empty()) return position(0, 0);
  Extent e = extentOf(obstacles);
  // Bottom, left and top return right beside the extent without a collision check.
  if (direction == "bottom") return position(e.left, e.bottom + padding);
  if (direction == "left") return position(e.left - width - padding, e.top);
  if (direction == "top") return position(e.left, e.top - height - padding);
  Box c{e.right + padding, e.top, width, height};
  for (int i = 0; i < kMaxPushes; ++i) {
    if (!collidingWith(c, obstacles, padding)) return position(c.x, c.y);
    // For right, the candidate steps down by its height plus 24 px until it is clear.
    c.y += height + 24;
  }
  // After kMaxPushes tries, falls back to 24 px right of the extent.
  return position(e.right + 24, e.top);
}

}  // namespace functions

}  // namespace vexa::script
