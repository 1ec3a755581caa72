// Model paints, strokes and effects as the renderer takes them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/draw/color.h"
#include "render/scene/build_internal.h"

namespace vexa::scene::detail {
namespace {

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

bool isUrlWithScheme(const std::string& s) {
  for (const char* scheme :
       {"http://", "https://", "data:", "blob:", "asset:", "vexafile:", "file://"})
    if (s.rfind(scheme, 0) == 0) return true;
  return false;
}

bool isAssetName(const std::string& s) {
  // "assets/", 12 lower-case hex digits, a dot and an extension.
  if (s.rfind("assets/", 0) != 0 || s.size() < 7 + 12 + 2) return false;
  for (std::size_t i = 7; i < 19; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i])) ||
        std::isupper(static_cast<unsigned char>(s[i])))
      return false;
  return s[19] == '.';
}

// Letters, digits and "/-_.~" pass through; every other byte, including each byte of a multibyte
// character, becomes %XX with upper-case hex, so "a b" → "a%20b"; buf holds '%', two digits and
// the NUL.
std::string percentEncodePath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Backslashes become slashes and a path starting with '/' is returned unchanged; otherwise
// segments of the document's directory and of the relative path are joined, dropping "." and empty
// ones, with ".." removing one segment but never going above the root: "/home/u/doc.vexa" with
// "../img/a.png" gives "/home/img/a.png".
std::string joinRelative(const std::string& documentPath, const std::string& relative) {
  std::string rel = relative;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (!rel.empty() && rel[0] == '/') return rel;
  std::string dir = documentPath.substr(
      0, documentPath.find_last_of('/') == std::string::npos ? 0 : documentPath.find_last_of('/'));
  std::vector<std::string> parts;
  auto push = [&](const std::string& p) {
    std::size_t s = 0;
    // Using <= takes the segment after the last slash too.
    while (s <= p.size()) {
      std::size_t e = p.find('/', s);
      if (e == std::string::npos) e = p.size();
      std::string seg = p.substr(s, e - s);
      if (seg == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!seg.empty() && seg != ".") {
        parts.push_back(seg);
      }
      s = e + 1;
    }
  };
  push(dir);
  push(rel);
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out;
}

// Only a non-empty string other than the normal or pass-through spellings counts as a blend; any
// other string is passed on unchecked.
std::optional<std::string> blendName(const Value& v) {
  if (!v.isString()) return std::nullopt;
  const std::string& s = v.asString();
  if (s.empty() || s == "normal" || s == "pass-through" || s == "passThrough") return std::nullopt;
  return s;
}

Value stopsOf(const Context& c, const Value& colors) {
  std::vector<std::pair<double, std::string>> stops;
  const Value items = c.resolve(colors);  // named: a loop over a temporary's member dangles
  for (const Value& stop : items.asArray()) {
    // A bare colour string, and an object stop without a position, sit at 0 when no stop precedes
    // them and at 1 otherwise; positions are held to 0–1.
    if (stop.isString()) {
      stops.emplace_back(stops.empty() ? 0 : 1, colorText(stop));
      continue;
    }
    stops.emplace_back(clamp01(numberOr(stop["position"], stops.empty() ? 0 : 1)),
                       colorText(stop["color"]));
  }
  // The stable sort keeps input order among equal positions, so ["red", "blue", "green"] gives red
  // at 0, then blue and green both at 1 in that order.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Array out;
  for (const auto& [p, col] : stops) out.push_back(Value::array({p, col}));
  return Value(std::move(out));
}

