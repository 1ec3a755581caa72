// A stand-in renderer: every top-level layer as its box with its own fill, and
// inside frames with free placement ("layout": "none") their children by x and
// y. Automatic layout, text shaping, paints and effects belong to the renderer
// module; this draws only what needs none of them, so that a page is never
// blank while that module is not wired in.
#include "ui/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "editor/document/document.h"

namespace vexa {

namespace {

// One drawn layer: its box in canvas coordinates with its parents' origins already added, its
// depth (0 for a layer at the page's top level), the uids from the top-level layer down to it, and
// the node it came from, which draw reads for fill, stroke and the rest.
struct Box {
  std::string uid;
  Rect rect;
  int depth = 0;
  std::vector<std::string> chain;  // top-level uid down to this one
  Value node;
};

// Only numbers count: a missing key or a string such as "10" gives nullopt, and callers fall back
// with value_or.
std::optional<double> number(const Value& v) {
  if (v.isNumber()) return v.asNumber();
  return std::nullopt;
}

// "#rrggbb", "#rrggbbaa" and the short forms.
std::optional<std::array<double, 4>> parseColor(const Value& paint) {
  // A paint is a string, an object of type "color", or an array whose last entry alone is used;
  // anything else leaves s empty and fails the check below.
  std::string s;
  if (paint.isString()) s = paint.asString();
  else if (paint.isObject() && paint["type"].asString() == "color") s = paint["color"].asString();
  else if (paint.isArray() && paint.size() > 0) return parseColor(paint[paint.size() - 1]);
  if (s.size() < 4 || s[0] != '#') return std::nullopt;
  std::string hex = s.substr(1);
  // Short forms double each digit: "f0a" becomes "ff00aa" and "f0a8" becomes "ff00aa88".
  if (hex.size() == 3 || hex.size() == 4) {
    std::string longer;
    for (char c : hex) longer += std::string(2, c);
    hex = longer;
  }
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Each pair of digits becomes a channel from 0 to 1: "ff" gives 1, "80" gives 128 / 255 ≈ 0.502.
  // Alpha is 1 when six digits are given.
  auto byte = [&](int i) { return std::stoi(hex.substr(i, 2), nullptr, 16) / 255.0; };
  // stoi throws when a pair has nothing it can read as hex; such a colour counts as none.
  try {
    return std::array<double, 4>{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0};
  } catch (...) {
    return std::nullopt;
  }
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  // Capped at half the shorter side: a 40 × 20 box with radius 30 gets 10, so its short ends are
  // half circles. Zero or less draws square corners.
  radius = std::min({radius, r.width / 2, r.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  // Four quarter arcs clockwise from the top-right; cairo joins each to the last with a straight
  // side.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

class BoxPreview final : public CanvasRenderer {
 public:
  void setScene(const Value& doc, const Libraries*, const std::string& pageId, const Value&) override {
    // Same document (by sameAs) and same page: the boxes from last time still hold, which keeps
    // repeated calls cheap.
    if (doc.sameAs(doc_) && pageId == page_) return;
    doc_ = doc;
    page_ = pageId;
    boxes_.clear();
    index_.clear();
    Value view = documentForPage(doc, pageId);
    // Parents are added before their children, in document order; draw paints in this order and
    // hitChain searches it backwards.
    for (const Value& node : view["children"].asArray()) add(node, 0, 0, 0, {});
    // A uid that appears twice maps to its later box.
    for (std::size_t i = 0; i < boxes_.size(); ++i) index_[boxes_[i].uid] = i;
  }

  void draw(cairo_t* cr, const View& view, double) override {
    cairo_save(cr);
    // Translating then scaling makes a canvas point p land at p * zoom + pan.
    cairo_translate(cr, view.pan.x, view.pan.y);
    cairo_scale(cr, view.zoom, view.zoom);
    for (const Box& box : boxes_) {
      const Value& node = box.node;
      // Only an explicit false hides a layer; a missing "enabled" keeps it drawn.
      if (node["enabled"].isBool() && !node["enabled"].asBool()) continue;
      double radius = number(node["cornerRadius"]).value_or(0);
      std::string type = node["type"].asString();
      auto fill = parseColor(node["fill"]);
      // A top-level frame with no readable fill is painted opaque white.
      if (box.depth == 0 && !fill && type == "frame") fill = std::array<double, 4>{1, 1, 1, 1};
      if (type == "ellipse") {
        cairo_save(cr);
        cairo_translate(cr, box.rect.x + box.rect.width / 2, box.rect.y + box.rect.height / 2);
        // The ellipse is a unit circle scaled to the half sizes; the 0.01 floor keeps the scale
        // from being zero, which cairo cannot invert.
        cairo_scale(cr, std::max(box.rect.width / 2, 0.01), std::max(box.rect.height / 2, 0.01));
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Restoring keeps the path but brings back the unscaled matrix, so the stroke below is not
        // stretched with the ellipse.
        cairo_restore(cr);
      } else {
        roundedRect(cr, box.rect, radius);
      }
      if (fill) {
        // Layer opacity, clamped to 0..1, scales only the fill's alpha; the stroke ignores it.
        double opacity = std::clamp(number(node["opacity"]).value_or(1), 0.0, 1.0);
        cairo_set_source_rgba(cr, (*fill)[0], (*fill)[1], (*fill)[2], (*fill)[3] * opacity);
        cairo_fill_preserve(cr);
      }
      if (auto stroke = parseColor(node["stroke"])) {
        cairo_set_source_rgba(cr, (*stroke)[0], (*stroke)[1], (*stroke)[2], (*stroke)[3]);
        cairo_set_line_width(cr, number(node["strokeWidth"]).value_or(1));
        cairo_stroke_preserve(cr);
      }
      // Clears the path whether or not it was filled or stroked, so the next box starts empty.
      cairo_new_path(cr);
    }
    cairo_restore(cr);
  }

  std::vector<std::string> hitChain(double x, double y) const override {
    // The last box added is drawn on top, so searching backwards finds the topmost box that holds
    // the point.
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
      if (it->rect.contains(x, y)) return it->chain;
    return {};
  }

  std::optional<Rect> bounds(const std::string& uid) const override {
    auto it = index_.find(uid);
    if (it == index_.end()) return std::nullopt;
    return boxes_[it->second].rect;
  }

  std::optional<Rect> allBounds() const override {
    std::optional<Rect> all;
    for (const Box& box : boxes_) {
      // Only top-level boxes are joined: (0, 0, 100, 100) and (150, 50, 50, 100) give (0, 0, 200,
      // 150).
      if (box.depth != 0) continue;
      if (!all) {
        all = box.rect;
        continue;
      }
      double x2 = std::max(all->x + all->width, box.rect.x + box.rect.width);
      double y2 = std::max(all->y + all->height, box.rect.y + box.rect.height);
      all->x = std::min(all->x, box.rect.x);
      all->y = std::min(all->y, box.rect.y);
      all->width = x2 - all->x;
      all->height = y2 - all->y;
    }
    return all;
  }

 private:
  // chain is taken by value, so each call appends its own uid without touching its siblings'
  // chains.
  void add(const Value& node, double originX, double originY, int depth, std::vector<std::string> chain) {
    Box box;
    box.uid = node["uid"].asString();
    box.node = node;
    box.depth = depth;
    chain.push_back(box.uid);
    box.chain = chain;
    box.rect.x = originX + number(node["x"]).value_or(0);
    box.rect.y = originY + number(node["y"]).value_or(0);
    // Missing sizes default to 375 × 812 at the top level and 100 × 100 below it.
    box.rect.width = number(node["width"]).value_or(depth == 0 ? 375 : 100);
    box.rect.height = number(node["height"]).value_or(depth == 0 ? 812 : 100);
    // Copied before box is moved into the list, for the children's origin.
    Rect rect = box.rect;
    boxes_.push_back(std::move(box));
    // Only frames with "layout": "none" have their children added; children under any other layout
    // are not drawn, hit or measured.
    if (node["type"].asString() == "frame" && node["layout"].asString() == "none")
      for (const Value& child : node["children"].asArray()) add(child, rect.x, rect.y, depth + 1, chain);
  }

  Value doc_;
  std::string page_;
  std::vector<Box> boxes_;
  std::map<std::string, std::size_t> index_;
};

}  // namespace

std::unique_ptr<CanvasRenderer> makeCanvasRenderer() { return std::make_unique<BoxPreview>(); }

}  // namespace vexa
