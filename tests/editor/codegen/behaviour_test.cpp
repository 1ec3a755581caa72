// What exported pages do in a browser: scroll effects, snapping, fitting,
// video, screen transitions and motion tracks, as headless Chromium saw them
// (recorded by tools/code-corpus/behaviour.mjs), against what Vexa's own
// rules and evaluators say they should do. Chromium is not needed here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/code/code_tool.h"
#include "app/convert/convert_tool.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "render/renderer.h"
#include "render/scene/scene.h"
#include "tool_support.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

fs::path casesFolder() {
  const char* source = std::getenv("VEXA_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests" / "editor" / "codegen" / "behaviour";
}

using tool_tests::quietly;
using tool_tests::readText;

// A 4x4 matrix in CSS's matrix3d order (column by column).
using Matrix = std::array<double, 16>;

Matrix identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
  return out;
}

Matrix translate(double x, double y, double z = 0) {
  Matrix m = identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}
Matrix scale(double sx, double sy) {
  Matrix m = identity();
  m[0] = sx;
  m[5] = sy;
  return m;
}
Matrix rotateZ(double degrees) {
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  Matrix m = identity();
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
  return m;
}
Matrix rotateX(double degrees) {
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  Matrix m = identity();
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
  return m;
}
Matrix rotateY(double degrees) {
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  Matrix m = identity();
  m[0] = c;
  m[2] = -s;
  m[8] = s;
  m[10] = c;
  return m;
}
Matrix perspective(double d) {
  Matrix m = identity();
  m[11] = -1 / d;
  return m;
}

// A computed transform ("none", "matrix(…)" or "matrix3d(…)") as a matrix.
Matrix parseTransform(const std::string& text) {
  if (text == "none") return identity();
  std::vector<double> v;
  std::size_t open = text.find('(');
  std::stringstream in(text.substr(open + 1));
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::strtod(item.c_str(), nullptr));
  Matrix m = identity();
  if (text.rfind("matrix3d", 0) == 0 && v.size() == 16) {
    std::copy(v.begin(), v.end(), m.begin());
  } else if (v.size() == 6) {
    m[0] = v[0];
    m[1] = v[1];
    m[4] = v[2];
    m[5] = v[3];
    m[12] = v[4];
    m[13] = v[5];
  } else {
    ADD_FAILURE() << "unreadable transform " << text;
  }
  return m;
}

// Chromium writes six significant digits and the page four decimals.
double worstDifference(const Matrix& a, const Matrix& b) {
  double worst = 0;
  for (int i = 0; i < 16; ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]) / std::max(1.0, std::fabs(b[i])));
  return worst;
}
constexpr double kMatrixTolerance = 5e-4;
constexpr double kOpacityTolerance = 1e-3;

// A case exported again (it must be the recorded page) and laid out by us.
struct Case {
  Value doc;
  Value observed;
  std::map<std::string, geometry::Rect> boxes;  // relative to the first screen
  std::map<std::string, Value> records;         // uid -> record
};

