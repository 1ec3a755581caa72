// Document nodes into scene nodes: layout inputs, paints, per-kind rules,
// instances expanded, hidden layers left out.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "base/number_text.h"
#include "document/schema.h"
#include "render/geometry/geometry.h"
#include "render/scene/build_internal.h"

namespace vexa::scene {
namespace detail {

// Gives back the value when it is a finite number, otherwise tries to parse a non-empty string
// with numberFromText, and falls back in every other case; NaN and infinite numbers take the
// fallback.
double numberOr(const Value& v, double fallback) {
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  if (v.isString() && !v.asString().empty()) {
    if (std::optional<double> n = numberFromText(v.asString())) return *n;
  }
  return fallback;
}

bool isNumeric(const Value& v) {
  // Uses NaN as the fallback: numberOr's number branch only returns finite values, so here NaN
  // means no usable number was found, for example for an empty string, a bool or null.
  return !std::isnan(numberOr(v, std::nan("")));
}

bool truthy(const Value& v, bool fallback) {
  // Missing values take the caller's default; "enabled" uses true and most flags use false.
  if (v.isUndefined() || v.isNull()) return fallback;
  if (v.isBool()) return v.asBool();
  // Only the empty string and the exact text "false" count as false, so "0" and "no" are true.
  if (v.isString()) return !(v.asString().empty() || v.asString() == "false");
  if (v.isNumber()) return v.asNumber() != 0;
  // Objects and arrays count as true whatever they contain.
  return true;
}

std::string colorText(const Value& v) {
  // Any value that is not a non-empty string, including a number, becomes "transparent".
  if (v.isString() && !v.asString().empty()) return v.asString();
  return "transparent";
}

std::string textOf(const Value& v) {
  if (v.isString()) return v.asString();
  // Numbers are formatted with the JS rules, so 12 gives "12" rather than a fixed-decimal form;
  // every other type gives an empty string, which callers treat as unset.
  if (v.isNumber()) return js::numberToString(v.asNumber());
  return {};
}

}  // namespace detail

namespace {

using detail::Context;
using detail::isNumeric;
using detail::numberOr;
using detail::textOf;
using detail::truthy;

// Token set used when the input brings none: values pass through unchanged and there is no
// per-node or per-library set, so the "if (auto ...)" checks in the builder keep their current
// tokens.
class LiteralTokens : public Tokens {
 public:
  Value resolve(const Value& value) const override { return value; }
  std::shared_ptr<const Tokens> forNode(const Value&) const override { return nullptr; }
  std::shared_ptr<const Tokens> forLibrary(const std::string&) const override { return nullptr; }
};

// A size as layout reads it and, for fill(N), the N.
struct SizeInput {
  // Either {t:"fit"}, {t:"fit", v:N}, {t:"fill"} or {t:"fixed", v:N}, with fixed sizes never below
  // 0.
  Value size;  // {t, v}
  // Set only for "fill(N)"; it goes out as fillW or fillH next to the size.
  std::optional<double> fillFallback;
};

// "fill", "fill(320)", "hug", "hug(40)", a number or a reference.
SizeInput sizeInput(const Context& c, const Value& raw) {
  // Trace for "fill(320)": the length 9 is more than 4 + 2, it starts with "fill(" and ends with
  // ")", so the text between is substr(5, 3) = "320", giving {t:"fill"} with 320 as the fallback;
  // "hug(40)" gives {t:"fit", v:40}, and -5 gives {t:"fixed", v:0}.
  Value v = c.resolve(raw);
  if (v.isUndefined() || v.isNull()) return {Value::object({{"t", "fit"}}), std::nullopt};
  if (v.isNumber())
    return {Value::object({{"t", "fixed"}, {"v", std::max(0.0, numberOr(v, 0))}}), std::nullopt};
  std::string s = v.asString();
  auto inner = [&](const std::string& word) -> std::optional<double> {
    // The length test needs at least one character inside the parentheses, so "fill()" fails here;
    // so does "fill(abc)", whose inside is not a number, and both fall through to the final fit.
    if (s.size() > word.size() + 2 && s.rfind(word + "(", 0) == 0 && s.back() == ')') {
      double n =
          numberOr(Value(s.substr(word.size() + 1, s.size() - word.size() - 2)), std::nan(""));
      if (!std::isnan(n)) return n;
    }
    return std::nullopt;
  };
  // Plain "fill" is checked before the "fill(" form because inner() needs a number inside.
  if (s == "fill") return {Value::object({{"t", "fill"}}), std::nullopt};
  if (auto n = inner("fill")) return {Value::object({{"t", "fill"}}), *n};
  if (auto n = inner("hug")) return {Value::object({{"t", "fit"}, {"v", *n}}), std::nullopt};
  // Numeric strings such as "48" are taken as fixed sizes, the same as numbers.
  if (isNumeric(v))
    return {Value::object({{"t", "fixed"}, {"v", std::max(0.0, numberOr(v, 0))}}), std::nullopt};
  // "hug", and references that do not resolve to a number.
  return {Value::object({{"t", "fit"}}), std::nullopt};
}

void setSize(const Context& c, const Value& node, Object& out,
             std::optional<double> defaultW = std::nullopt,
             std::optional<double> defaultH = std::nullopt) {
  // Runs once per axis: width feeds "w" and "fillW", height feeds "h" and "fillH".
  for (int axis = 0; axis < 2; ++axis) {
    const char* key = axis == 0 ? "width" : "height";
    std::optional<double> def = axis == 0 ? defaultW : defaultH;
    // Only the node's own key is read; when it is absent, the caller's default gives a fixed size,
    // and with no default the axis hugs its content.
    SizeInput in = node.has(key) ? sizeInput(c, node[key])
                                 : SizeInput{def ? Value::object({{"t", "fixed"}, {"v", *def}})
                                                 : Value::object({{"t", "fit"}}),
                                             std::nullopt};
    out.set(axis == 0 ? "w" : "h", in.size);
    if (in.fillFallback) out.set(axis == 0 ? "fillW" : "fillH", *in.fillFallback);
  }
}

Value padding(const Context& c, const Value& raw) {
  Value v = c.resolve(raw);
  // A missing padding is zero on all four sides.
  if (v.isUndefined() || v.isNull()) return Value::array({0, 0, 0, 0});
  if (!v.isArray()) {
    // A single value such as 8 pads all four sides with 8; text that is not numeric gives 0.
    double n = numberOr(v, 0);
    return Value::array({n, n, n, n});
  }
  std::vector<double> p;
  for (const Value& e : v.asArray()) p.push_back(numberOr(c.resolve(e), 0));
  // Lists are expanded in CSS order: [8, 16] gives [8, 16, 8, 16] (vertical, then horizontal).
  if (p.size() == 1) return Value::array({p[0], p[0], p[0], p[0]});
  if (p.size() == 2) return Value::array({p[0], p[1], p[0], p[1]});
  if (p.size() == 4) return Value::array({p[0], p[1], p[2], p[3]});
  // Lists of three, or of more than four, fall back to no padding at all.
  return Value::array({0, 0, 0, 0});
}

Value radii(const Context& c, const Value& raw) {
  Value v = c.resolve(raw);
  if (v.isArray()) {
    double r[4] = {0, 0, 0, 0};
    const Array& a = v.asArray();
    // Four entries set each corner on its own, and negatives clamp to 0.
    if (a.size() == 4)
      for (int i = 0; i < 4; ++i) r[i] = std::max(0.0, numberOr(c.resolve(a[i]), 0));
    else if (!a.empty())
      r[0] = r[1] = r[2] = r[3] = std::max(0.0, numberOr(c.resolve(a[0]), 0));
    return Value::array({r[0], r[1], r[2], r[3]});
  }
  // A single number or numeric text rounds all corners alike; a missing or negative value gives 0.
  double n = std::max(0.0, numberOr(v, 0));
  return Value::array({n, n, n, n});
}

Value tracks(const Context& c, const Value& raw) {
  Array out;
  const Value items = c.resolve(raw);  // named: a loop over a temporary's member dangles
  for (const Value& t : items.asArray()) {
    std::string unit = textOf(t["unit"]);
    // Any unit other than "px" or "auto", including a missing one, counts as a fraction, so
    // {size:2} becomes 2fr.
    if (unit != "px" && unit != "auto") unit = "fr";
    // A track whose size is missing or not numeric counts as 1.
    out.push_back(Value::object({{"size", numberOr(c.resolve(t["size"]), 1)}, {"unit", unit}}));
  }
  return Value(std::move(out));
}

std::string layoutKind(const std::string& layout) {
  // Document names are mapped to the layout's names; an empty or unknown value means a horizontal
  // row.
  if (layout == "vertical") return "column";
  if (layout == "grid") return "grid";
  if (layout == "none") return "none";
  return "row";
}

// Inputs every node has: position, limits, placement in its parent.
void addPlacement(const Context& c, const Value& node, Object& out) {
  // Unset or non-numeric coordinates take the schema's defaults for x and y.
  out.set("x", numberOr(c.field(node, "x"), schema::numberDefault("x")));
  out.set("y", numberOr(c.field(node, "y"), schema::numberDefault("y")));
  if (truthy(c.field(node, "absolute"), false)) out.set("abs", true);
  for (auto [from, to] : {std::pair{"minWidth", "minW"},
                          {"maxWidth", "maxW"},
                          {"minHeight", "minH"},
                          {"maxHeight", "maxH"}}) {
    Value v = c.field(node, from);
    // Size limits are written only when they hold a number, so an absent key means no limit.
    if (isNumeric(v)) out.set(to, numberOr(v, 0));
  }
  std::string alignSelf = textOf(c.field(node, "alignSelf"));
  // "auto" is dropped along with empty, since leaving the key out has the same effect.
  if (!alignSelf.empty() && alignSelf != "auto") out.set("alignSelf", alignSelf);
  std::string justifySelf = textOf(c.field(node, "justifySelf"));
  if (!justifySelf.empty()) out.set("justifySelf", justifySelf);
  Value grow = c.field(node, "grow");
  // Grow is written only when it differs from 1, the value numberOr falls back to here; 0 is kept,
  // and -2 is clamped to 0.
  if (isNumeric(grow) && numberOr(grow, 1) != 1) out.set("grow", std::max(0.0, numberOr(grow, 1)));
  for (const char* k : {"col", "colSpan", "row", "rowSpan"}) {
    double n = numberOr(c.field(node, k), 0);
    // Grid positions and spans are written only when positive, rounded to whole cells with the JS
    // rounding rule.
    if (n > 0) out.set(k, js::round(n));
  }
  std::string pinX = textOf(c.field(node, "pinX")), pinY = textOf(c.field(node, "pinY"));
  // The default pins, left and top, are left out; only other anchors are stored.
  if (!pinX.empty() && pinX != "left") out.set("pinX", pinX);
  if (!pinY.empty() && pinY != "top") out.set("pinY", pinY);
}

void addFrameLayout(const Context& c, const Value& node, Object& out) {
  // Alignment values below default to "start" when they are empty, so justify and align are always
  // present on a frame.
  out.set("layout", layoutKind(textOf(c.field(node, "layout"))));
  out.set("gap", numberOr(c.field(node, "gap"), schema::numberDefault("gap")));
  out.set("pad", padding(c, node["padding"]));
  std::string justify = textOf(c.field(node, "justifyContent"));
  out.set("justify", justify.empty() ? "start" : justify);
  std::string align = textOf(c.field(node, "alignItems"));
  out.set("align", align.empty() ? "start" : align);
  std::string alignContent = textOf(c.field(node, "alignContent"));
  // alignContent, unlike justify and align, is written only when it is not "start".
  if (!alignContent.empty() && alignContent != "start") out.set("alignContent", alignContent);
  if (truthy(c.field(node, "reverseStack"), false)) out.set("reverseZ", true);
  if (truthy(c.field(node, "wrap"), false)) out.set("wrap", true);
  // crossGap is always written, with 0 when unset.
  out.set("crossGap", numberOr(c.field(node, "crossGap"), 0));
  // Track lists are built only when the node has the key itself, so a frame without them has no
  // cols or rows entry.
  if (node.has("columns")) out.set("cols", tracks(c, node["columns"]));
  if (node.has("rows")) out.set("rows", tracks(c, node["rows"]));
  if (truthy(c.field(node, "layoutIncludeStroke"), false)) out.set("includeStroke", true);
  if (truthy(c.field(node, "clip"), false)) out.set("clip", true);
}

void addCommon(const Context& c, const Value& node, Object& out) {
  // Opacity is clamped to 0..1, so 1.5 becomes 1 and is then left out; a missing key means fully
  // opaque.
  double opacity =
      std::clamp(numberOr(c.field(node, "opacity"), schema::numberDefault("opacity")), 0.0, 1.0);
  if (opacity != 1) out.set("opacity", opacity);
  double rotation = numberOr(c.field(node, "rotation"), schema::numberDefault("rotation"));
  // Keys are left out at their neutral values (rotation 0, normal blend, no smoothing), so readers
  // must treat a missing key as that value.
  if (rotation != 0) out.set("rotation", rotation);
  if (truthy(c.field(node, "flipX"), false)) out.set("flipX", true);
  if (truthy(c.field(node, "flipY"), false)) out.set("flipY", true);
  std::string blend = textOf(c.field(node, "blendMode"));
  if (!blend.empty() && blend != "normal") out.set("blend", blend);
  double smoothing =
      numberOr(c.field(node, "cornerSmoothing"), schema::numberDefault("cornerSmoothing"));
  if (smoothing > 0) out.set("cornerSmoothing", smoothing);
  if (truthy(c.field(node, "mask"), false)) {
    out.set("mask", true);
    std::string mt = textOf(c.field(node, "maskType"));
    // A mask keeps "luminance" or "outline"; any other or empty type becomes "alpha".
    out.set("maskType", mt == "luminance" || mt == "outline" ? mt : "alpha");
  }
  Value t3 = c.field(node, "transform3d");
  // 3D settings are copied as given, and only when they are objects.
  if (t3.isObject()) out.set("transform3d", t3);
  Value s3 = c.field(node, "scene3d");
  if (s3.isObject()) out.set("scene3d", s3);
}

// Makes a generated text child; base comes by value and carries the owner's "sel", so a click on
// the child selects the owner. The child sits at 0,0, hugs its text and uses a fixed family and
// weight.
Value textNode(const std::string& key, const std::string& text, double size,
               const std::string& color, Object base) {
  base.set("uid", key);
  // Marks the child as generated, since it has no node of its own in the document.
  base.set("synthetic", true);
  base.set("kind", "text");
  base.set("x", 0);
  base.set("y", 0);
  base.set("w", Value::object({{"t", "fit"}}));
  base.set("h", Value::object({{"t", "fit"}}));
  base.set("fills", Value::array({Value::object({{"type", "solid"}, {"color", color}})}));
  base.set("strokes", Value(Array{}));
  base.set("text", Value::object({{"content", text},
                                  {"font", "normal 400"},
                                  {"family", "Inter"},
                                  {"size", size},
                                  {"letterSpacing", 0},
                                  {"align", "left"},
                                  {"valign", "top"},
                                  {"growth", "auto"}}));
  return Value(std::move(base));
}

class Builder {
 public:
  explicit Builder(const SceneInput& input) : input_(input) {}

