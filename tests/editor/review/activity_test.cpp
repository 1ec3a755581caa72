#include "editor/review/activity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace vexa::review {
namespace {

Value layer(const std::string& uid, const std::string& name, std::vector<Value> children = {},
            const char* type = "frame") {
  Value l = Value::object({{"uid", uid}, {"type", type}, {"name", name}});
  if (!children.empty()) l = l.with("children", Value(Array(children.begin(), children.end())));
  return l;
}

// Five screens side by side (the last one unnamed and a loose rectangle), each
// 400 wide; screen 1 holds a card with a title, and a button below it.
Value document() {
  return Value::object(
      {{"children", Value(Array{
                        layer("s1", "Home",
                              {layer("card", "Card", {layer("title", "Title", {}, "text")}),
                               layer("button", "Button")}),
                        layer("s2", "Cart", {layer("row", "Row")}),
                        layer("s3", "Pay", {layer("total", "Total")}),
                        layer("s4", ""),
                        layer("s5", "Done"),
                        layer("loose", "Loose", {}, "rectangle"),
                    })}});
}

std::map<std::string, Rect> boxes() {
  return {{"s1", {0, 0, 400, 800}},      {"card", {20, 100, 360, 200}},
          {"title", {40, 120, 200, 30}}, {"button", {20, 400, 100, 40}},
          {"s2", {500, 0, 400, 800}},    {"row", {520, 104, 360, 40}},
          {"s3", {1000, 0, 400, 800}},   {"total", {1020, 600, 200, 40}},
          {"s4", {1500, 0, 400, 800}},   {"s5", {2000, 0, 400, 800}},
          {"loose", {-300, 0, 50, 50}}};
}

BoxOf boxOf() {
  return [all = boxes()](const std::string& uid) -> std::optional<Rect> {
    auto it = all.find(uid);
    if (it == all.end()) return std::nullopt;
    return it->second;
  };
}

script::Activity activity(std::vector<std::string> read, std::vector<std::string> changed,
                          std::string label = "Tidy the cart") {
  script::Activity a;
  a.read = std::move(read);
  a.changed = std::move(changed);
  a.label = std::move(label);
  return a;
}

TEST(Activity, TheScreensOfWhatACallRead) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> screens;
  };
  const Case cases[] = {
      {{"title", "row"}, {"s1", "s2"}},
      {{"row", "title", "card"}, {"s1", "s2"}},  // document order, each once
      {{"missing"}, {}},
      {{"loose"}, {"loose"}},  // a loose layer is its own top level
      // "document" stands for every top-level frame, at most four.
      {{"document"}, {"s1", "s2", "s3", "s4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(screensOf(c.ids, document()), c.screens);
}

TEST(Activity, GlowsGoTopToBottomThenLeftToRightWithoutNestedOrMissingLayers) {
  // row's top (104) is within 8 of card's (100): the two read as one line, left first.
  EXPECT_EQ(glowOrder({"button", "total", "row", "card", "title", "gone"}, document(), boxOf()),
            (std::vector<std::string>{"card", "row", "button", "total"}));
}

TEST(Activity, GlowsFollowTheScansOneAfterAnotherThenTogether) {
  std::vector<std::string> changed;
  Value doc = document();
  // Twelve layers on one screen, each below the last.
  Array kids;
  std::map<std::string, Rect> at;
  for (int i = 0; i < 12; ++i) {
    std::string uid = "l" + std::to_string(i);
    kids.push_back(layer(uid, uid));
    at[uid] = {10, 20.0 * i, 100, 10};
    changed.push_back(uid);
  }
  doc = Value::object(
      {{"children", Value(Array{layer("big", "Big").with("children", Value(kids))})}});
  BoxOf box = [at](const std::string& uid) -> std::optional<Rect> {
    auto it = at.find(uid);
    return it == at.end() ? std::nullopt : std::optional<Rect>(it->second);
  };
  const double t0 = 1000;

  ActivityShow show = planActivity(activity({"big"}, changed), doc, box, t0, false);
  ASSERT_EQ(show.scans.size(), 1u);
  EXPECT_EQ(show.scans[0].start, t0);
  ASSERT_EQ(show.glows.size(), 12u);
  const double first = t0 + kScanMs + kGlowsAfterScansMs;
  for (std::size_t i = 0; i < 12; ++i) {
    double expected = first + kGlowSpacingMs * static_cast<double>(std::min<std::size_t>(i, 8));
    EXPECT_EQ(show.glows[i].start, expected) << i;
    EXPECT_EQ(show.glows[i].uid, "l" + std::to_string(i));
  }
  EXPECT_EQ(show.cursorLabel, "Agent · Tidy the cart");
  EXPECT_EQ(show.cursorFadesAt, first + 8 * kGlowSpacingMs + kCursorFadeMs);

  // Without scans the first glow starts at once.
  ActivityShow unread = planActivity(activity({}, changed, ""), doc, box, t0, false);
  EXPECT_EQ(unread.glows[0].start, t0);
  EXPECT_EQ(unread.glows[1].start, t0 + kGlowSpacingMs);
  EXPECT_EQ(unread.cursorLabel, "Agent");

  // Reduced motion: every layer glows at once, scans or not.
  ActivityShow still = planActivity(activity({"big"}, changed), doc, box, t0, true);
  for (const Glow& g : still.glows) EXPECT_EQ(g.start, t0);
}

TEST(Activity, TheCursorStandsInsideTheLayerThatBeganToGlowAndFades) {
  struct Case {
    Rect box;
    Point spot;
  };
  const Case spots[] = {
      {{0, 0, 40, 20}, {6, 6}},          // 15 % and 30 %
      {{100, 50, 400, 200}, {116, 62}},  // at most 16 and 12
  };
  for (const Case& c : spots) EXPECT_EQ(cursorSpot(c.box), c.spot);

  const double t0 = 0;
  ActivityShow show = planActivity(activity({}, {"card", "total"}), document(), boxOf(), t0, false);
  // Before the second glow: on the card, glowing.
  ActivityFrame a = frameAt(show, boxOf(), t0 + 100);
  ASSERT_TRUE(a.cursor);
  EXPECT_EQ(*a.cursor, (Point{20 + 16, 100 + 12}));
  EXPECT_EQ(a.cursorLabel, "Agent · Tidy the cart");
  ASSERT_EQ(a.glows.size(), 1u);
  EXPECT_EQ(a.glows[0].uid, "card");
  EXPECT_FALSE(a.over);
  // Well after the second began: on the total, both glowing.
  ActivityFrame b = frameAt(show, boxOf(), t0 + kGlowSpacingMs + kCursorGlideMs + 1);
  ASSERT_TRUE(b.cursor);
  EXPECT_EQ(*b.cursor, (Point{1020 + 16, 600 + 12}));
  EXPECT_EQ(b.glows.size(), 2u);
  // Half-way through its glide it is between the two.
  ActivityFrame mid = frameAt(show, boxOf(), t0 + kGlowSpacingMs + kCursorGlideMs / 2);
  ASSERT_TRUE(mid.cursor);
  EXPECT_GT(mid.cursor->x, 36);
  EXPECT_LT(mid.cursor->x, 1036);
  // Fading after 1600 ms from the last glow's start, then gone and over.
  double fades = kGlowSpacingMs + kCursorFadeMs;
  EXPECT_EQ(frameAt(show, boxOf(), t0 + fades - 1).cursorOpacity, 1);
  double fading = frameAt(show, boxOf(), t0 + fades + kCursorFadeOutMs / 2).cursorOpacity;
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, 1);
  ActivityFrame end = frameAt(show, boxOf(), t0 + fades + kCursorFadeOutMs + 1);
  EXPECT_FALSE(end.cursor);
  EXPECT_TRUE(end.over);
  // Glows the person asked for have no cursor.
  ActivityFrame asked = frameAt(glowTogether({"card"}, t0), boxOf(), t0 + 10);
  EXPECT_FALSE(asked.cursor);
  EXPECT_EQ(asked.glows.size(), 1u);
  EXPECT_TRUE(frameAt(glowTogether({"card"}, t0), boxOf(), t0 + kGlowMs + 1).over);
}

TEST(Activity, PointersTowardsChangesOutsideTheView) {
  // The view shows the first screen only: 450 × 600 at zoom 1, pan 0.
  const View view{1, {0, 0}};
  const Rect visible{0, 0, 450, 600};
  std::vector<Pointer> pointers = pointersFor({"card", "row", "total", "s4", "s5", "loose"},
                                              document(), boxOf(), view, visible);
  // card is in view; row, total, s4, s5 and loose lie outside on five screens:
  // the first three get pointers.
  ASSERT_EQ(pointers.size(), 3u);
  EXPECT_EQ(pointers[0].text, "1 change on Cart");
  EXPECT_EQ(pointers[0].tooltip, "Show what the agent changed on Cart");
  EXPECT_EQ(pointers[1].text, "1 change on Pay");
  EXPECT_EQ(pointers[2].text, "1 change on another screen");
  EXPECT_EQ(pointers[2].tooltip, "Show what the agent changed on another screen");
  for (const Pointer& p : pointers) {
    // To the right: at the right end of the lane, turned right and a little up or down.
    EXPECT_DOUBLE_EQ(p.at.x, 350);
    EXPECT_GE(p.at.y, 24);
    EXPECT_LE(p.at.y, 576);
    EXPECT_LT(std::abs(p.angle), M_PI / 2);
  }
  // Two changes on one screen make one pointer that counts both.
  Value doc = document();
  std::vector<Pointer> two =
      pointersFor({"row", "s2"}, doc, boxOf(), View{1, {0, 0}}, Rect{0, 0, 400, 300});
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].text, "2 changes on Cart");
  EXPECT_EQ(two[0].layers, (std::vector<std::string>{"row", "s2"}));
  EXPECT_EQ(two[0].bounds, (Rect{500, 0, 400, 800}));
  // Above the view: the pointer sits 24 px from the top, pointing up.
  std::vector<Pointer> up =
      pointersFor({"button"}, doc, boxOf(), View{1, {0, -1000}}, Rect{0, 0, 800, 600});
  ASSERT_EQ(up.size(), 1u);
  EXPECT_DOUBLE_EQ(up[0].at.y, 24);
  EXPECT_LT(up[0].angle, 0);
  // Nothing outside, no pointer.
  EXPECT_TRUE(pointersFor({"card", "title"}, doc, boxOf(), view, visible).empty());
}

TEST(Activity, BringingLayersIntoViewCentresOrZooms) {
  const Rect visible{0, 0, 1000, 800};
  // Small enough: centred at the same zoom.
  Bringing centred = bringIntoView({2000, 1000, 200, 100}, View{0.5, {10, 10}}, visible);
  EXPECT_FALSE(centred.zooms);
  EXPECT_EQ(centred.view.zoom, 0.5);
  EXPECT_DOUBLE_EQ(centred.view.pan.x, 500 - 2100 * 0.5);
  EXPECT_DOUBLE_EQ(centred.view.pan.y, 400 - 1050 * 0.5);
  // More than 90 % of the height at this zoom: the view zooms to them.
  Bringing zoomed = bringIntoView({0, 0, 400, 1500}, View{0.5, {0, 0}}, visible);
  EXPECT_TRUE(zoomed.zooms);
  EXPECT_LT(zoomed.view.zoom, 0.5);
  EXPECT_EQ(zoomed.view, fitView(0, 0, 400, 1500, 1000, 800));
}

}  // namespace
}  // namespace vexa::review
