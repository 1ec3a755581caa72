// Fill, Stroke and effect elements. Every paint and effect is written in its
// readable form only when that form reads back to the same record; anything
// else travels whole in an Extra, so nothing is lost to the vocabulary's limits.
#include <cmath>

#include "document/xml/convert_internal.h"

namespace vexa::xml::detail {

namespace {

// Writes the attributes of one record and keeps, beside the element, the record
// the element should read back as (defaults the writer leaves out removed).
class RecordWriter {
 public:
  // expected_ starts as the whole record: every field no helper writes stays expected, so the
  // readback differs and writePaints or writeEffects falls back to an Extra.
  RecordWriter(Element& e, const Value& record, const References& refs)
      : e_(e), expected_(record.asObject()), refs_(refs), record_(record) {}

  const Value& get(std::string_view key) const { return record_[key]; }
  void drop(std::string_view key) { expected_.erase(key); }
  void expect(std::string_view key, Value v) { expected_.set(key, std::move(v)); }

  // When writeNumber gives no text, no attribute is written while the key stays expected, which
  // forces the Extra.
  void number(std::string_view key, std::string_view attr) {
    const Value& v = record_[key];
    if (v.isUndefined()) return;
    if (auto text = writeNumber(v, refs_)) e_.set(attr, *text);
  }
  // Written only when different from `skip` (a default the reader restores by absence).
  void numberUnless(std::string_view key, std::string_view attr, double skip) {
    const Value& v = record_[key];
    // e.g. scale 1 writes nothing and leaves scale out of the expected record, so the reader's
    // missing scale still matches.
    if (v.isNumber() && v.asNumber() == skip) {
      drop(key);
      return;
    }
    number(key, attr);
  }
  void string(std::string_view key, std::string_view attr) {
    const Value& v = record_[key];
    if (v.isUndefined()) return;
    if (auto text = writeString(v, refs_)) e_.set(attr, *text);
  }
  void boolean(std::string_view key, std::string_view attr) {
    const Value& v = record_[key];
    if (v.isUndefined()) return;
    if (auto text = writeBool(v, refs_)) e_.set(attr, *text);
  }
  // Mirrors RecordReader::common: enabled is "visible" and blendMode is "blend" through the blend
  // mapping.
  void common() {
    boolean("enabled", "visible");
    number("opacity", "opacity");
    const Value& blend = record_["blendMode"];
    if (blend.isString()) e_.set("blend", blendToFile(blend.asString()));
  }
  Value expected() const { return Value(expected_); }

 private:
  Element& e_;
  Object expected_;
  const References& refs_;
  const Value& record_;
};

// Sets a key only for attributes present on the element, so an absent attribute leaves the key
// unset.
class RecordReader {
 public:
  RecordReader(const Element& e, const References& refs) : e_(e), refs_(refs) {}
  void number(std::string_view attr, std::string_view key) {
    if (const std::string* s = e_.attribute(attr)) out_.set(key, readNumber(*s, refs_));
  }
  void string(std::string_view attr, std::string_view key) {
    if (const std::string* s = e_.attribute(attr)) out_.set(key, readString(*s, refs_));
  }
  void boolean(std::string_view attr, std::string_view key) {
    if (const std::string* s = e_.attribute(attr)) out_.set(key, readBool(*s, refs_));
  }
  void common() {
    boolean("visible", "enabled");
    number("opacity", "opacity");
    if (const std::string* b = e_.attribute("blend")) out_.set("blendMode", blendFromFile(*b));
  }
  Object& out() { return out_; }