  // Builds one top-level layer into a SceneRoot; it returns nullopt when that layer builds to
  // nothing, for example when it is disabled or is not an object.
  std::optional<SceneRoot> root(const Value& top) {
    SceneRoot r;
    r.uid = top["uid"].asString();
    r.source = top;
    Context c;
    c.input = &input_;
    // When the input has no token set, values are used as they stand.
    c.tokens = input_.tokens ? input_.tokens : literalTokens();
    c.document = input_.document;
    c.root = &r;
    // The per-root budget starts again for each root, while sceneExpanded_ keeps counting across
    // every root this builder makes.
    rootExpanded_ = 0;
    Value node = build(c, top);
    if (node.isUndefined()) return std::nullopt;
    r.node = node;
    return r;
  }

 private:
  const SceneInput& input_;

  std::string keyOf(const Context& c, const std::string& uid) const {
    // Keys chain uids with "/": path "a" and uid "b" give "a/b"; outside any instance the path is
    // empty and the uid stands alone.
    return c.path.empty() ? uid : c.path + "/" + uid;
  }

  // The start of a scene node: identity and selection.
  Object begin(const Context& c, const Value& node, const std::string& uid) {
    // Inside an instance, sel is the uid of the outermost instance, so every expanded descendant
    // selects that instance; outside, a node selects itself. The path is written only inside
    // instances, where uids can repeat across copies.
    Object out;
    out.set("uid", uid);
    out.set("sel", c.sel.empty() ? uid : c.sel);
    if (!c.path.empty()) out.set("path", keyOf(c, uid));
    std::string name = textOf(node["name"]);
    if (!name.empty()) out.set("name", name);
    return out;
  }

