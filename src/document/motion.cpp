// Motion records: normalisation, poses and progress; smart-transition matching.
#include <algorithm>
#include <cmath>
#include <map>

#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace {

// "custom" takes its keyframes from the record; every other preset has them generated by
// presetKeyframes.
const char* const kPresets[] = {"fade",  "slide-up", "slide-down", "slide-left", "slide-right",
                                "scale", "rotate",   "pulse",      "custom"};
const char* const kTriggers[] = {"load", "hover", "click", "scroll"};
// The properties a track may drive. Tracks naming anything else are dropped by cleanTracks, and
// poseAt applies only these.
const char* const kTrackProps[] = {"rotateX", "rotateY", "rotateZ", "translateZ", "perspective",
                                   "x",       "y",       "opacity", "scale",      "scaleX",
                                   "scaleY",  "gap",     "width",   "height"};

template <std::size_t N>
bool isIn(const std::string& s, const char* const (&list)[N]) {
  for (const char* item : list)
    if (s == item) return true;
  return false;
}

bool finite(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber());
}
double numberOr(const Value& v, double fallback) {
  return finite(v) ? v.asNumber() : fallback;
}

// A number field that may be a reference: the value for playing, and the
// reference to keep.
double resolvedNumber(const Value& field, const Value& table, double fallback, Value& ref) {
  // A reference is resolved against the table for playback and also stored in ref, so
  // motionToValue writes the reference back instead of the resolved number. ref is left untouched
  // for plain numbers.
  if (isReference(field)) {
    ref = field;
    return numberFromResolved(resolveValue(field, table), fallback);
  }
  return numberOr(field, fallback);
}

// Used when a custom motion has fewer than two usable keyframes: from y 24 and opacity 0 at the
// start to the Keyframe defaults at the end.
std::vector<Keyframe> defaultCustomKeyframes() {
  Keyframe from;
  from.at = 0;
  from.y = 24;
  from.opacity = 0;
  Keyframe to;
  to.at = 1;
  return {from, to};
}

// Non-object entries are skipped, missing fields take rest values, and "at" and opacity are
// clamped to 0..1. The stable sort keeps frames with equal "at" in input order. Fewer than two
// frames are replaced by the default pair, so a custom motion always has at least two.
std::vector<Keyframe> cleanKeyframes(const Value& list) {
  std::vector<Keyframe> frames;
  for (const Value& k : list.asArray()) {
    if (!k.isObject()) continue;
    Keyframe f;
    f.at = std::clamp(numberOr(k["at"], 0), 0.0, 1.0);
    f.x = numberOr(k["x"], 0);
    f.y = numberOr(k["y"], 0);
    f.scale = numberOr(k["scale"], 1);
    f.rotate = numberOr(k["rotate"], 0);
    f.opacity = std::clamp(numberOr(k["opacity"], 1), 0.0, 1.0);
    frames.push_back(f);
  }
  std::stable_sort(frames.begin(), frames.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.at < b.at; });
  if (frames.size() < 2) return defaultCustomKeyframes();
  return frames;
}

