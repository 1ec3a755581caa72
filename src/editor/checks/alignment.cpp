// Edges a few pixels off the edge their siblings share, in free layout.
#include <algorithm>
#include <cmath>
#include <map>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// A child's box inside its parent: literal x and y (0 when not literal) with its drawn size.
struct Placed {
  const Layer* layer;
  double x, y, w, h;
};

bool overlaps(const Placed& a, const Placed& b) {
  // Strict comparisons mean boxes that only share an edge do not overlap.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool smallShape(const Placed& p) {
  const std::string& type = p.layer->node["type"].asString();
  bool shape = type == "rectangle" || type == "ellipse" || type == "polygon" || type == "path" ||
               type == "icon";
  // Shapes whose larger side is under 16 are left out of alignment.
  return shape && std::max(p.w, p.h) < 16;
}

}  // namespace

void checkAlignment(const Run& run, std::vector<Issue>& out) {
  for (const Layer& parent : run.tree.layers) {
    // Only parents with at least three children, outside instances, in free layout (a frame with
    // layout "none" or a group).
    if (parent.inInstance || parent.children.size() < 3) continue;
    const std::string& type = parent.node["type"].asString();
    if (!(type == "frame" && layoutOf(parent.node) == "none") && type != "group") continue;
    std::vector<Placed> placed;
    for (int index : parent.children) {
      const Layer& child = run.tree.layers[index];
      auto x = literalNumber(child.node["x"]), y = literalNumber(child.node["y"]);
      auto w = run.drawnWidth(child), h = run.drawnHeight(child);
      if (!w || !h) continue;
      Placed p{&child, x.value_or(0), y.value_or(0), *w, *h};
      if (!smallShape(p)) placed.push_back(p);
    }
    std::vector<Placed> eligible;
    for (const Placed& p : placed)
      if (std::none_of(placed.begin(), placed.end(),
                       [&](const Placed& q) { return q.layer != p.layer && overlaps(p, q); }))
        eligible.push_back(p);
    if (eligible.size() < 3) continue;
    // left, top, right, bottom
    auto edge = [](const Placed& p, int e) {
      switch (e) {
        case 0:
          return p.x;
        case 1:
          return p.y;
        case 2:
          return p.x + p.w;
        default:
          return p.y + p.h;
      }
    };
    for (const Placed& p : eligible) {
      for (int e = 0; e < 4; ++e) {
        // Counts, per exact edge value, how many other eligible siblings have that edge; keys are
        // exact doubles, so 20 and 20.0001 count apart.
        std::map<double, int> counts;
        for (const Placed& q : eligible)
          if (q.layer != p.layer) ++counts[edge(q, e)];
        double v = edge(p, e);
        int own = counts.count(v) ? counts[v] : 0;
        std::optional<double> target;
        for (const auto& [u, n] : counts) {
          double d = std::abs(u - v);
          // A target is 1 to 3 px away, shared by at least two siblings and by more than share
          // this layer's own edge value; on equal counts the smaller value wins. Siblings' left
          // edges at 20 and 20 with this one at 22 give a target of 20.
          if (d >= 1 && d <= 3 && n >= 2 && n > own && (!target || n > counts[*target])) target = u;
        }
        if (!target) continue;
        double d = *target - v;
        // Reported only when the coordinate is a literal number or absent, so bound values are not
        // overwritten.
        if (literalNumber(p.layer->node[e % 2 == 0 ? "x" : "y"]).has_value() ||
            !p.layer->node.has(e % 2 == 0 ? "x" : "y")) {
          Issue issue = issueFor(*p.layer, run.tree, "alignment",
                                 "Its edge is " + round2(std::abs(d)) +
                                     " px from the edge its siblings share. Align it.",
                                 false);
          const char* axis = e % 2 == 0 ? "x" : "y";
          double position = e % 2 == 0 ? p.x : p.y;
          // The fix moves x or y by the same offset for every edge: a right edge 2 px short sets x
          // to x + 2.
          issue.fix = Fix{"Align", Value::object({{axis, Value(position + d)}})};
          add(out, *p.layer, std::move(issue));
        }
        // Stops at the first edge with a target, even one not reported, so each layer yields at
        // most one issue.
        break;
      }
    }
  }
}

}  // namespace vexa::checks::detail