  Value build(const Context& parent, const Value& node) {
    // Non-objects and anything at or past the depth limit build to nothing, and children() drops
    // them.
    if (!node.isObject() || parent.depth >= kMaxDepth) return {};
    // Instances can multiply: components that each hold several instances of
    // the next grow exponentially within the depth limit. Past the budgets the
    // rest of the expansion is left out (the document itself is untouched); a
    // top-level layer itself is always built.
    bool topLevel = parent.depth == 0 && parent.path.empty();
    // Nodes are charged to the budgets only when they are instances or sit inside one; ordinary
    // nested layers are free, and the top-level layer is never charged.
    if (!topLevel && (!parent.path.empty() || node["type"].asString() == "instance")) {
      if (rootExpanded_ >= kMaxExpandedNodes || sceneExpanded_ >= kMaxSceneExpandedNodes) {
        parent.root->truncated = true;
        return {};
      }
      ++rootExpanded_;
      ++sceneExpanded_;
    }
    Context c = parent;
    // A node with its own theme object switches tokens for itself and its subtree, but only when
    // the token set gives one back.
    if (node["theme"].isObject())
      if (auto forced = c.tokens->forNode(node)) c.tokens = forced;
    // The enabled test runs after the theme switch, so a theme can decide whether the node is
    // shown; a disabled node builds to nothing, which hides its whole subtree.
    if (!truthy(c.field(node, "enabled"), true)) return {};
    const std::string& type = node["type"].asString();
    // Instances are sent on before begin(), since instance() starts the node from the resolved
    // component.
    if (type == "instance") return instance(c, node);
    std::string uid = node["uid"].asString();
    Object out = begin(c, node, uid);
    addPlacement(c, node, out);
    addCommon(c, node, out);
    if (type == "frame") return frame(c, node, std::move(out));
    if (type == "group") return group(c, node, std::move(out));
    if (type == "rectangle") return shape(c, node, std::move(out), "rect");
    if (type == "ellipse") {
      Value inner = c.field(node, "innerRadius"), start = c.field(node, "startAngle"),
            sweep = c.field(node, "sweepAngle");
      // The inner radius is a fraction of the ellipse, clamped to 0..1.
      out.set("innerRadius",
              std::clamp(numberOr(inner, schema::numberDefault("innerRadius")), 0.0, 1.0));
      out.set("startAngle", numberOr(start, schema::numberDefault("startAngle")));
      out.set("sweepAngle", numberOr(sweep, schema::numberDefault("sweepAngle")));
      return shape(c, node, std::move(out), "ellipse");
    }
    if (type == "polygon") {
      // The side count is rounded and kept at 3 or more: 2.4 rounds to 2 and becomes 3, and 6.6
      // becomes 7.
      out.set("sides", std::max(3.0, std::round(numberOr(c.field(node, "polygonCount"),
                                                         schema::numberDefault("polygonCount")))));
      return shape(c, node, std::move(out), "polygon");
    }
    if (type == "path") return path(c, node, std::move(out));
    if (type == "text") return text(c, node, std::move(out));
    if (type == "note") return note(c, node, std::move(out));
    if (type == "icon") return icon(c, node, std::move(out));
    if (type == "script") return script(c, node, std::move(out));
    // An unknown kind draws as an empty frame of its size.
    out.set("kind", "frame");
    setSize(c, node, out);
    out.set("fills", Value(Array{}));
    out.set("strokes", Value(Array{}));
    return Value(std::move(out));
  }