// A key needs finite "at" and "value"; "at" is clamped to 0..1, while values are not clamped.
// Tracks left with no keys are dropped, which trackValueAt relies on when it reads front() and
// back().
std::vector<MotionTrack> cleanTracks(const Value& list) {
  std::vector<MotionTrack> tracks;
  for (const Value& t : list.asArray()) {
    const Value& prop = t["prop"];
    if (!prop.isString() || !isIn(prop.asString(), kTrackProps)) continue;
    MotionTrack track{prop.asString(), {}};
    for (const Value& k : t["keys"].asArray()) {
      if (!finite(k["at"]) || !finite(k["value"])) continue;
      TrackKey key;
      key.at = std::clamp(k["at"].asNumber(), 0.0, 1.0);
      key.value = k["value"].asNumber();
      if (k["easing"].isString()) key.easing = k["easing"].asString();
      track.keys.push_back(std::move(key));
    }
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const TrackKey& a, const TrackKey& b) { return a.at < b.at; });
    if (!track.keys.empty()) tracks.push_back(std::move(track));
  }
  return tracks;
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// Before the first key the first value holds, and after the last key the last value holds. Between
// keys the easing named on the earlier key shapes the segment, e.g. keys (0 → 0) and (1 → 100)
// with no easing give 25 at p 0.25. Two keys at the same "at" make a jump to the later value.
double trackValueAt(const MotionTrack& track, double p) {
  const auto& keys = track.keys;
  if (p <= keys.front().at) return keys.front().value;
  if (p >= keys.back().at) return keys.back().value;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const TrackKey& a = keys[i];
    const TrackKey& b = keys[i + 1];
    if (p < a.at || p > b.at) continue;
    if (b.at <= a.at) return b.value;
    double t = (p - a.at) / (b.at - a.at);
    if (!a.easing.empty()) t = easingFunction(easingCurve(a.easing))(t);
    return lerp(a.value, b.value, t);
  }
  return keys.back().value;
}

}  // namespace

// Each preset is a displaced pose followed by the rest pose, or rest-pulse-rest for "pulse".
// Unknown presets, "custom" included, give an empty list.
std::vector<Keyframe> presetKeyframes(std::string_view preset) {
  Keyframe rest;
  auto from = [&](auto set) {
    Keyframe k = rest;
    set(k);
    return k;
  };
  std::vector<Keyframe> frames;
  if (preset == "fade")
    frames = {from([](Keyframe& k) { k.opacity = 0; }), rest};
  else if (preset == "slide-up")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.y = 24; }), rest};
  else if (preset == "slide-down")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.y = -24; }), rest};
  else if (preset == "slide-left")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.x = 24; }), rest};
  else if (preset == "slide-right")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.x = -24; }), rest};
  else if (preset == "scale")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.scale = 0.92; }), rest};
  else if (preset == "rotate")
    frames = {from([](Keyframe& k) { k.opacity = 0, k.rotate = -8; }), rest};
  else if (preset == "pulse")
    frames = {rest, from([](Keyframe& k) { k.scale = 1.04; }), rest};
  // Frames are spaced evenly over 0..1: two frames sit at 0 and 1, and pulse's three sit at 0, 0.5
  // and 1.
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i].at =
        frames.size() > 1 ? static_cast<double>(i) / static_cast<double>(frames.size() - 1) : 0;
  return frames;
}

// An unknown preset rejects the whole record; other bad fields fall back. Duration defaults to 600
// and delay to 0, both floored at 0. Bounce is read only for "spring" easing and clamped to
// 0..0.95, and pingPong needs loop.
std::optional<Motion> normalizeMotion(const Value& record, const Value& variableTable) {
  const Value& preset = record["preset"];
  if (!preset.isString() || !isIn(preset.asString(), kPresets)) return std::nullopt;
  Motion motion;
  motion.preset = preset.asString();
  const Value& trigger = record["trigger"];
  motion.trigger =
      trigger.isString() && isIn(trigger.asString(), kTriggers) ? trigger.asString() : "load";
  motion.duration =
      std::max(0.0, resolvedNumber(record["duration"], variableTable, 600, motion.durationRef));
  motion.delay = std::max(0.0, resolvedNumber(record["delay"], variableTable, 0, motion.delayRef));
  const Value& easing = record["easing"];
  // A referenced easing that resolves to an empty string uses kDefaultEasing. A non-reference
  // easing that is not a non-empty string leaves motion.easing as it was.
  if (isReference(easing)) {
    motion.easingRef = easing;
    std::string resolved = stringFromResolved(resolveValue(easing, variableTable));
    motion.easing = resolved.empty() ? std::string(kDefaultEasing) : resolved;
  } else if (easing.isString() && !easing.asString().empty()) {
    motion.easing = easing.asString();
  }
  if (motion.easing == "spring" && finite(record["bounce"]))
    motion.bounce = std::clamp(record["bounce"].asNumber(), 0.0, 0.95);
  motion.loop = record["loop"].isBool() && record["loop"].asBool();
  motion.pingPong = motion.loop && record["pingPong"].isBool() && record["pingPong"].asBool();
  if (finite(record["stagger"]) && record["stagger"].asNumber() > 0)
    motion.stagger = record["stagger"].asNumber();
  motion.keyframes = motion.preset == "custom" ? cleanKeyframes(record["keyframes"])
                                               : presetKeyframes(motion.preset);
  motion.tracks = cleanTracks(record["tracks"]);
  if (record["clock"].isString()) motion.clock = record["clock"].asString();
  return motion;
}

