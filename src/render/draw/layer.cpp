/*
 * Turns a scene node, held as a generic Value, into the typed Layer record the drawing backend
 * uses, and maps blend-mode names in both directions. readLayer reads each field through small
 * readers (number, length, degrees, colorOr, readPaint, rectFrom) that substitute a default for a
 * missing, non-finite or malformed value instead of failing, then recurses into the children.
 * Paint lists go through readPaints, which drops paints it cannot read while keeping blend names
 * aligned by their original index. Lengths pass through clampCoordinate so nothing drawn exceeds
 * ±kMaxCoordinate. localTransform then combines the layout box with the rotation, scale and flips
 * read here.
 */
#include "render/draw/layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexa::draw {
namespace {

// Pairs a model blend name with its mode; kBlendNames serves lookups in both directions.
struct BlendName {
  const char* name;
  BlendMode mode;
};

// Lighten is spelled "light" here, so blendModeName returns "light", and blendModeFromName has to
// check "lighten" separately before scanning this table.
constexpr BlendName kBlendNames[] = {
    {"normal", BlendMode::Normal},
    {"darken", BlendMode::Darken},
    {"multiply", BlendMode::Multiply},
    {"linearBurn", BlendMode::LinearBurn},
    {"colorBurn", BlendMode::ColorBurn},
    {"light", BlendMode::Lighten},
    {"screen", BlendMode::Screen},
    {"linearDodge", BlendMode::LinearDodge},
    {"colorDodge", BlendMode::ColorDodge},
    {"overlay", BlendMode::Overlay},
    {"softLight", BlendMode::SoftLight},
    {"hardLight", BlendMode::HardLight},
    {"difference", BlendMode::Difference},
    {"exclusion", BlendMode::Exclusion},
    {"hue", BlendMode::Hue},
    {"saturation", BlendMode::Saturation},
    {"color", BlendMode::Color},
    {"luminosity", BlendMode::Luminosity},
};

// Strings, null, NaN and ±infinity all give the fallback, so every numeric field read below ends
// up with a defined finite value.
double number(const Value& v, double fallback) {
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  return fallback;
}

// A length or coordinate, within the drawable range.
double length(const Value& v, double fallback) {
  // Non-finite input is already replaced by the fallback in number, so only finite values reach
  // the clamp; for example 3e9 becomes 1e7.
  return clampCoordinate(number(v, fallback));
}

// An angle in degrees, reduced to one turn where it is larger (the picture is the same).
double degrees(const Value& v, double fallback) {
  double a = number(v, fallback);
  // fmod keeps the sign, so 450 gives 90 and -450 gives -90, while exactly 360 or -360 passes
  // through unchanged.
  return std::abs(a) > 360 ? std::fmod(a, 360) : a;
}

// Both non-string values and strings that parseColor rejects give the fallback.
Rgba colorOr(const Value& v, Rgba fallback) {
  if (v.isString())
    if (auto c = parseColor(v.asString())) return *c;
  return fallback;
}

std::vector<GradientStop> readStops(const Value& list) {
  std::vector<GradientStop> stops;
  for (const Value& s : list.asArray()) {
    GradientStop stop;
    // A stop is either a [position, colour] pair or an object with position and color keys; any
    // other entry is skipped, and a missing colour becomes transparent black.
    if (s.isArray()) {
      stop.position = number(s[0], 0);
      stop.color = colorOr(s[1], Rgba{0, 0, 0, 0});
    } else if (s.isObject()) {
      stop.position = number(s["position"], 0);
      stop.color = colorOr(s["color"], Rgba{0, 0, 0, 0});
    } else {
      continue;
    }
    // Positions outside 0..1 are pinned to the ends, for example 1.4 becomes 1.
    stop.position = std::clamp(stop.position, 0.0, 1.0);
    stops.push_back(stop);
  }
  // stable_sort keeps stops that share a position in their input order, so two stops at 0.5 give a
  // hard edge; colorAt takes the later one.
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
    return a.position < b.position;
  });
  return stops;
}