  Value children(const Context& c, const Value& node) {
    // Children sit one level deeper, which is how kMaxDepth limits nesting; sel and path pass down
    // unchanged.
    Context child = c;
    child.depth = c.depth + 1;
    Array out;
    for (const Value& kid : node["children"].asArray()) {
      Value built = build(child, kid);
      // Hidden, cut-off or malformed children are left out of the list rather than kept as empty
      // entries.
      if (built.isDefined()) out.push_back(std::move(built));
    }
    return Value(std::move(out));
  }

  Value frame(const Context& c, const Value& node, Object out) {
    out.set("kind", "frame");
    setSize(c, node, out);
    addFrameLayout(c, node, out);
    // A slice also has no effects and no children, so only its box and placement remain.
    bool slice = truthy(c.field(node, "slice"), false);
    // A slice marks an export area: its box, nothing drawn.
    addPaints(c, node, out, !slice, !slice);
    if (!slice) addEffects(c, node, out);
    // Corner radii come from the node's own key, resolved through the token set.
    out.set("radius", radii(c, node["cornerRadius"]));
    out.set("children", slice ? Value(Array{}) : children(c, node));
    return Value(std::move(out));
  }

  Value group(const Context& c, const Value& node, Object out) {
    out.set("kind", "group");
    out.set("layout", "none");
    std::string op = textOf(c.field(node, "booleanOp"));
    // Only these four operations make a boolean group; any other value is a plain group without
    // paint of its own.
    bool boolean = op == "union" || op == "subtract" || op == "intersect" || op == "exclude";
    if (boolean) {
      out.set("boolOp", op);
      addPaints(c, node, out, true, true);
    } else {
      out.set("fills", Value(Array{}));
      out.set("strokes", Value(Array{}));
    }
    addEffects(c, node, out);
    out.set("children", children(c, node));
    return Value(std::move(out));
  }

