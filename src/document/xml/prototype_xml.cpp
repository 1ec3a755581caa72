// Prototype links, scroll behaviour and motion in their readable form. A node's
// prototype or motion record is written this way only when the elements read
// back to the very same record; otherwise it stays in the node's Extra.
#include "document/xml/prototype_xml.h"

#include <array>

#include "document/xml/node_fields.h"

#include <cmath>

#include "base/js.h"

namespace vexa::xml::detail {

namespace {

// Pairs a prototype field name with the node-element attribute that carries it. `type` picks the
// write and read helpers, so a Number field goes out through writeNumber and comes back through
// readNumber.
struct FieldAttr {
  std::string_view field;
  std::string_view attr;
  ValueType type;
};

// Prototype fields written as attributes of the node element.
constexpr FieldAttr kPrototypeAttrs[] = {
    {"flow", "flow", ValueType::String},
    {"flowDescription", "flow-description", ValueType::String},
    {"scroll", "scroll", ValueType::String},
    {"fixed", "fixed", ValueType::Bool},
    {"sticky", "sticky", ValueType::Bool},
    {"snap", "snap", ValueType::Bool},
    {"cursor", "cursor", ValueType::String},
    {"input", "input", ValueType::String},
    {"scrollSpeed", "scroll-speed", ValueType::Number},
    {"match", "match", ValueType::String},
    {"device", "device", ValueType::String},
    {"playBackground", "play-bg", ValueType::String},
};

// Attributes of the ScrollEffect element, each taken from the same-named key of the scrollEffect
// record. On reading, every one goes through readAny, so a literal "true" or "1.5" comes back as a
// boolean or number rather than text.
constexpr std::string_view kScrollEffectKeys[] = {"distance",   "x",       "y",       "scale",
                                                  "rotate",     "opacity", "rotateX", "rotateY",
                                                  "translateZ", "start"};

// Model action names on the left and their shorter file spellings on the right. Actions not listed
// are written and read unchanged.
constexpr std::pair<std::string_view, std::string_view> kActionNames[] = {
    {"navigate", "go"},
    {"open-overlay", "overlay"},
    {"open-url", "url"},
    {"set-variable", "set"},
    {"set-theme", "theme"}};

// Linear search of kActionNames: "open-url" becomes "url", while an unlisted action such as
// "scroll-to" passes through as is.
std::string actionToFile(std::string_view a) {
  for (auto [model, file] : kActionNames)
    if (a == model) return std::string(file);
  return std::string(a);
}
std::string actionFromFile(std::string_view a) {
  for (auto [model, file] : kActionNames)
    if (a == file) return std::string(model);
  return std::string(a);
}

// Only these actions get target and target-uid attributes. A link of any other action that has a
// target does not read back the same, so its prototype stays as data.
bool takesTarget(std::string_view action) {
  return action == "navigate" || action == "scroll-to" || action == "change-to" ||
         action == "seek-video" || action == "open-overlay" || action == "swap-overlay" ||
         action == "toggle-overlay";
}

// A literal: true/false, a number, else text.
Value literalFromFile(const std::string& text) {
  // "true" and "false" are matched first, so a string value spelled that way reads back as a
  // boolean, and a numeric-looking string reads back as a number. The round-trip check then keeps
  // such a record as data.
  if (text == "true") return Value(true);
  if (text == "false") return Value(false);
  if (auto n = parseNumber(text)) return Value(*n);
  return Value(text);
}
// Returns none for non-finite numbers and for anything that is not a boolean, number or string;
// callers then leave the attribute out.
std::optional<std::string> literalToFile(const Value& v) {
  if (v.isBool()) return std::string(v.asBool() ? "true" : "false");
  if (v.isNumber() && std::isfinite(v.asNumber())) return formatNumber(v.asNumber());
  if (v.isString()) return v.asString();
  return std::nullopt;
}

// Undefined values, and values the chosen writer rejects, leave no attribute. Numbers and strings
// beginning with "$" both go through writeNumber, so a "$name" string is handed to the same writer
// as a number.
void putAny(Element& e, std::string_view attr, const Value& v, const References& refs) {
  if (v.isUndefined()) return;
  std::optional<std::string> text;
  if (v.isNumber() || (v.isString() && v.asString().starts_with("$")))
    text = writeNumber(v, refs);
  else if (v.isBool())
    text = writeBool(v, refs);
  else
    text = writeString(v, refs);
  if (text) e.set(attr, *text);
}

// A reference is tried before the literal reading, so text that refs.read recognises never becomes
// a number or boolean.
Value readAny(const std::string& text, const References& refs) {
  if (auto ref = refs.read(text)) return Value(*ref);
  return literalFromFile(text);
}

// "cubic-bezier(a, b, c, d)" exactly as the reader would write it back.
std::optional<std::array<double, 4>> canonicalBezier(std::string_view easing) {
  // Accepts only the full "cubic-bezier(" ... ")" shape. 13 is the length of the prefix, and 14
  // also drops the closing parenthesis, so "cubic-bezier(0.4, 0, 0.2, 1)" leaves "0.4, 0, 0.2, 1".
  if (!easing.starts_with("cubic-bezier(") || !easing.ends_with(")")) return std::nullopt;
  auto inner = easing.substr(13, easing.size() - 14);
  std::array<double, 4> v{};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t comma = inner.find(',', start);
    // The first three pieces must end at a comma and the fourth must not, so "cubic-bezier(1, 2,
    // 3)" and "cubic-bezier(1, 2, 3, 4, 5)" are both rejected.
    if ((i < 3) != (comma != std::string_view::npos)) return std::nullopt;
    std::string piece(inner.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    auto n = parseNumber(piece);
    if (!n) return std::nullopt;
    v[i] = *n;
    start = comma + 1;
  }
  return v;
}

// Uses js::numberToString with ", " separators, the exact text readTransitionEasing rebuilds from
// a Bezier child.
std::string bezierText(double x1, double y1, double x2, double y2) {
  return "cubic-bezier(" + js::numberToString(x1) + ", " + js::numberToString(y1) + ", " +
         js::numberToString(x2) + ", " + js::numberToString(y2) + ")";
}

Element bezierElement(const std::array<double, 4>& b) {
  Element e;
  e.tag = "Bezier";
  e.set("x1", formatNumber(b[0]));
  e.set("y1", formatNumber(b[1]));
  e.set("x2", formatNumber(b[2]));
  e.set("y2", formatNumber(b[3]));
  return e;
}

// A missing or unparsable coordinate counts as 0, so a Bezier child with only x1="0.5" reads as
// "cubic-bezier(0.5, 0, 0, 0)".
std::optional<std::string> bezierFromChild(const Element& e) {
  const Element* b = e.child("Bezier");
  if (!b) return std::nullopt;
  auto n = [&](const char* a) {
    return b->has(a) ? parseNumber(*b->attribute(a)).value_or(0) : 0.0;
  };
  return bezierText(n("x1"), n("y1"), n("x2"), n("y2"));
}

// An easing as attributes: a cubic curve as a Bezier child, a spring with its bounce.
void writeEasing(Element& e, const Value& easing, const References& refs) {
  if (!easing.isString()) return;
  const std::string& s = easing.asString();
  // The curve becomes easing="custom" plus a Bezier child only when re-formatting its four numbers
  // reproduces the text exactly. "cubic-bezier(0.4,0,0.2,1)" without spaces fails that test and is
  // written as a plain easing string.
  if (auto b = canonicalBezier(s); b && bezierText((*b)[0], (*b)[1], (*b)[2], (*b)[3]) == s) {
    e.set("easing", "custom");
    e.add(bezierElement(*b));
    return;
  }
  // Likewise "spring(0.3)" becomes easing="spring" bounce="0.3" only if the number formats back to
  // the same text; 7 is the length of "spring(".
  if (s.starts_with("spring(") && s.ends_with(")")) {
    if (auto n = parseNumber(s.substr(7, s.size() - 8));
        n && "spring(" + js::numberToString(*n) + ")" == s) {
      e.set("easing", "spring");
      e.set("bounce", formatNumber(*n));
      return;
    }
  }
  // Anything else, including non-canonical curves and springs, is stored as the easing text
  // itself.
  if (auto text = writeString(easing, refs)) e.set("easing", *text);
}

Value readTransitionEasing(const Element& e, const References& refs) {
  const std::string* easing = e.attribute("easing");
  if (!easing) return Value();
  // "custom" without a Bezier child, or "spring" without a parsable bounce, falls through and is
  // read as the literal easing string.
  if (*easing == "custom")
    if (auto b = bezierFromChild(e)) return Value(*b);
  if (*easing == "spring" && e.has("bounce"))
    if (auto n = parseNumber(*e.attribute("bounce")))
      return Value("spring(" + js::numberToString(*n) + ")");
  return readString(*easing, refs);
}

// Expressions keep braced variable names as braced token ids in the file.
std::string expressionToFile(std::string_view expression, const References& refs) {
  // Walks the expression once, copying quoted stretches verbatim and replacing each braced name
  // that has a reference.
  std::string out;
  std::size_t i = 0;
  while (i < expression.size()) {
    char c = expression[i];
    // A quoted literal is copied whole up to its matching quote, so braces inside strings are left
    // alone. An unterminated quote copies the rest of the expression.
    if (c == '"' || c == '\'') {
      std::size_t close = expression.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? expression.size() : close + 1;
      out += expression.substr(i, end - i);
      i = end;
      continue;
    }
    if (c == '{') {
      std::size_t close = expression.find('}', i + 1);
      if (close != std::string_view::npos) {
        std::string name(expression.substr(i + 1, close - i - 1));
        // The braced name is looked up as "$name". For example, in "{count} + 1" the "{count}" is
        // replaced by what refs.write gives for "$count"; a name with no reference stays braced.
        auto ref = refs.write("$" + name);
        out += ref ? *ref : "{" + name + "}";
        i = close + 1;
        continue;
      }
    }
    // A '{' with no closing '}' reaches here and is copied as an ordinary character.
    out.push_back(c);
    ++i;
  }
  return out;
}

// Mirror of expressionToFile, with the same quote handling.
std::string expressionFromFile(std::string_view expression, const References& refs) {
  std::string out;
  std::size_t i = 0;
  while (i < expression.size()) {
    char c = expression[i];
    if (c == '"' || c == '\'') {
      std::size_t close = expression.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? expression.size() : close + 1;
      out += expression.substr(i, end - i);
      i = end;
      continue;
    }
    if (c == '{') {
      std::size_t close = expression.find('}', i + 1);
      if (close != std::string_view::npos) {
        // The whole braced text, braces included, is offered to refs.read. A match is turned back
        // into "{name}" by dropping the reference's first character; unknown braced text is copied
        // unchanged.
        auto ref = refs.read(expression.substr(i, close - i + 1));
        out += ref ? "{" + ref->substr(1) + "}" : std::string(expression.substr(i, close - i + 1));
        i = close + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

void writeTriggerAttributes(Element& e, const Value& link, const References& refs) {
  // The trigger text is taken even when it is not a string. The extra attributes below depend on
  // it, so only the one matching the trigger is written, such as swipe for "drag" or watch for
  // "variable-change".
  const std::string trigger = link["trigger"].asString();
  if (link["trigger"].isString())
    e.set("trigger", trigger == "variable-change" ? "change" : trigger);
  if (trigger == "drag") putAny(e, "swipe", link["swipe"], refs);
  if (trigger == "key") putAny(e, "key", link["key"], refs);
  if (trigger == "delay") putAny(e, "delay", link["delay"], refs);
  if (trigger == "variable-change") putAny(e, "watch", link["watch"], refs);
}

void readTriggerAttributes(const Element& e, Object& link, const References& refs) {
  if (const std::string* t = e.attribute("trigger"))
    link.set("trigger", *t == "change" ? "variable-change" : *t);
  // swipe, key and watch are read as plain text, while delay goes through readAny and so may come
  // back as a number or reference.
  if (const std::string* v = e.attribute("swipe")) link.set("swipe", *v);
  if (const std::string* v = e.attribute("key")) link.set("key", *v);
  if (const std::string* v = e.attribute("delay")) link.set("delay", readAny(*v, refs));
  if (const std::string* v = e.attribute("watch")) link.set("watch", *v);
}

// Builds one On element. withTrigger is false for links inside a Choose, whose trigger sits once
// on the Choose element.
Element linkElement(const Value& link, bool withTrigger, WriteContext& ctx) {
  const References& refs = ctx.refs;
  Element on;
  on.tag = "On";
  if (withTrigger) writeTriggerAttributes(on, link, refs);
  const std::string action = link["action"].asString();
  if (link["action"].isString()) on.set("action", actionToFile(action));
  const Value& target = link["target"];
  // The uid is always written as target-uid. The readable id is added too when the write plan
  // knows the target node and gave it a non-empty id.
  if (takesTarget(action) && target.isString()) {
    auto it = ctx.plan.find(target.asString());
    if (it != ctx.plan.end() && !it->second.id.empty()) on.set("target", it->second.id);
    on.set("target-uid", target.asString());
  }
  // preserveScroll and toggle are written only when true, so an explicit false does not read back
  // and forces the data path.
  if (link["preserveScroll"].isBool() && link["preserveScroll"].asBool())
    on.set("keep-scroll", "true");
  // Overlay settings are flattened onto the On element. readLink rebuilds the overlay object when
  // any of these six attributes is present.
  const Value& overlay = link["overlay"];
  if (overlay.isObject()) {
    putAny(on, "position", overlay["position"], refs);
    putAny(on, "offset-x", overlay["offset"]["x"], refs);
    putAny(on, "offset-y", overlay["offset"]["y"], refs);
    putAny(on, "dim", overlay["background"], refs);
    putAny(on, "dim-color", overlay["backgroundColor"], refs);
    putAny(on, "close-outside", overlay["closeOnOutside"], refs);
  }
  putAny(on, "url", link["url"], refs);
  putAny(on, "time", link["time"], refs);
  if (link["variable"].isString()) on.set("variable", link["variable"].asString());
  if (link["expression"].isString())
    on.set("to", expressionToFile(link["expression"].asString(), refs));
  if (link["toggle"].isBool() && link["toggle"].asBool()) on.set("toggle", "true");
  if (auto v = literalToFile(link["value"])) on.set("value", *v);
  // Each theme axis becomes a Theme child. Its axis is the document's id for that axis when one
  // exists, else the axis name itself.
  for (const auto& [axis, value] : link["theme"].asObject()) {
    Element t;
    t.tag = "Theme";
    auto it = refs.document.idOfAxis.find(axis);
    t.set("axis", it != refs.document.idOfAxis.end() ? it->second : axis);
    if (auto v = literalToFile(value)) t.set("value", *v);
    on.add(std::move(t));
  }
  const Value& tr = link["transition"];
  if (tr.isObject()) {
    Element t;
    t.tag = "Transition";
    putAny(t, "type", tr["type"], refs);
    putAny(t, "direction", tr["direction"], refs);
    putAny(t, "duration", tr["duration"], refs);
    writeEasing(t, tr["easing"], refs);
    on.add(std::move(t));
  }
  const Value& cond = link["condition"];
  if (cond.isObject()) {
    Element i;
    i.tag = "If";
    if (cond["variable"].isString()) i.set("variable", cond["variable"].asString());
    if (cond["op"].isString()) i.set("op", cond["op"].asString());
    if (auto v = literalToFile(cond["value"])) i.set("value", *v);
    on.add(std::move(i));
  }
  return on;
}

// triggerFrom is the enclosing Choose, whose trigger attributes apply to every link inside it.
// isElse marks all but its first link.
Value readLink(const Element& on, const Element* triggerFrom, bool isElse, ReadContext& ctx) {
  const References& refs = ctx.refs;
  Object link;
  readTriggerAttributes(triggerFrom ? *triggerFrom : on, link, refs);
  const std::string action = on.has("action") ? actionFromFile(*on.attribute("action")) : "";
  if (on.has("action")) link.set("action", action);
  // The uid is preferred; the readable id is used only when no target-uid is present.
  if (const std::string* uid = on.attribute("target-uid"))
    link.set("target", *uid);
  else if (const std::string* id = on.attribute("target"))
    link.set("target", *id);
  if (const std::string* v = on.attribute("keep-scroll"); v && *v == "true")
    link.set("preserveScroll", true);
  if (on.has("position") || on.has("offset-x") || on.has("offset-y") || on.has("dim") ||
      on.has("dim-color") || on.has("close-outside")) {
    Object overlay;
    if (const std::string* v = on.attribute("position")) overlay.set("position", readAny(*v, refs));
    if (const std::string* v = on.attribute("close-outside"))
      overlay.set("closeOnOutside", readAny(*v, refs));
    if (const std::string* v = on.attribute("dim")) overlay.set("background", readAny(*v, refs));
    if (const std::string* v = on.attribute("dim-color"))
      overlay.set("backgroundColor", readAny(*v, refs));
    // An offset object is made only when an offset attribute exists, mirroring the writer, which
    // skips undefined x and y.
    if (on.has("offset-x") || on.has("offset-y")) {
      Object offset;
      if (const std::string* v = on.attribute("offset-x")) offset.set("x", readAny(*v, refs));
      if (const std::string* v = on.attribute("offset-y")) offset.set("y", readAny(*v, refs));
      overlay.set("offset", Value(std::move(offset)));
    }
    link.set("overlay", Value(std::move(overlay)));
  }
  if (const std::string* v = on.attribute("url")) link.set("url", readAny(*v, refs));
  if (const std::string* v = on.attribute("time")) link.set("time", readAny(*v, refs));
  if (const std::string* v = on.attribute("variable")) link.set("variable", *v);
  if (const std::string* v = on.attribute("to"))
    link.set("expression", expressionFromFile(*v, refs));
  if (const std::string* v = on.attribute("toggle"); v && *v == "true") link.set("toggle", true);
  if (const std::string* v = on.attribute("value")) link.set("value", literalFromFile(*v));
  Object theme;
  bool anyTheme = false;
  for (const auto& c : on.children) {
    if (c.isText()) continue;
    if (c.tag == "Theme" && c.has("axis")) {
      anyTheme = true;
      // Reverses linkElement's axis naming through axisOfId. A Theme without a value reads as the
      // empty string.
      auto it = refs.document.axisOfId.find(*c.attribute("axis"));
      theme.set(it != refs.document.axisOfId.end() ? it->second : *c.attribute("axis"),
                c.has("value") ? literalFromFile(*c.attribute("value")) : Value(""));
    } else if (c.tag == "Transition") {
      Object t;
      if (const std::string* v = c.attribute("type")) t.set("type", readAny(*v, refs));
      if (const std::string* v = c.attribute("direction")) t.set("direction", readAny(*v, refs));
      if (const std::string* v = c.attribute("duration")) t.set("duration", readAny(*v, refs));
      Value easing = readTransitionEasing(c, refs);
      if (easing.isDefined()) t.set("easing", easing);
      link.set("transition", Value(std::move(t)));
    } else if (c.tag == "If") {
      Object cond;
      if (const std::string* v = c.attribute("variable")) cond.set("variable", *v);
      if (const std::string* v = c.attribute("op")) cond.set("op", *v);
      if (const std::string* v = c.attribute("value")) cond.set("value", literalFromFile(*v));
      link.set("condition", Value(std::move(cond)));
    }
  }
  // Any Theme child with an axis yields a theme object, even when its values are absent and read
  // as "".
  if (anyTheme) link.set("theme", Value(std::move(theme)));
  if (isElse) link.set("else", true);
  return Value(std::move(link));
}

// Two links share a trigger when all five trigger keys have equal canonical JSON, so an absent key
// only matches another absent key.
bool sameTrigger(const Value& a, const Value& b) {
  for (const char* k : {"trigger", "swipe", "key", "delay", "watch"})
    if (canonicalJson(a[k]) != canonicalJson(b[k])) return false;
  return true;
}

// Groups links so that a head link followed by `else` links with the same trigger becomes one
// Choose element. For example, [tap A, else tap B with a condition, else tap C] gives
// Choose(trigger tap) holding On A, On B, and Otherwise wrapping On C.
void writeLinks(const Value& links, std::vector<Element>& out, WriteContext& ctx) {
  const Array& list = links.asArray();
  std::size_t i = 0;
  while (i < list.size()) {
    const Value& head = list[i];
    std::size_t end = i + 1;
    while (end < list.size() && list[end]["else"].asBool() && sameTrigger(list[end], head)) ++end;
    // A lone link, or one that is itself marked else, is written as a plain On. linkElement has no
    // attribute for `else`, so a stand-alone else link reads back without it and the prototype is
    // kept as data.
    if (end == i + 1 || head["else"].asBool()) {
      out.push_back(linkElement(head, true, ctx));
      ++i;
      continue;
    }
    Element choose;
    choose.tag = "Choose";
    writeTriggerAttributes(choose, head, ctx.refs);
    choose.add(linkElement(head.without("else"), false, ctx));
    for (std::size_t k = i + 1; k < end; ++k) {
      Element on = linkElement(list[k].without("else"), false, ctx);
      // Conditional followers stay bare On elements, while unconditional ones are wrapped in
      // Otherwise. readPrototype treats both alike and marks them as else.
      if (list[k]["condition"].isObject()) {
        choose.add(std::move(on));
      } else {
        Element otherwise;
        otherwise.tag = "Otherwise";
        otherwise.add(std::move(on));
        choose.add(std::move(otherwise));
      }
    }
    out.push_back(std::move(choose));
    i = end;
  }
}

// Builds the Motion element. writeEasing runs before the motion's own bounce, so a spring easing's
// bounce attribute takes the slot.
Element motionElement(const Value& motion, WriteContext& ctx) {
  const References& refs = ctx.refs;
  Element m;
  m.tag = "Motion";
  putAny(m, "preset", motion["preset"], refs);
  putAny(m, "trigger", motion["trigger"], refs);
  putAny(m, "duration", motion["duration"], refs);
  putAny(m, "delay", motion["delay"], refs);
  writeEasing(m, motion["easing"], refs);
  // When a spring easing already wrote bounce, the motion's own bounce is dropped. The record then
  // reads back differently and stays as data.
  if (motion["bounce"].isDefined() && !m.has("bounce")) putAny(m, "bounce", motion["bounce"], refs);
  putAny(m, "stagger", motion["stagger"], refs);
  // Loop is written only when true, and pingPong is encoded only as loop="ping-pong", so pingPong
  // without loop does not survive.
  if (motion["loop"].isBool() && motion["loop"].asBool())
    m.set("loop",
          motion["pingPong"].isBool() && motion["pingPong"].asBool() ? "ping-pong" : "true");
  const Value& clock = motion["clock"];
  // Clock is written like a link target: the uid always, the readable id when the plan knows it.
  if (clock.isString()) {
    auto it = ctx.plan.find(clock.asString());
    if (it != ctx.plan.end() && !it->second.id.empty()) m.set("clock", it->second.id);
    m.set("clock-uid", clock.asString());
  }
  for (const auto& k : motion["keyframes"].asArray()) {
    Element key;
    key.tag = "Key";
    for (const char* f : {"at", "x", "y", "scale", "rotate", "opacity"}) putAny(key, f, k[f], refs);
    m.add(std::move(key));
  }
  for (const auto& t : motion["tracks"].asArray()) {
    Element track;
    track.tag = "Track";
    putAny(track, "prop", t["prop"], refs);
    for (const auto& k : t["keys"].asArray()) {
      Element key;
      key.tag = "TrackKey";
      putAny(key, "at", k["at"], refs);
      putAny(key, "value", k["value"], refs);
      putAny(key, "easing", k["easing"], refs);
      track.add(std::move(key));
    }
    m.add(std::move(track));
  }
  return m;
}

// Mirror of motionElement. Attribute values go through readAny, except prop, loop and the clock.
Value readMotion(const Element& m, ReadContext& ctx) {
  const References& refs = ctx.refs;
  Object motion;
  for (const char* k : {"preset", "trigger", "duration", "delay", "stagger"})
    if (const std::string* v = m.attribute(k)) motion.set(k, readAny(*v, refs));
  Value easing = readTransitionEasing(m, refs);
  if (easing.isDefined()) motion.set("easing", easing);
  // The bounce of a spring written as easing="spring" went into the easing text;
  // any other bounce is the motion's own.
  if (const std::string* b = m.attribute("bounce")) {
    const std::string* e = m.attribute("easing");
    if (!(e && *e == "spring")) motion.set("bounce", readAny(*b, refs));
  }
  // Any loop value sets loop; only "ping-pong" adds pingPong.
  if (const std::string* loop = m.attribute("loop")) {
    motion.set("loop", true);
    if (*loop == "ping-pong") motion.set("pingPong", true);
  }
  if (const std::string* v = m.attribute("clock-uid"))
    motion.set("clock", *v);
  else if (const std::string* v = m.attribute("clock"))
    motion.set("clock", *v);
  Array keyframes, tracks;
  for (const auto& c : m.children) {
    if (c.isText()) continue;
    if (c.tag == "Key") {
      Object k;
      for (const char* f : {"at", "x", "y", "scale", "rotate", "opacity"})
        if (const std::string* v = c.attribute(f)) k.set(f, readAny(*v, refs));
      keyframes.push_back(Value(std::move(k)));
    } else if (c.tag == "Track") {
      Object t;
      if (const std::string* v = c.attribute("prop")) t.set("prop", *v);
      Array keys;
      for (const auto& k : c.children) {
        // Only TrackKey children count; other elements inside a Track are ignored.
        if (k.isText() || k.tag != "TrackKey") continue;
        Object key;
        for (const char* f : {"at", "value", "easing"})
          if (const std::string* v = k.attribute(f)) key.set(f, readAny(*v, refs));
        keys.push_back(Value(std::move(key)));
      }
      t.set("keys", Value(std::move(keys)));
      tracks.push_back(Value(std::move(t)));
    }
  }
  // Empty keyframe or track lists are not set, so a motion holding an empty keyframes array does
  // not read back the same.
  if (!keyframes.empty()) motion.set("keyframes", Value(std::move(keyframes)));
  if (!tracks.empty()) motion.set("tracks", Value(std::move(tracks)));
  return Value(std::move(motion));
}

// The prototype's own attributes and elements; false when it holds anything
// this form has no place for.
void writePrototype(const Value& proto, Element& attrs, std::vector<Element>& out,
                    WriteContext& ctx) {
  // Fields absent from the prototype, or whose writer returns none, leave no attribute.
  for (const auto& f : kPrototypeAttrs) {
    const Value& v = proto[f.field];
    if (v.isUndefined()) continue;
    std::optional<std::string> text;
    switch (f.type) {
      case ValueType::Number:
        text = writeNumber(v, ctx.refs);
        break;
      case ValueType::Bool:
        text = writeBool(v, ctx.refs);
        break;
      case ValueType::String:
        // `input` names a variable: written as a reference.
        text = f.field == "input" && v.isString() ? ctx.refs.write("$" + v.asString())
                                                  : writeString(v, ctx.refs);
        break;
    }
    if (text) attrs.set(f.attr, *text);
  }
  // The scroll effect is pushed before any links, which fixes their order among the children.
  const Value& effect = proto["scrollEffect"];
  if (effect.isObject()) {
    Element s;
    s.tag = "ScrollEffect";
    for (auto k : kScrollEffectKeys) putAny(s, k, effect[k], ctx.refs);
    out.push_back(std::move(s));
  }
  if (proto["links"].isArray()) writeLinks(proto["links"], out, ctx);
}

// `any` is only ever set to true here, never reset, so the caller must start it false. It reports
// whether the element held any prototype attribute or element.
Value readPrototype(const Element& e, ReadContext& ctx, bool& any) {
  Object proto;
  for (const auto& f : kPrototypeAttrs) {
    const std::string* text = e.attribute(f.attr);
    if (!text) continue;
    any = true;
    // The input attribute is read as a reference and loses its first character, undoing the "$"
    // the writer added. Unrecognised text is kept as written.
    if (f.field == "input") {
      auto ref = ctx.refs.read(*text);
      proto.set(f.field, ref ? ref->substr(1) : *text);
      continue;
    }
    switch (f.type) {
      case ValueType::Number:
        proto.set(f.field, readNumber(*text, ctx.refs));
        break;
      case ValueType::Bool:
        proto.set(f.field, readBool(*text, ctx.refs));
        break;
      case ValueType::String:
        proto.set(f.field, readString(*text, ctx.refs));
        break;
    }
  }
  Array links;
  bool anyLink = false;
  for (const auto& c : e.children) {
    if (c.isText()) continue;
    if (c.tag == "ScrollEffect") {
      any = true;
      Object s;
      for (auto k : kScrollEffectKeys)
        if (const std::string* v = c.attribute(k)) s.set(k, readAny(*v, ctx.refs));
      proto.set("scrollEffect", Value(std::move(s)));
    } else if (c.tag == "On") {
      // anyLink makes links appear in the record only when an On or Choose was found.
      any = anyLink = true;
      links.push_back(readLink(c, nullptr, false, ctx));
    } else if (c.tag == "Choose") {
      any = anyLink = true;
      bool first = true;
      for (const auto& item : c.children) {
        if (item.isText()) continue;
        // Within a Choose, an On is taken directly and an Otherwise contributes its On child;
        // anything else is skipped.
        const Element* on = item.tag == "On"          ? &item
                            : item.tag == "Otherwise" ? item.child("On")
                                                      : nullptr;
        if (!on) continue;
        // The first link read from a Choose is the head, and every later one gets else set to
        // true.
        links.push_back(readLink(*on, &c, !first, ctx));
        first = false;
      }
    }
  }
  if (anyLink) proto.set("links", Value(std::move(links)));
  return Value(std::move(proto));
}

// Label used in notes: the element's tag followed by the node's id in double quotes.
std::string nodeLabel(const Element& e, const Value& node) {
  return e.tag + " \"" + node["id"].asString() + "\"";
}

}  // namespace

// The child tags that the prototype and motion readers consume.
bool isPrototypeElement(std::string_view tag) {
  return tag == "Motion" || tag == "ScrollEffect" || tag == "On" || tag == "Choose";
}

void writePrototypeAndMotion(const Value& node, Element& e, std::vector<Element>& children,
                             WriteContext& ctx, Object& rest) {
  const Value& metadata = node["metadata"];
  const Value& proto = metadata["prototype"];
  const Value& motion = metadata["motion"];
  // A separate ReadContext holding only the writer's references is used for the round-trip checks,
  // so reading the probes touches neither the real reader state nor its report.
  ReadContext check;
  check.refs = ctx.refs;
  bool kept = false;

  std::vector<Element> motionElements, protoElements;
  if (motion.isObject()) {
    Element m = motionElement(motion, ctx);
    // Motion is written as elements only when reading them back gives the same canonical JSON as
    // the record. It is then removed from rest, which otherwise keeps it as data.
    if (canonicalJson(readMotion(m, check)) == canonicalJson(motion)) {
      motionElements.push_back(std::move(m));
      rest.erase("motion");
    } else {
      kept = true;
    }
  } else if (motion.isDefined()) {
    kept = true;
  }
  if (proto.isObject()) {
    Element attrs;
    std::vector<Element> elements;
    writePrototype(proto, attrs, elements, ctx);
    // The probe joins the attributes and child elements into one element, as the reader will later
    // see them on the node.
    Element probe = attrs;
    for (const auto& el : elements) probe.add(el);
    bool any = false;
    if (canonicalJson(readPrototype(probe, check, any)) == canonicalJson(proto)) {
      // Attributes are copied to the node element only after the check passes. On failure, nothing
      // of the prototype is written as attributes or children.
      for (auto& [k, v] : attrs.attributes) e.set(k, v);
      protoElements = std::move(elements);
      rest.erase("prototype");
    } else {
      kept = true;
    }
  } else if (proto.isDefined()) {
    kept = true;
  }
  // One note covers either record and names the node.
  if (kept)
    ctx.note(nodeLabel(e, node) +
             ": prototype or motion kept as data (it would not read back the same)");
  // Motion, then the scroll effect, then the links.
  for (auto& m : motionElements) children.push_back(std::move(m));
  // Prototype elements follow the motion ones; within them, writePrototype already put the scroll
  // effect before the links.
  for (auto& p : protoElements) children.push_back(std::move(p));
}

void readPrototypeAndMotion(const Element& e, ReadContext& ctx, Object& metadata) {
  // any stays false when the element has no prototype attribute or element, and then no prototype
  // key is added at all.
  bool any = false;
  Value proto = readPrototype(e, ctx, any);
  if (any) metadata.set("prototype", proto);
  // Motion is read from the Motion child independently of the prototype.
  if (const Element* m = e.child("Motion")) metadata.set("motion", readMotion(*m, ctx));
}

}  // namespace vexa::xml::detail