// Keyframes are written only for "custom", since presets regenerate theirs. Optional fields are
// written only when set, and referenced fields go out as their references.
Value motionToValue(const Motion& motion) {
  Object out;
  out.set("preset", Value(motion.preset));
  out.set("trigger", Value(motion.trigger));
  out.set("duration", motion.durationRef.isDefined() ? motion.durationRef : Value(motion.duration));
  out.set("delay", motion.delayRef.isDefined() ? motion.delayRef : Value(motion.delay));
  out.set("easing", motion.easingRef.isDefined() ? motion.easingRef : Value(motion.easing));
  if (motion.bounce) out.set("bounce", Value(*motion.bounce));
  if (motion.loop) out.set("loop", Value(true));
  if (motion.pingPong) out.set("pingPong", Value(true));
  if (motion.stagger) out.set("stagger", Value(*motion.stagger));
  if (motion.preset == "custom") {
    Array frames;
    for (const Keyframe& k : motion.keyframes)
      frames.push_back(Value::object({{"at", k.at},
                                      {"x", k.x},
                                      {"y", k.y},
                                      {"scale", k.scale},
                                      {"rotate", k.rotate},
                                      {"opacity", k.opacity}}));
    out.set("keyframes", Value(std::move(frames)));
  }
  if (!motion.tracks.empty()) {
    Array tracks;
    for (const MotionTrack& track : motion.tracks) {
      Array keys;
      for (const TrackKey& key : track.keys) {
        Value k = Value::object({{"at", key.at}, {"value", key.value}});
        if (!key.easing.empty()) k = k.with("easing", Value(key.easing));
        keys.push_back(k);
      }
      tracks.push_back(Value::object({{"prop", track.prop}, {"keys", Value(std::move(keys))}}));
    }
    out.set("tracks", Value(std::move(tracks)));
  }
  if (!motion.clock.empty()) out.set("clock", Value(motion.clock));
  return Value(std::move(out));
}

// Keyframes interpolate linearly, with no easing, into a base pose, e.g. frames (0, y 24) and (1,
// y 0) give y 18 at progress 0.25. Tracks then add to x and y, multiply scale and opacity, and
// replace the other properties. With no keyframes the base pose is the Pose defaults.
Pose poseAt(const Motion& motion, double progress) {
  Pose pose;
  const auto& frames = motion.keyframes;
  if (!frames.empty()) {
    Keyframe k = frames.front();
    if (progress >= frames.back().at) {
      k = frames.back();
    } else if (progress > frames.front().at) {
      for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const Keyframe& a = frames[i];
        const Keyframe& b = frames[i + 1];
        if (progress < a.at || progress > b.at) continue;
        // Two frames at the same "at" snap to the later one.
        double t = b.at > a.at ? (progress - a.at) / (b.at - a.at) : 1;
        k = Keyframe{progress,
                     lerp(a.x, b.x, t),
                     lerp(a.y, b.y, t),
                     lerp(a.scale, b.scale, t),
                     lerp(a.rotate, b.rotate, t),
                     lerp(a.opacity, b.opacity, t)};
        break;
      }
    }
    pose.x = k.x;
    pose.y = k.y;
    pose.scale = k.scale;
    pose.rotate = k.rotate;
    pose.opacity = k.opacity;
  }
  for (const MotionTrack& track : motion.tracks) {
    double v = trackValueAt(track, progress);
    const std::string& p = track.prop;
    if (p == "x")
      pose.x += v;
    else if (p == "y")
      pose.y += v;
    else if (p == "scale")
      pose.scale *= v;
    else if (p == "opacity")
      pose.opacity *= v;
    else if (p == "scaleX")
      pose.scaleX = v;
    else if (p == "scaleY")
      pose.scaleY = v;
    else if (p == "rotateX")
      pose.rotateX = v;
    else if (p == "rotateY")
      pose.rotateY = v;
    else if (p == "rotateZ")
      pose.rotateZ = v;
    else if (p == "translateZ")
      pose.translateZ = v;
    else if (p == "perspective")
      pose.perspective = v;
    else if (p == "width")
      pose.width = v;
    else if (p == "height")
      pose.height = v;
    else if (p == "gap")
      pose.gap = v;
  }
  return pose;
}