  Value shape(const Context& c, const Value& node, Object out, const char* kind) {
    // Rectangles, ellipses and polygons share this path; kind-specific fields have already been
    // written by build().
    out.set("kind", kind);
    setSize(c, node, out);
    addPaints(c, node, out, true, true);
    addEffects(c, node, out);
    out.set("radius", radii(c, node["cornerRadius"]));
    return Value(std::move(out));
  }

  Value path(const Context& c, const Value& node, Object out) {
    out.set("kind", "path");
    setSize(c, node, out);
    addPaints(c, node, out, true, true);
    addEffects(c, node, out);
    std::string d = textOf(c.field(node, "geometry"));
    Object pd;
    // The geometry goes out as a one-element list of path texts.
    pd.set("d", Value::array({d}));
    Value vb = c.field(node, "viewBox");
    // A viewBox given on the node is used only when it has four entries with a positive width and
    // a height that is not negative; anything else is measured from the geometry.
    if (vb.isArray() && vb.size() == 4 && numberOr(vb[2], 0) > 0 && numberOr(vb[3], 0) >= 0) {
      pd.set("viewBox", Value::array({numberOr(vb[0], 0), numberOr(vb[1], 0), numberOr(vb[2], 0),
                                      numberOr(vb[3], 0)}));
    } else {
      pd.set("viewBox", measuredViewBox(d));
    }
    if (textOf(c.field(node, "fillRule")) == "evenodd") pd.set("evenodd", true);
    std::string cap = textOf(c.field(node, "strokeLinecap")),
                join = textOf(c.field(node, "strokeLinejoin"));
    // Caps other than round or square become "butt", and joins other than round or bevel become
    // "miter".
    pd.set("cap", cap == "round" || cap == "square" ? cap : "butt");
    pd.set("join", join == "round" || join == "bevel" ? join : "miter");
    std::string ms = textOf(c.field(node, "markerStart")), me = textOf(c.field(node, "markerEnd"));
    // "none" and empty markers are left out.
    if (!ms.empty() && ms != "none") pd.set("markerStart", ms);
    if (!me.empty() && me != "none") pd.set("markerEnd", me);
    out.set("pathData", Value(std::move(pd)));
    return Value(std::move(out));
  }

