// What the person sees on the canvas while agents work: the screens a call
// read are scanned, the layers it changed glow one after another with the
// labelled agent cursor moving to each, and changes outside the view get
// pointers at its edge. Everything here is timing and geometry; the window
// draws it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "editor/script/script.h"
#include "editor/shell/shell.h"
#include "render/geometry/geometry.h"

namespace vexa::review {

using geometry::Rect;
// A layer's laid-out box on the page (world coordinates); none when it is
// not drawn there.
using BoxOf = std::function<std::optional<Rect>(const std::string& uid)>;

inline constexpr double kScanMs = 1400;
inline constexpr std::size_t kScansShown = 4;
inline constexpr double kGlowsAfterScansMs = 500;
inline constexpr double kGlowSpacingMs = 320;
inline constexpr std::size_t kGlowsInTurn = 8;
inline constexpr double kGlowMs = 1300;
inline constexpr double kCursorFadeMs = 1600;  // after the last glow began
inline constexpr double kCursorFadeOutMs = 400;
inline constexpr double kCursorGlideMs = 240;
inline constexpr double kPointersMs = 15000;
inline constexpr std::size_t kPointerScreens = 3;
inline constexpr double kGlowAfterBringingMs = 450;

struct Scan {
  std::string screen;  // uid of a top-level layer
  double start = 0;
};
struct Glow {
  std::string uid;
  double start = 0;
};

// One call's show on the canvas.
struct ActivityShow {
  std::vector<Scan> scans;
  std::vector<Glow> glows;  // in the order they start
  std::string cursorLabel;  // "Agent", or "Agent · " and the call's label
  double cursorFadesAt = 0;
  // The layers the call changed that exist, for the pointers.
  std::vector<std::string> changed;
  double time = 0;
};

// The screens that `ids` lie on (the top-level layer holding each, every
// top-level frame for "document"), at most kScansShown, in document order.
std::vector<std::string> screensOf(const std::vector<std::string>& ids, const Value& document);
// The changed layers that exist and are drawn, without those inside another
// of them, top to bottom (tops more than 8 apart), else left to right.
std::vector<std::string> glowOrder(const std::vector<std::string>& changed, const Value& document,
                                   const BoxOf& boxOf);
// The show of a call at `now`. With reduced motion every layer glows at once.
ActivityShow planActivity(const script::Activity& activity, const Value& document,
                          const BoxOf& boxOf, double now, bool reducedMotion);
// Layers glowing together from `now` (brought into view, or asked for again).
ActivityShow glowTogether(const std::vector<std::string>& uids, double now);

// What to draw at a moment.
struct ActivityFrame {
  struct Shown {
    std::string uid;
    double progress = 0;  // 0 … 1 through its time
  };
  std::vector<Shown> scans, glows;
  std::optional<Point> cursor;  // world coordinates
  double cursorOpacity = 0;
  std::string cursorLabel;
  bool over = true;           // nothing of the show is left to draw
  double lastGlowStart = -1;  // the latest glow that has begun, -1 for none
};
ActivityFrame frameAt(const ActivityShow& show, const BoxOf& boxOf, double now);
// Where the cursor stands on a layer: its top-left corner inset by 15 % of its
// width (at most 16) and 30 % of its height (at most 12).
Point cursorSpot(const Rect& box);

// A pointer at the edge of the visible part of the canvas, towards changes
// that lie outside it.
struct Pointer {
  std::string screen;  // uid of the top-level layer
  std::vector<std::string> layers;
  Rect bounds;          // of the layers, world coordinates
  Point at;             // on the visible area (its coordinates)
  double angle = 0;     // radians, towards the layers
  std::string text;     // "2 changes on Home"
  std::string tooltip;  // "Show what the agent changed on Home"
};
// `visible`: the visible part of the canvas in its own coordinates.
std::vector<Pointer> pointersFor(const std::vector<std::string>& changed, const Value& document,
                                 const BoxOf& boxOf, const View& view, const Rect& visible);

// Bringing layers into view: zoomed to them when they fill more than 90 % of
// the visible width or height, else centred at the same zoom.
struct Bringing {
  View view;
  bool zooms = false;
};
Bringing bringIntoView(const Rect& bounds, const View& current, const Rect& visible);

}  // namespace vexa::review
