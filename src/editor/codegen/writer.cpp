// The walk: each target's scene tree (what the canvas draws, with instances
// expanded and values resolved) beside the document records it was built
// from (for the variables values are bound to, motion and links), one element
// per layer.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/codegen/writer.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa::codegen::detail {

namespace {

double number(const Value& v, double fallback = 0) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

std::string sizeType(const Value& size) {
  return size["t"].asString();
}

std::string layoutOf(const Value& n) {
  std::string kind = n["kind"].asString();
  if (kind == "group") return "group";
  std::string l = n["layout"].asString();
  if (l == "column" || l == "grid" || l == "none") return l;
  return "row";
}

// Only a pad array of exactly four entries is read, in the order later joined into the CSS padding
// shorthand (top, right, bottom, left). Any other length gives zero padding on every side.
std::array<double, 4> paddingOf(const Value& n) {
  std::array<double, 4> p{0, 0, 0, 0};
  const Array& a = n["pad"].asArray();
  if (a.size() == 4)
    for (int i = 0; i < 4; ++i) p[i] = number(a[i]);
  return p;
}

// Returns zero on every side unless includeStroke is set and the layer has at least one stroke.
// Inner strokes count fully, outer ones not at all, and any other alignment counts half. For
// example, a 4px stroke with no alignment set reserves 2px on each side. A four-entry strokeSides
// overrides the per-side widths before the share is applied.
std::array<double, 4> strokeInsetOf(const Value& n) {
  if (!n["includeStroke"].asBool() || n["strokes"].asArray().empty()) return {0, 0, 0, 0};
  std::string align = n["strokeAlign"].asString();
  double share = align == "inner" ? 1 : align == "outer" ? 0 : 0.5;
  double w = number(n["strokeWidth"], 1);
  std::array<double, 4> sides{w, w, w, w};
  const Array& s = n["strokeSides"].asArray();
  if (s.size() == 4)
    for (int i = 0; i < 4; ++i) sides[i] = number(s[i]);
  for (double& v : sides) v *= share;
  return sides;
}

// Unknown or empty values fall back to flex-start, so a record with no justify still produces a
// valid declaration.
const char* justifyCss(const std::string& v) {
  if (v == "center") return "center";
  if (v == "end") return "flex-end";
  if (v == "between") return "space-between";
  if (v == "around") return "space-around";
  if (v == "evenly") return "space-evenly";
  return "flex-start";
}

const char* alignCss(const std::string& v) {
  if (v == "center") return "center";
  if (v == "end") return "flex-end";
  if (v == "stretch") return "stretch";
  if (v == "baseline") return "baseline";
  return "flex-start";
}

// Same mapping as justifyCss, plus stretch, which only align-content accepts.
const char* alignContentCss(const std::string& v) {
  if (v == "stretch") return "stretch";
  return justifyCss(v);
}

// A px unit gives a fixed track, auto stays auto, and any other unit (including none) is a
// fraction. Size defaults to 1, so an empty track record becomes "1fr".
std::string track(const Value& t) {
  std::string unit = t["unit"].asString();
  double size = number(t["size"], 1);
  if (unit == "px") return px(size);
  if (unit == "auto") return "auto";
  return num(size) + "fr";
}

bool hasDecl(const Decls& d, std::string_view prop) {
  return std::any_of(d.begin(), d.end(), [&](const Decl& x) { return x.prop == prop; });
}

// Replaces the first declaration with this property in place, so its position in the list is kept.
// Otherwise it appends. Order matters because className keys classes on the exact body text.
void setDecl(Decls& d, std::string prop, std::string value) {
  for (Decl& x : d)
    if (x.prop == prop) {
      x.value = std::move(value);
      return;
    }
  d.push_back({std::move(prop), std::move(value)});
}

// Two spaces per nesting level of the written HTML.
std::string indent(int depth) {
  return std::string(static_cast<std::size_t>(depth) * 2, ' ');
}

// The record of a scene child among the records of its parent, by uid.
Value sourceChild(const Value& children, const std::string& uid) {
  // Returns an empty Value when no record has this uid. Callers then read every field as missing:
  // no type, no metadata, no links.
  for (const Value& c : children.asArray())
    if (c["uid"].asString() == uid) return c;
  return {};
}

// A function-local static gives the Writer something to bind its libraries_ reference to when the
// context carries none. It lives for the whole program.
const Libraries& noLibraries() {
  static const Libraries none;
  return none;
}

}  // namespace

// libraries_ is bound in the initializer list so the constructor body can already pass it to
// variableTable.
Writer::Writer(const Context& context, const Options& options)
    : context_(context),
      options_(options),
      libraries_(context.libraries ? *context.libraries : noLibraries()) {
  variables_ = variableTable(context_.document, context_.theme, libraries_);
}

// A scene node with a string path is keyed by that path, otherwise by its uid. The same key looks
// up boxes, names raster entries and fills data-vexa attributes.
std::string Writer::keyOf(const Value& n) const {
  return n["path"].isString() ? n["path"].asString() : n["uid"].asString();
}