std::optional<MediaMode> mediaModeFrom(std::string_view s) {
  if (s == "fill") return MediaMode::Fill;
  if (s == "cover") return MediaMode::Cover;
  // "fit" is accepted as another spelling of contain.
  if (s == "contain" || s == "fit") return MediaMode::Contain;
  if (s == "stretch") return MediaMode::Stretch;
  if (s == "crop") return MediaMode::Crop;
  if (s == "tile") return MediaMode::Tile;
  return std::nullopt;
}

std::optional<Paint> readPaint(const Value& v) {
  Paint p;
  // A bare colour string is a solid paint with opacity 1; a string that does not parse drops the
  // paint.
  if (v.isString()) {
    auto c = parseColor(v.asString());
    if (!c) return std::nullopt;
    p.color = *c;
    return p;
  }
  if (!v.isObject()) return std::nullopt;
  const std::string& type = v["type"].asString();
  // Opacity is read and clamped for every object paint, but the solid branch resets it to 1, so
  // only gradients and media carry it.
  p.opacity = std::clamp(number(v["opacity"], 1), 0.0, 1.0);
  if (type == "solid" || type == "color") {
    auto c = v["color"].isString() ? parseColor(v["color"].asString()) : std::nullopt;
    if (!c) return std::nullopt;
    p.type = Paint::Type::Solid;
    p.color = *c;
    p.opacity = 1;
  } else if (type == "linear") {
    p.type = Paint::Type::Linear;
    // The defaults give a vertical gradient from top centre (0.5, 0) to bottom centre (0.5, 1), in
    // box-relative units.
    p.x1 = number(v["x1"], 0.5), p.y1 = number(v["y1"], 0);
    p.x2 = number(v["x2"], 0.5), p.y2 = number(v["y2"], 1);
    p.stops = readStops(v["stops"]);
  } else if (type == "radial" || type == "diamond") {
    p.type = type == "radial" ? Paint::Type::Radial : Paint::Type::Diamond;
    p.cx = number(v["cx"], 0.5), p.cy = number(v["cy"], 0.5);
    p.rx = number(v["rx"], 0.5), p.ry = number(v["ry"], 0.5);
    p.stops = readStops(v["stops"]);
  } else if (type == "conic") {
    p.type = Paint::Type::Conic;
    p.cx = number(v["cx"], 0.5), p.cy = number(v["cy"], 0.5);
    // The default of -π/2 radians starts the sweep pointing towards negative y.
    p.angle = number(v["angle"], -M_PI / 2);
    p.stops = readStops(v["stops"]);
  } else if (type == "media") {
    p.type = Paint::Type::Media;
    p.key = v["key"].asString();
    // A media paint without a key has nothing to look up, so it is dropped.
    if (p.key.empty()) return std::nullopt;
    // An unknown or missing mode falls back to Fill.
    p.mode = mediaModeFrom(v["mode"].asString()).value_or(MediaMode::Fill);
    const Value& t = v["transform"];
    if (t.isArray() && t.size() == 6) {
      // Entries that are missing or not numbers default towards the identity [1, 0, 0, 1, 0, 0].
      geometry::Affine m{number(t[0], 1), number(t[1], 0), number(t[2], 0),
                         number(t[3], 1), number(t[4], 0), number(t[5], 0)};
      // The matrix is kept only when m.inverted() converts to true; otherwise the paint has no
      // transform.
      if (m.inverted()) p.transform = m;
    }
    const Value& c = v["crop"];
    if (c.isArray() && c.size() == 4) {
      geometry::Rect r{number(c[0], 0), number(c[1], 0), number(c[2], 1), number(c[3], 1)};
      // Missing entries default to the whole image (0, 0, 1, 1); a crop with no area is ignored
      // rather than stored.
      if (r.width > 0 && r.height > 0) p.crop = r;
    }
    const Value& a = v["adjust"];
    // Each of the five adjustments defaults to 0, and mediaPattern copies the image only when at
    // least one of them is non-zero.
    for (std::size_t i = 0; i < 5; ++i) p.adjust[i] = number(a[i], 0);
    p.scale = number(v["scale"], 1);
    // Zero and negative tile scales become 1.
    if (!(p.scale > 0)) p.scale = 1;
  } else {
    return std::nullopt;
  }
  // Gradients need at least one stop, because colorAt and diamondPattern read the front and back
  // of the list.
  if (p.type != Paint::Type::Solid && p.type != Paint::Type::Media && p.stops.empty())
    return std::nullopt;
  return p;
}