 private:
  const Element& e_;
  const References& refs_;
  Object out_;
};

Element uniformElement(const std::string& name, const Value& v) {
  Element u;
  u.tag = "Uniform";
  u.set("name", name);
  // Only a non-empty array of numbers uses "nums"; empty arrays and anything else go through
  // fieldElement, whose attributes and children are moved onto the Uniform.
  bool numbers = v.isArray() && v.size() > 0;
  for (const auto& item : v.asArray()) numbers = numbers && item.isNumber();
  if (numbers) {
    std::string text;
    for (const auto& item : v.asArray()) {
      if (!text.empty()) text += ' ';
      text += formatNumber(item.asNumber());
    }
    u.set("nums", text);
    return u;
  }
  Element f = fieldElement(v, nullptr);
  for (auto& a : f.attributes) u.set(a.first, a.second);
  u.children = std::move(f.children);
  return u;
}

Value readUniforms(const Element& e) {
  Object uniforms;
  for (const auto& c : e.children) {
    if (c.isText() || c.tag != "Uniform") continue;
    const std::string* name = c.attribute("name");
    if (!name) continue;
    if (const std::string* nums = c.attribute("nums")) {
      Array list;
      // A piece that does not parse reads as 0; Uniform elements without a name are skipped.
      for (const auto& piece : splitSpaces(*nums)) list.push_back(parseNumber(piece).value_or(0));
      uniforms.set(*name, Value(std::move(list)));
    } else {
      uniforms.set(*name, readField(c));
    }
  }
  return Value(std::move(uniforms));
}

void writeUniforms(Element& e, RecordWriter& w, const Value& uniforms) {
  if (!uniforms.isObject()) return;
  // Undefined uniforms are skipped while the whole object stays expected, leaving the readback
  // comparison to decide.
  for (const auto& [name, v] : uniforms.asObject())
    if (v.isDefined()) e.add(uniformElement(name, v));
  w.expect("uniforms", uniforms);
}

std::string fourNumbers(const Value& list, std::size_t count) {
  // Returns "" unless the list is an array of exactly count numbers; with count 6, [1,0,0,1,0,0]
  // gives six formatted numbers joined by spaces.
  if (!list.isArray() || list.size() != count) return "";
  std::string text;
  for (const auto& v : list.asArray()) {
    if (!v.isNumber()) return "";
    if (!text.empty()) text += ' ';
    text += formatNumber(v.asNumber());
  }
  return text;
}

Element writePaintForm(std::string_view tag, const Value& paint, const PaintContext& ctx,
                       Value& expected) {
  Element e;
  e.tag = std::string(tag);
  // A plain string paint is written as a color element holding just that colour, which readPaint
  // turns back into the string.
  if (paint.isString()) {
    e.set("kind", "color");
    if (auto c = writeString(paint, ctx.refs)) e.set("color", *c);
    expected = paint;
    return e;
  }
  RecordWriter w(e, paint, ctx.refs);
  const std::string type = paint["type"].asString();
  w.common();
  if (type == "color") {
    e.set("kind", "color");
    w.string("color", "color");
    // A colour record with nothing else reads back as the plain colour.
    if (paint.size() == 2 && paint.has("color")) {
      expected = paint["color"];
      return e;
    }
  } else if (type == "gradient") {
    e.set("kind", "gradient");
    w.string("gradientType", "type");
    w.number("rotation", "angle");
    const Value& center = paint["center"];
    if (center.isObject()) {
      if (auto x = writeNumber(center["x"], ctx.refs)) e.set("cx", *x);
      if (auto y = writeNumber(center["y"], ctx.refs)) e.set("cy", *y);
    }
    const Value& size = paint["size"];
    if (size.isObject()) {
      if (auto x = writeNumber(size["width"], ctx.refs)) e.set("rw", *x);
      if (auto y = writeNumber(size["height"], ctx.refs)) e.set("rh", *y);
    }
    // Each stop becomes a Stop child; readPaint rebuilds them in order as position and color.
    for (const auto& stop : paint["colors"].asArray()) {
      Element s;
      s.tag = "Stop";
      if (auto at = writeNumber(stop["position"], ctx.refs)) s.set("at", *at);
      if (auto c = writeString(stop["color"], ctx.refs)) s.set("color", *c);
      e.add(std::move(s));
    }
  } else if (type == "image") {
    e.set("kind", "image");
    w.string("url", "src");
    w.string("mode", "fit");
    const Value& crop = paint["crop"];
    if (crop.isObject()) {
      auto x = writeNumber(crop["x"], ctx.refs), y = writeNumber(crop["y"], ctx.refs);
      auto cw = writeNumber(crop["width"], ctx.refs), ch = writeNumber(crop["height"], ctx.refs);
      // Crop is written only when all four numbers convert; otherwise it stays expected but
      // unwritten, forcing the Extra.
      if (x && y && cw && ch) {
        e.set("crop-x", *x);
        e.set("crop-y", *y);
        e.set("crop-w", *cw);
        e.set("crop-h", *ch);
      }
    }
    w.numberUnless("scale", "scale", 1);
    std::string transform = fourNumbers(paint["transform"], 6);
    if (!transform.empty()) e.set("transform", transform);
    const Value& adjust = paint["adjust"];
    if (adjust.isObject()) {
      Object kept;
      // Zero adjustments are left out of both the element and the expected record; only the other
      // values are kept.
      for (const char* k : {"exposure", "contrast", "saturation", "temperature", "tint"}) {
        const Value& v = adjust[k];
        if (v.isUndefined()) continue;
        if (v.isNumber() && v.asNumber() == 0) continue;
        if (auto text = writeNumber(v, ctx.refs)) e.set(k, *text);
        kept.set(k, v);
      }
      // An adjustment of all zeroes reads back as none at all.
      if (kept.empty())
        w.drop("adjust");
      else
        w.expect("adjust", Value(std::move(kept)));
    }
  } else if (type == "shader") {
    e.set("kind", "shader");
    w.string("url", "src");
    writeUniforms(e, w, paint["uniforms"]);
  } else if (type == "lottie") {
    e.set("kind", "lottie");
    w.string("url", "src");
    w.string("name", "name");
    w.string("mode", "fit");
    w.number("frame", "frame");
    const Value& in = paint["in"];
    // An in point at or below 0 and an out point at or above 1 are left out of both element and
    // expected record.
    if (in.isNumber() && in.asNumber() <= 0)
      w.drop("in");
    else
      w.number("in", "in");
    const Value& out = paint["out"];
    if (out.isNumber() && out.asNumber() >= 1)
      w.drop("out");
    else
      w.number("out", "out");
    const Value& loop = paint["loop"];
    // loop true is left out, false is written as "false"; a non-bool loop stays expected, so the
    // readback differs.
    if (loop.isBool() && loop.asBool())
      w.drop("loop");
    else if (loop.isBool())
      e.set("loop", "false");
    w.numberUnless("speed", "speed", 1);
    const Value& colors = paint["colors"];
    for (const auto& [from, to] : colors.asObject()) {
      Element r;
      r.tag = "Recolor";
      r.set("from", from);
      if (auto t = writeString(to, ctx.refs)) r.set("to", *t);
      e.add(std::move(r));
    }
    for (const auto& name : paint["hidden"].asArray()) {
      Element h;
      h.tag = "Hide";
      h.set("name", name.asString());
      e.add(std::move(h));
    }
  } else if (type == "video") {
    e.set("kind", "video");
    w.string("url", "src");
    w.string("name", "name");
    w.string("mode", "fit");
    const Value& frame = paint["frame"];
    // A frame at or below 0 is left out; sound false is left out and true is written, as readPaint
    // reads only "true" as true.
    if (frame.isNumber() && frame.asNumber() <= 0)
      w.drop("frame");
    else
      w.number("frame", "frame");
    const Value& loop = paint["loop"];
    if (loop.isBool() && loop.asBool())
      w.drop("loop");
    else if (loop.isBool())
      e.set("loop", "false");
    const Value& sound = paint["sound"];
    if (sound.isBool() && !sound.asBool())
      w.drop("sound");
    else if (sound.isBool())
      e.set("sound", "true");
    // Only a start of "settled" is written; any other start stays expected and sends the paint to
    // an Extra.
    if (paint["start"].isString() && paint["start"].asString() == "settled")
      e.set("start", "settled");
  } else if (type == "pattern") {
    e.set("kind", "pattern");
    const Value& source = paint["source"];
    if (source.isString()) {
      // The source is normalised by wellFormedUid and the expected record updated to match, so the
      // normalised uid passes the comparison.
      std::string uid = ctx.wellFormedUid(source.asString());
      e.set("source", uid);
      w.expect("source", Value(uid));
    }
    w.numberUnless("scale", "scale", 1);
    const Value& spacing = paint["spacing"];
    if (spacing.isObject()) {
      Object kept;
      for (auto [key, attr] : {std::pair{"x", "gap-x"}, std::pair{"y", "gap-y"}}) {
        const Value& v = spacing[key];
        // A zero gap on an axis is omitted from both; a spacing with no kept axis reads back as
        // none.
        if (v.isNumber() && v.asNumber() == 0) continue;
        if (auto text = writeNumber(v, ctx.refs)) e.set(attr, *text);
        if (v.isDefined()) kept.set(key, v);
      }
      if (kept.empty())
        w.drop("spacing");
      else
        w.expect("spacing", Value(std::move(kept)));
    }
    const Value& tile = paint["tile"];
    // A tile of "grid" is left out of both element and expected record.
    if (tile.isString() && tile.asString() == "grid")
      w.drop("tile");
    else
      w.string("tile", "tile");
  } else if (type == "mesh_gradient") {
    e.set("kind", "mesh");
    w.number("columns", "cols");
    w.number("rows", "rows");
    const Array& points = paint["points"].asArray();
    const Array& colors = paint["colors"].asArray();
    // A point is either an [x, y] array or an object with position and handles; colours pair with
    // points by index.
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Value& p = points[i];
      Element mp;
      mp.tag = "MeshPoint";
      const Value& pos = p.isArray() ? p : p["position"];
      if (auto x = writeNumber(pos[0], ctx.refs)) mp.set("x", *x);
      if (auto y = writeNumber(pos[1], ctx.refs)) mp.set("y", *y);
      if (i < colors.size())
        if (auto c = writeString(colors[i], ctx.refs)) mp.set("color", *c);
      if (p.isObject()) {
        for (auto [key, side] :
             {std::pair{"leftHandle", "left"}, std::pair{"rightHandle", "right"},
              std::pair{"topHandle", "top"}, std::pair{"bottomHandle", "bottom"}}) {
          const Value& h = p[key];
          if (!h.isArray()) continue;
          Element handle;
          handle.tag = "Handle";
          handle.set("side", side);
          if (auto x = writeNumber(h[0], ctx.refs)) handle.set("x", *x);
          if (auto y = writeNumber(h[1], ctx.refs)) handle.set("y", *y);
          mp.add(std::move(handle));
        }
      }
      e.add(std::move(mp));
    }
    // Colours beyond the points follow as MeshColor elements, which readPaint appends after the
    // point colours.
    for (std::size_t i = points.size(); i < colors.size(); ++i) {
      Element mc;
      mc.tag = "MeshColor";
      if (auto c = writeString(colors[i], ctx.refs)) mc.set("color", *c);
      e.add(std::move(mc));
    }
  } else {
    e.set("kind", "unknown");  // never reads back the same: goes to Extra below
  }
  expected = w.expected();
  return e;
}

}  // namespace