// Duration is floored at 1 ms, so a zero duration cannot divide by zero. E.g. delay 100, duration
// 600, elapsed 400 gives 0.5. Looping with pingPong at elapsed 850 is in cycle 1 at fraction 0.25;
// the odd cycle runs backwards, giving 0.75.
double motionProgress(const Motion& motion, double elapsedMs) {
  double t = elapsedMs - motion.delay;
  double d = std::max(1.0, motion.duration);
  if (t <= 0) return 0;
  if (!motion.loop) return std::min(1.0, t / d);
  double cycle = std::floor(t / d);
  double fraction = (t - cycle * d) / d;
  if (motion.pingPong && std::fmod(cycle, 2) == 1) return 1 - fraction;
  return fraction;
}

// A pingPong loop counts one out-and-back (two durations), and stagger adds one step per child
// after the first. E.g. delay 100, duration 600, stagger 50 and 4 children give 850.
double motionRunLength(const Motion& motion, std::size_t children) {
  double length = motion.delay + motion.duration * (motion.loop && motion.pingPong ? 2 : 1);
  if (motion.stagger && children > 1) length += *motion.stagger * static_cast<double>(children - 1);
  return length;
}

// ---------------------------------------------------------------------------
// Smart transitions

namespace {

// Each enabled child gets a key: its path of names (type when unnamed) such as "/Card/Title", or
// "#" plus its prototype match value. Disabled children and their whole subtrees are skipped.
// Recursion continues along the named path even when the child has a match value.
void collectMatchKeys(const Value& node, const std::string& path,
                      std::vector<std::pair<std::string, std::string>>& keys) {
  for (const Value& child : node["children"].asArray()) {
    if (child["enabled"].isBool() && !child["enabled"].asBool()) continue;
    const Value& name = child["name"];
    std::string childPath =
        path + "/" +
        (name.isString() && !name.asString().empty() ? name.asString() : detail::typeOf(child));
    const Value& match = child["metadata"]["prototype"]["match"];
    std::string key =
        match.isString() && !match.asString().empty() ? "#" + match.asString() : childPath;
    keys.emplace_back(key, detail::uidOf(child));
    collectMatchKeys(child, childPath, keys);
  }
}

}  // namespace

// Layers pair by equal key. Duplicates pair in order, so the nth layer of B with a key takes the
// nth layer of A with that key, and surplus layers on either side stay unpaired. Pairs follow B's
// depth-first order.
std::vector<std::pair<std::string, std::string>> matchLayers(const Value& screenA,
                                                             const Value& screenB) {
  std::vector<std::pair<std::string, std::string>> a, b;
  collectMatchKeys(screenA, "", a);
  collectMatchKeys(screenB, "", b);
  std::map<std::string, std::vector<std::string>> layersOfA;
  for (const auto& [key, uid] : a) layersOfA[key].push_back(uid);
  std::map<std::string, std::size_t> used;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [key, uid] : b) {
    auto it = layersOfA.find(key);
    if (it == layersOfA.end()) continue;
    std::size_t& n = used[key];
    if (n < it->second.size()) pairs.emplace_back(it->second[n++], uid);
  }
  return pairs;
}

}  // namespace vexa