Kind kindFrom(std::string_view s) {
  if (s == "group") return Kind::Group;
  if (s == "rect" || s == "rectangle") return Kind::Rect;
  if (s == "ellipse") return Kind::Ellipse;
  if (s == "polygon") return Kind::Polygon;
  if (s == "path") return Kind::Path;
  if (s == "text") return Kind::Text;
  if (s == "icon") return Kind::Icon;
  if (s == "note") return Kind::Note;
  // Any unrecognised or missing kind reads as Frame.
  return Kind::Frame;
}

LineJoin joinFrom(std::string_view s) {
  if (s == "round") return LineJoin::Round;
  if (s == "bevel") return LineJoin::Bevel;
  return LineJoin::Miter;
}

LineCap capFrom(std::string_view s) {
  if (s == "round") return LineCap::Round;
  if (s == "square") return LineCap::Square;
  return LineCap::Butt;
}

// Accepts [x, y, width, height] or an object with those keys; only a rect with positive width and
// height is returned.
std::optional<geometry::Rect> rectFrom(const Value& v) {
  if (v.isArray() && v.size() == 4) {
    geometry::Rect r{number(v[0], 0), number(v[1], 0), number(v[2], 0), number(v[3], 0)};
    if (r.width > 0 && r.height > 0) return r;
  } else if (v.isObject()) {
    geometry::Rect r{number(v["x"], 0), number(v["y"], 0), number(v["width"], 0),
                     number(v["height"], 0)};
    if (r.width > 0 && r.height > 0) return r;
  }
  return std::nullopt;
}

}  // namespace

// Converts separated forms to camel case before matching, so "linear-burn" and "linear_burn" both
// become "linearBurn". A leading separator capitalises the first letter, so "-normal" becomes
// "Normal" and matches nothing.
std::optional<BlendMode> blendModeFromName(std::string_view name) {
  std::string camel;
  bool upper = false;
  for (char c : name) {
    if (c == '-' || c == '_') {
      upper = true;
      continue;
    }
    camel.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    upper = false;
  }
  // "plusDarker" and "plusLighter" are further aliases, read as linear burn and linear dodge.
  if (camel == "lighten") return BlendMode::Lighten;
  if (camel == "plusDarker") return BlendMode::LinearBurn;
  if (camel == "plusLighter") return BlendMode::LinearDodge;
  for (const auto& b : kBlendNames)
    if (camel == b.name) return b.mode;
  return std::nullopt;
}

const char* blendModeName(BlendMode mode) {
  // Returns the first matching table name, so Lighten comes back as "light".
  for (const auto& b : kBlendNames)
    if (b.mode == mode) return b.name;
  return "normal";
}

std::vector<Paint> readPaints(const Value& paints, const Value& blends) {
  std::vector<Paint> out;
  const Array& list = paints.asArray();
  // Blend names are indexed by a paint's position in the input list, not in `out`, so a dropped
  // paint does not shift the blends of the paints after it.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto p = readPaint(list[i]);
    if (!p) continue;
    if (blends.isArray())
      p->blend = blendModeFromName(blends[i].asString()).value_or(BlendMode::Normal);
    out.push_back(*p);
  }
  return out;
}

