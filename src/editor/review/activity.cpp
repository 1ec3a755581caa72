// The activity display's timing and geometry.
#include "editor/review/activity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "document/document.h"

namespace vexa::review {

namespace {

// The uid of the top-level layer holding `uid`, "" when it is not on the canvas.
std::string topLevelOf(const Value& document, const std::string& uid) {
  auto found = findNode(document["children"], uid);
  if (!found) return "";
  // The path starts with the top-level uid. For "a/b/c" the result is "a"; with no slash, find
  // gives npos and the whole path, the node itself, is kept.
  return found->path.substr(0, found->path.find('/'));
}

// True when any layer above uid is in `others`. The last path segment, the node itself, is never
// tested: "a/b/c" tests only "a" and "b".
bool inside(const Value& document, const std::string& uid, const std::set<std::string>& others) {
  auto found = findNode(document["children"], uid);
  if (!found) return false;
  // The path names every layer above it.
  std::string path = found->path;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       start = slash + 1, slash = path.find('/', start))
    if (others.count(path.substr(start, slash - start))) return true;
  return false;
}

double clamp01(double v) {
  return std::max(0.0, std::min(1.0, v));
}

std::string counted(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// Returns the top-level layers holding the read ids, in canvas order and at most kScansShown of
// them. The id "document" stands for every top-level frame.
std::vector<std::string> screensOf(const std::vector<std::string>& ids, const Value& document) {
  std::set<std::string> wanted;
  bool everyFrame = false;
  for (const std::string& id : ids) {
    if (id == "document") {
      everyFrame = true;
      continue;
    }
    std::string top = topLevelOf(document, id);
    if (!top.empty()) wanted.insert(top);
  }
  std::vector<std::string> out;
  for (const Value& layer : document["children"].asArray()) {
    if (out.size() >= kScansShown) break;
    std::string uid = layer["uid"].asString();
    if (wanted.count(uid) || (everyFrame && layer["type"].asString() == "frame"))
      out.push_back(uid);
  }
  return out;
}

// Returns the changed layers in reading order. Duplicates, layers inside another changed layer,
// layers not found and layers without a box are dropped.
std::vector<std::string> glowOrder(const std::vector<std::string>& changed, const Value& document,
                                   const BoxOf& boxOf) {
  std::set<std::string> all(changed.begin(), changed.end());
  struct Placed {
    std::string uid;
    Rect box;
  };
  std::vector<Placed> placed;
  std::set<std::string> seen;
  for (const std::string& uid : changed) {
    if (!seen.insert(uid).second || inside(document, uid, all)) continue;
    if (!findNode(document["children"], uid)) continue;
    auto box = boxOf(uid);
    if (!box) continue;
    placed.push_back({uid, *box});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    // Tops within 8 units of each other count as one row and sort left to right; otherwise the
    // higher box comes first. The stable sort keeps input order on ties.
    if (std::abs(a.box.y - b.box.y) > 8) return a.box.y < b.box.y;
    return a.box.x < b.box.x;
  });
  std::vector<std::string> out;
  for (const Placed& p : placed) out.push_back(p.uid);
  return out;
}

ActivityShow planActivity(const script::Activity& activity, const Value& document,
                          const BoxOf& boxOf, double now, bool reducedMotion) {
  ActivityShow show;
  show.time = now;
  for (const std::string& screen : screensOf(activity.read, document))
    show.scans.push_back({screen, now});
  show.changed = glowOrder(activity.changed, document, boxOf);
  // The glows follow the scans, so the eye goes from what was read to what changed.
  double first = reducedMotion || show.scans.empty() ? now : now + kScanMs + kGlowsAfterScansMs;
  for (std::size_t i = 0; i < show.changed.size(); ++i) {
    double start = first;
    // Glows are staggered by kGlowSpacingMs. From index kGlowsInTurn on, they all share that last
    // offset, and with reduced motion they all start together.
    if (!reducedMotion) start += kGlowSpacingMs * static_cast<double>(std::min(i, kGlowsInTurn));
    show.glows.push_back({show.changed[i], start});
  }
  show.cursorLabel = activity.label.empty() ? "Agent" : "Agent · " + activity.label;
  double lastStart = show.glows.empty() ? now : show.glows.back().start;
  // The cursor starts fading kCursorFadeMs after the last glow begins, or after now when nothing
  // glows.
  show.cursorFadesAt = lastStart + kCursorFadeMs;
  return show;
}

// Glows every uid at once, with no scans and no cursor label, so frameAt draws no cursor for it.
ActivityShow glowTogether(const std::vector<std::string>& uids, double now) {
  ActivityShow show;
  show.time = now;
  show.changed = uids;
  for (const std::string& uid : uids) show.glows.push_back({uid, now});
  return show;
}

Point cursorSpot(const Rect& box) {
  // The cursor is inset into the box's top-left corner by 15% of the width and 30% of the height,
  // at most 16 and 12. A 200×100 box at (0,0) gives (16,12).
  return {box.x + std::min(0.15 * box.width, 16.0), box.y + std::min(0.3 * box.height, 12.0)};
}

ActivityFrame frameAt(const ActivityShow& show, const BoxOf& boxOf, double now) {
  ActivityFrame frame;
  for (const Scan& scan : show.scans) {
    // t is the elapsed fraction. Only scans with 0 ≤ t < 1 are drawn, but one that has not started
    // yet still keeps the frame from being over.
    double t = (now - scan.start) / kScanMs;
    if (t < 1) frame.over = false;
    if (t >= 0 && t < 1) frame.scans.push_back({scan.screen, t});
  }
  const Glow* latest = nullptr;
  const Glow* previous = nullptr;
  for (const Glow& glow : show.glows) {
    double t = (now - glow.start) / kGlowMs;
    if (t < 1) frame.over = false;
    if (t >= 0 && t < 1) frame.glows.push_back({glow.uid, t});
    // latest is the last glow to have started, and previous is the last one with a strictly
    // earlier start. Glows sharing a start replace latest without becoming previous.
    if (t >= 0 && (!latest || glow.start >= latest->start)) {
      if (latest && glow.start > latest->start) previous = latest;
      latest = &glow;
    }
  }
  // The cursor belongs to an agent's call; glows the person asked for have none.
  if (show.cursorLabel.empty() || !latest) return frame;
  frame.lastGlowStart = latest->start;
  if (now < show.cursorFadesAt + kCursorFadeOutMs) frame.over = false;
  auto box = boxOf(latest->uid);
  if (!box) return frame;
  Point at = cursorSpot(*box);
  // It glides from the layer before, easing out.
  if (previous && now - latest->start < kCursorGlideMs)
    if (auto from = boxOf(previous->uid)) {
      Point start = cursorSpot(*from);
      double t = clamp01((now - latest->start) / kCursorGlideMs);
      // This eases out: t = 0.5 becomes 0.75, so the cursor moves fast at first and slows near the
      // layer.
      t = 1 - (1 - t) * (1 - t);
      at = {start.x + (at.x - start.x) * t, start.y + (at.y - start.y) * t};
    }
  // Opacity is 1 until cursorFadesAt, then falls linearly to 0 over kCursorFadeOutMs.
  frame.cursorOpacity = clamp01(1 - (now - show.cursorFadesAt) / kCursorFadeOutMs);
  if (frame.cursorOpacity > 0) {
    frame.cursor = at;
    frame.cursorLabel = show.cursorLabel;
  }
  return frame;
}

std::vector<Pointer> pointersFor(const std::vector<std::string>& changed, const Value& document,
                                 const BoxOf& boxOf, const View& view, const Rect& visible) {
  // Visible area in world coordinates.
  Rect world{(visible.x - view.pan.x) / view.zoom, (visible.y - view.pan.y) / view.zoom,
             visible.width / view.zoom, visible.height / view.zoom};
  std::vector<Pointer> out;
  std::map<std::string, std::size_t> byScreen;
  for (const std::string& uid : changed) {
    auto box = boxOf(uid);
    // Layers without a box, or already in view, get no pointer.
    if (!box || box->intersects(world)) continue;
    std::string screen = topLevelOf(document, uid);
    if (screen.empty()) continue;
    auto it = byScreen.find(screen);
    if (it == byScreen.end()) {
      // Only the first kPointerScreens screens get a pointer; layers on later screens are dropped.
      if (out.size() >= kPointerScreens) continue;
      it = byScreen.emplace(screen, out.size()).first;
      Pointer p;
      p.screen = screen;
      p.bounds = *box;
      out.push_back(std::move(p));
    }
    Pointer& p = out[it->second];
    // The first layer's box seeded bounds when the pointer was made, so boxes are united only from
    // the second layer on.
    if (!p.layers.empty()) p.bounds = p.bounds.united(*box);
    p.layers.push_back(uid);
  }
  // The pointer sits where the line from the middle of the view to the
  // layers leaves the area kept clear of its ends.
  Rect lane = visible.outset(-100, -24, -100, -24);
  // A lane with negative width collapses to the vertical centre line, and one with negative height
  // to the horizontal centre line.
  if (lane.width < 0) lane = {visible.x + visible.width / 2, lane.y, 0, lane.height};
  if (lane.height < 0) lane = {lane.x, visible.y + visible.height / 2, lane.width, 0};
  const Point centre{visible.x + visible.width / 2, visible.y + visible.height / 2};
  for (Pointer& p : out) {
    auto screenNode = findNode(document["children"], p.screen);
    std::string name = screenNode ? screenNode->node["name"].asString() : "";
    if (name.empty()) name = "another screen";
    p.text = counted(p.layers.size(), "change") + " on " + name;
    p.tooltip = "Show what the agent changed on " + name;
    // The bounds' centre is converted to screen coordinates with screen = world × zoom + pan.
    Point target{(p.bounds.x + p.bounds.width / 2) * view.zoom + view.pan.x,
                 (p.bounds.y + p.bounds.height / 2) * view.zoom + view.pan.y};
    double dx = target.x - centre.x, dy = target.y - centre.y;
    p.angle = std::atan2(dy, dx);
    // How far along the line the lane's edge is.
    double t = 1;
    // t becomes the smallest fraction of the centre-to-target line that reaches a lane edge,
    // capped at 1 so a target inside the lane keeps its own spot. With centre (500,300), lane
    // right edge 900 and target (1300,300), t = 400/800 = 0.5, so the pointer sits at (900,300).
    if (dx > 0) t = std::min(t, (lane.right() - centre.x) / dx);
    if (dx < 0) t = std::min(t, (lane.x - centre.x) / dx);
    if (dy > 0) t = std::min(t, (lane.bottom() - centre.y) / dy);
    if (dy < 0) t = std::min(t, (lane.y - centre.y) / dy);
    // Keeps the pointer from landing behind the centre.
    t = std::max(0.0, t);
    p.at = {centre.x + dx * t, centre.y + dy * t};
  }
  return out;
}

Bringing bringIntoView(const Rect& bounds, const View& current, const Rect& visible) {
  Bringing out;
  // Zooms only when the bounds, at the current zoom, would take more than 90% of the visible width
  // or height. Otherwise the zoom is kept and the bounds' centre is panned to the middle of the
  // visible rect.
  out.zooms = bounds.width * current.zoom > 0.9 * visible.width ||
              bounds.height * current.zoom > 0.9 * visible.height;
  if (out.zooms) {
    out.view =
        fitView(bounds.x, bounds.y, bounds.width, bounds.height, visible.width, visible.height);
    // fitView is given only the visible size, so the visible rect's offset is added to the pan
    // afterwards.
    out.view.pan.x += visible.x;
    out.view.pan.y += visible.y;
    return out;
  }
  out.view = current;
  out.view.pan.x = visible.x + visible.width / 2 - (bounds.x + bounds.width / 2) * current.zoom;
  out.view.pan.y = visible.y + visible.height / 2 - (bounds.y + bounds.height / 2) * current.zoom;
  return out;
}

}  // namespace vexa::review