// A record the readable form could not carry; a bare value travels as "value".
Value unwrapExtra(const Element& extra) {
  Value record = readExtra(extra);
  // A record whose only field is "value" is the wrapper writePaints and writeEffects give to
  // non-object values, so the bare value is returned.
  if (record.size() == 1 && record.has("value")) return record["value"];
  return record;
}

Value readPaint(const Element& e, const References& refs) {
  // An Extra child wins over every attribute; a missing kind reads as color.
  if (const Element* extra = e.child("Extra")) return unwrapExtra(*extra);
  const std::string kind = e.attribute("kind") ? *e.attribute("kind") : "color";
  RecordReader r(e, refs);
  Object& out = r.out();
  if (kind == "color") {
    // Only a colour and nothing else: the plain colour string.
    if (e.attributes.size() <= 2 && e.has("color") && e.children.empty())
      return readString(*e.attribute("color"), refs);
    out.set("type", "color");
    r.common();
    r.string("color", "color");
    return Value(std::move(out));
  }
  if (kind == "gradient") {
    out.set("type", "gradient");
    r.common();
    r.string("type", "gradientType");
    r.number("angle", "rotation");
    if (e.has("cx") || e.has("cy")) {
      Object c;
      if (auto* s = e.attribute("cx")) c.set("x", readNumber(*s, refs));
      if (auto* s = e.attribute("cy")) c.set("y", readNumber(*s, refs));
      out.set("center", Value(std::move(c)));
    }
    if (e.has("rw") || e.has("rh")) {
      Object c;
      if (auto* s = e.attribute("rw")) c.set("width", readNumber(*s, refs));
      if (auto* s = e.attribute("rh")) c.set("height", readNumber(*s, refs));
      out.set("size", Value(std::move(c)));
    }
    Array stops;
    for (const auto& c : e.children) {
      if (c.isText() || c.tag != "Stop") continue;
      Object stop;
      if (auto* s = c.attribute("color")) stop.set("color", readString(*s, refs));
      if (auto* s = c.attribute("at")) stop.set("position", readNumber(*s, refs));
      stops.push_back(Value(std::move(stop)));
    }
    // colors is set whenever there is a stop, so an empty list is not invented for a gradient
    // without stops.
    if (!stops.empty() || e.child("Stop")) out.set("colors", Value(std::move(stops)));
    return Value(std::move(out));
  }
  if (kind == "image") {
    out.set("type", "image");
    r.common();
    r.string("src", "url");
    r.string("fit", "mode");
    // Crop is read only when crop-w is present; missing parts default to x 0, y 0, width 1, height
    // 1.
    if (e.has("crop-w")) {
      auto num = [&](const char* a, double fallback) {
        const std::string* s = e.attribute(a);
        return s ? readNumber(*s, refs) : Value(fallback);
      };
      out.set("crop", Value::object({{"x", num("crop-x", 0)},
                                     {"y", num("crop-y", 0)},
                                     {"width", num("crop-w", 1)},
                                     {"height", num("crop-h", 1)}}));
    }
    r.number("scale", "scale");
    if (const std::string* t = e.attribute("transform")) {
      Array m;
      // A transform piece that does not parse reads as 0.
      for (const auto& piece : splitSpaces(*t)) m.push_back(parseNumber(piece).value_or(0));
      out.set("transform", Value(std::move(m)));
    }
    Object adjust;
    for (const char* k : {"exposure", "contrast", "saturation", "temperature", "tint"})
      if (const std::string* s = e.attribute(k)) adjust.set(k, readNumber(*s, refs));
    if (!adjust.empty()) out.set("adjust", Value(std::move(adjust)));
    return Value(std::move(out));
  }
  if (kind == "shader") {
    out.set("type", "shader");
    r.common();
    r.string("src", "url");
    if (e.child("Uniform")) out.set("uniforms", readUniforms(e));
    return Value(std::move(out));
  }
  if (kind == "lottie") {
    out.set("type", "lottie");
    r.common();
    r.string("src", "url");
    r.string("name", "name");
    r.string("fit", "mode");
    r.number("frame", "frame");
    r.number("in", "in");
    r.number("out", "out");
    // Any loop value except "false" reads as true.
    if (const std::string* loop = e.attribute("loop")) out.set("loop", *loop != "false");
    r.number("speed", "speed");
    Object colors;
    Array hidden;
    for (const auto& c : e.children) {
      if (c.isText()) continue;
      if (c.tag == "Recolor" && c.has("from"))
        colors.set(*c.attribute("from"), readString(c.has("to") ? *c.attribute("to") : "", refs));
      if (c.tag == "Hide" && c.has("name")) hidden.push_back(Value(*c.attribute("name")));
    }
    if (!colors.empty()) out.set("colors", Value(std::move(colors)));
    if (!hidden.empty()) out.set("hidden", Value(std::move(hidden)));
    return Value(std::move(out));
  }
  if (kind == "video") {
    out.set("type", "video");
    r.common();
    r.string("src", "url");
    r.string("name", "name");
    r.string("fit", "mode");
    r.number("frame", "frame");
    if (const std::string* loop = e.attribute("loop")) out.set("loop", *loop != "false");
    if (const std::string* sound = e.attribute("sound")) out.set("sound", *sound == "true");
    if (const std::string* start = e.attribute("start")) out.set("start", *start);
    return Value(std::move(out));
  }
  if (kind == "pattern") {
    out.set("type", "pattern");
    r.common();
    if (const std::string* s = e.attribute("source")) out.set("source", *s);
    r.number("scale", "scale");
    if (e.has("gap-x") || e.has("gap-y")) {
      Object spacing;
      if (auto* s = e.attribute("gap-x")) spacing.set("x", readNumber(*s, refs));
      if (auto* s = e.attribute("gap-y")) spacing.set("y", readNumber(*s, refs));
      out.set("spacing", Value(std::move(spacing)));
    }
    r.string("tile", "tile");
    return Value(std::move(out));
  }
  if (kind == "mesh") {
    out.set("type", "mesh_gradient");
    r.common();
    r.number("cols", "columns");
    r.number("rows", "rows");
    Array points, colors;
    for (const auto& c : e.children) {
      if (c.isText()) continue;
      if (c.tag == "MeshPoint") {
        // Missing x or y coordinates read as 0.
        Value pos = Value::array({c.has("x") ? readNumber(*c.attribute("x"), refs) : Value(0),
                                  c.has("y") ? readNumber(*c.attribute("y"), refs) : Value(0)});
        Object handles;
        for (const auto& h : c.children) {
          if (h.isText() || h.tag != "Handle" || !h.has("side")) continue;
          Value xy = Value::array({h.has("x") ? readNumber(*h.attribute("x"), refs) : Value(0),
                                   h.has("y") ? readNumber(*h.attribute("y"), refs) : Value(0)});
          handles.set(*h.attribute("side") + "Handle", xy);
        }
        // A point without handles is a plain [x, y] array; with handles it is an object with
        // position plus side + "Handle" keys, e.g. side "left" gives "leftHandle".
        if (handles.empty()) {
          points.push_back(pos);
        } else {
          Object p;
          p.set("position", pos);
          for (const auto& [k, v] : handles) p.set(k, v);
          points.push_back(Value(std::move(p)));
        }
        // Point colours and MeshColor colours are gathered in element order into one list.
        if (c.has("color")) colors.push_back(readString(*c.attribute("color"), refs));
      } else if (c.tag == "MeshColor" && c.has("color")) {
        colors.push_back(readString(*c.attribute("color"), refs));
      }
    }
    if (!points.empty()) out.set("points", Value(std::move(points)));
    if (!colors.empty()) out.set("colors", Value(std::move(colors)));
    return Value(std::move(out));
  }
  // A kind this version does not know: keep what the element says.
  out.set("type", kind);
  r.common();
  return Value(std::move(out));
}