double clampCoordinate(double v) {
  // std::clamp would let NaN through unchanged, so NaN is caught first; ±infinity clamps to
  // ±kMaxCoordinate.
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

geometry::Rect clampRect(const geometry::Rect& r) {
  return {clampCoordinate(r.x), clampCoordinate(r.y), clampCoordinate(r.width),
          clampCoordinate(r.height)};
}

geometry::Affine Layer::localTransform() const {
  using geometry::Affine;
  Affine m = Affine::translate(box.x, box.y);
  // Degrees are negated and converted to radians, so a rotation of 90 becomes -π/2.
  if (rotation != 0) m = m.after(Affine::rotate(-rotation * M_PI / 180));
  if (scale != 1) m = m.after(Affine::scale(scale, scale));
  if (flipX || flipY) {
    // Mirrored in place: about the centre of the box.
    double sx = flipX ? -1 : 1, sy = flipY ? -1 : 1;
    // The flip maps x to width − x: with a width of 100, x = 0 goes to 100 and x = 100 goes to 0,
    // so the box stays in place.
    m = m.after(Affine{sx, 0, 0, sy, flipX ? box.width : 0, flipY ? box.height : 0});
  }
  return m;
}

Layer readLayer(const Value& node, bool withChildren) {
  Layer l;
  l.sel = node["sel"].asString();
  // The "path" string wins when it is non-empty; otherwise the uid is the key.
  l.key = node["path"].isString() && !node["path"].asString().empty() ? node["path"].asString()
                                                                      : node["uid"].asString();
  l.name = node["name"].asString();
  l.synthetic = node["synthetic"].asBool();
  l.kind = kindFrom(node["kind"].asString());
  l.opacity = std::clamp(number(node["opacity"], 1), 0.0, 1.0);
  l.rotation = degrees(node["rotation"], 0);
  l.flipX = node["flipX"].asBool();
  l.flipY = node["flipY"].asBool();
  double s = number(node["scale"], 1);
  // Scales outside (0, 1e4] fall back to 1, so both 0 and 2e4 become 1.
  l.scale = s > 0 && s <= 1e4 ? s : 1;
  l.blend = blendModeFromName(node["blend"].asString()).value_or(BlendMode::Normal);

  l.fills = readPaints(node["fills"], node["fillBlends"]);
  // Stroke paints carry no per-paint blend names.
  l.stroke.paints = readPaints(node["strokes"]);
  // The width defaults to 1 only when at least one stroke paint was read; negative widths become
  // 0.
  l.stroke.width = std::max(0.0, length(node["strokeWidth"], l.stroke.paints.empty() ? 0 : 1));
  const std::string& align = node["strokeAlign"].asString();
  // "inside" and "outside" are aliases; any other value centres the stroke.
  l.stroke.align = align == "inner" || align == "inside"    ? StrokeAlign::Inner
                   : align == "outer" || align == "outside" ? StrokeAlign::Outer
                                                            : StrokeAlign::Center;
  l.stroke.join = joinFrom(node["strokeJoin"].asString());
  const Value& sides = node["strokeSides"];
  // Per-side widths are used only when exactly four are given, in top, right, bottom, left order.
  if (sides.isArray() && sides.size() == 4) {
    std::array<double, 4> w{};
    for (std::size_t i = 0; i < 4; ++i) w[i] = std::max(0.0, length(sides[i], 0));
    l.stroke.sides = w;
  }
  for (const Value& d : node["strokeDash"].asArray()) {
    // A non-number or negative entry reads as -1 and discards the whole dash, so [4, -2] gives a
    // solid stroke.
    double v = length(d, -1);
    if (v < 0) {
      l.stroke.dash.clear();
      break;
    }
    l.stroke.dash.push_back(v);
  }
  // A dash made only of zeros, such as [0, 0], is also cleared, leaving a solid stroke.
  if (std::none_of(l.stroke.dash.begin(), l.stroke.dash.end(), [](double v) { return v > 0; }))
    l.stroke.dash.clear();

  const Value& r = node["radius"];
  if (r.isArray()) {
    // With a one-element list such as [8], r[0] becomes the fallback for every index, so all four
    // corners get 8.
    for (std::size_t i = 0; i < 4; ++i)
      l.radius[i] = std::max(0.0, length(r[i], r.size() == 1 ? length(r[0], 0) : 0));
  } else if (r.isNumber()) {
    // A single number sets all four corners.
    l.radius.fill(std::max(0.0, length(r, 0)));
  }
  l.smoothing = std::clamp(number(node["cornerSmoothing"], 0), 0.0, 1.0);

  for (const Value& sh : node["shadows"].asArray()) {
    if (!sh.isObject()) continue;
    Shadow s;
    s.x = length(sh["x"], 0), s.y = length(sh["y"], 0);
    s.blur = std::max(0.0, length(sh["blur"], 0));
    s.spread = length(sh["spread"], 0);
    // The default shadow colour is black at 25% alpha, the same as the Shadow default.
    s.color = colorOr(sh["color"], Rgba{0, 0, 0, 0.25});
    s.inner = sh["inner"].asBool();
    l.shadows.push_back(s);
  }
  l.blur = std::max(0.0, length(node["blur"], 0));
  l.backgroundBlur = std::max(0.0, length(node["backgroundBlur"], 0));
  l.mask = node["mask"].asBool();
  const std::string& mt = node["maskType"].asString();
  // Any value other than "luminance" or "outline" masks by alpha.
  l.maskType = mt == "luminance" ? MaskType::Luminance
               : mt == "outline" ? MaskType::Outline
                                 : MaskType::Alpha;
  l.clip = node["clip"].asBool();
  l.reverseZ = node["reverseZ"].asBool();
  if (node["boolOp"].isString()) l.boolOp = geometry::booleanOpFromName(node["boolOp"].asString());

  // The text object is kept as a Value and passed to the text module unparsed.
  if (node["text"].isObject()) l.text = node["text"];
  const Value& g = node["glyph"];
  // A glyph needs a text string; its size is clamped to 1..kMaxCoordinate and its weight defaults
  // to 400.
  if (g.isObject() && g["text"].isString()) {
    Glyph glyph;
    glyph.family = g["family"].asString();
    glyph.size = std::clamp(number(g["size"], 24), 1.0, kMaxCoordinate);
    glyph.weight = number(g["weight"], 400);
    glyph.text = g["text"].asString();
    l.glyph = glyph;
  }
  const Value& pd = node["pathData"];
  if (pd.isObject()) {
    PathShape p;
    // d may be a single string or a list; non-string entries in the list are skipped.
    if (pd["d"].isString()) p.d.push_back(pd["d"].asString());
    for (const Value& d : pd["d"].asArray())
      if (d.isString()) p.d.push_back(d.asString());
    p.viewBox = rectFrom(pd["viewBox"]);
    p.evenOdd = pd["evenodd"].asBool();
    p.cap = capFrom(pd["cap"].asString());
    p.join = joinFrom(pd["join"].asString());
    // The marker value "none" is stored as an empty string, which PathShape treats as no marker.
    auto marker = [](const Value& m) {
      std::string s = m.asString();
      return s == "none" ? std::string() : s;
    };
    p.markerStart = marker(pd["markerStart"]);
    p.markerEnd = marker(pd["markerEnd"]);
    p.strokeOnly = pd["strokeOnly"].asBool();
    l.path = p;
  }
  // The value is clamped to 3..1000 before the int conversion truncates it, so 2.7 becomes 3 and
  // 12.9 becomes 12.
  l.sides = static_cast<int>(std::clamp(number(node["sides"], 6), 3.0, 1000.0));
  l.innerRadius = std::clamp(number(node["innerRadius"], 0), 0.0, 1.0);
  l.startAngle = degrees(node["startAngle"], 0);
  // Sweep is clamped to one turn either way rather than reduced as startAngle is, so 450 becomes
  // 360.
  l.sweepAngle = std::clamp(number(node["sweepAngle"], 360), -360.0, 360.0);

  // Each child is read with its own children, so the whole subtree is loaded; entries that are not
  // objects are skipped.
  if (withChildren)
    for (const Value& child : node["children"].asArray())
      if (child.isObject()) l.children.push_back(readLayer(child));
  return l;
}

}  // namespace vexa::draw