  // The geometry's bounding box, measured once per geometry text.
  Value measuredViewBox(const std::string& d) {
    // Results are cached per builder by the exact geometry text, so repeated shapes, as in
    // expanded instances, are parsed once.
    auto it = viewBoxes_.find(d);
    if (it != viewBoxes_.end()) return it->second;
    geometry::Path p = geometry::parseSvgPath(d).path;
    // Empty or unmeasurable geometry gets a 0,0,100,100 box.
    Value vb = Value::array({0, 0, 100, 100});
    if (!p.empty()) {
      geometry::Rect b = p.bounds();
      // A box with one side zero, such as a straight horizontal line of width 10 and height 0, is
      // kept because only one side must be positive.
      if (std::isfinite(b.width) && std::isfinite(b.height) && (b.width > 0 || b.height > 0))
        vb = Value::array({b.x, b.y, b.width, b.height});
    }
    viewBoxes_.emplace(d, vb);
    return vb;
  }

  Value text(const Context& c, const Value& node, Object out) {
    out.set("kind", "text");
    std::string growth = textOf(c.field(node, "textResize"));
    // "fixed" takes both sizes from the node; "fixed-width" takes only the width and hugs the
    // height.
    if (growth == "fixed") {
      setSize(c, node, out);
    } else if (growth == "fixed-width") {
      setSize(c, node, out);
      out.set("h", Value::object({{"t", "fit"}}));
      // fillH is removed because the height now hugs, so a fill(N) fallback on it no longer
      // applies.
      out.erase("fillH");
    } else {
      // Any other growth mode, including an empty one, hugs in both directions and ignores the
      // node's sizes.
      out.set("w", Value::object({{"t", "fit"}}));
      out.set("h", Value::object({{"t", "fit"}}));
    }
    addPaints(c, node, out, true, true);
    addEffects(c, node, out);
    out.set("text", detail::textBlock(c, node));
    return Value(std::move(out));
  }

  Value note(const Context& c, const Value& node, Object out) {
    out.set("kind", "note");
    setSize(c, node, out);
    // A note is drawn as a padded column with a solid fill, slight rounding and a drop shadow,
    // holding one generated label.
    out.set("layout", "column");
    out.set("pad", Value::array({12, 12, 12, 12}));
    out.set("gap", 0);
    out.set("justify", "start");
    out.set("align", "stretch");
    Value color = c.field(node, "color");
    // The fill uses the node's color only when it is a non-empty string; otherwise it uses the
    // schema's default text color.
    out.set("fills", Value::array({Value::object(
                         {{"type", "solid"},
                          {"color", color.isString() && !color.asString().empty()
                                        ? color.asString()
                                        : std::string(schema::textDefault("color"))}})}));
    out.set("strokes", Value(Array{}));
    out.set("radius", Value::array({2, 2, 2, 2}));
    out.set("shadows", Value::array({Value::object({{"x", 0},
                                                    {"y", 6},
                                                    {"blur", 18},
                                                    {"spread", 0},
                                                    {"color", "rgba(0,0,0,0.18)"},
                                                    {"inner", false}})}));
    // Inside an instance the path keys the label, so each expanded copy of the same note gets its
    // own label uid.
    std::string key =
        out.get("path").isString() ? out.get("path").asString() : out.get("uid").asString();
    Object base;
    base.set("sel", out.get("sel"));
    Value label = textNode(key + "#text", normalizeLineBreaks(textOf(c.field(node, "content"))), 13,
                           "#111111", base);
    // The label fills the note's width and wraps at it with a line height of 1.4.
    Value block = label["text"].with("lineHeight", 1.4).with("growth", "fixed-width");
    label = label.with("text", block)
                .with("w", Value::object({{"t", "fill"}}))
                .with("alignSelf", "stretch");
    // Records the family the generated text uses on the root, next to the families found in real
    // text.
    c.root->families.insert("Inter");
    out.set("children", Value::array({label}));
    return Value(std::move(out));
  }