// One model paint as a scene paint; undefined when it is dropped.
Value scenePaint(const Context& c, const Value& raw) {
  Value p = c.resolve(raw);
  // A plain string is a solid colour as written, and an empty one is dropped; its opacity cannot
  // be folded since it has none.
  if (p.isString()) {
    if (p.asString().empty()) return {};
    return Value::object({{"type", "solid"}, {"color", p.asString()}});
  }
  if (!p.isObject()) return {};
  // A paint without "enabled" stays; only a present, falsy value drops it.
  if (p.has("enabled") && !truthy(p["enabled"], true)) return {};
  const std::string& type = p["type"].asString();
  double opacity = clamp01(numberOr(p["opacity"], 1));
  if (type == "color" || type.empty()) {
    std::string color = colorText(p["color"]);
    // A colour parseColor cannot read, such as hsl text, keeps its text and loses the paint's
    // opacity, because the solid paint carries no opacity field.
    if (opacity < 1) {
      // A paint's own opacity is folded into its colour's alpha, so that a half
      // opaque paint draws half opaque.
      if (auto rgba = draw::parseColor(color))
        color = draw::toHex(rgba->withAlpha(rgba->a * opacity));
    }
    return Value::object({{"type", "solid"}, {"color", color}});
  }
  if (type == "gradient") {
    // Any gradient type other than radial, diamond, angular or conic is drawn as linear; rotation
    // defaults to 180 and centre and size to (0.5, 0.5) and 1 × 1.
    std::string g = p["gradientType"].isString() ? p["gradientType"].asString() : "linear";
    double rotation = numberOr(p["rotation"], 180);
    double cx = numberOr(p["center"]["x"], 0.5), cy = numberOr(p["center"]["y"], 0.5);
    double sw = numberOr(p["size"]["width"], 1), sh = numberOr(p["size"]["height"], 1);
    Value stops = stopsOf(c, p["colors"]);
    if (g == "radial" || g == "diamond") {
      // Radii are half the size, so the default 1 × 1 gives rx = ry = 0.5.
      return Value::object({{"type", g},
                            {"cx", cx},
                            {"cy", cy},
                            {"rx", sw / 2},
                            {"ry", sh / 2},
                            {"stops", stops},
                            {"opacity", opacity}});
    }
    if (g == "angular" || g == "conic") {
      // The start angle is (−rotation − 90) degrees in radians, so the default rotation of 180
      // gives −270°, about −4.712.
      double angle = (-rotation - 90) * M_PI / 180;
      return Value::object({{"type", "conic"},
                            {"cx", cx},
                            {"cy", cy},
                            {"angle", angle},
                            {"stops", stops},
                            {"opacity", opacity}});
    }
    // Endpoints lie at the centre ± (−sin a, −cos a) × height/2, so width does not affect a linear
    // gradient; rotation 180 gives (0.5, 0) to (0.5, 1), top to bottom.
    double a = rotation * M_PI / 180, dx = -std::sin(a), dy = -std::cos(a), half = sh / 2;
    return Value::object({{"type", "linear"},
                          {"x1", cx - dx * half},
                          {"y1", cy - dy * half},
                          {"x2", cx + dx * half},
                          {"y2", cy + dy * half},
                          {"stops", stops},
                          {"opacity", opacity}});
  }
  if (type == "image") {
    // An image without a URL is dropped; mode defaults to "fill", a transform is kept only as six
    // numbers, crop defaults to 0, 0, 1, 1 and the five adjustments to 0.
    std::string url = textOf(p["url"]);
    if (url.empty()) return {};
    Object m{{"type", "media"}, {"key", mediaKey(c, url)}};
    m.set("mode", p["mode"].isString() ? p["mode"] : Value("fill"));
    m.set("opacity", opacity);
    if (p["transform"].isArray() && p["transform"].size() == 6) m.set("transform", p["transform"]);
    const Value& crop = p["crop"];
    if (crop.isObject())
      m.set("crop", Value::array({numberOr(crop["x"], 0), numberOr(crop["y"], 0),
                                  numberOr(crop["width"], 1), numberOr(crop["height"], 1)}));
    const Value& adj = p["adjust"];
    if (adj.isObject())
      m.set("adjust", Value::array({numberOr(adj["exposure"], 0), numberOr(adj["contrast"], 0),
                                    numberOr(adj["saturation"], 0), numberOr(adj["temperature"], 0),
                                    numberOr(adj["tint"], 0)}));
    if (p.has("scale")) m.set("scale", numberOr(p["scale"], 1));
    // Recording the key in the root's media set tells the caller which media this root needs.
    c.root->media.insert(m.get("key").asString());
    return Value(std::move(m));
  }
  // Pictures this renderer cannot make itself get their derived key, so equal
  // inputs share one entry; they are marked unreadable and draw nothing.
  std::string prefix = type == "mesh_gradient" ? "mesh" : type;
  // Any other unknown type is dropped rather than keyed.
  if (prefix != "shader" && prefix != "video" && prefix != "pattern" && prefix != "lottie" &&
      prefix != "mesh")
    return {};
  Array inputs;
  // The key is built from the values of all fields except type, enabled, opacity and blendMode, so
  // two paints differing only in those share one media entry.
  for (const auto& [k, v] : p.asObject())
    if (k != "type" && k != "enabled" && k != "opacity" && k != "blendMode") inputs.push_back(v);
  std::string key = prefix + ":" + toJson(Value(std::move(inputs)));
  c.root->media.insert(key);
  return Value::object({{"type", "media"},
                        {"key", key},
                        {"mode", p["mode"].isString() ? p["mode"] : Value("fill")},
                        {"opacity", opacity}});
}

}  // namespace