std::optional<Case> loadCase(const std::string& name, const fs::path& work) {
  fs::path design = casesFolder() / (name + ".json");
  fs::path vexa = work / (name + ".vexa");
  fs::path out = work / name;
  // The media the designs name, beside the file (a stand-in, as recorded).
  std::ofstream(work / "clip.webm") << "not a real video";
  EXPECT_EQ(quietly(runConvertTool, {design.string(), vexa.string()}), 0);
  EXPECT_EQ(quietly(runCodeTool, {vexa.string(), "--layer-ids", "-o", out.string()}), 0);
  // The recording is of this very page; an exporter change needs a new one.
  EXPECT_EQ(readText(out / "index.html"), readText(casesFolder() / (name + ".page.html")))
      << "the page differs from the recorded one: run node tools/code-corpus/behaviour.mjs "
      << name;
  file::VexaFiles files;
  auto opened = files.openDesignFile(vexa.string());
  if (!opened) {
    ADD_FAILURE() << opened.error();
    return std::nullopt;
  }
  Case c;
  c.doc = opened->doc;
  scene::SceneInput input;
  input.document = c.doc;
  input.libraries = *opened->libraries;
  input.tokens =
      scene::documentTokens(c.doc, *opened->libraries, defaultTheme(c.doc, *opened->libraries));
  std::vector<Value> roots;
  for (const auto& r : scene::buildScene(input)) roots.push_back(r.node);
  render::Renderer renderer;
  EXPECT_TRUE(renderer.setScene(roots).ok());
  std::map<std::string, geometry::Rect> all;
  for (const auto& [key, rect] : renderer.allBounds()) all.emplace(key, rect);
  geometry::Rect screen = all.at(c.doc["children"][0]["uid"].asString());
  for (const auto& [key, rect] : all)
    c.boxes[key] = {rect.x - screen.x, rect.y - screen.y, rect.width, rect.height};
  std::function<void(const Value&)> walk = [&](const Value& n) {
    c.records[n["uid"].asString()] = n;
    for (const Value& kid : n["children"].asArray()) walk(kid);
  };
  for (const Value& top : c.doc["children"].asArray()) walk(top);
  JsonParse observed = parseJson(readText(casesFolder() / (name + ".observed.json")));
  EXPECT_TRUE(observed.ok()) << name;
  c.observed = observed.value;
  return c;
}

double num(const Value& v) {
  return v.isNumber() ? v.asNumber() : std::nan("");
}

class Behaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexa-code-behaviour-XXXXXX";
    work_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(work_); }
  fs::path work_;
};

// The layer moves, turns, grows and fades in proportion to the scroll after it
// entered the window (its top minus the window height), as scrollProgress says.
TEST_F(Behaviour, ScrollEffectsFollowTheScrollAsOurEvaluatorSays) {
  auto c = loadCase("scroll-effects", work_);
  ASSERT_TRUE(c);
  double windowHeight = num(c->observed["innerHeight"]);
  double worst = 0;
  std::map<std::string, std::set<std::string>> stages;  // uid -> "rest", "moving", "done"
  for (const Value& step : c->observed["steps"].asArray()) {
    double scroll = num(step["scroll"]);
    for (const auto& [uid, seen] : step["layers"].asObject()) {
      SCOPED_TRACE(uid + " at " + std::to_string(scroll));
      const Value& record = c->records.at(uid);
      Value fx = normalizePrototype(record["metadata"]["prototype"])["scrollEffect"];
      double entry = c->boxes.at(uid).y - windowHeight;
      double p = scrollProgress(fx, scroll - entry);
      stages[uid].insert(p <= 0 ? "rest" : p >= 1 ? "done" : "moving");
      ScrollEffectTransform t = scrollEffectAt(fx, p);
      Matrix expected =
          multiply(multiply(translate(t.dx, t.dy), rotateZ(t.rotate)), scale(t.scale, t.scale));
      double d = worstDifference(parseTransform(seen["transform"].asString()), expected);
      worst = std::max(worst, d);
      EXPECT_LE(d, kMatrixTolerance) << seen["transform"].asString() << " p=" << p;
      double opacity =
          (record["opacity"].isNumber() ? record["opacity"].asNumber() : 1) * t.opacityFactor;
      EXPECT_NEAR(num(seen["opacity"]), opacity, kOpacityTolerance) << "p=" << p;
    }
  }
  // Every layer was seen before, during and after its effect.
  for (const auto& [uid, seen] : stages) EXPECT_EQ(seen.size(), 3u) << uid;
  std::printf("scroll effects: worst matrix difference %.2g\n", worst);
}

