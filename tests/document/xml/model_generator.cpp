/*
 * Builds random layer values for the document generator. node() makes one layer with a uid, type
 * and name, then visits each schema field the layer carries and fills about 30% of them through
 * field(). field() dispatches on the field's form to helpers for numbers, colors, paints, effects,
 * records and maps. Container layers above depth 2 get children(), which makes one layer per kind
 * by chance and places instances of remembered components through instanceOf(), which also writes
 * overrides keyed by the component's child uids. Every choice is drawn from rng_ through below,
 * chance and pick. The layer helpers share layerUids_, serial_, the parallel components_/ofs_
 * lists, inLibrary_ and library_.
 */
#include "model_generator.h"

#include <cmath>

namespace vexa::testing {

namespace {

using schema::Form;
using schema::Kind;

// The variables references point at, one per value type.
constexpr const char* kNumberVariables[] = {"$space-4", "$radius-md", "$size-lg"};
// Each name is a variable that variablesOf(false) defines, written with a leading $.
// numberOrReference and size index kNumberVariables with below(3), and color indexes this array
// with below(2), so those counts must follow the array lengths.
constexpr const char* kColorVariables[] = {"$surface", "$ink"};
// The boolean and text variables that field() and textField() reference; variablesOf(false) always
// defines show-extra as a boolean and label as a string.
constexpr const char* kBooleanVariable = "$show-extra";
constexpr const char* kTextVariable = "$label";

// Exactly 32 characters: uid() indexes it with below(32), so the string length must stay 32 (the
// array holds 33 with its terminator).
const char kAlphabet[] = "0123456789abcdefghjkmnpqrstvwxyz";

}  // namespace

// Draws 16 independent characters, giving 32^16 possible uids; nothing checks a new uid against
// earlier ones.
std::string ModelGenerator::uid() {
  std::string out;
  for (int i = 0; i < 16; ++i) out.push_back(kAlphabet[below(32)]);
  return out;
}

// Six equally likely shapes: integers 0..399, integers 0..-199, two-decimal values 0..99.99, exact
// binary fractions, a few fixed awkward values, and zero.
double ModelGenerator::number() {
  switch (below(6)) {
    case 0:
      return below(400);
    case 1:
      return -below(200);
    case 2:
      return below(10000) / 100.0;  // two decimals
    case 3:
      // For example, below(1 << 20) returning 3 and below(30) returning 2 gives ldexp(3, -2) =
      // 0.75. Each result is an integer under 2^20 scaled by a power of two, so it is exact in a
      // double.
      return std::ldexp(static_cast<double>(below(1 << 20)), -below(30));  // binary fractions
    case 4:
      // Values such as 0.1 and 1.0/3 have no exact binary form, and 1e-7 and 123456.789 sit at
      // small and large magnitudes.
      return pick(std::vector<double>{1e-7, 0.1, 1.0 / 3, 123456.789, 2.5e-5});
    default:
      return 0;
  }
}

// There are 1001 evenly spaced steps from 0 to 1 inclusive; below returning 250 gives 0.25.
double ModelGenerator::unit() {
  return below(1001) / 1000.0;
}

// 15% of the time this returns a reference instead of a literal. The library variable "$kit:base"
// is reachable only while a library is linked and not being built, so a library never references
// its own alias.
Value ModelGenerator::numberOrReference() {
  if (chance(0.15)) {
    if (!inLibrary_ && library_.isObject() && chance(0.3))
      return Value(std::string("$") + kLibraryAlias + ":base");
    // One of the three number variable names, each of which variablesOf(false) defines as a
    // number.
    return Value(kNumberVariables[below(3)]);
  }
  return Value(number());
}

// Four equal cases: a random six-digit hex color, a fixed hex that may carry an alpha pair, a
// variable reference (guarded for the library alias as in numberOrReference), or "transparent".
Value ModelGenerator::color() {
  switch (below(4)) {
    case 0: {
      static const char hex[] = "0123456789abcdef";
      std::string c = "#";
      for (int i = 0; i < 6; ++i) c.push_back(hex[below(16)]);
      return Value(c);
    }
    case 1:
      return Value(pick(std::vector<std::string>{"#ff000080", "#00000040", "#123abc"}));
    case 2:
      if (!inLibrary_ && library_.isObject() && chance(0.3))
        return Value(std::string("$") + kLibraryAlias + ":brand");
      return Value(kColorVariables[below(2)]);
    default:
      return Value("transparent");
  }
}

// The samples hold a newline, a tab, both quote marks, markup-special characters, non-ASCII text,
// leading and trailing spaces, braces, and a $-prefixed string that names no variable. A text
// format must escape or keep each of these.
std::string ModelGenerator::text() {
  static const std::vector<std::string> samples = {
      "Hello",           "Sign in",           "line one\nline two", "tab\there",
      "quotes \" and '", "a < b & c > d",     "Grüße, 東京",        "  spaced  ",
      "{braces}",        "$not-a-reference?", "ends with space "};
  return pick(samples);
}

// The field must list at least one word: below(0) would build a distribution whose maximum is
// below its minimum.
Value ModelGenerator::word(const schema::Field& f) {
  return Value(
      std::string(f.words[static_cast<std::size_t>(below(static_cast<int>(f.words.size())))]));
}

// Inside auto layout there are seven cases, elsewhere six. Plain "fill" is case 6, so it appears
// only in auto layout, while "fill(n)" can appear anywhere. Case 1 spans 1..1000.99.
Value ModelGenerator::size(bool inAutoLayout) {
  switch (below(inAutoLayout ? 7 : 6)) {
    case 0:
      return Value(static_cast<double>(1 + below(600)));
    case 1:
      return Value(below(100000) / 100.0 + 1);
    case 2:
      return Value(kNumberVariables[below(3)]);
    case 3:
      return Value("hug");
    case 4:
      return Value("hug(" + std::to_string(1 + below(300)) + ")");
    case 5:
      return Value("fill(" + std::to_string(1 + below(300)) + ")");
    default:
      return Value("fill");
  }
}

// 40% of the time this returns a bare color value instead of an object. Otherwise it builds an
// object of one of eight types, and any type may then gain opacity, enabled or blendMode.
Value ModelGenerator::paint() {
  if (chance(0.4)) return color();
  Object p;
  switch (below(8)) {
    case 0:
      p.set("type", "color");
      p.set("color", color());
      break;
    case 1: {
      p.set("type", "gradient");
      p.set("gradientType",
            pick(std::vector<std::string>{"linear", "radial", "angular", "diamond"}));
      p.set("rotation", Value(number()));
      p.set("center", Value::object({{"x", unit()}, {"y", unit()}}));
      p.set("size", Value::object({{"width", unit()}, {"height", unit()}}));
      Array stops;
      // There are 2 to 4 stops, each with an independently drawn position, so positions are
      // neither sorted nor distinct.
      for (int i = 0, n = 2 + below(3); i < n; ++i)
        stops.push_back(Value::object({{"color", color()}, {"position", unit()}}));
      p.set("colors", Value(std::move(stops)));
      break;
    }
    case 2:
      p.set("type", "image");
      p.set("url", "https://example.com/photo.png");
      p.set("mode",
            pick(std::vector<std::string>{"fill", "cover", "contain", "stretch", "crop", "tile"}));
      // 0.5 plus 0..3 gives 0.5, 1.5, 2.5 or 3.5.
      if (chance(0.5)) p.set("scale", 0.5 + below(4));
      if (chance(0.5))
        p.set("crop",
              Value::object({{"x", unit()}, {"y", unit()}, {"width", unit()}, {"height", unit()}}));
      if (chance(0.3))
        p.set("adjust", Value::object({{"exposure", unit()},
                                       {"contrast", -unit()},
                                       {"saturation", unit()},
                                       {"temperature", unit()},
                                       {"tint", unit()}}));
      break;
    case 3:
      p.set("type", "shader");
      p.set("url", "shaders/noise.frag");
      p.set("uniforms", Value::object({{"speed", 0.5}, {"tint", Value::array({1, 0.5, 0})}}));
      break;
    case 4:
      p.set("type", "lottie");
      p.set("url", "anim/spinner.json");
      p.set("name", "Spinner");
      p.set("mode", "cover");
      p.set("frame", unit());
      if (chance(0.5)) p.set("loop", false);
      if (chance(0.5)) p.set("speed", 2);
      if (chance(0.5)) p.set("colors", Value::object({{"#ff0000", "#00ff00"}}));
      if (chance(0.5)) p.set("hidden", Value::array({"Shadow"}));
      break;
    case 5:
      p.set("type", "video");
      p.set("url", "media/intro.mp4");
      p.set("mode", "contain");
      if (chance(0.5)) p.set("sound", true);
      if (chance(0.5)) p.set("loop", false);
      if (chance(0.5)) p.set("start", "settled");
      break;
    case 6:
      p.set("type", "pattern");
      p.set("source", uid());
      if (chance(0.5)) p.set("scale", 2);
      if (chance(0.5)) p.set("spacing", Value::object({{"x", 4}, {"y", 8}}));
      if (chance(0.5)) p.set("tile", "brick");
      break;
    default:
      p.set("type", "mesh_gradient");
      p.set("columns", 2);
      p.set("rows", 2);
      p.set("colors", Value::array({"#ff0000", "#00ff00", "#0000ff", "#ffffff"}));
      p.set("points", Value::array({Value::array({0, 0}), Value::array({1, 0}),
                                    Value::array({0, 1}), Value::array({1, 1})}));
      break;
  }
  if (chance(0.2)) p.set("opacity", unit());
  // enabled is either the literal false or a reference to the boolean variable.
  if (chance(0.15)) p.set("enabled", chance(0.5) ? Value(false) : Value(kBooleanVariable));
  if (chance(0.15))
    p.set("blendMode", pick(std::vector<std::string>{"multiply", "screen", "light"}));
  return Value(std::move(p));
}

// There are three shapes: a lone paint that is not in an array (1 in 4), an empty array (1 in 4),
// or an array of 1 to 3 paints (2 in 4).
Value ModelGenerator::paints() {
  switch (below(4)) {
    case 0:
      return paint();
    case 1:
      return Value(Array{});
    default: {
      Array list;
      for (int i = 0, n = 1 + below(3); i < n; ++i) list.push_back(paint());
      return Value(std::move(list));
    }
  }
}

// Five equally likely types. Blur values and radii go through fabs because number() can be
// negative, while offset and spread keep their sign.
Value ModelGenerator::effect() {
  Object e;
  switch (below(5)) {
    case 0:
      e.set("type", "shadow");
      e.set("shadowType", chance(0.5) ? "outer" : "inner");
      e.set("offset", Value::object({{"x", number()}, {"y", number()}}));
      e.set("blur", std::fabs(number()));
      e.set("spread", number());
      e.set("color", color());
      if (chance(0.3)) e.set("blendMode", "multiply");
      break;
    case 1:
      e.set("type", "blur");
      e.set("radius", std::fabs(number()));
      break;
    case 2:
      e.set("type", "background_blur");
      e.set("radius", std::fabs(number()));
      break;
    case 3:
      e.set("type", "shader");
      e.set("url", "shaders/glow.frag");
      e.set("uniforms", Value::object({{"strength", 2}}));
      break;
    default:
      e.set("type", "glass");
      e.set("frost", unit());
      e.set("lightAngle", -45);
      e.set("lightIntensity", unit());
      e.set("depth", 10);
      e.set("refraction", unit());
      e.set("dispersion", unit());
      e.set("splay", unit());
      break;
  }
  if (chance(0.2)) e.set("enabled", false);
  return Value(std::move(e));
}

Value ModelGenerator::effects() {
  // 40% of the time this returns a lone effect object. Otherwise it returns an array of 0 to 2
  // effects, so an empty array is possible.
  if (chance(0.4)) return effect();
  Array list;
  for (int i = 0, n = below(3); i < n; ++i) list.push_back(effect());
  return Value(std::move(list));
}

// Each known name gets a fixed shape with some random numbers. Any other name returns an undefined
// Value, which node() drops through isDefined().
Value ModelGenerator::record(std::string_view name) {
  if (name == "transform3d")
    return Value::object({{"rotateX", number()},
                          {"rotateY", number()},
                          {"rotateZ", number()},
                          {"translateZ", number()},
                          {"originX", unit()},
                          {"originY", unit()},
                          {"perspective", 800},
                          {"backfaceHidden", chance(0.5)}});
  if (name == "scene3d")
    return Value::object(
        {{"perspective", 1000}, {"originX", unit()}, {"originY", unit()}, {"preserve3d", true}});
  if (name == "textPath")
    return Value::object(
        {{"geometry", "M0 50 Q50 0 100 50"}, {"viewBox", Value::array({0, 0, 100, 50})}});
  return Value();
}

Value ModelGenerator::records(std::string_view name) {
  Array list;
  // There are 1 to 3 entries. For a name not listed below the loop adds nothing, so the result is
  // an empty array.
  int n = 1 + below(3);
  for (int i = 0; i < n; ++i) {
    if (name == "columns" || name == "rows") {
      std::string unitName = pick(std::vector<std::string>{"fr", "px", "auto"});
      Object track;
      // "auto" tracks carry no size; "fr" and "px" tracks get a size from 1 to 200.
      if (unitName != "auto") track.set("size", 1 + below(200));
      track.set("unit", unitName);
      list.push_back(Value(std::move(track)));
    } else if (name == "layoutGrids") {
      list.push_back(
          Value::object({{"type", pick(std::vector<std::string>{"columns", "rows", "grid"})},
                         {"count", 1 + below(12)},
                         {"gutter", below(32)},
                         {"margin", below(64)},
                         {"color", "#ff000019"}}));
    } else if (name == "guides") {
      list.push_back(Value::object({{"axis", chance(0.5) ? "x" : "y"}, {"at", number()}}));
    } else if (name == "spans") {
      Object span;
      span.set("text", text());
      if (chance(0.5)) span.set("fontWeight", "700");
      if (chance(0.3)) span.set("fontStyle", "italic");
      if (chance(0.3)) span.set("fontSize", 12 + below(20));
      if (chance(0.3)) span.set("fill", "#ff0000");
      if (chance(0.2)) span.set("underline", true);
      if (chance(0.2)) span.set("letterSpacing", 0.5);
      list.push_back(Value(std::move(span)));
    }
  }
  return Value(std::move(list));
}

// As with record(), a name without a shape here yields an undefined Value that node() leaves out.
Value ModelGenerator::map(std::string_view name) {
  if (name == "theme") return Value::object({{"mode", chance(0.5) ? "dark" : "light"}});
  if (name == "fontFeatures") return Value::object({{"liga", 0}, {"ss01", 1}});
  if (name == "fontVariations") return Value::object({{"wght", 300 + below(500)}});
  if (name == "inputs")
    return Value::object({{"title", text()}, {"count", below(10)}, {"on", chance(0.5)}});
  return Value();
}

Value ModelGenerator::textField(std::string_view name) {
  // content references the text variable 10% of the time. The other names get fixed or picked
  // strings, and any unlisted name falls back to text().
  if (name == "content") return chance(0.1) ? Value(kTextVariable) : Value(text());
  if (name == "context" || name == "href") return Value(text());
  if (name == "geometry") return Value("M0 0 L10 10 L0 10 Z");
  if (name == "fontFamily")
    return Value(pick(std::vector<std::string>{"Inter", "Roboto", "Noto Serif"}));
  if (name == "fontWeight") return Value(pick(std::vector<std::string>{"400", "700", "300"}));
  if (name == "color") return color();
  if (name == "library") return Value(pick(std::vector<std::string>{"lucide", "material"}));
  if (name == "icon") return Value(pick(std::vector<std::string>{"home", "search", "square"}));
  if (name == "scriptUri") return Value("scripts/chart.js");
  if (name == "markerStart" || name == "markerEnd") return Value("arrow");
  if (name == "textWrap") return Value("balance");
  if (name == "leadingTrim") return Value("cap");
  return Value(text());
}

// Maps a schema field to a value by its form. Children, overrides and references are not made
// here; they return undefined because node(), children() and instanceOf() build them.
Value ModelGenerator::field(const schema::Field& f, Kind kind, bool inAutoLayout) {
  switch (f.form) {
    case Form::Text:
      return textField(f.name);
    case Form::Word:
      return word(f);
    case Form::Number:
      // opacity and innerRadius stay in 0..1, and grow is a whole number from 0 to 3. Every other
      // number may also become a variable reference.
      if (f.name == "opacity" || f.name == "innerRadius") return Value(unit());
      if (f.name == "grow") return Value(static_cast<double>(below(4)));
      return numberOrReference();
    case Form::Integer:
      // An integer from 1 to 12.
      return Value(1 + below(12));
    case Form::Boolean:
      // A Boolean may reference the boolean variable (15%), but a Flag is always a literal.
      return chance(0.15) ? Value(kBooleanVariable) : Value(chance(0.5));
    case Form::Flag:
      return Value(chance(0.5));
    case Form::Size:
      return size(inAutoLayout);
    case Form::Radius:
      switch (below(4)) {
        case 0:
          return numberOrReference();
        case 1:
          return Value::array({0, 40, 0, 40});
        case 2: {
          Array four;
          for (int i = 0; i < 4; ++i)
            four.push_back(chance(0.2) ? numberOrReference() : Value(below(5) * 5));
          return Value(std::move(four));
        }
        default:
          return Value::array({12, 12, 12, 12});
      }
    case Form::Padding:
      switch (below(3)) {
        case 0:
          return numberOrReference();
        case 1:
          // Padding comes as one value, a pair, or four sides, and each entry may be a reference.
          return Value::array({numberOrReference(), numberOrReference()});
        default:
          return Value::array(
              {numberOrReference(), numberOrReference(), numberOrReference(), numberOrReference()});
      }
    case Form::StrokeWidth:
      if (chance(0.5)) return numberOrReference();
      return Value::object(
          {{"top", below(4)}, {"right", below(4)}, {"bottom", below(4)}, {"left", below(4)}});
    case Form::Numbers: {
      Array dash;
      // The list holds 0 to 3 entries from 1 to 8, so an empty list is possible.
      for (int i = 0, n = below(4); i < n; ++i) dash.push_back(1 + below(8));
      return Value(std::move(dash));
    }
    case Form::Box:
      // The box origin is always 0,0, with width and height from 1 to 100.
      return Value::array({0, 0, 1 + below(100), 1 + below(100)});
    case Form::Paints:
      return paints();
    case Form::Effects:
      return effects();
    case Form::Record:
      return record(f.name);
    case Form::Records:
      return records(f.name);
    case Form::Metadata:
      return metadata(false);
    case Form::Map:
      return map(f.name);
    case Form::Slot:
      return Value(Array{});
    case Form::Children:
    case Form::Overrides:
    case Form::Reference:
      break;  // built with the tree
  }
  (void)kind;
  return Value();
}

// Builds one layer. carries() is asked with the node as built so far, so the type and any
// booleanOp set before the loop are visible to it. Depth controls nesting, and topLevel controls
// which fields and metadata apply.
Value ModelGenerator::node(Kind kind, int depth, bool inAutoLayout, bool topLevel) {
  Object n;
  const schema::KindInfo& info = schema::kindInfo(kind);
  n.set("uid", uid());
  // Every layer uid is recorded so that anyLayer() can point links, comments and findings at real
  // layers.
  layerUids_.push_back(n.get("uid").asString());
  n.set("type", std::string(info.type));
  // serial_ is shared with instanceOf, comments and rules and only grows, so each number used in a
  // name appears once.
  n.set("name", "Layer " + std::to_string(++serial_));
  // Groups without an operation and with one are both drawn here.
  if (kind == Kind::Group && chance(0.4)) n.set("booleanOp", word(*schema::findField("booleanOp")));
  for (const schema::Field& f : schema::fields()) {
    if (!schema::carries(f, Value(n))) continue;
    // Identity, structure and the fields of older documents are not values to vary.
    if (f.name == "uid" || f.name == "id" || f.name == "type" || f.name == "name" ||
        f.name == "page" || f.name == "component" || f.name == "booleanOp" || f.name == "slot" ||
        f.kinds.empty())
      continue;
    if (topLevel && (f.name == "absolute" || f.name == "alignSelf" || f.name == "grow")) continue;
    // Every field that passes the filters above is filled with a 30% chance.
    if (!chance(0.3)) continue;
    // Metadata goes through here so that topLevel reaches it and comments can appear; field()
    // itself always asks for metadata(false).
    Value v = f.form == Form::Metadata ? metadata(topLevel) : field(f, kind, inAutoLayout);
    // Undefined results, from unknown record or map names or from tree-built forms, leave the
    // field unset.
    if (v.isDefined()) n.set(f.name, v);
  }
  // About 10% of frames are marked as slots with an empty slot list.
  if (kind == Kind::Frame && chance(0.1)) n.set("slot", Value(Array{}));
  // The runs of a text spell its content.
  if (n.contains("spans")) {
    // This runs after the field loop because spans are set there. Any content picked in the loop
    // is replaced by the span texts joined in order; for example, spans "Hi" and " there" give "Hi
    // there".
    std::string content;
    for (const Value& span : n.get("spans").asArray()) content += span["text"].asString();
    n.set("content", content);
  }
  Value made(std::move(n));
  // Children are made only for containers below depth 2. children() builds at depth + 1, so a
  // screen at 0 has children at 1, those have children at 2, and layers at depth 2 stay leaves.
  // made is passed in so children() can read the parent's layout.
  if (info.container && depth < 2) made = made.with("children", children(kind, depth, made));
  return made;
}

Value ModelGenerator::children(Kind parent, int depth, const Value& parentNode) {
  // Children count as auto layout only under a frame whose layout is something other than "none".
  bool autoLayout = parent == Kind::Frame && parentNode["layout"].asString() != "none";
  Array list;
  // One pass over every kind. Instances get 0 to 2 copies of randomly chosen remembered
  // components, and only once some exist. Each other kind appears with 90% under a depth-0 parent
  // and 35% deeper.
  for (const schema::KindInfo& k : schema::kKinds) {
    if (k.kind == Kind::Instance) {
      if (components_.empty()) continue;
      for (int i = 0, n = below(3); i < n; ++i)
        list.push_back(
            instanceOf(static_cast<std::size_t>(below(static_cast<int>(components_.size())))));
      continue;
    }
    if (!chance(depth == 0 ? 0.9 : 0.35)) continue;
    list.push_back(node(k.kind, depth + 1, autoLayout, false));
  }
  return Value(std::move(list));
}

// Overrides name layers by uid; a path may lead through a nested instance
// into its component. (A key by name is written as the path of the layer it
// finds and reads back as that layer's uids: not generated.)
Value ModelGenerator::instanceOf(std::size_t which) {
  // node() below is called at depth 3, so it never reaches children() and never appends to
  // components_, which keeps this reference valid.
  const Value& component = components_[which];
  Object n;
  n.set("uid", uid());
  layerUids_.push_back(n.get("uid").asString());
  n.set("type", "instance");
  // The same index in ofs_ holds the reference to write: the bare uid, or "kit:" + uid for a
  // library component.
  n.set("of", ofs_[which]);
  n.set("name", "Use " + std::to_string(++serial_));
  if (chance(0.5)) n.set("x", Value(number()));
  if (chance(0.3)) n.set("opacity", Value(unit()));
  if (chance(0.2)) n.set("width", size(false));
  if (chance(0.2)) n.set("fill", paints());
  if (chance(0.1)) n.set("theme", map("theme"));
  if (chance(0.1)) n.set("metadata", metadata(false));
  Object overrides;
  // Only the component's direct children are considered for overrides.
  for (const Value& child : component["children"].asArray()) {
    if (!child["uid"].isString()) continue;
    const std::string key = child["uid"].asString();
    if (child["slot"].isArray()) {
      if (chance(0.6)) {
        Array filling;
        for (int i = 0, count = 1 + below(2); i < count; ++i)
          filling.push_back(node(chance(0.5) ? Kind::Rectangle : Kind::Text, 3, true, false));
        overrides.set(key, Value::object({{"children", Value(std::move(filling))}}));
      }
      continue;
    }
    if (child["type"].asString() == "instance") {
      // A change to a layer of the nested instance's own component.
      if (chance(0.5) && child["of"].isString()) {
        // The nested instance's component is found by matching its "of" against ofs_. The key
        // joins the two uids with "/" and takes the first inner child that has a uid and is not a
        // slot.
        for (std::size_t i = 0; i < components_.size(); ++i) {
          if (ofs_[i] != child["of"].asString()) continue;
          for (const Value& inner : components_[i]["children"].asArray())
            if (inner["uid"].isString() && !inner["slot"].isArray()) {
              overrides.set(key + "/" + inner["uid"].asString(),
                            Value::object({{"opacity", unit()}}));
              break;
            }
        }
      }
      continue;
    }
    // Four equal outcomes: change opacity, swap in a new rectangle, change several fields, or
    // leave the child alone. The swap's fresh uid is not added to layerUids_.
    switch (below(4)) {
      case 0:
        overrides.set(key, Value::object({{"opacity", unit()}}));
        break;
      case 1:
        overrides.set(key, Value::object({{"uid", uid()},
                                          {"type", "rectangle"},
                                          {"name", "Swapped"},
                                          {"fill", "#00ff00"},
                                          {"width", 10},
                                          {"height", 10}}));
        break;
      case 2: {
        // A change of several fields, as the properties panel makes them.
        Object change;
        if (child["type"].asString() == "text") change.set("content", text());
        change.set("fill", paints());
        if (chance(0.5)) change.set("enabled", chance(0.5));
        if (chance(0.5)) change.set("width", size(false));
        overrides.set(key, Value(std::move(change)));
        break;
      }
      default:
        break;
    }
  }
  // This fixed key matches no generated child, so some saved documents carry an override that
  // points at nothing.
  if (chance(0.3)) overrides.set("missingtarget0001", Value::object({{"opacity", 0.5}}));
  // An instance with no overrides gets no overrides member at all.
  if (!overrides.empty()) n.set("overrides", Value(std::move(overrides)));
  return Value(std::move(n));
}

}  // namespace vexa::testing
