// Layout contradictions: a top-level layer that fills nothing, a frame that
// hugs children who all fill it, a filling layer pushed off its parent.
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// True for "fill" and for any "fill(" form such as "fill(2)".
bool fills(const Value& size) {
  const std::string& s = size.asString();
  return s == "fill" || s.rfind("fill(", 0) == 0;
}

// An unset size counts as hug.
bool hugs(const Value& size) {
  return size.isUndefined() || size.asString() == "hug";
}

// True when a layer is placed by its own x and y: it is absolute, sits in a group, or its parent's
// layout is none. A layer with no parent returns false.
bool placedFreely(const Run& run, const Layer& layer) {
  const Layer* parent = run.parentOf(layer);
  if (!parent) return false;
  return layer.node["absolute"].asBool() || parent->node["type"].asString() == "group" ||
         layoutOf(parent->node) == "none";
}

}  // namespace

void checkLayout(const Run& run, std::vector<Issue>& out) {
  // layers[0] is taken as the top-level layer. A fill in either dimension is reported there, with
  // a fix that sets it to hug.
  const Layer& top = run.tree.layers[0];
  for (const char* dim : {"width", "height"})
    if (fills(top.node[dim])) {
      Issue issue = issueFor(
          top, run.tree, "layout",
          std::string("Its ") + dim + " is \"fill\", but a top-level layer has no parent to fill.",
          false);
      issue.fix = Fix{"Use the drawn size", Value::object({{dim, Value("hug")}})};
      add(out, top, std::move(issue));
    }
  for (const Layer& layer : run.tree.layers) {
    // Layers inside instances are skipped for both the hug and the offset checks.
    if (layer.inInstance) continue;
    const Value& node = layer.node;
    const std::string& type = node["type"].asString();
    if ((type == "frame" || (type == "group" && !node.has("booleanOp"))) &&
        !layer.children.empty()) {
      for (const char* dim : {"width", "height"}) {
        // Groups are checked whatever their size setting, while frames are checked only on a
        // dimension that hugs.
        if (type == "frame" && !hugs(node[dim])) continue;
        // A minimum size gives the layer a size of its own, so nothing is reported.
        if (node.has(std::string(dim) == "width" ? "minWidth" : "minHeight")) continue;
        bool any = false, all = true;
        for (const Layer* child : childrenOf(run, layer)) {
          if (child->node["absolute"].asBool()) continue;
          any = true;
          all = all && fills(child->node[dim]);
        }
        // Absolute children are ignored. A layer whose children are all absolute, or that has one
        // child that does not fill, is not reported.
        if (!any || !all) continue;
        std::string d = dim;
        add(out, layer,
            issueFor(layer, run.tree, "layout",
                     "It hugs its " + d + ", and every child fills that " + d +
                         ": nothing sets the size. Give it a number " + d + " or a minimum.",
                     false));
      }
    }
    if (layer.parent < 0 || !placedFreely(run, layer)) continue;
    for (int axis = 0; axis < 2; ++axis) {
      const char* dim = axis == 0 ? "width" : "height";
      const char* key = axis == 0 ? "x" : "y";
      auto v = literalNumber(node[key]);
      // Only a nonzero literal offset on a filling axis is reported. For example, x 16 with width
      // fill would overflow by 16.
      if (!fills(node[dim]) || !v || *v == 0) continue;
      std::string upper = axis == 0 ? "X" : "Y";
      Issue issue = issueFor(layer, run.tree, "layout",
                             upper + " is " + num(*v) + ", but the layer fills its parent's " +
                                 dim + ", so it would overflow. Use a number " + dim +
                                 " with pin \"Both\" to inset it.",
                             false);
      issue.fix = Fix{"Set " + upper + " to 0", Value::object({{key, Value(0)}})};
      add(out, layer, std::move(issue));
    }
  }
}

}  // namespace vexa::checks::detail