std::vector<Element> writePaints(std::string_view tag, const Value& paints,
                                 const PaintContext& ctx) {
  std::vector<Element> out;
  // Each paint is written in readable form, read back and compared as canonical JSON with what the
  // writer expects; on any difference the element becomes a color element holding the whole paint
  // in an Extra, which readPaint checks before kind.
  auto one = [&](const Value& paint) {
    Value expected;
    Element e = writePaintForm(tag, paint, ctx, expected);
    if (canonicalJson(readPaint(e, ctx.refs)) != canonicalJson(expected)) {
      e = Element();
      e.tag = std::string(tag);
      e.set("kind", "color");
      e.add(extraElement(paint.isObject() ? paint : Value::object({{"value", paint}})));
    }
    out.push_back(std::move(e));
  };
  // A single defined value is written like a one-item list; an undefined one writes nothing.
  if (paints.isArray())
    for (const auto& p : paints.asArray()) one(p);
  else if (paints.isDefined())
    one(paints);
  return out;
}

bool isEffectElement(std::string_view tag) {
  return tag == "Shadow" || tag == "Blur" || tag == "BackdropBlur" || tag == "ShaderEffect" ||
         tag == "Glass";
}

Value readEffect(const Element& e, const References& refs) {
  if (const Element* extra = e.child("Extra")) return unwrapExtra(*extra);
  RecordReader r(e, refs);
  Object& out = r.out();
  // shadowType is always set, and "inner" only when inner is "true"; blend is read only on Shadow.
  if (e.tag == "Shadow") {
    out.set("type", "shadow");
    r.boolean("visible", "enabled");
    const std::string* inner = e.attribute("inner");
    out.set("shadowType", inner && *inner == "true" ? "inner" : "outer");
    if (e.has("x") || e.has("y")) {
      Object offset;
      // With only one of x and y present, the other coordinate reads as 0.
      offset.set("x", e.has("x") ? readNumber(*e.attribute("x"), refs) : Value(0));
      offset.set("y", e.has("y") ? readNumber(*e.attribute("y"), refs) : Value(0));
      out.set("offset", Value(std::move(offset)));
    }
    r.number("blur", "blur");
    r.number("spread", "spread");
    r.string("color", "color");
    if (const std::string* b = e.attribute("blend")) out.set("blendMode", blendFromFile(*b));
  } else if (e.tag == "Blur" || e.tag == "BackdropBlur") {
    out.set("type", e.tag == "Blur" ? "blur" : "background_blur");
    r.boolean("visible", "enabled");
    r.number("r", "radius");
  } else if (e.tag == "ShaderEffect") {
    out.set("type", "shader");
    r.boolean("visible", "enabled");
    r.string("src", "url");
    if (e.child("Uniform")) out.set("uniforms", readUniforms(e));
  } else if (e.tag == "Glass") {
    out.set("type", "glass");
    r.boolean("visible", "enabled");
    r.number("frost", "frost");
    r.number("light-angle", "lightAngle");
    r.number("light", "lightIntensity");
    r.number("depth", "depth");
    r.number("refraction", "refraction");
    r.number("dispersion", "dispersion");
    r.number("splay", "splay");
  }
  return Value(std::move(out));
}

