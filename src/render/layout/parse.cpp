// Scene nodes (JSON) into layout nodes. The scene builder writes resolved
// values; anything missing or malformed falls back to the default, so a bad
// node lays out as a plain box instead of failing the scene.
#include <algorithm>
#include <cmath>

#include "render/layout/layout.h"

namespace vexa::layout {
namespace {

// Only finite numbers pass, so NaN or infinity in the JSON reads as absent and the caller's
// default applies.
std::optional<double> number(const Value& v) {
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  return std::nullopt;
}

std::optional<double> nonNegative(const Value& v) {
  auto n = number(v);
  if (n) return std::max(0.0, *n);
  return std::nullopt;
}

// Rounds to the nearest integer before checking, so 2.4 gives 2 while 0.4 rounds to 0 and reads as
// absent; values above 100000 are capped there. Grid positions and spans rely on this being at
// least 1.
std::optional<int> positiveInt(const Value& v) {
  auto n = number(v);
  if (!n) return std::nullopt;
  long r = std::lround(*n);
  if (r <= 0) return std::nullopt;
  return static_cast<int>(std::min<long>(r, 100000));
}

// Keywords are compared without case and with "-" and "_" as the same, so
// "space-between", "space_between" and "between" all read.
std::string word(const Value& v) {
  std::string out;
  for (char c : v.asString()) {
    // Spaces also become underscores, so "space between" reads like "space_between".
    if (c == '-' || c == ' ') c = '_';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// A bare number is a fixed size; otherwise the type comes from a string or from the `t` field of a
// {t, v} object. Fixed values are clamped at 0, while fill and fit keep `v` as given.
Size parseSize(const Value& v) {
  Size s;
  if (v.isNumber()) {
    s.type = SizeType::Fixed;
    s.value = std::max(0.0, number(v).value_or(0));
    return s;
  }
  std::string t = v.isString() ? word(v) : word(v["t"]);
  if (t == "fixed") {
    auto value = number(v["v"]);
    // A fixed size whose value did not resolve to a number hugs instead.
    if (!value) return s;
    s.type = SizeType::Fixed;
    s.value = std::max(0.0, *value);
  } else if (t == "fill" || t.rfind("fill(", 0) == 0) {
    s.type = SizeType::Fill;
    s.value = number(v["v"]).value_or(0);
  } else {
    s.type = SizeType::Fit;
    s.value = number(v["v"]).value_or(0);
  }
  return s;
}

std::optional<Align> parseAlign(const Value& v) {
  std::string a = word(v);
  if (a == "start" || a == "flex_start" || a == "left" || a == "top") return Align::Start;
  if (a == "center" || a == "middle") return Align::Center;
  if (a == "end" || a == "flex_end" || a == "right" || a == "bottom") return Align::End;
  if (a == "stretch") return Align::Stretch;
  if (a == "baseline") return Align::Baseline;
  return std::nullopt;
}

Justify parseJustify(const Value& v) {
  std::string j = word(v);
  if (j == "center") return Justify::Center;
  if (j == "end" || j == "flex_end") return Justify::End;
  if (j == "between" || j == "space_between") return Justify::Between;
  if (j == "around" || j == "space_around") return Justify::Around;
  if (j == "evenly" || j == "space_evenly") return Justify::Evenly;
  // Unknown or missing keywords fall back to start, as the justify default.
  return Justify::Start;
}

AlignContent parseAlignContent(const Value& v) {
  std::string a = word(v);
  if (a == "center") return AlignContent::Center;
  if (a == "end" || a == "flex_end") return AlignContent::End;
  if (a == "between" || a == "space_between") return AlignContent::Between;
  if (a == "around" || a == "space_around") return AlignContent::Around;
  if (a == "evenly" || a == "space_evenly") return AlignContent::Evenly;
  if (a == "stretch") return AlignContent::Stretch;
  return AlignContent::Start;
}

LayoutKind parseLayoutKind(const Value& v) {
  std::string k = word(v);
  if (k == "column" || k == "vertical" || k == "col") return LayoutKind::Column;
  if (k == "grid") return LayoutKind::Grid;
  if (k == "none" || k == "free") return LayoutKind::None;
  return LayoutKind::Row;
}

PinX parsePinX(const Value& v) {
  std::string p = word(v);
  if (p == "right") return PinX::Right;
  if (p == "left_right" || p == "leftright") return PinX::LeftRight;
  if (p == "center") return PinX::Center;
  if (p == "scale") return PinX::Scale;
  return PinX::Left;
}

PinY parsePinY(const Value& v) {
  std::string p = word(v);
  if (p == "bottom") return PinY::Bottom;
  if (p == "top_bottom" || p == "topbottom") return PinY::TopBottom;
  if (p == "center") return PinY::Center;
  if (p == "scale") return PinY::Scale;
  return PinY::Top;
}

// A bare number is a px track. An object defaults to 1 fr: a missing size reads as 1, and any unit
// other than "px" or "auto" leaves the unit at Fr. Negative sizes clamp to 0.
std::vector<Track> parseTracks(const Value& v) {
  std::vector<Track> out;
  for (const auto& t : v.asArray()) {
    Track track;
    if (t.isNumber()) {
      track.size = std::max(0.0, t.asNumber());
      track.unit = TrackUnit::Px;
    } else {
      track.size = std::max(0.0, number(t["size"]).value_or(1));
      std::string unit = word(t["unit"]);
      if (unit == "px") track.unit = TrackUnit::Px;
      if (unit == "auto") track.unit = TrackUnit::Auto;
    }
    out.push_back(track);
  }
  return out;
}

// Follows the CSS shorthand order top, right, bottom, left. For example [8, 16] gives 8 top and
// bottom and 16 right and left.
std::array<double, 4> parsePadding(const Value& v) {
  if (auto n = number(v)) return {*n, *n, *n, *n};
  const auto& a = v.asArray();
  auto at = [&](size_t i) { return number(a[i]).value_or(0); };
  if (a.size() == 1) return {at(0), at(0), at(0), at(0)};
  if (a.size() == 2) return {at(0), at(1), at(0), at(1)};
  if (a.size() == 4) return {at(0), at(1), at(2), at(3)};
  // A three-element array is matched by none of the size checks above, and is not an object, so it
  // yields zero padding.
  if (v.isObject()) {
    return {number(v["top"]).value_or(0), number(v["right"]).value_or(0),
            number(v["bottom"]).value_or(0), number(v["left"]).value_or(0)};
  }
  return {0, 0, 0, 0};
}

// Text and note kinds become Text only when a text block is present, else Frame. Frame-like kinds,
// including a missing kind, become Text only when they carry text and no children array. Every
// other kind is a Shape.
NodeKind parseKind(const Value& node) {
  std::string k = word(node["kind"]);
  if (k == "group") return NodeKind::Group;
  if (k == "text" || k == "note") return node["text"].isObject() ? NodeKind::Text : NodeKind::Frame;
  if (k == "icon") return NodeKind::Icon;
  if (k == "frame" || k == "instance" || k == "script" || k.empty()) {
    return node["text"].isObject() && !node["children"].isArray() ? NodeKind::Text
                                                                  : NodeKind::Frame;
  }
  return NodeKind::Shape;
}

// The part of a frame's stroke inside its edge on each side.
std::array<double, 4> strokeInside(const Value& node) {
  const Value& strokes = node["strokes"];
  // An explicit empty stroke list means no stroke, even if a width is set.
  if (strokes.isArray() && strokes.size() == 0) return {0, 0, 0, 0};
  if (!strokes.isDefined() && !node["strokeWidth"].isDefined() && !node["strokeSides"].isDefined())
    return {0, 0, 0, 0};
  std::string align = word(node["strokeAlign"]);
  // Inner strokes lie fully inside the edge, outer ones fully outside, and any other align is
  // treated as centred. For example a 4 px centred stroke insets each side by 2.
  double share = align == "inner" || align == "inside"    ? 1
                 : align == "outer" || align == "outside" ? 0
                                                          : 0.5;
  std::array<double, 4> sides{};
  const Value& perSide = node["strokeSides"];
  if (perSide.isArray() && perSide.size() == 4) {
    for (size_t i = 0; i < 4; i++) sides[i] = std::max(0.0, number(perSide[i]).value_or(0));
  } else {
    // Without per-side widths, one width applies to all four sides. It defaults to 1 only when a
    // strokes array exists, so a bare `strokeSides` that is not a four-element array gives 0.
    double w = std::max(0.0, number(node["strokeWidth"]).value_or(strokes.isArray() ? 1 : 0));
    sides = {w, w, w, w};
  }
  for (auto& s : sides) s *= share;
  return sides;
}

}  // namespace

LayoutNode parseLayoutNode(const Value& v) {
  LayoutNode n;
  // Key precedence is a non-empty `path`, then `uid`, then `key`. An empty uid still counts, since
  // only the path is checked for emptiness.
  if (v["path"].isString() && !v["path"].asString().empty()) {
    n.key = v["path"].asString();
  } else if (v["uid"].isString()) {
    n.key = v["uid"].asString();
  } else if (v["key"].isString()) {
    n.key = v["key"].asString();
  }
  n.kind = parseKind(v);
  n.x = number(v["x"]).value_or(0);
  n.y = number(v["y"]).value_or(0);
  // Either spelling marks the node as out of flow.
  n.absolute = v["abs"].asBool() || v["absolute"].asBool();
  n.width = parseSize(v["w"]);
  n.height = parseSize(v["h"]);
  n.fillWidth = nonNegative(v["fillW"]);
  n.fillHeight = nonNegative(v["fillH"]);
  n.minWidth = nonNegative(v["minW"]);
  n.maxWidth = nonNegative(v["maxW"]);
  n.minHeight = nonNegative(v["minH"]);
  n.maxHeight = nonNegative(v["maxH"]);
  n.alignSelf = parseAlign(v["alignSelf"]);
  n.justifySelf = parseAlign(v["justifySelf"]);
  n.grow = std::max(0.0, number(v["grow"]).value_or(1));
  n.col = positiveInt(v["col"]);
  n.colSpan = positiveInt(v["colSpan"]);
  n.row = positiveInt(v["row"]);
  n.rowSpan = positiveInt(v["rowSpan"]);
  n.pinX = parsePinX(v["pinX"]);
  n.pinY = parsePinY(v["pinY"]);
  n.refWidth = nonNegative(v["refW"]);
  n.refHeight = nonNegative(v["refH"]);

  // Only frames lay out their children; groups, text, icons and shapes always get None, whatever
  // `layout` says.
  n.layout = n.kind == NodeKind::Frame ? parseLayoutKind(v["layout"]) : LayoutKind::None;
  n.gap = number(v["gap"]).value_or(0);
  n.crossGap = number(v["crossGap"]).value_or(0);
  // `pad` wins over `padding` whenever it is defined, even if it is malformed and parses to zeros.
  n.padding = parsePadding(v["pad"].isDefined() ? v["pad"] : v["padding"]);
  n.justify = parseJustify(v["justify"]);
  n.align = parseAlign(v["align"]).value_or(Align::Start);
  n.alignContent = parseAlignContent(v["alignContent"]);
  n.wrap = v["wrap"].asBool();
  n.columns = parseTracks(v["cols"]);
  n.rows = parseTracks(v["rows"]);
  n.includeStroke = v["includeStroke"].asBool();
  // The stroke inset is computed only with include-stroke, so other frames keep zero insets and
  // their stroke does not pad the content.
  if (n.includeStroke) n.strokeInset = strokeInside(v);
  n.reverseZ = v["reverseZ"].asBool();
  n.clip = v["clip"].asBool();

  if (v["text"].isObject())
    n.text = std::make_shared<const text::TextBlock>(text::parseTextBlock(v["text"]));
  // Children are parsed recursively in input order, which the LayoutBox tree mirrors one entry per
  // node.
  for (const auto& child : v["children"].asArray()) n.children.push_back(parseLayoutNode(child));
  return n;
}

std::vector<LayoutNode> parseScene(const Value& roots) {
  std::vector<LayoutNode> out;
  // A single object is accepted as a one-root scene; anything else is read as an array of roots.
  if (roots.isObject()) {
    out.push_back(parseLayoutNode(roots));
    return out;
  }
  for (const auto& root : roots.asArray()) out.push_back(parseLayoutNode(root));
  return out;
}

}  // namespace vexa::layout
