// What each element looks like: paints, strokes, effects, transforms and
// text, as CSS declarations (and inline SVG for shapes CSS has no box for).
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/codegen/writer.h"
#include "render/draw/color.h"
#include "render/geometry/geometry.h"

namespace vexa::codegen::detail {

namespace {

// Returns the value only when it is a finite number; NaN, infinities, strings, null and missing
// keys all give the fallback, so callers can do arithmetic on the result without further checks.
double number(const Value& v, double fallback = 0) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// Overwrites the value of the first declaration with this property, or appends one when none
// exists, so a property set twice keeps its first place in the list but takes the newest value.
void setDecl(Decls& d, std::string prop, std::string value) {
  for (Decl& x : d)
    if (x.prop == prop) {
      x.value = std::move(value);
      return;
    }
  d.push_back({std::move(prop), std::move(value)});
}

// Adds one item to a comma-separated list declaration (box-shadow, filter).
void appendTo(Decls& d, const std::string& prop, const std::string& item,
              std::string_view separator = ", ") {
  // The item goes after the separator on the first declaration with this property; for example,
  // box-shadow "a" followed by "b" becomes "a, b". The filter callers pass " " because filter
  // functions are space-separated.
  for (Decl& x : d)
    if (x.prop == prop) {
      x.value += std::string(separator) + item;
      return;
    }
  d.push_back({prop, item});
}

// The raw paints of a record as a list, bottom first.
Array rawList(const Value& v) {
  // An array is taken as it is, null or undefined gives an empty list, and any other single value
  // becomes a one-item list, so callers can compare its size with the resolved paints.
  if (v.isArray()) return v.asArray();
  if (v.isNullish()) return {};
  return Array{v};
}

// Writes each stop as its colour with the paint's opacity applied and its 0..1 offset as a
// percentage; for example, [0.25, "#f00"] becomes "<colour> 25%". A lone stop is doubled because a
// CSS gradient needs two colour stops. No stops gives an empty string.
std::string stopsCss(const Value& paint) {
  double opacity = number(paint["opacity"], 1);
  std::vector<std::string> parts;
  for (const Value& stop : paint["stops"].asArray())
    parts.push_back(colorWithOpacity(stop[1].asString(), opacity) + " " +
                    num(number(stop[0]) * 100) + "%");
  if (parts.size() == 1) parts.push_back(parts[0]);
  return join(parts, ", ");
}

// A linear gradient between two points of a box as CSS draws it: the canvas
// runs the gradient between the points in the box's pixels (lines of one
// colour square to that line), so the CSS angle is the line's own in pixels
// and each stop moves to where its point falls on CSS's gradient line (which
// runs through the centre, long enough to reach the corners). None when the
// points coincide.
std::optional<std::string> linearGradientCss(const Value& paint, double width, double height) {
  // The points are fractions of the box, scaled to pixels so that the angle is right for a box
  // that is not square.
  double x1 = number(paint["x1"]) * width, y1 = number(paint["y1"]) * height;
  double x2 = number(paint["x2"]) * width, y2 = number(paint["y2"]) * height;
  double vx = x2 - x1, vy = y2 - y1;
  double length = std::hypot(vx, vy);
  // The negated comparison also turns a NaN length into None.
  if (!(length > 1e-9) || width <= 0 || height <= 0) return std::nullopt;
  double ux = vx / length, uy = vy / length;
  // CSS angles start upwards and turn clockwise: direction (sin a, -cos a).
  double angle = std::atan2(ux, -uy);
  // The length of CSS's gradient line for this angle is |w·sin a| + |h·cos a|; for a 100×50 box
  // and a left-to-right line, a is 90° and the length is 100.
  double cssLength = std::fabs(width * std::sin(angle)) + std::fabs(height * std::cos(angle));
  // Gives the distance from the first point to the box's centre, measured along the gradient
  // direction.
  double offset = (width / 2 - x1) * ux + (height / 2 - y1) * uy;
  // Maps atan2's -180..180 range into 0..360.
  double degrees = std::fmod(angle * 180 / M_PI + 360, 360);
  double opacity = number(paint["opacity"], 1);
  std::vector<std::string> parts;
  for (const Value& stop : paint["stops"].asArray()) {
    // A stop at t lies t·length from the first point. Subtracting the offset measures it from the
    // centre, and adding 0.5 because the CSS line's middle is the centre. Example: in a 100×50 box
    // with x1 0.25 and x2 0.75 at mid-height, length is 50, offset 25 and cssLength 100, so the
    // stops land at 25% and 75%.
    double at = (number(stop[0]) * length - offset) / cssLength + 0.5;
    parts.push_back(colorWithOpacity(stop[1].asString(), opacity) + " " + num(at * 100) + "%");
  }
  // With no stops there is no gradient, and the caller falls back to the SVG picture.
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1) parts.push_back(parts[0]);
  return "linear-gradient(" + num(degrees) + "deg, " + join(parts, ", ") + ")";
}

// Splits each stop's colour, with the paint opacity applied, into an opaque hex stop-color and a
// separate stop-opacity. A colour that draw::parseColor cannot read is written unchanged with
// opacity 1.
std::string svgStops(const Value& paint) {
  double opacity = number(paint["opacity"], 1);
  std::string out;
  for (const Value& stop : paint["stops"].asArray()) {
    std::string color = colorWithOpacity(stop[1].asString(), opacity);
    auto rgba = draw::parseColor(color);
    std::string hex = rgba ? draw::toHex(rgba->withAlpha(1)) : color;
    double alpha = rgba ? rgba->a : 1;
    out += "<stop offset=\"" + num(number(stop[0])) + "\" stop-color=\"" + escapeHtml(hex) +
           "\" stop-opacity=\"" + num(alpha) + "\"/>";
  }
  return out;
}

// A percent-encoded data URL of an SVG picture.
std::string svgDataUrl(const std::string& svg) {
  // Every byte outside letters, digits and the listed punctuation becomes %XX; for example, '<'
  // becomes "%3C". The quotes and '#' of the SVG text are encoded this way too.
  std::string out = "data:image/svg+xml,";
  for (unsigned char c : svg) {
    if (std::isalnum(c) || c == ' ' || c == '=' || c == ':' || c == '/' || c == '.' || c == '-' ||
        c == ',' || c == '(' || c == ')')
      out += static_cast<char>(c);
    else {
      char hex[4];
      // Four bytes hold '%', two hex digits and the terminator.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Produces "x y blur spread colour", with "inset " in front for inner shadows. Missing numbers
// become 0px, and the blur is passed on unchanged, whereas the drop-shadow filter in effects
// halves it.
std::string shadowText(const Value& s, bool inset) {
  return std::string(inset ? "inset " : "") + px(number(s["x"])) + " " + px(number(s["y"])) + " " +
         px(number(s["blur"])) + " " + px(number(s["spread"])) + " " + s["color"].asString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Fills

void Writer::paints(const Value& n, const Value& source, const Scope& scope, Decls& d, bool text) {
  // n holds the resolved paints and source holds the record as written. The two lists are paired
  // by index only when they have equal length, so a raw paint is consulted only for the resolved
  // paint at its own position.
  const Array& fills = n["fills"].asArray();
  Array raws = rawList(source["fill"]);
  const bool rawsMatch = raws.size() == fills.size();
  // Text gets no corner radius. Four equal radii give one length, looked up through tokenOr on
  // cornerRadius; mixed radii give four lengths in list order; all zero gives nothing.
  if (!text) {
    const Array& r = n["radius"].asArray();
    if (r.size() == 4) {
      double a = number(r[0]), b = number(r[1]), c = number(r[2]), e = number(r[3]);
      if (a != 0 || b != 0 || c != 0 || e != 0) {
        if (a == b && b == c && c == e)
          d.push_back(
              {"border-radius", tokenOr(source["cornerRadius"], scope, "number", px(a), true)});
        else
          d.push_back({"border-radius", px(a) + " " + px(b) + " " + px(c) + " " + px(e)});
      }
    }
  }
  // The radius is written before this return, so a layer without fills still gets its corners.
  if (fills.empty()) return;

  // A raw paint may be a plain colour string or an object. For an object, its colour is looked up
  // only when its opacity is at least 1 (a missing opacity counts as 1); below that, the resolved
  // colour is kept.
  auto solidToken = [&](std::size_t i, const std::string& color) {
    if (!rawsMatch) return color;
    const Value& raw = raws[i];
    if (raw.isString()) return tokenOr(raw, scope, "color", color, false);
    if (raw.isObject() && number(raw["opacity"], 1) >= 1)
      return tokenOr(raw["color"], scope, "color", color, false);
    return color;
  };

  // A single solid paint needs no layers: it becomes color for text and background-color
  // otherwise.
  if (fills.size() == 1 && fills[0]["type"].asString() == "solid") {
    std::string color = solidToken(0, fills[0]["color"].asString());
    d.push_back({text ? "color" : "background-color", color});
    return;
  }

  // Layers, the top paint first as CSS lists them.
  std::vector<std::string> images, sizes, positions, repeats, blends;
  std::optional<std::string> backgroundColor;
  const Array& fillBlends = n["fillBlends"].asArray();
  bool anyBlend = false;
  // The fills are bottom first, while CSS lists the top layer first, so the loop counts down. The
  // `k-- > 0` test ends after index 0 without the unsigned index wrapping.
  for (std::size_t k = fills.size(); k-- > 0;) {
    const Value& p = fills[k];
    const std::string type = p["type"].asString();
    // A missing blend entry, or one that cssBlendMode cannot map, counts as normal.
    std::string blend = k < fillBlends.size() ? fillBlends[k].asString() : "normal";
    std::string cssBlend = cssBlendMode(blend).value_or("normal");
    // A bottom solid paint with normal blending becomes background-color, which CSS paints under
    // all images. For text, every paint becomes an image layer instead.
    if (k == 0 && type == "solid" && cssBlend == "normal" && !text) {
      backgroundColor = solidToken(0, p["color"].asString());
      continue;
    }
    // By default each layer is stretched over the box, starts at the top-left corner and is drawn
    // once.
    std::string size = "100% 100%", position = "0 0", repeat = "no-repeat";
    // When the lists do not pair up, raw is an empty Value, so every lookup on it falls back to
    // its default.
    const Value raw = rawsMatch ? raws[k] : Value();
    if (type == "solid") {
      std::string c = solidToken(k, p["color"].asString());
      // A solid paint above other layers becomes a one-colour gradient, because only the bottom of
      // the stack can be a background-color.
      images.push_back("linear-gradient(" + c + ", " + c + ")");
    } else if (type == "linear") {
      // The rotation defaults to 180. A paint with no centre or size and a rotation that is a
      // multiple of 90° needs only an angle, so the box is measured only in the other case.
      double rotation = number(raw["rotation"], 180);
      bool plain = !raw["center"].isObject() && !raw["size"].isObject() &&
                   std::fmod(std::fabs(rotation), 90) == 0;
      std::optional<geometry::Rect> box = plain ? std::nullopt : boxOf(n);
      std::optional<std::string> css =
          box ? linearGradientCss(p, box->width, box->height) : std::nullopt;
      if (plain) {
        // Normalises (360 − rotation) into 0..360: rotation 180 gives 180deg, 90 gives 270deg, and
        // -90 gives 90deg.
        double angle = std::fmod(std::fmod(360 - rotation, 360) + 360, 360);
        images.push_back("linear-gradient(" + num(angle) + "deg, " + stopsCss(p) + ")");
      } else if (css) {
        images.push_back(*css);
      } else {
        // This is the fallback when there is no box, the points coincide or there are no stops.
        // The SVG uses a 0..1 viewBox and preserveAspectRatio none, so the points stay fractions
        // of the element as it stretches.
        std::string svg =
            "<svg xmlns='http://www.w3.org/2000/svg' preserveAspectRatio='none' viewBox='0 0 1 "
            "1'><defs><linearGradient id='g' x1='" +
            num(number(p["x1"])) + "' y1='" + num(number(p["y1"])) + "' x2='" +
            num(number(p["x2"])) + "' y2='" + num(number(p["y2"])) + "'>" + svgStops(p) +
            "</linearGradient></defs><rect width='1' height='1' fill='url(#g)'/></svg>";
        images.push_back(cssUrl(svgDataUrl(svg)));
      }
    } else if (type == "radial") {
      // The radii and the centre are fractions of the box and default to 0.5, which gives "ellipse
      // 50% 50% at 50% 50%".
      images.push_back("radial-gradient(ellipse " + num(number(p["rx"], 0.5) * 100) + "% " +
                       num(number(p["ry"], 0.5) * 100) + "% at " + num(number(p["cx"], 0.5) * 100) +
                       "% " + num(number(p["cy"], 0.5) * 100) + "%, " + stopsCss(p) + ")");
    } else if (type == "conic") {
      // Normalises the negated rotation into 0..360; the default rotation of 180 gives "from
      // 180deg".
      double from = std::fmod(std::fmod(-number(raw["rotation"], 180), 360) + 360, 360);
      images.push_back("conic-gradient(from " + num(from) + "deg at " +
                       num(number(p["cx"], 0.5) * 100) + "% " + num(number(p["cy"], 0.5) * 100) +
                       "%, " + stopsCss(p) + ")");
    } else if (type == "media") {
      std::string key = p["key"].asString();
      // A mesh paint becomes a raster picture. Its entry in rasters_ carries the raw paint, the
      // href from rasterHref and the box size, which is 0 by 0 when there is no box.
      if (key.rfind("mesh:", 0) == 0) {
        std::optional<geometry::Rect> box = boxOf(n);
        std::string href = rasterHref("mesh-gradient");
        rasters_.push_back(
            RasterEntry{"mesh", "", raw, href, box ? box->width : 0, box ? box->height : 0});
        images.push_back(cssUrl(href));
      } else if (key.rfind("video:", 0) == 0) {
        // The continue skips the pushes at the end of the loop, so the size, position, repeat and
        // blend lists stay aligned with the images.
        continue;  // a video element behind the content, added by the element
      } else {
        std::string url = raw["url"].asString();
        std::string image;
        // A token for the URL is used as it is. Otherwise the href comes from imageHref, and the
        // URL is recorded in images_ only once, found by a linear scan.
        if (auto token = tokenFor(raw["url"], scope, "image", false)) {
          image = *token;
        } else {
          std::string href = imageHref(url);
          bool known = false;
          for (const ImageEntry& e : images_) known = known || e.url == url;
          if (!known) images_.push_back({url, key, href});
          image = cssUrl(href);
        }
        images.push_back(image);
        std::string mode = p["mode"].asString();
        // Pictures are centred by default, and any mode not listed below becomes cover.
        position = "center";
        if (mode == "contain") {
          size = "contain";
        } else if (mode == "stretch") {
          size = "100% 100%";
          position = "0 0";
        } else if (mode == "tile") {
          // At scale 1 the tile keeps its natural size ("auto"); a scale of 0.5 gives "50%".
          double scale = number(p["scale"], 1);
          size = scale == 1 ? "auto" : num(scale * 100) + "%";
          position = "0 0";
          repeat = "repeat";
        } else if (mode == "crop" && p["crop"].isArray()) {
          // Crop is [x, y, w, h]. Scaling by 1/w makes the cropped width fill the box, and the
          // percentage position p = x/(1 − w) puts point x of the picture at the box's left edge.
          // Example: w 0.5 and x 0.25 give a size of 200% and a position of 50%. The 1e-6 floor,
          // and the 0 used when w is at least 1, keep both divisions finite.
          double cx = number(p["crop"][0]), cy = number(p["crop"][1]);
          double cw = std::max(1e-6, number(p["crop"][2], 1)),
                 ch = std::max(1e-6, number(p["crop"][3], 1));
          size = num(100 / cw) + "% " + num(100 / ch) + "%";
          double pxp = cw < 1 ? cx / (1 - cw) * 100 : 0, pyp = ch < 1 ? cy / (1 - ch) * 100 : 0;
          position = num(pxp) + "% " + num(pyp) + "%";
        } else {
          size = "cover";
        }
        // Only a lone media paint on a non-text layer passes its opacity on, written as the
        // --paint-o custom property.
        double opacity = number(p["opacity"], 1);
        if (opacity < 1 && fills.size() == 1 && !text) setDecl(d, "--paint-o", num(opacity));
      }
    } else {
      continue;
    }
    // These four lists grow together, so each layer's size, position, repeat and blend share the
    // index of its image.
    sizes.push_back(size);
    positions.push_back(position);
    repeats.push_back(repeat);
    blends.push_back(cssBlend);
    anyBlend = anyBlend || cssBlend != "normal";
  }
  // The background-color is written even when no image layers remain.
  if (backgroundColor) d.push_back({"background-color", *backgroundColor});
  if (images.empty()) return;
  d.push_back({"background-image", join(images, ", ")});
  auto same = [](const std::vector<std::string>& v, const std::string& x) {
    return std::all_of(v.begin(), v.end(), [&](const std::string& s) { return s == x; });
  };
  // background-size is skipped only when every layer is "auto", which happens when every layer is
  // a tile at scale 1; for example, a linear-gradient layer gets "100% 100%".
  if (!same(sizes, "auto")) d.push_back({"background-size", join(sizes, ", ")});
  // background-position is left out when every layer starts at "0 0"; background-repeat is always
  // written.
  if (!same(positions, "0 0")) d.push_back({"background-position", join(positions, ", ")});
  d.push_back({"background-repeat", join(repeats, ", ")});
  if (anyBlend) d.push_back({"background-blend-mode", join(blends, ", ")});
  // For text, the layers are clipped to the glyphs and the glyph colour is made transparent; the
  // prefixed clip property comes first.
  if (text) {
    d.push_back({"-webkit-background-clip", "text"});
    d.push_back({"background-clip", "text"});
    d.push_back({"color", "transparent"});
  }
}

// Data, web and blob URLs, paths already under assets/, and every URL when no assetsFolder option
// is set are returned unchanged.
std::string Writer::imageHref(const std::string& url) {
  if (url.rfind("data:", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
      url.rfind("blob:", 0) == 0)
    return url;
  if (url.rfind("assets/", 0) == 0) return url;
  if (!options_.assetsFolder) return url;
  // Takes the text after the last '/' or '\\'.
  std::string name =
      url.substr(url.find_last_of("/\\") == std::string::npos ? 0 : url.find_last_of("/\\") + 1);
  // Each run of other characters becomes one '-' written before the next kept character, so
  // leading and trailing runs vanish. For example, "My Photo (1).png" becomes "My-Photo-1-.png".
  std::string clean;
  bool dash = false;
  for (char c : name) {
    bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    if (keep) {
      if (dash) clean += '-';
      dash = false;
      clean += c;
    } else {
      dash = true;
    }
  }
  // A name with no kept characters becomes "image".
  if (clean.empty()) clean = "image";
  // One name per image; two files of one name (from two folders, or a
  // picture of a layer) must not overwrite each other.
  auto known = imageHrefs_.find(url);
  // A URL that has been seen before gets its earlier href back, so repeated calls are stable.
  if (known != imageHrefs_.end()) return known->second;
  // The split is made at the last dot. A name that starts with its only dot, such as ".png", keeps
  // the whole name as the stem and has no extension.
  std::size_t dot = clean.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? clean : clean.substr(0, dot);
  std::string ext = stem.size() == clean.size() ? "" : clean.substr(stem.size());
  std::string file = clean;
  // Taken names are numbered from 2: photo.png, photo-2.png, photo-3.png. assetNames_ is shared by
  // every image, so the check covers all names handed out so far.
  for (int i = 2; assetNames_.count(file); ++i) file = stem + "-" + std::to_string(i) + ext;
  assetNames_.insert(file);
  // Records the href under the URL so that later calls for the same URL return it.
  return imageHrefs_[url] = "assets/" + file;
}

// ---------------------------------------------------------------------------
// Strokes

void Writer::strokes(const Value& n, const Value& source, const Scope& scope, Decls& d) {
  // Only the last stroke in the list, the top one, is drawn.
  const Array& list = n["strokes"].asArray();
  if (list.empty()) return;
  const Value& top = list.back();
  std::string color;
  // A solid colour is looked up through tokenOr only when the raw list pairs up with the resolved
  // list; the raw entry's color is used when it is an object, and the entry itself otherwise.
  if (top["type"].asString() == "solid") {
    color = top["color"].asString();
    Array raws = rawList(source["stroke"]);
    if (raws.size() == list.size()) {
      const Value& raw = raws.back();
      color = tokenOr(raw.isObject() ? raw["color"] : raw, scope, "color", color, false);
    }
  } else if (!top["stops"].asArray().empty()) {
    // A gradient stroke is drawn in its first colour: a border image would
    // take room from the content.
    color = top["stops"][0][1].asString();
  } else {
    // A stroke that is neither solid nor has stops writes nothing.
    return;
  }
  // The width defaults to 1, and zero or a negative width writes nothing.
  double w = number(n["strokeWidth"], 1);
  if (w <= 0) return;
  std::string align = n["strokeAlign"].asString();
  const Array& sides = n["strokeSides"].asArray();
  // Per-side widths take precedence over alignment and dashes. Each nonzero side is an unblurred
  // inset shadow shifted so that only that edge shows: positive y for the top, negative x for the
  // right, negative y for the bottom and positive x for the left. For example, top 2 gives "inset
  // 0 2px 0 0 colour".
  if (sides.size() == 4) {
    double t = number(sides[0]), r = number(sides[1]), b = number(sides[2]), l = number(sides[3]);
    if (t > 0) appendTo(d, "box-shadow", "inset 0 " + px(t) + " 0 0 " + color);
    if (r > 0) appendTo(d, "box-shadow", "inset " + px(-r) + " 0 0 0 " + color);
    if (b > 0) appendTo(d, "box-shadow", "inset 0 " + px(-b) + " 0 0 " + color);
    if (l > 0) appendTo(d, "box-shadow", "inset " + px(l) + " 0 0 0 " + color);
    return;
  }
  std::string width = tokenOr(source["strokeWidth"], scope, "number", px(w), true);
  bool dashed = n["strokeDash"].isArray();
  // An undashed inner stroke becomes an inset spread shadow, which takes no room from the layout;
  // a dashed stroke goes to the outline, since a box shadow cannot be dashed.
  if (align == "inner" && !dashed) {
    appendTo(d, "box-shadow", "inset 0 0 0 " + width + " " + color);
    return;
  }
  d.push_back({"outline", width + (dashed ? " dashed " : " solid ") + color});
  // The offset places the outline: inner is -w, wholly inside; outer is 0; anything else, centre
  // included, is -w/2, straddling the edge. A 4px centred stroke gets outline-offset -2px.
  double offset = align == "inner" ? -w : align == "outer" ? 0 : -w / 2;
  if (offset != 0) d.push_back({"outline-offset", px(offset)});
}

// ---------------------------------------------------------------------------
// Effects

void Writer::effects(const Value& n, Decls& d, bool dropShadow) {
  const Array& shadows = n["shadows"].asArray();
  // CSS paints the first shadow on top; the canvas draws them in list order.
  for (std::size_t k = shadows.size(); k-- > 0;) {
    const Value& s = shadows[k];
    bool inner = s["inner"].asBool();
    // Drop-shadow filters have no inset form and no spread, so inner shadows are skipped and the
    // spread is dropped; the blur is halved, and the items are joined with spaces as filter
    // functions.
    if (dropShadow) {
      if (inner) continue;
      appendTo(d, "filter",
               "drop-shadow(" + px(number(s["x"])) + " " + px(number(s["y"])) + " " +
                   px(number(s["blur"]) / 2) + " " + s["color"].asString() + ")",
               " ");
    } else {
      // Without dropShadow, inner shadows are kept as inset box shadows.
      appendTo(d, "box-shadow", shadowText(s, inner));
    }
  }
  // The layer blur is halved for blur(): 10 gives blur(5px). From 8 upward, will-change: transform
  // is also written.
  double blur = number(n["blur"]);
  if (blur > 0) {
    appendTo(d, "filter", "blur(" + px(blur / 2) + ")", " ");
    if (blur >= 8) d.push_back({"will-change", "transform"});
  }
  // The backdrop blur is the larger of backgroundBlur and the glass frost, halved, and written in
  // both prefixed and standard form.
  double backdrop = number(n["backgroundBlur"]);
  const Value& glass = n["glass"];
  if (glass.isObject()) backdrop = std::max(backdrop, number(glass["frost"]));
  if (backdrop > 0) {
    d.push_back({"-webkit-backdrop-filter", "blur(" + px(backdrop / 2) + ")"});
    d.push_back({"backdrop-filter", "blur(" + px(backdrop / 2) + ")"});
  }
  if (glass.isObject()) {
    // The light angle, in degrees, defaults to -45, and the intensity is clamped to 0..1 with a
    // default of 0.5. The highlight is an inset white shadow offset by (cos a, −sin a) px; at -45°
    // that is about 0.707px right and 0.707px down.
    double angle = number(glass["lightAngle"], -45) * M_PI / 180;
    double intensity = std::clamp(number(glass["lightIntensity"], 0.5), 0.0, 1.0);
    appendTo(d, "box-shadow",
             "inset " + px(std::cos(angle)) + " " + px(-std::sin(angle)) +
                 " 0 0 rgba(255, 255, 255, " + num(intensity) + ")");
  }
}

// ---------------------------------------------------------------------------
// Opacity, blending, turns, prototype placement

void Writer::common(const Value& n, const Value& source, const Scope& scope, Decls& d) {
  // An opacity below 1 is written both as opacity and as the --o custom property, with the same
  // value from tokenOr.
  double opacity = number(n["opacity"], 1);
  if (opacity < 1) {
    std::string o = tokenOr(source["opacity"], scope, "number", num(opacity), false);
    d.push_back({"opacity", o});
    d.push_back({"--o", o});
  }
  // mix-blend-mode is written only when cssBlendMode maps the blend name.
  if (auto blend = cssBlendMode(n["blend"].asString())) d.push_back({"mix-blend-mode", *blend});
  std::vector<std::string> transforms;
  double rotation = number(n["rotation"]);
  std::optional<geometry::Rect> box = boxOf(n);
  // The rotation is written negated, so 30 gives rotate(-30deg); together with the
  // transform-origin of 0 0 below, it turns about the top-left corner.
  if (rotation != 0) transforms.push_back("rotate(" + num(-rotation) + "deg)");
  // Flips mirror the layer in place, as the canvas does.
  if (n["flipX"].asBool()) {
    // With the origin at 0 0, scaleX(-1) alone would mirror the layer across its left edge. The
    // translation by the width, applied after the scale, moves it back over its own box. For width
    // 100, x 0 maps to 100 and x 100 maps to 0. Without a box, the translation is 0.
    transforms.push_back("translateX(" + px(box ? box->width : 0) + ")");
    transforms.push_back("scaleX(-1)");
  }
  if (n["flipY"].asBool()) {
    transforms.push_back("translateY(" + px(box ? box->height : 0) + ")");
    transforms.push_back("scaleY(-1)");
  }
  // The 3D parts replace the 2D list, with their own origin (fractions defaulting to the centre),
  // only when they are non-empty and there is no rotation or flip. Otherwise the 2D transforms are
  // written and the 3D ones are dropped.
  const Value& t3 = n["transform3d"];
  if (t3.isObject()) {
    std::vector<std::string> turn;
    if (number(t3["perspective"]) > 0)
      turn.push_back("perspective(" + px(t3["perspective"].asNumber()) + ")");
    if (number(t3["translateZ"]) != 0)
      turn.push_back("translateZ(" + px(t3["translateZ"].asNumber()) + ")");
    if (number(t3["rotateX"]) != 0)
      turn.push_back("rotateX(" + num(t3["rotateX"].asNumber()) + "deg)");
    if (number(t3["rotateY"]) != 0)
      turn.push_back("rotateY(" + num(t3["rotateY"].asNumber()) + "deg)");
    if (number(t3["rotateZ"]) != 0)
      turn.push_back("rotateZ(" + num(t3["rotateZ"].asNumber()) + "deg)");
    if (!turn.empty() && rotation == 0 && !n["flipX"].asBool() && !n["flipY"].asBool()) {
      d.push_back({"transform", join(turn, " ")});
      d.push_back({"transform-origin", num(number(t3["originX"], 0.5) * 100) + "% " +
                                           num(number(t3["originY"], 0.5) * 100) + "%"});
      transforms.clear();
    }
    // backface-visibility is written whether or not the 3D transform was used.
    if (t3["backfaceHidden"].asBool()) d.push_back({"backface-visibility", "hidden"});
  }
  // The 2D transforms pivot on the top-left corner, matching the flips' translations above.
  if (!transforms.empty()) {
    d.push_back({"transform", join(transforms, " ")});
    d.push_back({"transform-origin", "0 0"});
  }
  // scene3d sets perspective and preserve-3d on this element, for the layers inside it.
  const Value& s3 = n["scene3d"];
  if (s3.isObject()) {
    if (number(s3["perspective"]) > 0)
      d.push_back({"perspective", px(s3["perspective"].asNumber())});
    if (s3["preserve3d"].asBool()) d.push_back({"transform-style", "preserve-3d"});
  }
  // Prototype metadata is read from the record as written. The cursor is copied as it stands.
  const Value& proto = source["metadata"]["prototype"];
  if (proto["cursor"].isString()) d.push_back({"cursor", proto["cursor"].asString()});
  // An absolutely placed layer becomes fixed. Any other layer becomes sticky, at top 0 for sticky
  // or at its own y for fixed. setDecl replaces any position or top already written, and z-index
  // is always 10.
  if (proto["sticky"].asBool() || proto["fixed"].asBool()) {
    bool placed = n["abs"].asBool();
    if (placed) {
      setDecl(d, "position", "fixed");
    } else {
      setDecl(d, "position", "sticky");
      setDecl(d, "top", proto["sticky"].asBool() ? "0" : px(number(n["y"])));
    }
    d.push_back({"z-index", "10"});
  }
}

// ---------------------------------------------------------------------------
// Text

void Writer::noteFont(const std::string& family, int weight, bool italic) {
  // fontOrder_ keeps families in first-seen order. Each entry of fonts_ holds the upright weights
  // in first and the italic weights in second.
  if (!fonts_.count(family)) fontOrder_.push_back(family);
  auto& entry = fonts_[family];
  (italic ? entry.second : entry.first).insert(weight);
}

namespace {

// Without a number or "italic" in the font text, the face is weight 400, upright.
struct FontParts {
  int weight = 400;
  bool italic = false;
};

// The face is italic when "italic" (lower case) appears anywhere in the text. The weight is the
// last run of digits, so "italic 300" gives 300, italic; text with no digits keeps 400.
FontParts fontParts(const std::string& font) {
  FontParts f;
  f.italic = font.find("italic") != std::string::npos;
  for (std::size_t i = 0; i < font.size();) {
    if (std::isdigit(static_cast<unsigned char>(font[i]))) {
      std::size_t j = i;
      while (j < font.size() && std::isdigit(static_cast<unsigned char>(font[j]))) ++j;
      f.weight = std::stoi(font.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
  return f;
}

// The family is quoted with cssString and followed by a generic sans-serif fallback.
std::string familyList(const std::string& family) {
  return cssString(family) + ", sans-serif";
}

}  // namespace

// The family defaults to Inter and the size to 14, and the face is recorded with noteFont before
// any declaration is written.
void Writer::textStyle(const Value& n, const Value& source, const Scope& scope, Decls& d) {
  const Value& t = n["text"];
  std::string family = t["family"].isString() ? t["family"].asString() : "Inter";
  FontParts font = fontParts(t["font"].asString());
  double size = number(t["size"], 14);
  noteFont(family, font.weight, font.italic);
  d.push_back({"font-family", familyList(family)});
  // Families with an entry in context_.fontFiles also get font-optical-sizing: none.
  if (context_.fontFiles.count(family)) d.push_back({"font-optical-sizing", "none"});
  d.push_back({"font-size", tokenOr(source["fontSize"], scope, "number", px(size), true)});
  // Weight 400 and the upright style are left out.
  if (font.weight != 400) d.push_back({"font-weight", std::to_string(font.weight)});
  if (font.italic) d.push_back({"font-style", "italic"});
  const Array& spans = t["spans"].asArray();
  // An explicit line height is written as a unitless number, exactly as given.
  if (t["lineHeight"].isNumber()) {
    d.push_back({"line-height", num(t["lineHeight"].asNumber())});
  } else if (std::optional<geometry::Rect> box = boxOf(n)) {
    // The line height the canvas used, so that the page's lines fall where
    // the design's do; only when every run has the block's own size.
    bool oneSize = std::all_of(spans.begin(), spans.end(), [&](const Value& s) {
      return !s["size"].isNumber() || s["size"].asNumber() == size;
    });
    // Lists and paragraph spacing are left out, since textContent writes them as separate blocks.
    bool blocks = t["list"].isString() || number(t["paragraphSpacing"]) > 0;
    if (oneSize && !blocks && box->height > 0) {
      std::string content = t["content"].asString();
      double lines = 1;
      // Auto-growing text has one line per newline plus one. Other text estimates its line count
      // as the box height over 1.2 times the size, rounded, with a minimum of 1. Example: height
      // 48 and size 14 give 48/16.8 ≈ 2.86, so 3 lines and a ratio of 48/3/14 ≈ 1.14.
      if (t["growth"].asString() == "auto")
        lines = 1 + static_cast<double>(std::count(content.begin(), content.end(), '\n'));
      else
        lines = std::max(1.0, js::round(box->height / (size * 1.2)));
      double ratio = box->height / lines / size;
      // Ratios outside 0.6..3 are not written.
      if (ratio >= 0.6 && ratio <= 3) d.push_back({"line-height", num(ratio)});
    }
  }
  double spacing = number(t["letterSpacing"]);
  if (spacing != 0)
    d.push_back(
        {"letter-spacing", tokenOr(source["letterSpacing"], scope, "number", px(spacing), true)});
  std::string align = t["align"].asString();
  // Left alignment, the CSS default, and an empty value are left out.
  if (!align.empty() && align != "left") d.push_back({"text-align", align});
  // The case comes from the record as written; any value other than upper, lower or title writes
  // nothing.
  std::string textCase = source["textCase"].asString();
  if (textCase == "upper") d.push_back({"text-transform", "uppercase"});
  if (textCase == "lower") d.push_back({"text-transform", "lowercase"});
  if (textCase == "title") d.push_back({"text-transform", "capitalize"});
  if (t["wrap"].asString() == "balance") d.push_back({"text-wrap", "balance"});
  // Cap leading trim trims both ends of the text box to the cap height and alphabetic baseline.
  if (t["leadingTrim"].asString() == "cap") d.push_back({"text-box", "trim-both cap alphabetic"});
  if (source["hangingPunctuation"].asBool()) d.push_back({"hanging-punctuation", "first last"});
  std::vector<std::string> deco;
  if (t["underline"].asBool()) deco.push_back("underline");
  if (t["strike"].asBool()) deco.push_back("line-through");
  if (!deco.empty()) d.push_back({"text-decoration", join(deco, " ")});
  std::vector<std::string> features, variations;
  // Each tag becomes a quoted string of its letters and digits; for example, tag "wght" with value
  // 650 gives "\"wght\" 650".
  auto tagText = [](const Value& tag) {
    // OpenType tags are four letters or digits; anything else is not written.
    std::string out;
    for (char c : tag.asString())
      if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return "\"" + out + "\"";
  };
  for (const Value& f : t["features"].asArray())
    features.push_back(tagText(f["tag"]) + " " + num(number(f["value"])));
  for (const Value& v : t["variations"].asArray())
    variations.push_back(tagText(v["tag"]) + " " + num(number(v["value"])));
  if (!features.empty()) d.push_back({"font-feature-settings", join(features, ", ")});
  if (!variations.empty()) d.push_back({"font-variation-settings", join(variations, ", ")});
  // Auto-growing text keeps every line unwrapped (pre); other text wraps but keeps its spaces and
  // newlines (pre-wrap).
  d.push_back({"white-space", t["growth"].asString() == "auto" ? "pre" : "pre-wrap"});
  // List text is indented to leave room for the item markers.
  if (t["list"].isString()) d.push_back({"padding-left", "1.4em"});
  // A line clamp needs the -webkit-box display together with the vertical orient and overflow
  // hidden. Because it sets display, it takes precedence over the vertical alignment below.
  double maxLines = number(t["maxLines"]);
  if (maxLines > 0) {
    d.push_back({"display", "-webkit-box"});
    d.push_back({"-webkit-box-orient", "vertical"});
    d.push_back({"-webkit-line-clamp", num(maxLines)});
    d.push_back({"overflow", "hidden"});
  } else if (t["growth"].asString() == "fixed" &&
             (t["valign"].asString() == "middle" || t["valign"].asString() == "bottom")) {
    // Fixed-size text aligned to the middle or bottom becomes a flex column, centred or pushed to
    // the end.
    d.push_back({"display", "flex"});
    d.push_back({"flex-direction", "column"});
    d.push_back({"justify-content", t["valign"].asString() == "middle" ? "center" : "flex-end"});
  }
  // Only a solid top stroke outlines the glyphs, with a width that defaults to 1.
  const Array& strokeList = n["strokes"].asArray();
  if (!strokeList.empty() && strokeList.back()["type"].asString() == "solid")
    d.push_back({"-webkit-text-stroke",
                 px(number(n["strokeWidth"], 1)) + " " + strokeList.back()["color"].asString()});
  // Runs with their own family or font are recorded too. A run with a family but no font uses the
  // block's weight and style.
  for (const Value& s : spans) {
    if (s["family"].isString() || s["font"].isString()) {
      FontParts sf = s["font"].isString() ? fontParts(s["font"].asString()) : font;
      noteFont(s["family"].isString() ? s["family"].asString() : family, sf.weight, sf.italic);
    }
  }
}

// The cases are checked in order (list, paragraph spacing, empty content, runs, plain text), and
// the first that applies returns.
std::string Writer::textContent(const Value& n) {
  const Value& t = n["text"];
  std::string content = t["content"].asString();
  // Splits on '\n' and keeps empty lines: "a\n" gives ["a", ""], and "" gives [""].
  auto lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
      std::size_t end = content.find('\n', start);
      // On the last line, npos as the length takes the rest of the string.
      out.push_back(content.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  };
  // Escapes the text first, then writes each newline as <br>.
  auto withBreaks = [](const std::string& text) {
    std::string escaped = escapeHtml(text), out;
    for (char c : escaped) out += c == '\n' ? std::string("<br>") : std::string(1, c);
    return out;
  };
  // A list returns one <li> per line.
  if (t["list"].isString()) {
    std::string out;
    for (const std::string& line : lines()) out += "<li>" + escapeHtml(line) + "</li>";
    return out;
  }
  double ps = number(t["paragraphSpacing"]);
  // Each line becomes a block with a bottom margin; an empty line gets &nbsp; so that it keeps its
  // height.
  if (ps > 0) {
    std::string out;
    for (const std::string& line : lines())
      out += "<span style=\"display: block; margin-bottom: " + px(ps) + "\">" +
             (line.empty() ? std::string("&nbsp;") : escapeHtml(line)) + "</span>";
    return out;
  }
  // Empty content becomes a zero-width space, so the element still holds one line of text.
  if (content.empty()) return "&#8203;";
  const Array& spans = t["spans"].asArray();
  if (!spans.empty()) {
    std::string out;
    // Each run's own properties become an inline style, escaped because it sits inside an
    // attribute. A font always writes both weight and style, so a run can return to 400 or upright
    // inside a bold or italic block.
    for (const Value& s : spans) {
      std::vector<std::string> style;
      if (s["family"].isString())
        style.push_back("font-family: " + familyList(s["family"].asString()));
      if (s["font"].isString()) {
        FontParts f = fontParts(s["font"].asString());
        style.push_back("font-weight: " + std::to_string(f.weight));
        style.push_back(std::string("font-style: ") + (f.italic ? "italic" : "normal"));
      }
      if (s["size"].isNumber()) style.push_back("font-size: " + px(s["size"].asNumber()));
      if (s["letterSpacing"].isNumber())
        style.push_back("letter-spacing: " + px(s["letterSpacing"].asNumber()));
      if (s["lineHeight"].isNumber())
        style.push_back("line-height: " + num(s["lineHeight"].asNumber()));
      if (s["color"].isString()) style.push_back("color: " + s["color"].asString());
      std::vector<std::string> deco;
      if (s["underline"].asBool()) deco.push_back("underline");
      if (s["strike"].asBool()) deco.push_back("line-through");
      if (!deco.empty()) style.push_back("text-decoration: " + join(deco, " "));
      std::string text = withBreaks(s["text"].asString());
      // Runs with no properties of their own become bare spans.
      if (style.empty())
        out += "<span>" + text + "</span>";
      else
        out += "<span style=\"" + escapeHtml(join(style, "; ")) + "\">" + text + "</span>";
    }
    return out;
  }
  // Plain content has only its newlines turned into <br>.
  return withBreaks(content);
}

// ---------------------------------------------------------------------------
// Icons and shapes

std::string Writer::iconContent(const Value& n, Decls& d, std::vector<std::string>& extraClasses) {
  // The colour defaults to #111111 and is overridden by each solid fill in turn, so the last one
  // wins.
  const Value& glyph = n["glyph"];
  std::string color = "#111111";
  for (const Value& p : n["fills"].asArray())
    if (p["type"].asString() == "solid") color = p["color"].asString();
  // The icon is centred in its box with flexbox.
  d.push_back({"display", "flex"});
  d.push_back({"align-items", "center"});
  d.push_back({"justify-content", "center"});
  // A glyph icon is a character of an icon font, recorded as upright with a weight that defaults
  // to 400. Families whose names begin with "Material Symbols" are flagged and get an extra class
  // made with slug.
  if (glyph.isObject()) {
    std::string family = glyph["family"].asString();
    int weight = static_cast<int>(number(glyph["weight"], 400));
    noteFont(family, weight, false);
    d.push_back({"font-family", cssString(family)});
    d.push_back({"font-size", px(number(glyph["size"], 24))});
    if (weight != 400) d.push_back({"font-weight", std::to_string(weight)});
    d.push_back({"line-height", "1"});
    d.push_back({"color", color});
    if (family.rfind("Material Symbols", 0) == 0) {
      materialUsed_ = true;
      materialFamilies_.insert(family);
      extraClasses.push_back(slug(family));
    }
    // The glyph text is escaped as element content.
    return escapeHtml(glyph["text"].asString());
  }
  // A path icon is drawn in a 24-unit viewBox with stroke="currentColor". The color declaration
  // takes the first stroke, given as a string or as an object with a color, and falls back to the
  // fill colour; the stroke width defaults to 2 viewBox units.
  const Value& pd = n["pathData"];
  std::string strokeColor = color;
  if (!n["strokes"].asArray().empty()) {
    const Value& s = n["strokes"][0];
    strokeColor = s.isString() ? s.asString() : s["color"].asString();
  }
  d.push_back({"color", strokeColor});
  std::string paths;
  for (const Value& part : pd["d"].asArray())
    paths += "<path d=\"" + escapeHtml(part.asString()) + "\"/>";
  return "<svg viewBox=\"0 0 24 24\" width=\"100%\" height=\"100%\" fill=\"none\" "
         "stroke=\"currentColor\" stroke-width=\"" +
         num(number(n["strokeWidth"], 2)) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" + paths + "</svg>";
}

std::string Writer::svgShape(const Value& n, const Value& source, const Scope& scope) {
  (void)source;
  (void)scope;
  // Ellipses and polygons are built in the box's own pixels, from 0 0 to w h, and both are 0 when
  // there is no box.
  std::optional<geometry::Rect> box = boxOf(n);
  double w = box ? box->width : 0, h = box ? box->height : 0;
  std::string kind = n["kind"].asString();
  std::string viewBox = "0 0 " + num(w) + " " + num(h);
  std::vector<std::string> ds;
  bool evenodd = false, nonScaling = false;
  std::string cap, join;
  // The ellipse path takes an inner radius and an arc, with a sweep that defaults to 360. The
  // even-odd rule leaves the inner hole unfilled.
  if (kind == "ellipse") {
    geometry::Path p = geometry::ellipsePath(geometry::Rect{0, 0, w, h}, number(n["innerRadius"]),
                                             number(n["startAngle"]), number(n["sweepAngle"], 360));
    ds.push_back(geometry::toSvgPath(p));
    evenodd = true;
  } else if (kind == "polygon") {
    // A polygon rounds its corners with the first radius and has 6 sides by default.
    double radius = n["radius"].asArray().empty() ? 0 : number(n["radius"][0]);
    geometry::Path p = geometry::polygonPath(geometry::Rect{0, 0, w, h},
                                             static_cast<int>(number(n["sides"], 6)), radius);
    ds.push_back(geometry::toSvgPath(p));
  } else {
    // Other shapes bring their own path strings and, when pathData.viewBox has four numbers, their
    // own viewBox. Because preserveAspectRatio none stretches them, their strokes are marked
    // non-scaling so the width stays in screen pixels.
    const Value& pd = n["pathData"];
    for (const Value& part : pd["d"].asArray()) ds.push_back(part.asString());
    const Array& vb = pd["viewBox"].asArray();
    if (vb.size() == 4)
      viewBox = num(number(vb[0])) + " " + num(number(vb[1])) + " " + num(number(vb[2])) + " " +
                num(number(vb[3]));
    evenodd = pd["evenodd"].asBool();
    cap = pd["cap"].asString();
    join = pd["join"].asString();
    nonScaling = true;
  }
  // Only the top fill is used. A gradient gets a new id from the svgIds_ counter, so several
  // shapes on one page do not share ids. The gradient coordinates are in SVG's default
  // bounding-box units, that is, fractions of the shape. Any other paint type leaves the fill as
  // none.
  std::string defs, fill = "none";
  const Array& fills = n["fills"].asArray();
  if (!fills.empty()) {
    const Value& p = fills.back();
    std::string type = p["type"].asString();
    if (type == "solid") {
      fill = p["color"].asString();
    } else if (type == "linear" || type == "radial") {
      std::string id = "g" + std::to_string(++svgIds_);
      if (type == "linear")
        defs = "<linearGradient id=\"" + id + "\" x1=\"" + num(number(p["x1"])) + "\" y1=\"" +
               num(number(p["y1"])) + "\" x2=\"" + num(number(p["x2"])) + "\" y2=\"" +
               num(number(p["y2"])) + "\">" + svgStops(p) + "</linearGradient>";
      else
        defs = "<radialGradient id=\"" + id + "\" cx=\"" + num(number(p["cx"], 0.5)) + "\" cy=\"" +
               num(number(p["cy"], 0.5)) + "\" r=\"" + num(number(p["rx"], 0.5)) + "\">" +
               svgStops(p) + "</radialGradient>";
      defs = "<defs>" + defs + "</defs>";
      fill = "url(#" + id + ")";
    }
  }
  std::string stroke;
  const Array& strokeList = n["strokes"].asArray();
  // Only a solid top stroke is drawn. Cap and join are written only when they differ from SVG's
  // defaults (butt and miter), and the dash values become a space-separated stroke-dasharray.
  if (!strokeList.empty() && strokeList.back()["type"].asString() == "solid") {
    stroke = " stroke=\"" + escapeHtml(strokeList.back()["color"].asString()) +
             "\" stroke-width=\"" + num(number(n["strokeWidth"], 1)) + "\"";
    if (nonScaling) stroke += " vector-effect=\"non-scaling-stroke\"";
    if (!cap.empty() && cap != "butt") stroke += " stroke-linecap=\"" + cap + "\"";
    if (!join.empty() && join != "miter") stroke += " stroke-linejoin=\"" + join + "\"";
    if (n["strokeDash"].isArray()) {
      std::vector<std::string> dash;
      for (const Value& v : n["strokeDash"].asArray()) dash.push_back(num(number(v)));
      stroke += " stroke-dasharray=\"" + detail::join(dash, " ") + "\"";
    }
  }
  std::string paths;
  // Every path gets the same fill, fill rule and stroke.
  for (const std::string& d : ds)
    paths += "<path d=\"" + escapeHtml(d) + "\" fill=\"" + escapeHtml(fill) + "\"" +
             (evenodd ? " fill-rule=\"evenodd\"" : "") + stroke + "/>";
  // The viewBox is stretched to the element's size, and overflow is visible so that strokes on the
  // edge are not clipped.
  return "<svg viewBox=\"" + viewBox +
         "\" preserveAspectRatio=\"none\" width=\"100%\" height=\"100%\" style=\"display: block; "
         "overflow: visible\">" +
         defs + paths + "</svg>";
}

}  // namespace vexa::codegen::detail