std::string mediaKey(const Context& c, const std::string& url) {
  if (isUrlWithScheme(url)) return url;
  if (isAssetName(url)) return "asset:" + url;
  if (c.input->documentPath.empty()) return url;
  return "vexafile://localhost" + percentEncodePath(joinRelative(c.input->documentPath, url));
}

Value scenePaints(const Context& c, const Value& paintOrList, Value* blends) {
  Value list = c.resolve(paintOrList);
  // A single paint is wrapped as a one-item list; null or undefined gives an empty list.
  Array items = list.isArray() ? list.asArray()
                               : (list.isDefined() && !list.isNull() ? Array{list} : Array{});
  Array out, modes;
  bool anyBlend = false;
  for (const Value& item : items) {
    Value p = scenePaint(c, item);
    // Dropped paints add no blend entry, so modes stays index-aligned with out.
    if (p.isUndefined()) continue;
    auto mode = item.isObject() ? blendName(c.resolve(item["blendMode"])) : std::nullopt;
    anyBlend = anyBlend || mode.has_value();
    modes.push_back(mode ? Value(*mode) : Value("normal"));
    out.push_back(std::move(p));
  }
  // Blends are written only when some paint has a non-normal mode; otherwise the caller's value is
  // left undefined and no blend list is emitted.
  if (blends && anyBlend) *blends = Value(std::move(modes));
  return Value(std::move(out));
}