  Value icon(const Context& c, const Value& node, Object out) {
    out.set("kind", "icon");
    // Icons measure as their set size, 24 by 24 unless given.
    setSize(c, node, out, 24, 24);
    Value fills = detail::scenePaints(c, node["fill"], nullptr);
    std::string color = "#111111";
    // The icon color is the first solid fill found; with none, it stays #111111.
    for (const Value& p : fills.asArray())
      if (p["type"].asString() == "solid") {
        color = p["color"].asString();
        break;
      }
    std::string library = textOf(c.field(node, "library"));
    if (library.empty()) library = schema::textDefault("library");
    std::string name = textOf(c.field(node, "icon"));
    if (name.empty()) name = schema::textDefault("icon");
    Value weightV = c.field(node, "weight");
    std::optional<double> weight;
    // A weight is passed on only when it is numeric; otherwise iconFields gets none.
    if (isNumeric(weightV)) weight = numberOr(weightV, 400);
    // Only fixed or hug(N) sizes carry a "v"; a width of "fill" has none here and is measured as
    // 24.
    double w = numberOr(out.get("w")["v"], 24), h = numberOr(out.get("h")["v"], 24);
    Value fields = iconFields(library, name, weight, w, h, color);
    out.set("fills", Value::array({Value::object({{"type", "solid"}, {"color", color}})}));
    out.set("strokes", Value(Array{}));
    // iconFields' entries are copied in last and replace any key of the same name written earlier.
    for (const auto& [k, v] : fields.asObject()) out.set(k, v);
    // When the icon is drawn from a glyph, its font family is recorded on the root.
    if (fields["glyph"].isObject()) c.root->families.insert(fields["glyph"]["family"].asString());
    addEffects(c, node, out);
    return Value(std::move(out));
  }

  Value script(const Context& c, const Value& node, Object out) {
    // A script draws as a dark rounded frame with two generated labels, "JS" and its URI, or
    // "script" when no URI is set.
    out.set("kind", "frame");
    setSize(c, node, out);
    out.set("layout", "row");
    out.set("gap", 8);
    out.set("pad", Value::array({14, 14, 14, 14}));
    out.set("justify", "center");
    out.set("align", "center");
    out.set("crossGap", 0);
    if (truthy(c.field(node, "clip"), false)) out.set("clip", true);
    out.set("radius", Value::array({10, 10, 10, 10}));
    out.set("fills", Value::array({Value::object({{"type", "solid"}, {"color", "#111827"}})}));
    out.set("strokes", Value::array({Value::object({{"type", "solid"}, {"color", "#1f2937"}})}));
    out.set("strokeWidth", 1);
    out.set("strokeAlign", "center");
    std::string key =
        out.get("path").isString() ? out.get("path").asString() : out.get("uid").asString();
    std::string uri = textOf(c.field(node, "scriptUri"));
    Object base;
    base.set("sel", out.get("sel"));
    // The two label uids share the node's key with different suffixes, so they stay distinct from
    // each other and across instance copies.
    out.set("children", Value::array({textNode(key + "#js", "JS", 11, "#34d399", base),
                                      textNode(key + "#label", uri.empty() ? "script" : uri, 11,
                                               "#93c5fd", base)}));
    c.root->families.insert("Inter");
    return Value(std::move(out));
  }

  // Placeholder for an instance whose component cannot be resolved: a 120 by 80 box, unless the
  // node sets its size, with a red inner outline and a label.
  Value missingComponent(const Context& c, const Value& node, Object out) {
    out.set("kind", "frame");
    setSize(c, node, out, 120, 80);
    out.set("layout", "row");
    out.set("gap", 0);
    out.set("pad", Value::array({0, 0, 0, 0}));
    out.set("justify", "center");
    out.set("align", "center");
    out.set("fills", Value(Array{}));
    out.set("strokes", Value::array({Value::object({{"type", "solid"}, {"color", "#e05252"}})}));
    out.set("strokeWidth", 1);
    out.set("strokeAlign", "inner");
    out.set("radius", Value::array({0, 0, 0, 0}));
    std::string key =
        out.get("path").isString() ? out.get("path").asString() : out.get("uid").asString();
    Object base;
    base.set("sel", out.get("sel"));
    out.set("children",
            Value::array({textNode(key + "#missing", "Missing component", 10, "#e05252", base)}));
    c.root->families.insert("Inter");
    return Value(std::move(out));
  }

