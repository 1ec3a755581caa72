// Prototype and motion data of layers (`metadata.prototype`, `metadata.motion`)
// and the small evaluators the editor, the player and the exporter share.
// Included by document.h; other modules include that.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

inline constexpr std::string_view kDefaultEasing = "cubic-bezier(0.22, 1, 0.36, 1)";
// Used where an easing text is not a CSS easing.
inline constexpr std::string_view kFallbackEasing = "cubic-bezier(0.34, 1.56, 0.64, 1)";

// ---------------------------------------------------------------------------
// Links

// The known triggers and actions, in the order messages list them.
const std::vector<std::string_view>& linkTriggers();
const std::vector<std::string_view>& linkActions();

// Whether links that cannot run yet (navigate and overlay actions without a
// target) are kept, as the file writer keeps them.
enum class IncompleteLinks { Drop, Keep };
// The valid links of a prototype record, each rebuilt with its known fields
// and defaults, in evaluation order.
Value normalizeLinks(const Value& prototype, IncompleteLinks incomplete = IncompleteLinks::Drop);
// The link's transition, or the default one (instant, from the left, 300 ms,
// the default easing) when it has none.
Value linkTransition(const Value& link);
// The first reason a link received from an agent is unusable, or none.
std::optional<std::string> validateLink(const Value& link);
// Whether the link's condition holds for the current variable values
// (name -> value). Links without a condition apply.
bool linkApplies(const Value& link, const Value& variables);
// The label of a condition operator ("eq" -> "Equal to"); "" for others.
std::string_view conditionLabel(std::string_view op);
// Of links sharing a trigger (in order), those that run: each link without
// `else` starts a chain; an `else` link runs when nothing earlier in its chain
// ran and its own condition applies.
std::vector<Value> linksToRun(const std::vector<Value>& links, const Value& variables);

// The expression of a set-variable link. Fails with "Expected <token>",
// "Unexpected end", "Unexpected <token>", "Unknown variable <name>" or
// "Not a number".
Result<Value> evaluateExpression(std::string_view expression, const Value& variables);

// A drag's direction: "left"/"right" when the horizontal movement is at least
// the vertical one, else "up"/"down".
std::string dragDirection(double dx, double dy);
// A one-character key matches case-insensitively; longer names exactly.
bool keyMatches(std::string_view triggerKey, std::string_view pressedKey);

// ---------------------------------------------------------------------------
// Other prototype fields

// The non-link fields of a prototype record with invalid values dropped and
// the scroll effect completed with its defaults.
Value normalizePrototype(const Value& prototype);
// How far a (normalised) scroll effect has run after `scroll` pixels: 0..1.
double scrollProgress(const Value& scrollEffect, double scroll);

struct ScrollEffectTransform {
  double dx = 0, dy = 0;
  double scale = 1;
  double rotate = 0;  // degrees
  double opacityFactor = 1;
  std::optional<double> rotateX, rotateY, translateZ;
};
// The change a scroll effect makes at progress p; 3D values move from the
// layer's own `transform3d` values towards the effect's.
ScrollEffectTransform scrollEffectAt(const Value& scrollEffect, double progress,
                                     const Value& ownTransform3d = Value());

// ---------------------------------------------------------------------------
// Motion

struct Keyframe {
  double at = 0;
  double x = 0, y = 0;
  double scale = 1;
  double rotate = 0;
  double opacity = 1;
};

struct TrackKey {
  double at = 0;
  double value = 0;
  std::string easing;  // towards the next key; empty is linear
};

struct MotionTrack {
  std::string prop;  // rotateX, rotateY, rotateZ, translateZ, perspective, x, y, opacity, scale,
                     // scaleX, scaleY, gap, width, height
  std::vector<TrackKey> keys;  // sorted by `at`
};

struct Motion {
  std::string preset;   // fade, slide-up, …, custom
  std::string trigger;  // load, hover, click, scroll
  double duration = 600;
  double delay = 0;
  std::string easing{kDefaultEasing};
  std::optional<double> bounce;  // only for the "spring" easing
  bool loop = false;
  bool pingPong = false;            // only with loop
  std::optional<double> stagger;    // only when positive
  std::vector<Keyframe> keyframes;  // the preset's, or the cleaned custom ones
  std::vector<MotionTrack> tracks;
  std::string clock;  // uid of a video layer driving the motion
  // The references the values came from, kept so that writing keeps them.
  Value durationRef, delayRef, easingRef;
};

// None when the preset is not one of the nine. References in duration, delay
// and easing are resolved against `variableTable` (variableTable()).
std::optional<Motion> normalizeMotion(const Value& motion, const Value& variableTable = Value());
// The motion as a record again (references where they were given).
Value motionToValue(const Motion& motion);
// A preset's keyframes, evenly spaced over 0..1 (custom: none).
std::vector<Keyframe> presetKeyframes(std::string_view preset);

struct Pose {
  double x = 0, y = 0;
  double scale = 1;
  double rotate = 0;
  double opacity = 1;
  std::optional<double> scaleX, scaleY;
  std::optional<double> rotateX, rotateY, rotateZ, translateZ, perspective;  // the 3D turn
  std::optional<double> width, height;  // multiples of the laid-out size
  std::optional<double> gap;            // pixels
};
Pose poseAt(const Motion& motion, double progress);
// 0..1 at `elapsedMs` after the trigger (loops cycle, ping-pong reverses odd cycles).
double motionProgress(const Motion& motion, double elapsedMs);
// How long the whole run lasts for a layer with `children` children.
double motionRunLength(const Motion& motion, std::size_t children);

// A CSS easing for an easing text: springs become sampled linear() curves;
// texts that are no CSS easing become kFallbackEasing.
std::string easingCurve(std::string_view easing, double bounce = 0.3);
// Whether a text is a CSS easing function.
bool isCssEasing(std::string_view easing);
// The function a CSS easing describes, from 0..1.
std::function<double(double)> easingFunction(std::string_view cssEasing);

struct EasingChoice {
  std::string_view label;
  std::string_view easing;
};
// The easings offered by the editor, in menu order.
const std::vector<EasingChoice>& easingChoices();

// ---------------------------------------------------------------------------
// Smart transitions

// Pairs of layer uids (screen A, screen B) that a smart transition animates
// between: layers with the same `match` key or the same path of names.
std::vector<std::pair<std::string, std::string>> matchLayers(const Value& screenA,
                                                             const Value& screenB);

}  // namespace vexa