// Boxes from the caller's callback win. ownBoxes_ is only a fallback, and run fills it by
// rendering only when no callback was given.
std::optional<geometry::Rect> Writer::boxOf(const Value& n) const {
  std::string key = keyOf(n);
  if (context_.boxes)
    if (auto box = context_.boxes(key)) return box;
  auto it = ownBoxes_.find(key);
  if (it == ownBoxes_.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------
// Tokens

std::optional<std::string> Writer::tokenFor(const Value& raw, const Scope& scope,
                                            std::string_view type, bool length) {
  // Yields nothing when tokens are off or the value is not a reference. The reference's first
  // character is dropped to get the name. A name without a colon is prefixed with the scope's
  // alias when there is one, so "gap" inside an aliased instance becomes "alias:gap". A float
  // variable is accepted where a number is asked for.
  if (!options_.tokens || !isReference(raw)) return std::nullopt;
  std::string name = raw.asString().substr(1);
  std::string key =
      name.find(':') == std::string::npos && !scope.alias.empty() ? scope.alias + ":" + name : name;
  const Value& variable = variables_[key];
  if (!variable.isObject()) return std::nullopt;
  std::string vtype = variable["type"].asString();
  if (vtype != type && !(type == "number" && vtype == "float")) return std::nullopt;
  usedVariables_.insert(key);
  // Numbers are sorted into length uses and plain uses. Every output string must therefore pass
  // through resolveTokenMarks once writing is done, as run does for the CSS, the combined HTML and
  // each page.
  if (type == "number") {
    if (length) {
      lengthUse_.insert(key);
      // Settled once every use is known: the bare reference, or times 1px.
      return "\x01L" + key + "\x01";
    }
    plainUse_.insert(key);
  }
  return "var(" + customProperty(key) + ")";
}

// Falls back to the literal whenever tokenFor declines: tokens off, not a reference, unknown
// variable or wrong type.
std::string Writer::tokenOr(const Value& raw, const Scope& scope, std::string_view type,
                            const std::string& literal, bool length) {
  if (auto token = tokenFor(raw, scope, type, length)) return *token;
  return literal;
}

// ---------------------------------------------------------------------------
// Placement in the parent

void Writer::placement(const Value& n, const Parent& parent, Decls& d) {
  const std::string kind = n["kind"].asString();
  const bool group = kind == "group";
  const Value& w = n["w"];
  const Value& h = n["h"];
  std::optional<geometry::Rect> box = boxOf(n);
  // The laid-out box is preferred. Without one, the record's own size value is used.
  const double boxW = box ? box->width : number(w["v"]);
  const double boxH = box ? box->height : number(h["v"]);

  if (parent.layout == "root") {
    d.push_back({"position", "relative"});
    if (group) {
      d.push_back({"width", px(boxW)});
      d.push_back({"height", px(boxH)});
      return;
    }
    // Auto-growing text gets no width, so the browser sizes it to its content.
    bool autoText = kind == "text" && n["text"]["growth"].asString() == "auto";
    // A responsive top-level frame spans the page. A fill height becomes the full viewport; any
    // other height becomes a minimum of the laid-out height.
    if (options_.responsive && parent.topLevelTarget && kind == "frame") {
      d.push_back({"width", "100%"});
      d.push_back({"min-height", sizeType(h) == "fill" ? "100vh" : px(boxH)});
      return;
    }
    if (!autoText) d.push_back({"width", px(boxW)});
    // Only fixed and fill heights are written. Any other size type leaves height to the content.
    if (sizeType(h) == "fixed" || sizeType(h) == "fill") d.push_back({"height", px(boxH)});
    return;
  }

  const bool absolute = n["abs"].asBool();
  if (parent.layout == "none" || parent.layout == "group" || absolute) {
    d.push_back({"position", "absolute"});
    const bool inFree = parent.layout == "none";
    // Offsets are measured from the padding box, inside any include-stroke border.
    double x = number(n["x"]), y = number(n["y"]);
    // Groups and children of groups take their offset from the laid-out boxes, not the record. For
    // example, a parent box at x 100 with a 2px left border and a child box at x 130 gives left
    // 28px.
    if (group || parent.layout == "group") {
      if (box) {
        x = box->x - parent.box.x - parent.border[3];
        y = box->y - parent.box.y - parent.border[0];
      }
    }
    // Pins apply only to ordinary children of a free layout. Groups and absolute children always
    // get plain left and top offsets.
    const std::string pinX = inFree && !absolute && !group ? n["pinX"].asString() : "";
    const std::string pinY = inFree && !absolute && !group ? n["pinY"].asString() : "";
    const double refW = parent.refWidth, refH = parent.refHeight;
    const double wv = sizeType(w) == "fixed" ? number(w["v"]) : boxW;
    const double hv = sizeType(h) == "fixed" ? number(h["v"]) : boxH;
    bool widthSet = false, heightSet = false;
    // With refW 400, x 300 and width 80, the right pin gives right 20px, so the gap to the right
    // edge is kept as the parent resizes.
    if (pinX == "right") {
      d.push_back({"right", px(refW - x - wv)});
    } else if (pinX == "left_right") {
      d.push_back({"left", px(x)});
      d.push_back({"right", px(refW - x - wv)});
      widthSet = true;
    } else if (pinX == "center") {
      d.push_back({"left", "calc(50% - " + px(refW / 2 - x) + ")"});
    } else if (pinX == "scale" && refW > 0) {
      d.push_back({"left", num(x / refW * 100) + "%"});
      d.push_back({"width", num(wv / refW * 100) + "%"});
      widthSet = true;
    } else {
      d.push_back({"left", px(x)});
    }
    if (pinY == "bottom") {
      d.push_back({"bottom", px(refH - y - hv)});
    } else if (pinY == "top_bottom") {
      d.push_back({"top", px(y)});
      d.push_back({"bottom", px(refH - y - hv)});
      heightSet = true;
    } else if (pinY == "center") {
      d.push_back({"top", "calc(50% - " + px(refH / 2 - y) + ")"});
    } else if (pinY == "scale" && refH > 0) {
      d.push_back({"top", num(y / refH * 100) + "%"});
      d.push_back({"height", num(hv / refH * 100) + "%"});
      heightSet = true;
    } else {
      d.push_back({"top", px(y)});
    }
    if (group) {
      d.push_back({"width", px(boxW)});
      d.push_back({"height", px(boxH)});
      return;
    }
    // A width already written by a left_right or scale pin is not repeated. A fill width inside a
    // group uses the laid-out fillW when present, otherwise 100%.
    if (!widthSet) {
      if (sizeType(w) == "fixed")
        d.push_back({"width", px(number(w["v"]))});
      else if (sizeType(w) == "fill")
        d.push_back({"width", parent.layout == "group" && n.has("fillW") ? px(number(n["fillW"]))
                                                                         : std::string("100%")});
    }
    if (!heightSet) {
      if (sizeType(h) == "fixed")
        d.push_back({"height", px(number(h["v"]))});
      else if (sizeType(h) == "fill")
        d.push_back({"height", parent.layout == "group" && n.has("fillH") ? px(number(n["fillH"]))
                                                                          : std::string("100%")});
    }
  } else if (parent.layout == "row" || parent.layout == "column") {
    const bool row = parent.layout == "row";
    // Fixed and content-sized children must not shrink below their size. The fill case removes
    // this declaration because its flex shorthand sets shrink itself.
    d.push_back({"flex-shrink", "0"});
    const Value& main = row ? w : h;
    const Value& cross = row ? h : w;
    const std::string mainProp = row ? "width" : "height";
    const std::string crossProp = row ? "height" : "width";
    const Value& mainMin = n[row ? "minW" : "minH"];
    const Value& crossMax = n[row ? "maxH" : "maxW"];
    if (group) {
      d.push_back({"position", "relative"});
      d.push_back({"width", px(boxW)});
      d.push_back({"height", px(boxH)});
    } else {
      if (sizeType(main) == "fixed") {
        d.push_back({mainProp, px(number(main["v"]))});
      } else if (sizeType(main) == "fill") {
        std::string grow = num(number(n["grow"], 1));
        std::erase_if(d, [](const Decl& x) { return x.prop == "flex-shrink"; });
        if (mainMin.isNumber()) {
          d.push_back({"flex", grow + " 1 " + px(mainMin.asNumber())});
        } else {
          d.push_back({"flex", grow + " 1 0px"});
          d.push_back({"min-" + mainProp, "0"});
        }
      }
      // With a cross-axis maximum, a 100% size is written so the max can cap it. Without one,
      // stretching fills the line.
      if (sizeType(cross) == "fixed")
        d.push_back({crossProp, px(number(cross["v"]))});
      else if (sizeType(cross) == "fill")
        d.push_back(crossMax.isNumber() ? Decl{crossProp, "100%"} : Decl{"align-self", "stretch"});
    }
  } else if (parent.layout == "grid") {
    if (group) {
      d.push_back({"position", "relative"});
      d.push_back({"width", px(boxW)});
      d.push_back({"height", px(boxH)});
    } else {
      if (sizeType(w) == "fixed")
        d.push_back({"width", px(number(w["v"]))});
      else if (sizeType(w) == "fill")
        d.push_back({"justify-self", "stretch"});
      if (sizeType(h) == "fixed")
        d.push_back({"height", px(number(h["v"]))});
      else if (sizeType(h) == "fill")
        d.push_back({"align-self", "stretch"});
    }
    // Writes the start line or auto, plus a span when the count exceeds 1. Column 2 spanning 3
    // gives "2 / span 3". No column with span 2 gives "auto / span 2".
    auto span = [](const Value& start, const Value& count) {
      std::string s = start.isNumber() ? num(start.asNumber()) : "auto";
      if (number(count) > 1) s += " / span " + num(count.asNumber());
      return s;
    };
    if (n["col"].isNumber() || number(n["colSpan"]) > 1)
      d.push_back({"grid-column", span(n["col"], n["colSpan"])});
    if (n["row"].isNumber() || number(n["rowSpan"]) > 1)
      d.push_back({"grid-row", span(n["row"], n["rowSpan"])});
  }
  // Limits go through setDecl, so a min-width 0 written in the flex fill case is replaced by the
  // record's own minimum rather than duplicated.
  if (!group) {
    for (auto [from, to] : {std::pair{"minW", "min-width"},
                            {"maxW", "max-width"},
                            {"minH", "min-height"},
                            {"maxH", "max-height"}})
      if (n[from].isNumber()) setDecl(d, to, px(n[from].asNumber()));
  }
  // An explicit self alignment overrides the align-self stretch written for a cross-axis fill.
  if (n["alignSelf"].isString()) setDecl(d, "align-self", alignCss(n["alignSelf"].asString()));
  if (n["justifySelf"].isString())
    setDecl(d, "justify-self", alignCss(n["justifySelf"].asString()));
}

// ---------------------------------------------------------------------------
// Containers

void Writer::container(const Value& n, Decls& d) {
  // One value when all four sides are equal, otherwise the four-value shorthand.
  std::array<double, 4> pad = paddingOf(n);
  if (std::any_of(pad.begin(), pad.end(), [](double v) { return v != 0; }))
    d.push_back(
        {"padding", pad[0] == pad[1] && pad[1] == pad[2] && pad[2] == pad[3]
                        ? px(pad[0])
                        : px(pad[0]) + " " + px(pad[1]) + " " + px(pad[2]) + " " + px(pad[3])});
  // Strokes that count toward the size reserve a transparent border of the same insets. This keeps
  // padding and children inside them, and placement subtracts these insets from child offsets as
  // parent.border.
  std::array<double, 4> inset = strokeInsetOf(n);
  if (std::any_of(inset.begin(), inset.end(), [](double v) { return v != 0; })) {
    d.push_back({"border-style", "solid"});
    d.push_back({"border-color", "transparent"});
    d.push_back({"border-width",
                 px(inset[0]) + " " + px(inset[1]) + " " + px(inset[2]) + " " + px(inset[3])});
  }
  // Relative positioning makes this box the reference for absolutely placed children. It is
  // skipped when placement already wrote a position.
  if (!hasDecl(d, "position")) d.push_back({"position", "relative"});
  std::string kind = layoutOf(n);
  if (kind == "row" || kind == "column") {
    d.push_back({"display", "flex"});
    if (kind == "column") d.push_back({"flex-direction", "column"});
    double gap = number(n["gap"]), crossGap = number(n["crossGap"]);
    if (n["wrap"].asBool()) {
      // The gap runs along the main axis, the cross gap between wrapped lines.
      d.push_back({"flex-wrap", "wrap"});
      // For a row, the gap is the column gap and the cross gap the row gap; a column swaps them.
      // align-content defaults to start, which maps to flex-start.
      d.push_back({kind == "row" ? "column-gap" : "row-gap", px(gap)});
      d.push_back({kind == "row" ? "row-gap" : "column-gap", px(crossGap)});
      std::string ac = n["alignContent"].asString();
      d.push_back({"align-content", alignContentCss(ac.empty() ? "start" : ac)});
    } else if (gap != 0) {
      d.push_back({"gap", px(gap)});
    }
    std::string justify = n["justify"].asString();
    // start is the flex default, so it is not written.
    if (!justify.empty() && justify != "start")
      d.push_back({"justify-content", justifyCss(justify)});
    d.push_back({"align-items", alignCss(n["align"].asString())});
  } else if (kind == "grid") {
    d.push_back({"display", "grid"});
    std::vector<std::string> cols, rows;
    for (const Value& t : n["cols"].asArray()) cols.push_back(track(t));
    for (const Value& t : n["rows"].asArray()) rows.push_back(track(t));
    if (!cols.empty()) d.push_back({"grid-template-columns", join(cols, " ")});
    if (!rows.empty()) d.push_back({"grid-template-rows", join(rows, " ")});
    double gap = number(n["gap"]), crossGap = number(n["crossGap"]);
    // The CSS gap shorthand is row then column, so the cross gap goes first. gap 8 with crossGap
    // 16 gives "16px 8px".
    if (gap == crossGap)
      d.push_back({"gap", px(gap)});
    else
      d.push_back({"gap", px(crossGap) + " " + px(gap)});
    d.push_back({"justify-items", justifyCss(n["justify"].asString())});
    d.push_back({"align-items", alignCss(n["align"].asString())});
  }
  if (n["clip"].asBool()) d.push_back({"overflow", "hidden"});
}

// ---------------------------------------------------------------------------
// Elements

std::optional<std::string> Writer::rasterReason(const Value& n, const Value& source) const {
  const std::string type = source["type"].asString();
  if (type == "script") return "script";
  if (n["boolOp"].isString()) return "boolean";
  if (n["kind"].asString() == "text" && n["text"]["path"].isObject()) return "text on a path";
  if (n["children"].asArray().empty() || n["kind"].asString() != "frame") {
    for (const Value& p : n["fills"].asArray()) {
      std::string key = p["key"].asString();
      if (p["type"].asString() == "diamond") return "diamond gradient";
      if (key.rfind("shader:", 0) == 0 || key.rfind("lottie:", 0) == 0 ||
          key.rfind("pattern:", 0) == 0)
        return "fill";
      if (p["type"].asString() == "media" && (p["transform"].isArray() || p["adjust"].isArray()))
        return "image transform";
    }
  }
  return std::nullopt;
}

// Placement still applies. The box size fills in any width or height it left out, and is 0 when no
// box is known.
std::string Writer::raster(const Value& n, const Value& source, const Parent& parent, int depth) {
  Decls d;
  placement(n, parent, d);
  std::optional<geometry::Rect> box = boxOf(n);
  double w = box ? box->width : 0, h = box ? box->height : 0;
  if (!hasDecl(d, "width")) d.push_back({"width", px(w)});
  if (!hasDecl(d, "height")) d.push_back({"height", px(h)});
  d.push_back({"display", "block"});
  // The file name comes from the layer's name, or its type when the name is empty. rasterHref
  // keeps file names distinct.
  std::string name = source["name"].isString() && !source["name"].asString().empty()
                         ? source["name"].asString()
                         : source["type"].asString();
  std::string href = rasterHref(slug(name));
  rasters_.push_back(RasterEntry{"layer", keyOf(n), Value(), href, w, h});
  // A rasterised text keeps its words as the alt text.
  std::string alt = n["kind"].asString() == "text" ? n["text"]["content"].asString() : name;
  std::string cls = className(classBase(name), d, "");
  std::string attrs = " class=\"" + cls + "\"";
  if (options_.layerIds) attrs += " data-vexa=\"" + escapeHtml(keyOf(n)) + "\"";
  return indent(depth) + "<img" + attrs + " src=\"" + escapeHtml(href) + "\" alt=\"" +
         escapeHtml(alt) + "\">";
}

std::string Writer::children(const Value& n, const Value& source, const Scope& scope,
                             const Parent& self, int depth) {
  // Inside an instance, the scene children are paired with the resolved component's records, and
  // the scope switches to the component's document and alias so references resolve there. If
  // resolution throws or yields nothing, the instance's own child records are used.
  Scope inner = scope;
  Value records = source["children"];
  if (source["type"].asString() == "instance") {
    std::optional<ResolvedInstance> resolved;
    try {
      resolved = resolveInstance(source, scope.document, libraries_);
    } catch (const std::exception&) {
    }
    if (resolved) {
      records = resolved->node["children"];
      inner.document = resolved->document;
      if (!resolved->alias.empty()) inner.alias = resolved->alias;
    }
  }
  std::string out;
  // Synthetic scene children and children that write nothing, such as masks and notes, are
  // skipped. Each written child ends with a newline, which element relies on when indenting the
  // closing tag.
  for (const Value& kid : n["children"].asArray()) {
    if (kid["synthetic"].asBool()) continue;
    std::string html =
        element(kid, sourceChild(records, kid["uid"].asString()), inner, self, depth);
    if (html.empty()) continue;
    out += html + "\n";
  }
  return out;
}

std::string Writer::element(const Value& n, const Value& source, const Scope& scope,
                            const Parent& parent, int depth) {
  const std::string kind = n["kind"].asString();
  const std::string type = source["type"].asString();
  // Masks, notes and slices stand for nothing on a page.
  if (n["mask"].asBool() || kind == "note" || type == "note" || source["slice"].asBool()) return {};
  // A rasterised layer skips everything below, including links, motion and behaviour.
  if (rasterReason(n, source)) return raster(n, source, parent, depth);

  Decls d;
  placement(n, parent, d);
  std::string tag = "div";
  std::string inner;
  std::vector<std::string> extraClasses;
  // Frames and groups put their children on separate lines; every other element is written inline.
  const bool multiline = kind == "frame" || kind == "group";
  std::optional<geometry::Rect> box = boxOf(n);

  // self is the Parent passed to this element's children. Its layout, reference size and border
  // decide how they are placed.
  Parent self;
  self.scene = &n;
  if (box) self.box = *box;

  if (kind == "frame") {
    container(n, d);
    self.layout = layoutOf(n);
    self.border = strokeInsetOf(n);
    const Value& w = n["w"];
    const Value& h = n["h"];
    // The reference size for pinned children is the scene's refW if given, else a fixed width,
    // else the laid-out width.
    self.refWidth = n["refW"].isNumber()     ? n["refW"].asNumber()
                    : sizeType(w) == "fixed" ? number(w["v"])
                                             : (box ? box->width : 0);
    self.refHeight = n["refH"].isNumber()     ? n["refH"].asNumber()
                     : sizeType(h) == "fixed" ? number(h["v"])
                                              : (box ? box->height : 0);
    // A picture frame that fills its width keeps its shape as the page narrows.
    if (options_.responsive && sizeType(w) == "fill" && sizeType(h) == "fixed" && box) {
      bool media = false;
      for (const Value& p : n["fills"].asArray()) media = media || p["type"].asString() == "media";
      if (media) {
        // The fixed height is dropped in favour of a ratio of the rounded box. A 640.4 by 360 box
        // gives "640 / 360".
        std::erase_if(d, [](const Decl& x) { return x.prop == "height"; });
        d.push_back(
            {"aspect-ratio", num(js::round(box->width)) + " / " + num(js::round(box->height))});
      }
    }
    // Declarations are added in this order, and the order becomes part of the class body.
    paints(n, source, scope, d, false);
    strokes(n, source, scope, d);
    effects(n, d, false);
    common(n, source, scope, d);
    // The video sits one level deeper and comes before the children.
    std::string video = videoElement(n, source, depth + 1, d);
    inner = children(n, source, scope, self, depth + 1);
    if (!video.empty()) inner = video + "\n" + inner;
  } else if (kind == "group") {
    self.layout = "group";
    if (!hasDecl(d, "position")) d.push_back({"position", "relative"});
    effects(n, d, true);
    common(n, source, scope, d);
    inner = children(n, source, scope, self, depth + 1);
  } else if (kind == "text") {
    std::string list = n["text"]["list"].asString();
    tag = list == "bullet" ? "ul" : list == "number" ? "ol" : "p";
    textStyle(n, source, scope, d);
    paints(n, source, scope, d, true);
    effects(n, d, true);
    common(n, source, scope, d);
    inner = textContent(n);
  } else if (kind == "icon") {
    tag = "span";
    inner = iconContent(n, d, extraClasses);
    effects(n, d, true);
    common(n, source, scope, d);
  } else if (kind == "rect" || (kind == "ellipse" && number(n["innerRadius"]) == 0 &&
                                std::fmod(number(n["sweepAngle"], 360), 360) == 0 &&
                                number(n["sweepAngle"], 360) != 0)) {
    paints(n, source, scope, d, false);
    strokes(n, source, scope, d);
    if (kind == "ellipse") setDecl(d, "border-radius", "50%");
    effects(n, d, false);
    common(n, source, scope, d);
    inner = videoElement(n, source, 0, d);
  } else {
    // Arcs, rings, polygons and paths: an inline SVG of the shape.
    inner = svgShape(n, source, scope);
    effects(n, d, true);
    common(n, source, scope, d);
  }

  std::string behaviourAttrs;
  // behaviour may add declarations and returns extra attributes through behaviourAttrs.
  behaviour(n, source, parent, d, behaviourAttrs);

  // Links: the element becomes an anchor.
  std::string href, transition;
  // Only click links count, and a link without a trigger is a click. Navigation prefers the linkTo
  // option's mapping, then an anchor to an exported screen. A link that yields no href lets the
  // next one be tried. The first href found wins, along with its transition attributes.
  for (const Value& link : source["metadata"]["prototype"]["links"].asArray()) {
    std::string trigger = link["trigger"].isString() ? link["trigger"].asString() : "click";
    if (trigger != "click") continue;
    std::string action = link["action"].asString();
    if (action == "navigate") {
      std::string target = link["target"].asString();
      auto to = options_.linkTo.find(target);
      if (to != options_.linkTo.end())
        href = to->second;
      else if (targetScreens_.count(target))
        href = "#" + screenSlugs_[target];
    } else if (action == "open-url" && link["url"].isString()) {
      href = link["url"].asString();
    } else if (action == "back") {
      href = "javascript:history.back()";
    }
    if (!href.empty()) {
      transition = transitionAttributes(link);
      break;
    }
  }
  // A text's own link.
  if (href.empty() && kind == "text" && source["href"].isString()) href = source["href"].asString();
  if (!href.empty()) {
    // Only div, span and p become anchors; lists keep their tag. display block stops the now
    // inline anchor from collapsing the layout.
    if (tag == "div" || tag == "span" || tag == "p") {
      tag = "a";
      if (!hasDecl(d, "display")) d.push_back({"display", "block"});
    }
  }

  // An instance without a name of its own goes by its component's.
  std::string name = n["name"].isString() && !n["name"].asString().empty()
                         ? n["name"].asString()
                         : (type.empty() ? kind : type);
  // Tokens are bound before the class is named, so variable references are part of the class body.
  bindTokens(d, source, scope);
  std::string base = classBase(name);
  std::string motionCss;
  // The motion JSON joins the class key, so layers with equal styles but different motion get
  // separate classes.
  if (source["metadata"]["motion"].isObject())
    motionCss = "motion";  // a marker: motion rules are made once the class is known
  std::string cls =
      className(base, d, motionCss.empty() ? "" : toJson(source["metadata"]["motion"]));
  if (!motionCss.empty()) {
    std::string ownTransform;
    // If several transform declarations exist, the last one is passed to motion.
    for (const Decl& x : d)
      if (x.prop == "transform") ownTransform = x.value;
    std::string rules = motion(n, source, cls, n["children"].asArray().size(), ownTransform);
    if (!rules.empty()) motionRules_.push_back(rules);
  }

  std::string attrs;
  // Only the outermost element of a top-level target gets the screen's slug as its id, which
  // navigate links point at.
  if (parent.topLevelTarget && depth == 0 && screenSlugs_.count(n["uid"].asString()))
    attrs += " id=\"" + screenSlugs_[n["uid"].asString()] + "\"";
  std::string classes = cls;
  for (const std::string& extra : extraClasses) classes += " " + extra;
  attrs += " class=\"" + classes + "\"";
  if (!href.empty()) {
    attrs += " href=\"" + escapeHtml(href) + "\"";
    // Absolute http, https and protocol-relative links open in a new tab.
    bool external =
        href.rfind("http://", 0) == 0 || href.rfind("https://", 0) == 0 || href.rfind("//", 0) == 0;
    if (external) attrs += " target=\"_blank\" rel=\"noopener\"";
    attrs += transition;
  }
  // A layer that forces theme values carries them as the theme blocks' attributes.
  for (const auto& [axis, value] : source["theme"].asObject())
    if (value.isString())
      attrs += " data-" + slug(axis) + "=\"" + escapeHtml(value.asString()) + "\"";
  if (!motionCss.empty()) {
    std::string trigger = source["metadata"]["motion"]["trigger"].asString();
    if (trigger == "click") attrs += " data-click-motion";
    if (trigger == "scroll") attrs += " data-scroll-motion";
  }
  attrs += behaviourAttrs;
  if (options_.layerIds) attrs += " data-vexa=\"" + escapeHtml(keyOf(n)) + "\"";
  // A screen written as a div becomes a section; anchors keep their tag.
  if (parent.topLevelTarget && depth == 0) {
    std::string uid = n["uid"].asString();
    if (screenSlugs_.count(uid) && tag == "div") tag = "section";
  }

  std::string open = indent(depth) + "<" + tag + attrs + ">";
  std::string close = "</" + tag + ">";
  // inner already ends with a newline, so the closing tag only needs its indent.
  if (multiline && !inner.empty()) return open + "\n" + inner + indent(depth) + close;
  return open + inner + close;
}

// Sizes and spaces the record binds to variables, written as references.
void Writer::bindTokens(Decls& d, const Value& source, const Scope& scope) {
  // Only single px values are replaced. "320px" bound to a reference becomes a length mark, while
  // "100%", a flex basis or a four-value padding contain a non-px ending or a space and stay as
  // they are.
  if (!options_.tokens) return;
  static const std::pair<const char*, const char*> fields[] = {
      {"width", "width"},          {"height", "height"},      {"gap", "gap"},
      {"min-width", "minWidth"},   {"max-width", "maxWidth"}, {"min-height", "minHeight"},
      {"max-height", "maxHeight"}, {"padding", "padding"}};
  for (Decl& x : d)
    for (const auto& [prop, key] : fields) {
      if (x.prop != prop || !isReference(source[key])) continue;
      // Only plain lengths: "100%" or a flex basis stay as they are.
      if (x.value.size() < 3 || x.value.compare(x.value.size() - 2, 2, "px") != 0 ||
          x.value.find(' ') != std::string::npos)
        continue;
      if (auto token = tokenFor(source[key], scope, "number", true)) x.value = *token;
    }
}

// ---------------------------------------------------------------------------
// Classes and names

std::string Writer::className(const std::string& base, const Decls& d,
                              const std::string& motionKey) {
  // Classes are kept per base name and keyed on body text plus motion key, so an identical key
  // reuses the class. New names go base, base-2, base-3, and so on: three distinct "card" bodies
  // give card, card-2 and card-3. classOrder_ keeps creation order with the body alone.
  std::string body;
  for (const Decl& x : d) body += "  " + x.prop + ": " + x.value + ";\n";
  std::vector<ClassEntry>& entries = classes_[base];
  std::string key = body + "\x02" + motionKey;
  for (const ClassEntry& e : entries)
    if (e.body == key) return e.name;
  std::string name = entries.empty() ? base : base + "-" + std::to_string(entries.size() + 1);
  entries.push_back({name, key});
  classOrder_.emplace_back(name, body);
  return name;
}

// Tries base, then base-2, base-3 and so on until a slug is free, and reserves it.
std::string Writer::uniqueSlug(const std::string& name) {
  std::string base = slug(name);
  std::string s = base;
  for (int i = 2; slugsTaken_.count(s); ++i) s = base + "-" + std::to_string(i);
  slugsTaken_.insert(s);
  return s;
}

// The same scheme for image files under assets/: a second "logo" becomes logo-2.png.
std::string Writer::rasterHref(const std::string& name) {
  std::string base = name;
  std::string file = base + ".png";
  for (int i = 2; assetNames_.count(file); ++i) file = base + "-" + std::to_string(i) + ".png";
  assetNames_.insert(file);
  return "assets/" + file;
}

// ---------------------------------------------------------------------------
// The run

Result<CodeResult> Writer::run(const std::vector<std::string>& requested) {
  const Value& document = context_.document;
  const Value& canvas = document["children"];
  std::vector<std::string> ids;
  // "document" expands to every top-level record except components, sections, slices and notes.
  // Other ids pass as given, so duplicates can occur; the done set below writes each only once.
  for (const std::string& id : requested) {
    if (id != "document") {
      ids.push_back(id);
      continue;
    }
    for (const Value& top : canvas.asArray()) {
      if (top["component"].asBool() || top["section"].asBool() || top["slice"].asBool() ||
          top["type"].asString() == "note")
        continue;
      ids.push_back(top["uid"].asString());
    }
  }

  // Each target with the top-level record it lies under.
  std::vector<Target> targets;
  for (const std::string& id : ids) {
    // The part of the id before the first slash names the top-level record, searched on the canvas
    // first and then among components. A target is top-level only when that record is found
    // directly and the id has no slash. Only canvas targets get a page.
    std::string first = id.substr(0, id.find('/'));
    Target t;
    t.key = id;
    if (auto found = findNode(canvas, first)) {
      t.topLevel = canvas[found->positions.front()];
      t.isTopLevel = found->positions.size() == 1 && first == id;
      t.page = pageOf(document, t.topLevel);
    } else if (auto comp = findNode(document["components"], first)) {
      t.topLevel = document["components"][comp->positions.front()];
      t.isTopLevel = comp->positions.size() == 1 && first == id;
    } else {
      return fail("No layer " + id + ". Use ids from get_workspace or Outline().");
    }
    targets.push_back(std::move(t));
  }

  // The scene of every top-level record involved, laid out when no boxes came.
  scene::SceneInput input;
  input.document = document;
  input.libraries = libraries_;
  input.tokens = scene::documentTokens(document, libraries_, context_.theme);
  input.documentPath = context_.documentPath;
  std::map<std::string, scene::SceneRoot> roots;
  for (const Target& t : targets) {
    std::string uid = t.topLevel["uid"].asString();
    if (roots.count(uid)) continue;
    if (auto root = scene::buildRoot(input, t.topLevel)) roots.emplace(uid, std::move(*root));
  }
  // Without a box callback, the scenes are laid out by rendering, and the renderer's bounds fill
  // ownBoxes_, which boxOf falls back to.
  if (!context_.boxes && !roots.empty()) {
    render::Renderer renderer;
    std::vector<Value> nodes;
    for (const auto& [uid, root] : roots) nodes.push_back(root.node);
    if (renderer.setScene(nodes))
      for (const auto& [key, rect] : renderer.allBounds()) ownBoxes_.emplace(key, rect);
  }

  // Screen slugs are all assigned before any element is written, so navigate links resolve
  // whichever screen is written first.
  for (const Target& t : targets)
    if (t.isTopLevel) {
      std::string uid = t.topLevel["uid"].asString();
      if (screenSlugs_.count(uid)) continue;
      targetScreens_.insert(uid);
      std::string name = t.topLevel["name"].isString() && !t.topLevel["name"].asString().empty()
                             ? t.topLevel["name"].asString()
                             : t.topLevel["type"].asString();
      screenSlugs_[uid] = uniqueSlug(name);
    }

  // Links with a smart transition pair layers of the exported screens.
  std::vector<Value> screens;
  for (const Target& t : targets)
    if (t.isTopLevel) screens.push_back(t.topLevel);
  for (const auto& [uid, file] : options_.linkTo)
    if (!targetScreens_.count(uid))
      for (const Value& top : canvas.asArray())
        if (top["uid"].asString() == uid) screens.push_back(top);
  noteSmartMatches(screens);

  CodeResult result;
  std::set<std::string> done;
  for (const Target& t : targets) {
    std::string uid = t.topLevel["uid"].asString();
    auto root = roots.find(uid);
    if (root == roots.end()) continue;  // hidden
    // The scene node of the target and its record.
    const Value* node = nullptr;
    Value record;
    Scope scope{document, ""};
    // Depth-first search for the target's scene node. It pairs records and switches scope at
    // instances the same way children does, so the found node is written with the right document
    // and alias.
    std::function<void(const Value&, const Value&, const Scope&)> find =
        [&](const Value& n, const Value& src, const Scope& sc) {
          if (node) return;
          if (keyOf(n) == t.key || (n["uid"].asString() == t.key && !n["path"].isString())) {
            node = &n;
            record = src;
            scope = sc;
            return;
          }
          Scope inner = sc;
          Value records = src["children"];
          if (src["type"].asString() == "instance") {
            try {
              if (auto r = resolveInstance(src, sc.document, libraries_)) {
                records = r->node["children"];
                inner.document = r->document;
                if (!r->alias.empty()) inner.alias = r->alias;
              }
            } catch (const std::exception&) {
            }
          }
          for (const Value& kid : n["children"].asArray())
            find(kid, sourceChild(records, kid["uid"].asString()), inner);
        };
    find(root->second.node, t.topLevel, scope);
    if (!node) {
      // A target that exists in the document but has no scene node is treated as hidden and
      // skipped, not reported as an error.
      if (findNode(canvas, t.key) || locateNode(document, t.key)) continue;  // hidden layer
      return fail("No layer " + t.key + ". Use ids from get_workspace or Outline().");
    }
    // A repeated target writes one page only.
    if (done.count(t.key)) continue;
    done.insert(t.key);
    Parent parent;
    parent.layout = "root";
    parent.topLevelTarget = t.isTopLevel;
    std::string html = element(*node, record, scope, parent, 0);
    if (html.empty()) continue;
    if (!result.html.empty()) result.html += "\n\n";
    result.html += html;
    PageEntry page;
    page.uid = t.isTopLevel ? uid : t.key;
    page.name = record["name"].isString() ? record["name"].asString() : record["type"].asString();
    page.slug = t.isTopLevel ? screenSlugs_[uid] : slug(page.name);
    page.html = html;
    result.pages.push_back(std::move(page));
  }

  // Marks are resolved only now, when every use of each variable is known.
  result.css = resolveTokenMarks(styleSheet());
  result.html = resolveTokenMarks(result.html);
  for (PageEntry& p : result.pages) p.html = resolveTokenMarks(p.html);
  std::string js = scripts();
  if (!js.empty()) result.js = js;
  // The transitions script goes in the head only if some written link used one.
  if (transitionsUsed_) result.headJs = builtInScript("transitions");
  // Fonts are listed in first-use order with their regular and italic weights, plus files when the
  // context supplies them.
  for (const std::string& family : fontOrder_) {
    FontEntry f;
    f.family = family;
    f.weights.assign(fonts_[family].first.begin(), fonts_[family].first.end());
    f.italicWeights.assign(fonts_[family].second.begin(), fonts_[family].second.end());
    auto files = context_.fontFiles.find(family);
    if (files != context_.fontFiles.end()) f.files = files->second;
    result.fonts.push_back(std::move(f));
  }
  result.images = images_;
  result.rasters = rasters_;
  return result;
}

}  // namespace vexa::codegen::detail

namespace vexa::codegen {

Result<CodeResult> exportCode(const Context& context, const std::vector<std::string>& targets,
                              const Options& options) {
  // A fresh Writer per call, so class names, slugs and asset names never carry over between
  // exports.
  detail::Writer writer(context, options);
  return writer.run(targets);
}

}  // namespace vexa::codegen