void addPaints(const Context& c, const Value& node, Object& out, bool fills, bool strokes) {
  if (fills) {
    Value blends;
    Value list = scenePaints(c, node["fill"], &blends);
    out.set("fills", list);
    if (blends.isDefined()) out.set("fillBlends", blends);
  }
  // Strokes are always set, empty when not asked for; width, alignment, join and dash are set only
  // when at least one stroke paint survives.
  if (!strokes) {
    out.set("strokes", Value(Array{}));
    return;
  }
  Value list = scenePaints(c, node["stroke"], nullptr);
  out.set("strokes", list);
  if (list.asArray().empty()) return;
  Value width = c.field(node, "strokeWidth");
  double w = 1;
  if (width.isObject()) {
    // Missing sides count as 0 and the widest side is the stroke width; strokeSides is added only
    // when sides differ, so {1, 2, 1, 2} gives width 2 with sides [1, 2, 1, 2].
    double sides[4] = {numberOr(c.resolve(width["top"]), 0), numberOr(c.resolve(width["right"]), 0),
                       numberOr(c.resolve(width["bottom"]), 0),
                       numberOr(c.resolve(width["left"]), 0)};
    w = std::max({sides[0], sides[1], sides[2], sides[3]});
    if (!(sides[0] == sides[1] && sides[1] == sides[2] && sides[2] == sides[3]))
      out.set("strokeSides", Value::array({sides[0], sides[1], sides[2], sides[3]}));
  } else {
    // A single width defaults to 1 and negatives become 0.
    w = std::max(0.0, numberOr(width, 1));
  }
  out.set("strokeWidth", w);
  std::string align = textOf(c.field(node, "strokeAlignment"));
  // Alignment other than inner or outer is centre; a join other than round or bevel is left unset.
  out.set("strokeAlign", align == "inner" || align == "outer" ? align : "center");
  std::string join = textOf(c.field(node, "strokeLinejoin"));
  if (join == "round" || join == "bevel") out.set("strokeJoin", join);
  Value dash = c.field(node, "strokeDash");
  if (dash.isArray()) {
    bool positive = false, negative = false;
    Array d;
    for (const Value& v : dash.asArray()) {
      double n = numberOr(c.resolve(v), 0);
      positive = positive || n > 0;
      negative = negative || n < 0;
      d.push_back(n);
    }
    // A dash is kept only when some entry is positive and none is negative, so [4, 0] is kept
    // while [0, 0] and [4, -2] are dropped.
    if (positive && !negative) out.set("strokeDash", Value(std::move(d)));
  }
}

void addEffects(const Context& c, const Value& node, Object& out) {
  Value list = c.field(node, "effect");
  // The effect may be a list or one object; entries whose enabled field is falsy are skipped, and
  // a missing enabled counts as on.
  Array items = list.isArray() ? list.asArray() : (list.isObject() ? Array{list} : Array{});
  Array shadows;
  double blur = 0, backdrop = 0;
  for (const Value& raw : items) {
    Value e = c.resolve(raw);
    if (!e.isObject() || !truthy(e["enabled"], true)) continue;
    const std::string& type = e["type"].asString();
    if (type == "shadow" || type == "drop_shadow") {
      Value offset = e["offset"];
      // An offset may be an [x, y] array or an {x, y} object, each coordinate defaulting to 0.
      double x = offset.isArray() ? numberOr(offset[0], 0) : numberOr(offset["x"], 0);
      double y = offset.isArray() ? numberOr(offset[1], 0) : numberOr(offset["y"], 0);
      shadows.push_back(
          Value::object({{"x", x},
                         {"y", y},
                         {"blur", std::max(0.0, numberOr(e["blur"], 0))},
                         {"spread", numberOr(e["spread"], 0)},
                         {"color", e.has("color") ? colorText(e["color"]) : "#00000040"},
                         {"inner", textOf(e["shadowType"]) == "inner"}}));
    } else if (type == "blur") {
      // Blur radii default to 4 for layer blur and 8 for background blur; the largest across
      // entries is kept, and starting from 0 keeps a negative radius at 0.
      blur = std::max(blur, numberOr(e["radius"], 4));
    } else if (type == "background_blur") {
      backdrop = std::max(backdrop, numberOr(e["radius"], 8));
    } else if (type == "glass") {
      // Each glass entry overwrites the previous one, so the last enabled glass wins.
      out.set("glass", Value::object({{"frost", numberOr(e["frost"], 0)},
                                      {"lightAngle", numberOr(e["lightAngle"], -45)},
                                      {"lightIntensity", numberOr(e["lightIntensity"], 0.5)},
                                      {"depth", numberOr(e["depth"], 10)},
                                      {"refraction", numberOr(e["refraction"], 0)},
                                      {"dispersion", numberOr(e["dispersion"], 0)},
                                      {"splay", numberOr(e["splay"], 0)}}));
    }
  }
  if (!shadows.empty()) out.set("shadows", Value(std::move(shadows)));
  // Both blur fields are always written, 0 when there is none, while shadows appear only when any
  // exist.
  out.set("blur", blur);
  out.set("backgroundBlur", backdrop);
}

}  // namespace vexa::scene::detail