  Value instance(const Context& c, const Value& node) {
    std::string uid = node["uid"].asString();
    std::optional<ResolvedInstance> resolved;
    // Any exception from resolving is treated the same as no result, so a broken reference shows
    // the placeholder instead of stopping the build.
    try {
      resolved = resolveInstance(node, c.document, input_.libraries);
    } catch (const std::exception&) {
      resolved.reset();
    }
    if (!resolved) {
      Object out = begin(c, node, uid);
      addPlacement(c, node, out);
      addCommon(c, node, out);
      return missingComponent(c, node, std::move(out));
    }
    Context inner = c;
    // A component from a library switches to that library's tokens when the token set has some;
    // otherwise the current tokens stay.
    if (!resolved->alias.empty()) {
      inner.alias = resolved->alias;
      if (auto lib = c.tokens->forLibrary(resolved->alias)) inner.tokens = lib;
    }
    // From here on, fields are read in the component's document; placement and paint come from the
    // resolved node, while the uid stays the instance's.
    inner.document = resolved->document;
    Value r = resolved->node.with("uid", uid).with("type", resolved->base["type"]);
    if (r["theme"].isObject())
      if (auto forced = inner.tokens->forNode(r)) inner.tokens = forced;
    // The resolved node can itself be disabled, which hides the instance.
    if (!truthy(inner.field(r, "enabled"), true)) return {};
    // The expanded node is keyed as the instance; what it holds is keyed by the
    // chain of uids from the outermost instance.
    Object out = begin(c, r, uid);
    addPlacement(inner, r, out);
    addCommon(inner, r, out);
    // When the instance sets its own size, the component's numeric base size is kept as refW and
    // refH next to it.
    if (node.has("width") || node.has("height")) {
      Value bw = inner.field(resolved->base, "width"), bh = inner.field(resolved->base, "height");
      if (bw.isNumber()) out.set("refW", bw);
      if (bh.isNumber()) out.set("refH", bh);
    }
    Context kids = inner;
    // Everything inside takes the outermost instance's uid as sel, and the path gains this uid for
    // its keys.
    kids.sel = c.sel.empty() ? uid : c.sel;
    kids.path = keyOf(c, uid);
    const std::string& type = r["type"].asString();
    Value built;
    if (type == "frame")
      built = frame(kids, r, std::move(out));
    else if (type == "group")
      built = group(kids, r, std::move(out));
    else {
      // A component that is a single shape: build it as that kind, keyed as the instance.
      Context self = inner;
      // The shape takes the outer sel and path, so it is keyed exactly as the instance would be.
      self.sel = c.sel;
      self.path = c.path;
      // Removes "of" and "overrides" so the plain build sees only the resolved fields.
      Value plain = r.without("of").without("overrides");
      built = build(self, plain);
      // Inside another instance the shape selects that outer instance, like all expanded content.
      if (built.isDefined() && c.sel.empty() == false) built = built.with("sel", c.sel);
    }
    return built;
  }

  // Measured path boxes keyed by geometry text; they live as long as this builder.
  std::unordered_map<std::string, Value> viewBoxes_;
  std::size_t rootExpanded_ = 0;   // nodes built inside instances for the current root
  std::size_t sceneExpanded_ = 0;  // the same over every root this builder made
};

}  // namespace

std::shared_ptr<const Tokens> literalTokens() {
  // A single shared instance is created on first use and handed out from then on.
  static const auto tokens = std::make_shared<LiteralTokens>();
  return tokens;
}

bool isUnsupportedMediaKey(const std::string& key) {
  // rfind with position 0 is a prefix test: "video:clip" matches, while "myvideo:clip" does not.
  for (const char* p : {"mesh:", "shader:", "video:", "pattern:", "lottie:"})
    if (key.rfind(p, 0) == 0) return true;
  return false;
}

std::optional<SceneRoot> buildRoot(const SceneInput& input, const Value& top) {
  // A fresh builder, so the budgets and the viewBox cache start empty for this single root.
  Builder b(input);
  return b.root(top);
}

std::vector<SceneRoot> buildScene(const SceneInput& input) {
  // With no page given, the first page's id is used.
  std::string page =
      input.pageId.empty() ? pagesOf(input.document)[0]["id"].asString() : input.pageId;
  // One builder serves every root, so the scene-wide budget and the viewBox cache span the whole
  // page.
  Builder b(input);
  std::vector<SceneRoot> roots;
  for (const Value& top : input.document["children"].asArray()) {
    // Top-level layers on other pages are skipped; layers that build to nothing add no root.
    if (pageOf(input.document, top) != page) continue;
    if (auto r = b.root(top)) roots.push_back(std::move(*r));
  }
  return roots;
}

}  // namespace vexa::scene
