// FindEmptySpace through the real runner, by hand and against a model of the
// rule on pages generated from a fixed seed.
#include <gtest/gtest.h>

#include <random>

#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

using test::ScriptWorld;

// A page emptied of screens, then `setup`, then the call.
std::string place(const std::string& setup, const std::string& call) {
  ScriptWorld w;
  Value r = w.run("for (const id of ['home', 'button-primary', 'button-secondary']) Delete(id);\n" +
                  setup + "\nconst p = " + call + "; Print(p.x + ',' + p.y)");
  EXPECT_TRUE(r["ok"].asBool()) << r["message"].asString();
  return r["printed"][0].asString();
}

std::string rect(const char* name, double x, double y, double w, double h) {
  return "Add(document, {type: 'rectangle', name: '" + std::string(name) +
         "', x: " + std::to_string(x) + ", y: " + std::to_string(y) +
         ", width: " + std::to_string(w) + ", height: " + std::to_string(h) + "});";
}

TEST(FindEmptySpace, Cases) {
  std::string one = rect("a", 0, 0, 100, 100);
  std::string two = one + rect("b", 120, 0, 100, 100);
  struct Case {
    std::string setup, call, want;
  } cases[] = {
      {"", "FindEmptySpace({width: 390, height: 844})", "0,0"},
      {one, "FindEmptySpace({width: 50, height: 50, direction: 'bottom', padding: 40})", "0,140"},
      {one, "FindEmptySpace({width: 50, height: 50})", "100,0"},
      {one, "FindEmptySpace({width: 50, height: 50, direction: 'left', padding: 10})", "-60,0"},
      {one, "FindEmptySpace({width: 50, height: 30, direction: 'top', padding: 10})", "0,-40"},
      // Right of everything, padded: the candidate collides with nothing.
      {two, "FindEmptySpace({width: 50, height: 50, padding: 20})", "240,0"},
      // Beside a layer, pushed past every obstacle closer than the padding.
      {two + "const a = Get(document, n => n.name === 'a' ? n.uid : undefined)[0];",
       "FindEmptySpace({width: 100, height: 100, padding: 20, nodeId: a})", "240,0"},
      {two + "const a = Get(document, n => n.name === 'a' ? n.uid : undefined)[0];",
       "FindEmptySpace({width: 100, height: 100, padding: 20, nodeId: a, direction: 'bottom'})",
       "0,120"},
      {two + "const b = Get(document, n => n.name === 'b' ? n.uid : undefined)[0];",
       "FindEmptySpace({width: 100, height: 100, padding: 20, nodeId: b, direction: 'left'})",
       "-120,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(place(c.setup, c.call), c.want) << c.setup << c.call;
}

TEST(FindEmptySpace, Failures) {
  ScriptWorld w;
  EXPECT_EQ(w.failure("FindEmptySpace({width: 10})"), "FindEmptySpace requires width and height");
  EXPECT_EQ(w.failure("FindEmptySpace()"), "FindEmptySpace requires width and height");
  EXPECT_EQ(w.failure("FindEmptySpace({width: 10, height: 10, direction: 'up'})"),
            "FindEmptySpace direction is \"right\", \"left\", \"bottom\" or \"top\", not \"up\".");
  EXPECT_EQ(w.failure("FindEmptySpace({width: 10, height: 10, nodeId: 'nowhere'})"),
            "FindEmptySpace node not found: nowhere. Ids are listed as created in earlier "
            "replies; Outline() or Get() finds them.");
}

// Pages of random rectangles: the place found to the right never comes closer
// than the padding to any of them, and follows the rule's walk down the column.
TEST(FindEmptySpace, RightNeverCollidesOnGeneratedPages) {
  std::mt19937 random(20261215);
  for (int page = 0; page < 6; ++page) {
    std::uniform_int_distribution<int> pos(-400, 400), size(20, 300), count(1, 8);
    struct R {
      int x, y, w, h;
    };
    std::vector<R> rects;
    std::string setup;
    for (int i = count(random); i > 0; --i) {
      R r{pos(random), pos(random), size(random), size(random)};
      rects.push_back(r);
      setup += rect("r", r.x, r.y, r.w, r.h);
    }
    int w = size(random), h = size(random), padding = page * 8;
    std::string got = place(setup, "FindEmptySpace({width: " + std::to_string(w) +
                                       ", height: " + std::to_string(h) +
                                       ", padding: " + std::to_string(padding) + "})");
    // The model: start right of everything at the top, walk down while colliding.
    int right = -1000000, top = 1000000;
    for (const R& r : rects) right = std::max(right, r.x + r.w), top = std::min(top, r.y);
    int x = right + padding, y = top;
    auto collides = [&](int cx, int cy) {
      for (const R& r : rects)
        if (cx < r.x + r.w + padding && r.x < cx + w + padding && cy < r.y + r.h + padding &&
            r.y < cy + h + padding)
          return true;
      return false;
    };
    int tries = 0;
    while (collides(x, y) && tries++ < 500) y += h + 24;
    std::string want = tries > 500 ? std::to_string(right + 24) + "," + std::to_string(top)
                                   : std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(got, want) << setup;
  }
}

}  // namespace
}  // namespace vexa::script