// Once scrolling stops, the nearest snapping layer comes to the window's top
// when it is more than 1 px and at most a third of the window away, unless
// the reader touched the input.
TEST_F(Behaviour, SnappingEasesTheNearestLayerToTheTop) {
  auto c = loadCase("snap", work_);
  ASSERT_TRUE(c);
  double windowHeight = num(c->observed["innerHeight"]);
  std::vector<double> tops;
  for (const auto& [uid, record] : c->records)
    if (record["metadata"]["prototype"]["snap"].asBool()) tops.push_back(c->boxes.at(uid).y);
  ASSERT_EQ(tops.size(), 3u);
  int snapped = 0, kept = 0;
  for (const Value& step : c->observed["steps"].asArray()) {
    double from = num(step["from"]);
    double nearest = tops[0] - from;
    for (double top : tops)
      if (std::fabs(top - from) < std::fabs(nearest)) nearest = top - from;
    bool moves = !step["touched"].asBool() && std::fabs(nearest) > 1 &&
                 std::fabs(nearest) <= windowHeight / 3;
    double expected = moves ? from + nearest : from;
    (moves ? snapped : kept)++;
    EXPECT_NEAR(num(step["to"]), expected, 1) << "from " << from;
  }
  EXPECT_GE(snapped, 2);
  EXPECT_GE(kept, 3);
}

// A wide free-layout block zooms to its parent's content width (and a sticky
// one to the window's height too), never above 1.
TEST_F(Behaviour, WideBlocksZoomToFit) {
  auto c = loadCase("fit", work_);
  ASSERT_TRUE(c);
  double windowWidth = num(c->observed["innerWidth"]);
  double windowHeight = num(c->observed["innerHeight"]);
  const Value& screen = c->doc["children"][0];
  double padding = screen["padding"].isNumber() ? screen["padding"].asNumber() : 0;
  double room = windowWidth - 2 * padding;
  ASSERT_EQ(c->observed["layers"].asObject().size(), 2u);
  for (const auto& [uid, seen] : c->observed["layers"].asObject()) {
    const Value& record = c->records.at(uid);
    double design = record["width"].asNumber();
    double zoom = std::min(1.0, room / design);
    if (record["metadata"]["prototype"]["sticky"].asBool())
      zoom = std::min(zoom, windowHeight / c->boxes.at(uid).height);
    EXPECT_NEAR(num(seen["zoom"]), zoom, 1e-4) << uid;
    EXPECT_NEAR(num(seen["width"]), design * zoom, 0.5) << uid;
  }
}

TEST_F(Behaviour, VideosPlaySeekAndSitBehindTheContent) {
  auto c = loadCase("video", work_);
  ASSERT_TRUE(c);
  const Value& o = c->observed;
  // A plain video fill: autoplay, muted, looping, fitted as its mode says.
  EXPECT_TRUE(o["heroAttributes"]["autoplay"].asBool());
  EXPECT_TRUE(o["heroAttributes"]["muted"].asBool());
  EXPECT_TRUE(o["heroAttributes"]["loop"].asBool());
  EXPECT_EQ(o["heroAttributes"]["fit"].asString(), "contain");
  // A settled one with sound and no loop waits for the scroll effect around it.
  EXPECT_FALSE(o["settledAttributes"]["autoplay"].asBool());
  EXPECT_FALSE(o["settledAttributes"]["muted"].asBool());
  EXPECT_FALSE(o["settledAttributes"]["loop"].asBool());
  EXPECT_EQ(num(o["settledPlaysAtTop"]), 0);
  EXPECT_GE(num(o["settledPlaysAtBottom"]), 1);
  // The seek link jumps the video to the link's time and plays it.
  const Value& link = c->records.at("be00000000000034")["metadata"]["prototype"]["links"][0];
  EXPECT_NEAR(num(o["heroTimeAfterSeek"]), link["time"].asNumber(), 1e-6);
  EXPECT_GE(num(o["heroPlaysAfterSeek"]), 1);
  EXPECT_EQ(o["seekCursor"].asString(), "pointer");
  // The caption stays on top, and the video covers its host exactly.
  EXPECT_EQ(o["captionHit"].asString(), "be00000000000033");
  for (const Value& d : o["videoOffsetInHost"].asArray()) EXPECT_NEAR(num(d), 0, 0.5);
}

