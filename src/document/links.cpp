// Prototype links and the other prototype fields.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/js.h"
#include "document/document.h"
#include "document/js_values.h"

namespace vexa {

using detail::jsNumber;
using detail::jsString;

namespace {

// Exact, case-sensitive linear search, so a value such as "Click" or " click" counts as absent
// from every list below.
bool isIn(std::string_view s, const std::vector<std::string_view>& list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool nonEmptyString(const Value& v) {
  return v.isString() && !v.asString().empty();
}
bool finiteNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}
// Any string counts, the empty one included; bools count; numbers count only when finite. Null,
// objects, arrays and undefined are not literals, so a condition or set-variable value of that
// kind is rejected.
bool isLiteral(const Value& v) {
  return v.isString() || v.isBool() || finiteNumber(v);
}

// Only these actions get an "overlay" record; close-overlay is absent, so it never carries overlay
// settings.
const std::vector<std::string_view> kOverlayActions = {"open-overlay", "swap-overlay",
                                                       "toggle-overlay"};
// Actions that need a "target". Normalising drops a link without one, except navigate and the
// overlay actions under IncompleteLinks::Keep; validateLink always reports it.
const std::vector<std::string_view> kTargetActions = {
    "navigate",  "open-overlay", "swap-overlay", "toggle-overlay",
    "scroll-to", "change-to",    "seek-video"};
// seek-video is the one target action missing here, so any transition on a seek-video link is
// discarded.
const std::vector<std::string_view> kTransitionActions = {
    "navigate", "open-overlay", "swap-overlay", "toggle-overlay", "scroll-to", "change-to"};
const std::vector<std::string_view> kPositions = {
    "center",    "top",         "bottom",       "left",          "right", "top-left",
    "top-right", "bottom-left", "bottom-right", "below-trigger", "manual"};
const std::vector<std::string_view> kTransitionTypes = {
    "dissolve", "smart", "push", "move-in", "move-out", "slide-in", "slide-out"};
const std::vector<std::string_view> kDirections = {"left", "right", "up", "down"};
const std::vector<std::string_view> kOps = {"eq", "neq", "gt", "lt", "gte", "lte"};
const std::vector<std::string_view> kCursors = {
    "pointer", "default", "text", "grab", "move", "help", "not-allowed", "crosshair", "zoom-in"};

// Accepts only '#' followed by six or eight hex digits, e.g. "#1a2B3c" or "#1a2b3c80"; "#abc"
// fails on its length. The length test runs first, so s[0] is only read on a string of 7 or 9
// characters.
bool isHexColor(const Value& v) {
  if (!v.isString()) return false;
  const std::string& s = v.asString();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// {"a", "b", "c"} gives "a, b, c"; an empty list gives "".
std::string joinList(const std::vector<std::string_view>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += list[i];
  }
  return out;
}

// Every field falls back to a default, so a record lacking all of them comes out as position
// "center", closeOnOutside true and background true. An unknown position also becomes "center".
Value normalizeOverlay(const Value& overlay) {
  Object out;
  const Value& position = overlay["position"];
  std::string place =
      position.isString() && isIn(position.asString(), kPositions) ? position.asString() : "center";
  out.set("position", Value(place));
  out.set("closeOnOutside",
          Value(overlay["closeOnOutside"].isBool() ? overlay["closeOnOutside"].asBool() : true));
  out.set("background",
          Value(overlay["background"].isBool() ? overlay["background"].asBool() : true));
  if (isHexColor(overlay["backgroundColor"]))
    out.set("backgroundColor", overlay["backgroundColor"]);
  const Value& offset = overlay["offset"];
  // The offset is written when the record has one or when the position is "manual", so {position:
  // "manual"} alone yields offset {x: 0, y: 0}. A non-finite coordinate becomes 0.
  if (offset.isObject() || place == "manual")
    out.set("offset", Value::object({{"x", finiteNumber(offset["x"]) ? offset["x"] : Value(0)},
                                     {"y", finiteNumber(offset["y"]) ? offset["y"] : Value(0)}}));
  return Value(std::move(out));
}

// An unknown or missing type yields undefined, so the link stores no transition and linkTransition
// later supplies its instant default. "instant" itself is not in kTransitionTypes and is dropped
// here.
Value normalizeTransition(const Value& transition) {
  const Value& type = transition["type"];
  if (!type.isString() || !isIn(type.asString(), kTransitionTypes)) return Value();
  Object out;
  out.set("type", type);
  const Value& direction = transition["direction"];
  out.set("direction", direction.isString() && isIn(direction.asString(), kDirections)
                           ? direction
                           : Value("left"));
  // Duration defaults to 300 and is floored at 0, e.g. -50 becomes 0. Bounce is copied unclamped,
  // and only when finite.
  double duration = finiteNumber(transition["duration"]) ? transition["duration"].asNumber() : 300;
  out.set("duration", Value(std::max(0.0, duration)));
  out.set("easing", nonEmptyString(transition["easing"]) ? transition["easing"]
                                                         : Value(std::string(kDefaultEasing)));
  if (finiteNumber(transition["bounce"])) out.set("bounce", transition["bounce"]);
  return Value(std::move(out));
}

Value normalizeCondition(const Value& condition) {
  // A condition needs a non-empty variable name and a literal value, else it is undefined and
  // normalizeLink leaves the link unconditional. An empty-string value is still a literal, and an
  // unknown op becomes "eq".
  if (!nonEmptyString(condition["variable"]) || !isLiteral(condition["value"])) return Value();
  const Value& op = condition["op"];
  return Value::object({{"variable", condition["variable"]},
                        {"op", op.isString() && isIn(op.asString(), kOps) ? op : Value("eq")},
                        {"value", condition["value"]}});
}

// One link rebuilt with its known fields, or undefined when it cannot stay.
Value normalizeLink(const Value& link, IncompleteLinks incomplete) {
  // Each check that returns undefined removes the whole link from normalizeLinks' output, not just
  // the field.
  if (!link.isObject()) return Value();
  const Value& triggerValue = link["trigger"];
  const Value& actionValue = link["action"];
  if (!triggerValue.isString() || !isIn(triggerValue.asString(), linkTriggers())) return Value();
  if (!actionValue.isString() || !isIn(actionValue.asString(), linkActions())) return Value();
  const std::string& trigger = triggerValue.asString();
  const std::string& action = actionValue.asString();
  bool overlayAction = isIn(action, kOverlayActions);

  Object out;
  out.set("trigger", triggerValue);
  out.set("action", actionValue);
  // For a target action with no usable target, only navigate and the overlay actions can survive,
  // and only in Keep mode; the link is then kept without a "target". Missing targets on scroll-to,
  // change-to or seek-video always drop the link.
  if (isIn(action, kTargetActions)) {
    if (nonEmptyString(link["target"])) {
      out.set("target", link["target"]);
    } else {
      bool mayWait = action == "navigate" || overlayAction;
      if (!(mayWait && incomplete == IncompleteLinks::Keep)) return Value();
    }
  }
  if (action == "open-url") {
    if (!nonEmptyString(link["url"])) return Value();
    out.set("url", link["url"]);
  }
  if (overlayAction) out.set("overlay", normalizeOverlay(link["overlay"]));
  // The first usable mode wins and the rest are discarded: toggle true, then a non-empty
  // expression, then a literal value. E.g. {toggle: false, expression: "", value: 3} keeps value
  // 3. With none usable the link is dropped.
  if (action == "set-variable") {
    if (!nonEmptyString(link["variable"])) return Value();
    out.set("variable", link["variable"]);
    if (link["toggle"].isBool() && link["toggle"].asBool())
      out.set("toggle", Value(true));
    else if (nonEmptyString(link["expression"]))
      out.set("expression", link["expression"]);
    else if (isLiteral(link["value"]))
      out.set("value", link["value"]);
    else
      return Value();
  }
  // Only axes with non-empty string values are copied; a theme whose axes are all empty, or that
  // has none, drops the link.
  if (action == "set-theme") {
    Object theme;
    for (const auto& [axis, value] : link["theme"].asObject())
      if (nonEmptyString(value)) theme.set(axis, value);
    if (theme.empty()) return Value();
    out.set("theme", Value(std::move(theme)));
  }
  if (action == "navigate" && link["preserveScroll"].isBool() && link["preserveScroll"].asBool())
    out.set("preserveScroll", Value(true));
  // Missing or non-finite values take defaults (time 0, delay 1000), and negatives clamp to 0,
  // e.g. delay -200 becomes 0.
  if (action == "seek-video")
    out.set("time",
            Value(finiteNumber(link["time"]) ? std::max(0.0, link["time"].asNumber()) : 0.0));
  if (trigger == "delay")
    out.set("delay",
            Value(finiteNumber(link["delay"]) ? std::max(0.0, link["delay"].asNumber()) : 1000.0));
  if (trigger == "key") {
    if (!nonEmptyString(link["key"])) return Value();
    out.set("key", link["key"]);
  }
  if (trigger == "variable-change") {
    if (!nonEmptyString(link["watch"])) return Value();
    out.set("watch", link["watch"]);
  }
  // A swipe is kept only on drag triggers and only for one of the four directions. Anything else
  // is silently omitted rather than dropping the link.
  if (trigger == "drag" && link["swipe"].isString() && isIn(link["swipe"].asString(), kDirections))
    out.set("swipe", link["swipe"]);
  Value condition = normalizeCondition(link["condition"]);
  if (condition.isDefined()) out.set("condition", condition);
  // "else" is stored only when true, which linksToRun relies on to tell chain links apart.
  if (link["else"].isBool() && link["else"].asBool()) out.set("else", Value(true));
  if (isIn(action, kTransitionActions)) {
    Value transition = normalizeTransition(link["transition"]);
    if (transition.isDefined()) out.set("transition", transition);
  }
  return Value(std::move(out));
}

}  // namespace

// The order of this list is the order joinList prints in validateLink's messages.
const std::vector<std::string_view>& linkTriggers() {
  static const std::vector<std::string_view> triggers = {
      "click",          "double-click", "drag",           "hover",          "mouse-leave",
      "while-hovering", "mouse-down",   "mouse-up",       "while-pressing", "key",
      "long-press",     "delay",        "variable-change"};
  return triggers;
}

const std::vector<std::string_view>& linkActions() {
  static const std::vector<std::string_view> actions = {
      "navigate",       "back",     "scroll-to",    "open-overlay", "swap-overlay", "close-overlay",
      "toggle-overlay", "open-url", "set-variable", "set-theme",    "change-to",    "seek-video"};
  return actions;
}

// Links keep their input order with invalid ones removed. That order matters to linksToRun, since
// removing a link changes which link a following "else" link continues.
Value normalizeLinks(const Value& prototype, IncompleteLinks incomplete) {
  Array links;
  for (const Value& link : prototype["links"].asArray()) {
    Value normalized = normalizeLink(link, incomplete);
    if (normalized.isDefined()) links.push_back(std::move(normalized));
  }
  return Value(std::move(links));
}

// A stored transition is returned as is, without being checked again. Without one, the link gets
// an "instant" transition with the same direction, duration and easing defaults
// normalizeTransition uses.
Value linkTransition(const Value& link) {
  if (link["transition"].isObject()) return link["transition"];
  return Value::object({{"type", "instant"},
                        {"direction", "left"},
                        {"duration", 300},
                        {"easing", std::string(kDefaultEasing)}});
}

// Returns only the first problem found, as a human-readable message, or nullopt when the link
// passes. This is stricter than normalizeLink: a missing target is always an error here, and a
// negative seek-video time is reported rather than clamped.
std::optional<std::string> validateLink(const Value& link) {
  if (!link.isObject()) return std::string("is not an object");
  // A missing field reads as "missing"; any present value, even of the wrong type, is shown as its
  // JSON text, e.g. a trigger of 5 gives "trigger 5 is not one of click, double-click, ...".
  auto described = [](const Value& v) {
    return v.isUndefined() ? std::string("missing") : toJson(v);
  };
  const Value& trigger = link["trigger"];
  if (!trigger.isString() || !isIn(trigger.asString(), linkTriggers()))
    return "trigger " + described(trigger) + " is not one of " + joinList(linkTriggers());
  const Value& actionValue = link["action"];
  if (!actionValue.isString() || !isIn(actionValue.asString(), linkActions()))
    return "action " + described(actionValue) + " is not one of " + joinList(linkActions());
  const std::string& action = actionValue.asString();
  if (isIn(action, kTargetActions) && !nonEmptyString(link["target"]))
    return action + " needs \"target\" (a layer id)";
  // A time that is simply absent passes, matching normalizeLink's default of 0.
  if (action == "seek-video" && link["time"].isDefined() &&
      !(finiteNumber(link["time"]) && link["time"].asNumber() >= 0))
    return std::string("seek-video \"time\" must be seconds, 0 or more");
  if (action == "open-url" && !nonEmptyString(link["url"]))
    return std::string("open-url needs \"url\"");
  if (action == "set-variable") {
    if (!nonEmptyString(link["variable"])) return std::string("set-variable needs \"variable\"");
    bool toggle = link["toggle"].isBool() && link["toggle"].asBool();
    if (!toggle && !nonEmptyString(link["expression"]) && !isLiteral(link["value"]))
      return std::string("set-variable needs \"value\", \"expression\" or \"toggle: true\"");
  }
  if (action == "set-theme") {
    bool any = false;
    for (const auto& [axis, value] : link["theme"].asObject()) {
      (void)axis;
      any = any || nonEmptyString(value);
    }
    if (!any) return std::string("set-theme needs \"theme\" ({ axis: value })");
  }
  if (trigger.asString() == "key" && !nonEmptyString(link["key"]))
    return std::string("trigger \"key\" needs \"key\" (for example \"ArrowRight\")");
  if (trigger.asString() == "variable-change" && !nonEmptyString(link["watch"]))
    return std::string("trigger \"variable-change\" needs \"watch\" (a variable name)");
  return std::nullopt;
}

// A link without a condition object always applies. A missing op counts as "eq", and an
// unrecognised op makes the link never apply.
bool linkApplies(const Value& link, const Value& variables) {
  const Value& condition = link["condition"];
  if (!condition.isObject()) return true;
  const Value& current = variables[condition["variable"].asString()];
  const Value& wanted = condition["value"];
  std::string op = condition["op"].isString() ? condition["op"].asString() : "eq";
  // Equality compares the jsString forms of both sides, so the variable and the wanted value need
  // not share a type.
  if (op == "eq") return jsString(current) == jsString(wanted);
  if (op == "neq") return jsString(current) != jsString(wanted);
  double a = jsNumber(current), b = jsNumber(wanted);
  // If either side does not convert to a finite number, every ordering op fails, gte and lte
  // included.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  if (op == "gt") return a > b;
  if (op == "lt") return a < b;
  if (op == "gte") return a >= b;
  if (op == "lte") return a <= b;
  return false;
}

// An unknown op gives an empty view.
std::string_view conditionLabel(std::string_view op) {
  static const std::pair<std::string_view, std::string_view> kLabels[] = {
      {"eq", "Equal to"},  {"neq", "Not equal to"}, {"gt", "Greater than"},
      {"lt", "Less than"}, {"gte", "At least"},     {"lte", "At most"}};
  for (const auto& [key, label] : kLabels)
    if (key == op) return label;
  return {};
}

// A non-else link starts a new chain and opens it when it does not run. The next else link that
// applies runs and closes it, acting like else-if when it has its own condition. E.g. [A fails, B
// else applies, C else] runs only B. An else link with no open chain before it never runs.
std::vector<Value> linksToRun(const std::vector<Value>& links, const Value& variables) {
  std::vector<Value> run;
  bool chainOpen = false;
  for (const Value& link : links) {
    bool isElse = link["else"].isBool() && link["else"].asBool();
    if (!isElse) {
      bool runs = linkApplies(link, variables);
      if (runs) run.push_back(link);
      chainOpen = !runs;
    } else if (chainOpen && linkApplies(link, variables)) {
      run.push_back(link);
      chainOpen = false;
    }
  }
  return run;
}

// Ties go horizontal, and a zero move reads as "right". E.g. (-3, 5) gives "down", (4, -4) gives
// "right".
std::string dragDirection(double dx, double dy) {
  if (std::abs(dx) >= std::abs(dy)) return dx < 0 ? "left" : "right";
  return dy < 0 ? "up" : "down";
}

// A trigger key of length 1 by js::length matches either case ("a" fires on "A"); longer key names
// such as "ArrowRight" must match exactly.
bool keyMatches(std::string_view triggerKey, std::string_view pressedKey) {
  if (js::length(triggerKey) == 1) return js::lower(triggerKey) == js::lower(pressedKey);
  return triggerKey == pressedKey;
}

// ---------------------------------------------------------------------------
// Other prototype fields

namespace {

// Missing or non-finite numbers take rest defaults. Distance is floored at 1, so scrollProgress
// never divides by zero on normalised data; scale is floored at 0; opacity is clamped to 0..1.
// Opacity defaults to 0, so an effect fades fully unless it says otherwise.
Value normalizeScrollEffect(const Value& effect) {
  auto number = [&](const char* key, double fallback) {
    return finiteNumber(effect[key]) ? effect[key].asNumber() : fallback;
  };
  Object out;
  out.set("distance", Value(std::max(1.0, number("distance", 200))));
  out.set("x", Value(number("x", 0)));
  out.set("y", Value(number("y", 0)));
  out.set("scale", Value(std::max(0.0, number("scale", 1))));
  out.set("rotate", Value(number("rotate", 0)));
  out.set("opacity", Value(std::clamp(number("opacity", 0), 0.0, 1.0)));
  for (const char* key : {"rotateX", "rotateY", "translateZ"})
    if (finiteNumber(effect[key])) out.set(key, effect[key]);
  // A start of 0 or less is omitted, as it equals scrollProgress' default of 0.
  if (finiteNumber(effect["start"]) && effect["start"].asNumber() > 0)
    out.set("start", effect["start"]);
  return Value(std::move(out));
}

}  // namespace

// Only recognised values are copied. Flags are stored only when true, and a scrollSpeed of exactly
// 1 is left out; other speeds clamp to -1..3, e.g. 5 becomes 3.
Value normalizePrototype(const Value& prototype) {
  Object out;
  for (const char* key : {"flow", "flowDescription", "match", "input"})
    if (nonEmptyString(prototype[key])) out.set(key, prototype[key]);
  const Value& scroll = prototype["scroll"];
  if (scroll.isString() && isIn(scroll.asString(), {"vertical", "horizontal", "both"}))
    out.set("scroll", scroll);
  for (const char* key : {"fixed", "sticky", "snap"})
    if (prototype[key].isBool() && prototype[key].asBool()) out.set(key, Value(true));
  if (prototype["cursor"].isString() && isIn(prototype["cursor"].asString(), kCursors))
    out.set("cursor", prototype["cursor"]);
  const Value& speed = prototype["scrollSpeed"];
  if (finiteNumber(speed) && speed.asNumber() != 1)
    out.set("scrollSpeed", Value(std::clamp(speed.asNumber(), -1.0, 3.0)));
  if (prototype["device"].isString() && isIn(prototype["device"].asString(), {"phone", "tablet"}))
    out.set("device", prototype["device"]);
  if (isHexColor(prototype["playBackground"]))
    out.set("playBackground", prototype["playBackground"]);
  if (prototype["scrollEffect"].isObject())
    out.set("scrollEffect", normalizeScrollEffect(prototype["scrollEffect"]));
  return Value(std::move(out));
}

// Progress runs linearly from 0 at start to 1 at start + distance, e.g. start 100, distance 200,
// scroll 200 gives 0.5. A distance of 0 or less, possible only in unnormalised records, turns this
// into a step at start.
double scrollProgress(const Value& scrollEffect, double scroll) {
  double start = finiteNumber(scrollEffect["start"]) ? scrollEffect["start"].asNumber() : 0;
  double distance =
      finiteNumber(scrollEffect["distance"]) ? scrollEffect["distance"].asNumber() : 200;
  if (distance > 0) return std::clamp((scroll - start) / distance, 0.0, 1.0);
  return scroll >= start ? 1 : 0;
}

// Each 2D field moves from its rest value (0 offset, scale 1, opacity factor 1) toward the
// effect's value by p, e.g. opacity 0 at p 0.5 gives factor 0.5. The 3D fields move from the
// layer's own value (default 0) and stay nullopt when the effect lacks them.
ScrollEffectTransform scrollEffectAt(const Value& effect, double p, const Value& own) {
  auto number = [&](const Value& record, const char* key, double fallback) {
    return finiteNumber(record[key]) ? record[key].asNumber() : fallback;
  };
  ScrollEffectTransform t;
  t.dx = number(effect, "x", 0) * p;
  t.dy = number(effect, "y", 0) * p;
  t.scale = 1 + (number(effect, "scale", 1) - 1) * p;
  t.rotate = number(effect, "rotate", 0) * p;
  t.opacityFactor = 1 + (number(effect, "opacity", 0) - 1) * p;
  auto towards = [&](const char* key) -> std::optional<double> {
    if (!finiteNumber(effect[key])) return std::nullopt;
    double from = number(own, key, 0);
    return from + (effect[key].asNumber() - from) * p;
  };
  t.rotateX = towards("rotateX");
  t.rotateY = towards("rotateY");
  t.translateZ = towards("translateZ");
  return t;
}

}  // namespace vexa