std::vector<Element> writeEffects(const Value& effects, const References& refs) {
  std::vector<Element> out;
  // Effects go through the same readback check, falling back to a Blur element holding the whole
  // effect in an Extra.
  auto one = [&](const Value& effect) {
    Element e;
    RecordWriter w(e, effect, refs);
    const std::string type = effect["type"].asString();
    w.boolean("enabled", "visible");
    if (type == "shadow") {
      e.tag = "Shadow";
      const Value& st = effect["shadowType"];
      if (st.isString() && st.asString() == "inner") e.set("inner", "true");
      // readEffect always sets shadowType, so a missing one is expected back as "outer".
      if (st.isUndefined()) w.expect("shadowType", "outer");
      const Value& offset = effect["offset"];
      if (offset.isObject()) {
        // A missing coordinate is written and expected as 0, matching the reader's default.
        auto x = writeNumber(offset["x"].isDefined() ? offset["x"] : Value(0), refs);
        auto y = writeNumber(offset["y"].isDefined() ? offset["y"] : Value(0), refs);
        if (x) e.set("x", *x);
        if (y) e.set("y", *y);
        w.expect("offset",
                 Value::object({{"x", offset["x"].isDefined() ? offset["x"] : Value(0)},
                                {"y", offset["y"].isDefined() ? offset["y"] : Value(0)}}));
      }
      w.number("blur", "blur");
      w.number("spread", "spread");
      w.string("color", "color");
      if (effect["blendMode"].isString())
        e.set("blend", blendToFile(effect["blendMode"].asString()));
    } else if (type == "blur" || type == "background_blur") {
      e.tag = type == "blur" ? "Blur" : "BackdropBlur";
      w.number("radius", "r");
    } else if (type == "shader") {
      e.tag = "ShaderEffect";
      w.string("url", "src");
      writeUniforms(e, w, effect["uniforms"]);
    } else if (type == "glass") {
      e.tag = "Glass";
      w.number("frost", "frost");
      w.number("lightAngle", "light-angle");
      w.number("lightIntensity", "light");
      w.number("depth", "depth");
      w.number("refraction", "refraction");
      w.number("dispersion", "dispersion");
      w.number("splay", "splay");
    }
    // An unknown type leaves the tag empty and goes straight to the Extra.
    if (e.tag.empty() || canonicalJson(readEffect(e, refs)) != canonicalJson(w.expected())) {
      e = Element();
      e.tag = "Blur";
      e.add(extraElement(effect.isObject() ? effect : Value::object({{"value", effect}})));
    }
    out.push_back(std::move(e));
  };
  if (effects.isArray())
    for (const auto& fx : effects.asArray()) one(fx);
  else if (effects.isDefined())
    one(effects);
  return out;
}

}  // namespace vexa::xml::detail