// Links with a transition start a view transition around the jump to the
// linked screen with the link's type, direction, duration and easing; a smart
// one names the paired layers of the old screen, then of the new one.
TEST_F(Behaviour, ScreenTransitionsJumpWithTheirSettingsAndNameSmartPairs) {
  auto c = loadCase("transitions", work_);
  ASSERT_TRUE(c);
  const Value& o = c->observed;
  const Value& home = c->doc["children"][0];
  const Value& details = c->doc["children"][1];
  double detailsTop = c->boxes.at(home["uid"].asString()).height;
  EXPECT_NEAR(num(o["detailsTop"]), detailsTop, 0.5);
  auto pairs = matchLayers(home, details);
  ASSERT_EQ(pairs.size(), 1u);
  const std::string oldLayer = pairs[0].first, newLayer = pairs[0].second;
  const std::string name = "vexa-" + oldLayer;
  for (const auto& [layer, n] : o["atRest"]["names"].asObject()) EXPECT_EQ(n.asString(), "none");

  struct Expected {
    std::string kind, x, y, duration, easing;
  } cases[] = {{"push", "0", "1", "400ms", "linear"},
               {"smart", "0", "0", "500ms", "cubic-bezier(0.22, 1, 0.36, 1)"}};
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.kind);
    const Value& step = o[e.kind];
    ASSERT_TRUE(step["started"].asBool());
    const Value& during = step["during"];
    EXPECT_EQ(during["type"].asString(), e.kind);
    EXPECT_EQ(during["x"].asString(), e.x);
    EXPECT_EQ(during["y"].asString(), e.y);
    EXPECT_EQ(during["duration"].asString(), e.duration);
    EXPECT_EQ(during["easing"].asString(), e.easing);
    EXPECT_EQ(step["updated"]["hash"].asString(), "#details");
    EXPECT_NEAR(num(step["updated"]["scroll"]), detailsTop, 1);
    EXPECT_TRUE(step["after"]["type"].isNull());
    bool smart = e.kind == "smart";
    EXPECT_EQ(during["names"][oldLayer].asString(), smart ? name : "none");
    EXPECT_EQ(during["names"][newLayer].asString(), "none");
    EXPECT_EQ(step["updated"]["names"][oldLayer].asString(), "none");
    EXPECT_EQ(step["updated"]["names"][newLayer].asString(), smart ? name : "none");
    EXPECT_EQ(step["after"]["names"][newLayer].asString(), "none");
  }
}

// Tracks (a 3D turn with perspective, a fade with its own easing, a stretch)
// play as poseAt says at each time of the run.
TEST_F(Behaviour, MotionTracksPlayAsPoseAtSays) {
  auto c = loadCase("motion-tracks", work_);
  ASSERT_TRUE(c);
  auto motion = normalizeMotion(c->records.at("be00000000000062")["metadata"]["motion"]);
  ASSERT_TRUE(motion);
  auto ease = easingFunction(motion->easing);
  double worst = 0;
  for (const Value& step : c->observed["steps"].asArray()) {
    double time = num(step["time"]);
    SCOPED_TRACE(time);
    Pose p = poseAt(*motion, ease(time / motion->duration));
    Matrix m = identity();
    if (p.perspective) m = multiply(m, perspective(*p.perspective));
    m = multiply(m, translate(p.x, p.y, p.translateZ.value_or(0)));
    m = multiply(m, rotateX(p.rotateX.value_or(0)));
    m = multiply(m, rotateY(p.rotateY.value_or(0)));
    m = multiply(m, rotateZ(p.rotateZ.value_or(0)));
    m = multiply(m, scale(p.scale * p.scaleX.value_or(1), p.scale * p.scaleY.value_or(1)));
    m = multiply(m, rotateZ(p.rotate));
    double d = worstDifference(parseTransform(step["transform"].asString()), m);
    worst = std::max(worst, d);
    EXPECT_LE(d, kMatrixTolerance) << step["transform"].asString();
    EXPECT_NEAR(num(step["opacity"]), p.opacity, kOpacityTolerance);
  }
  std::printf("motion tracks: worst matrix difference %.2g\n", worst);
}

}  // namespace
}  // namespace vexa
