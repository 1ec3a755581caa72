// Commit checks of prototype settings (scroll, flow, device, cursor …),
// motion and motion tracks, and the easing rule they share with links.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/data_checks/commit_internal.h"

namespace vexa::data_checks {

namespace {

// "name(a, b, …)" as its trimmed arguments, or none.
std::optional<std::vector<std::string>> callArguments(const std::string& text,
                                                      std::string_view name) {
  if (text.size() < name.size() + 2 || text.compare(0, name.size(), name) != 0 ||
      text[name.size()] != '(' || text.back() != ')')
    return std::nullopt;
  // "spring()" yields one empty argument, not none; commas are split without regard to nesting.
  std::string inner = text.substr(name.size() + 1, text.size() - name.size() - 2);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = inner.find(',', start);
    args.push_back(
        js::trim(inner.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return args;
}

// Both the count and each argument must match; a wrong count fails even if every argument is a
// number.
bool allNumbers(const std::vector<std::string>& args, std::size_t count) {
  if (args.size() != count) return false;
  return std::all_of(args.begin(), args.end(),
                     [](const std::string& a) { return detail::readsAsNumber(a); });
}

// Accepts "spring", "spring(n)" with one number, or "spring-physics(a, b, c)" with three; the
// match is case-sensitive.
bool isSpring(const std::string& text) {
  if (text == "spring") return true;
  if (auto args = callArguments(text, "spring")) return allNumbers(*args, 1);
  if (auto args = callArguments(text, "spring-physics")) return allNumbers(*args, 3);
  return false;
}

}  // namespace

std::optional<std::string> easingProblem(const Value& easing) {
  // A "$" reference is accepted without looking at what it refers to.
  if (isReference(easing)) return std::nullopt;
  if (!easing.isString()) return detail::valueText(easing) + " is not an easing";
  const std::string& text = easing.asString();
  std::string trimmed = js::trim(text);
  // Surrounding spaces are ignored for the tests, but messages quote the text as written.
  if (isSpring(trimmed) || isCssEasing(trimmed)) return std::nullopt;
  // A lower-cased cubic-bezier with four numeric arguments that isCssEasing did not accept gets
  // the x-value message; any other text gets the general list of easings.
  if (auto args = callArguments(js::lower(trimmed), "cubic-bezier"); args && allNumbers(*args, 4))
    return "\"" + text + "\": a cubic-bezier's x values (1st and 3rd) must be 0 to 1";
  return "\"" + text +
         "\" is not an easing (use linear, ease, ease-in, ease-out, ease-in-out, cubic-bezier(…), "
         "steps(…), spring or spring-physics(stiffness, damping, mass))";
}

namespace detail {

namespace {

const std::vector<std::string_view> kCursors = {
    "pointer", "default", "text", "grab", "move", "help", "not-allowed", "crosshair", "zoom-in"};
const std::vector<std::string_view> kMotionTriggers = {"load", "hover", "click", "scroll"};
const std::vector<std::string_view> kTrackProperties = {
    "rotateX", "rotateY", "rotateZ", "translateZ", "perspective", "x",     "y",
    "opacity", "scale",   "scaleX",  "scaleY",     "gap",         "width", "height"};

bool isIn(const Value& v, const std::vector<std::string_view>& list) {
  return v.isString() && std::find(list.begin(), list.end(), v.asString()) != list.end();
}

bool isTrue(const Value& v) {
  return v.isBool() && v.asBool();
}

bool nonEmpty(const Value& v) {
  return v.isString() && !v.asString().empty();
}

// Both ends are inclusive, and NaN or infinity is never in range.
bool inRange(const Value& v, double low, double high) {
  return isFiniteNumber(v) && v.asNumber() >= low && v.asNumber() <= high;
}

std::string number(const Value& v) {
  return js::numberToString(v.asNumber());
}

bool isFrameInScreen(const Place& place) {
  return !place.topLevel && place.node["type"].asString() == "frame";
}

// Reports settings placed on a layer where they cannot work; the values themselves are checked in
// checkPrototypeValues.
void checkPlacement(const Value& prototype, const Place& place, const CommitDocument& doc,
                    const std::string& prefix, Warnings& out) {
  bool topFrame = place.topLevel && place.node["type"].asString() == "frame";
  if (nonEmpty(prototype["flow"]) && !topFrame)
    out.push_back(prefix + "prototype.flow only works on a top-level frame.");
  // Only a valid scroll value is placed here; an invalid one is reported by checkPrototypeValues
  // instead.
  if (isIn(prototype["scroll"], {"vertical", "horizontal", "both"})) {
    if (!isFrameInScreen(place))
      out.push_back(prefix +
                    "prototype.scroll only works on a frame inside a screen (screens scroll on "
                    "their own).");
    else if (!isTrue(place.node["clip"]))
      out.push_back(prefix +
                    "a scroll frame should set clip: true, or its content shows outside it.");
  }
  if (nonEmpty(prototype["input"]) && !doc.variableExists(prototype["input"].asString()))
    out.push_back(prefix + "prototype.input variable \"" + prototype["input"].asString() +
                  "\" does not exist.");
  // Having either key, with any value, is enough to warn on a layer that is not top level.
  if ((prototype.has("device") || prototype.has("playBackground")) && !place.topLevel)
    out.push_back(prefix +
                  "prototype.device and playBackground only work on a screen (a flow's first "
                  "screen).");
  if (isTrue(prototype["fixed"])) {
    // The parent is looked up by uid; with no parent, or a parent that is not top level, fixed is
    // reported.
    const Place* parent =
        place.parent.isDefined() ? doc.place(place.parent["uid"].asString()) : nullptr;
    if (!(parent && parent->topLevel))
      out.push_back(prefix + "prototype.fixed only works on a direct child of a screen.");
  }
}

void checkScrollEffect(const Value& effect, const std::string& prefix, Warnings& out) {
  if (!effect.isObject()) {
    out.push_back(prefix +
                  "prototype.scrollEffect must be an object ({ distance, x, y, scale, rotate, "
                  "opacity, rotateX?, rotateY?, translateZ?, start? }).");
    return;
  }
  // Every key is tested, including ones not in the listed shape, and each non-number is warned
  // about once.
  for (const auto& [key, value] : effect.asObject()) {
    if (isFiniteNumber(value)) continue;
    out.push_back(prefix + "prototype.scrollEffect." + key + " " + valueText(value) +
                  " is not a number; the default is used.");
  }
  const Value& distance = effect["distance"];
  // The range checks below apply only to finite numbers, so a key already reported above is not
  // reported twice.
  if (isFiniteNumber(distance) && distance.asNumber() <= 0)
    out.push_back(prefix + "prototype.scrollEffect.distance " + number(distance) +
                  " must be above 0 (px of scroll); 1 is used.");
  const Value& opacity = effect["opacity"];
  if (isFiniteNumber(opacity) && !inRange(opacity, 0, 1))
    out.push_back(prefix + "prototype.scrollEffect.opacity " + number(opacity) +
                  " must be 0 to 1; it is clamped.");
  const Value& scale = effect["scale"];
  if (isFiniteNumber(scale) && scale.asNumber() < 0)
    out.push_back(prefix + "prototype.scrollEffect.scale " + number(scale) +
                  " is below 0; 0 is used.");
}

void checkPrototypeValues(const Value& prototype, const std::string& prefix, Warnings& out) {
  if (prototype.has("scroll") && !isIn(prototype["scroll"], {"vertical", "horizontal", "both"}))
    out.push_back(prefix + "prototype.scroll " + valueText(prototype["scroll"]) +
                  " is not vertical, horizontal or both; the frame does not scroll.");
  const Value& speed = prototype["scrollSpeed"];
  // The branches are exclusive: -2 reads as clamped, -0.5 as moving against the scroll, and 0 to 3
  // passes.
  if (speed.isDefined()) {
    if (!isFiniteNumber(speed))
      out.push_back(prefix + "prototype.scrollSpeed " + valueText(speed) +
                    " is not a number; it is ignored.");
    else if (!inRange(speed, -1, 3))
      out.push_back(prefix + "prototype.scrollSpeed " + number(speed) +
                    " is outside -1 to 3; it is clamped.");
    else if (speed.asNumber() < 0)
      out.push_back(prefix + "prototype.scrollSpeed " + number(speed) +
                    " is below 0: the layer moves against the scroll. Use 0 to 1 for parallax.");
  }
  if (prototype.has("scrollEffect")) checkScrollEffect(prototype["scrollEffect"], prefix, out);
  // Both must be exactly true to warn.
  if (isTrue(prototype["fixed"]) && isTrue(prototype["sticky"]))
    out.push_back(prefix +
                  "prototype.fixed and sticky are both set; use one (fixed stays put, sticky "
                  "scrolls and then sticks).");
  if (prototype.has("cursor") && !isIn(prototype["cursor"], kCursors))
    out.push_back(prefix + "prototype.cursor " + valueText(prototype["cursor"]) +
                  " is not one of " + joinList(kCursors) + "; the default cursor shows.");
  if (prototype.has("device") && !isIn(prototype["device"], {"phone", "tablet", "none"}))
    out.push_back(prefix + "prototype.device " + valueText(prototype["device"]) +
                  " is not phone, tablet or none; no frame is drawn.");
}

// A time that is a number of 0 or more, or a "$" reference.
bool isTime(const Value& v) {
  return (isFiniteNumber(v) && v.asNumber() >= 0) || isReference(v);
}

// A finite value reaching this is negative, so its fallback is 0; a duration of -5 reads "plays
// for 0 ms", while "fast" reads "plays for 600 ms".
std::string fallbackTime(const Value& v, std::string_view otherwise) {
  return isFiniteNumber(v) ? "0" : std::string(otherwise);
}

void checkTiming(const Value& motion, const std::string& prefix, Warnings& out) {
  const Value& duration = motion["duration"];
  if (duration.isDefined() && !isTime(duration))
    out.push_back(prefix + "motion duration " + valueText(duration) +
                  " must be a number of ms, 0 or more; it plays for " +
                  fallbackTime(duration, "600") + " ms.");
  const Value& delay = motion["delay"];
  if (delay.isDefined() && !isTime(delay))
    out.push_back(prefix + "motion delay " + valueText(delay) +
                  " must be a number of ms, 0 or more; it starts at once.");
  if (motion.has("trigger") && !isIn(motion["trigger"], kMotionTriggers))
    out.push_back(prefix + "motion trigger " + valueText(motion["trigger"]) + " is not one of " +
                  joinList(kMotionTriggers) + "; it plays on load instead.");
  if (motion.has("easing"))
    if (auto problem = easingProblem(motion["easing"]))
      out.push_back(prefix + "motion easing " + *problem +
                    "; it plays with \"ease out back\" instead.");
  const Value& bounce = motion["bounce"];
  if (bounce.isDefined()) {
    // Only the exact string "spring" counts, so a bounce with "spring(0.5)" or a reference easing
    // is reported as ignored.
    if (motion["easing"].asString() != "spring")
      out.push_back(prefix + "motion bounce only applies to easing \"spring\"; it is ignored.");
    else if (!inRange(bounce, 0, 0.95))
      out.push_back(prefix + "motion bounce " + valueText(bounce) +
                    " must be 0 to 0.95; it is clamped.");
  }
}

void checkStagger(const Value& motion, const Place& place, const std::string& prefix,
                  Warnings& out) {
  const Value& stagger = motion["stagger"];
  if (!stagger.isDefined()) return;
  // A non-number or negative stagger is reported and the child count is not checked.
  if (!(isFiniteNumber(stagger) && stagger.asNumber() >= 0)) {
    out.push_back(prefix + "motion stagger " + valueText(stagger) +
                  " must be a number of ms, 0 or more; it is ignored.");
    return;
  }
  std::size_t children = place.node["children"].size();
  // A stagger of 0 never warns, whatever the number of children.
  if (stagger.asNumber() > 0 && children < 2)
    out.push_back(
        prefix + "motion stagger plays the children one after another, but this layer has " +
        std::to_string(children) + (children == 1 ? " child" : " children") + "; it is ignored.");
}

void checkKeyframes(const Value& motion, const std::string& prefix, Warnings& out) {
  // Keyframes are checked only for the "custom" preset.
  if (motion["preset"].asString() != "custom") return;
  std::size_t frames = 0;
  const Array& list = motion["keyframes"].asArray();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Value& frame = list[i];
    if (!frame.isObject()) continue;
    ++frames;
    // Numbers follow each entry's place in the list, so entries that are not objects still take a
    // number but do not count as frames.
    std::string n = std::to_string(i + 1);
    if (frame["at"].isNumber() && !inRange(frame["at"], 0, 1))
      out.push_back(prefix + "motion keyframe " + n + " at " + valueText(frame["at"]) +
                    " must be 0 to 1 (a share of the duration); it is clamped.");
    if (frame["opacity"].isNumber() && !inRange(frame["opacity"], 0, 1))
      out.push_back(prefix + "motion keyframe " + n + " opacity " + valueText(frame["opacity"]) +
                    " must be 0 to 1; it is clamped.");
  }
  // A list whose only entries are not objects counts 0 frames.
  if (frames < 2)
    out.push_back(prefix + "a custom motion needs at least 2 keyframes (it has " +
                  std::to_string(frames) + "); it plays a fade-up instead.");
}

bool usableKey(const Value& key) {
  return key.isObject() && isFiniteNumber(key["at"]) && isFiniteNumber(key["value"]);
}

// A perspective counts when it is a positive finite number or a reference; 0 does not.
bool hasPerspective(const Value& record) {
  const Value& perspective = record["perspective"];
  return (isFiniteNumber(perspective) && perspective.asNumber() > 0) || isReference(perspective);
}

void checkTracks(const Value& tracks, const Place& place, const std::string& prefix,
                 Warnings& out) {
  if (!tracks.isArray()) {
    out.push_back(prefix + "motion.tracks is not a list; it is ignored.");
    return;
  }
  bool turns = false, perspectiveTrack = false;
  for (const Value& track : tracks.asArray()) {
    const Value& prop = track["prop"];
    // An unknown prop warns and the rest of that track is skipped, so its keys are not counted.
    if (!isIn(prop, kTrackProperties)) {
      out.push_back(prefix + "track " + valueText(prop) + " is not one of " +
                    joinList(kTrackProperties) + "; it is ignored.");
      continue;
    }
    const std::string& name = prop.asString();
    std::size_t usable = 0, dropped = 0;
    // Each key is counted either as usable or as dropped.
    for (const Value& key : track["keys"].asArray()) (usableKey(key) ? usable : dropped)++;
    if (usable == 0) {
      out.push_back(prefix + "track " + name +
                    " has no keys with a number at and value; it is ignored.");
      continue;
    }
    if (dropped > 0)
      out.push_back(prefix + "track " + name + ": " + std::to_string(dropped) +
                    (dropped == 1 ? " key without a number at or value is dropped."
                                  : " keys without a number at or value are dropped."));
    // Easings are checked only on usable keys, since dropped keys are not played.
    for (const Value& key : track["keys"].asArray())
      if (usableKey(key) && key.has("easing"))
        if (auto problem = easingProblem(key["easing"]))
          out.push_back(prefix + "track " + name + ": " + *problem);
    // Only rotateX, rotateY and translateZ need depth; rotateZ turns flat and does not count.
    turns = turns || name == "rotateX" || name == "rotateY" || name == "translateZ";
    perspectiveTrack = perspectiveTrack || name == "perspective";
  }
  // Depth comes from the parent's scene3d or the layer's own transform3d; a perspective track on
  // the layer itself does not count, but it changes the message.
  if (!turns || hasPerspective(place.parent["scene3d"]) ||
      hasPerspective(place.node["transform3d"]))
    return;
  out.push_back(prefix + "it turns in 3D but has no perspective, so it looks flat" +
                (perspectiveTrack
                     ? " (a perspective track sets the depth for its children, not for itself)"
                     : "") +
                ". Give the parent scene3d: { perspective: 800 }, or this layer transform3d: { "
                "perspective: 800 }.");
}

}  // namespace

void checkPrototypeSettings(const Value& prototype, const Place& place, const CommitDocument& doc,
                            const std::string& prefix, Warnings& out) {
  // Placement warnings always come before value warnings.
  checkPlacement(prototype, place, doc, prefix, out);
  checkPrototypeValues(prototype, prefix, out);
}

void checkMotion(const Value& motion, const Place& place, const std::string& prefix,
                 Warnings& out) {
  // normalizeMotion serves only as a gate: on failure one warning is given and nothing else is
  // checked, while the checks below read the motion as written.
  if (!normalizeMotion(motion)) {
    out.push_back(prefix + "metadata.motion is invalid and ignored (unknown preset?).");
    return;
  }
  checkTiming(motion, prefix, out);
  checkStagger(motion, place, prefix, out);
  checkKeyframes(motion, prefix, out);
  // Tracks are checked only when the key is present; a present non-list is reported by
  // checkTracks.
  if (motion.has("tracks")) checkTracks(motion["tracks"], place, prefix, out);
}

}  // namespace detail
}  // namespace vexa::data_checks
