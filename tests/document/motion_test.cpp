/*
 * Checks the motion model. normalizeMotion builds a Motion from a JSON record and resolves "$name"
 * references against a table, and motionToValue writes those references back out. presetKeyframes,
 * poseAt, motionProgress and motionRunLength turn a motion and a time into a pose or a length.
 * easingCurve, isCssEasing and easingFunction map easing names to CSS strings or to functions that
 * can be evaluated. matchLayers pairs the layers of two trees.
 */
#include <cmath>

#include "base/js.h"
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Normalises a record against an optional reference table. If the record is rejected it records a
// non-fatal failure and returns a default Motion, so the test carries on.
Motion motionOf(const char* record, const Value& table = Value()) {
  auto motion = normalizeMotion(json(record), table);
  EXPECT_TRUE(motion) << record;
  return motion.value_or(Motion{});
}

// An unknown preset, or no preset at all, gives no motion.
TEST(NormalizeMotion, UnknownPresetsAreIgnored) {
  EXPECT_FALSE(normalizeMotion(json(R"j({"preset":"wobble","duration":300})j")));
  EXPECT_FALSE(normalizeMotion(json(R"j({"duration":300})j")));
}

TEST(NormalizeMotion, DefaultsAndClamps) {
  Motion m = motionOf(R"j({"preset":"fade"})j");
  EXPECT_EQ(m.trigger, "load");
  EXPECT_EQ(m.duration, 600);
  EXPECT_EQ(m.delay, 0);
  EXPECT_EQ(m.easing, "cubic-bezier(0.22, 1, 0.36, 1)");
  EXPECT_FALSE(m.bounce);
  EXPECT_FALSE(m.stagger);

  // The unknown trigger "swipe" falls back to load, and negative duration and delay become 0. With
  // the spring easing, bounce is capped at 0.95. pingPong is cleared because loop is off, and a
  // stagger of 0 counts as unset.
  Motion clamped = motionOf(
      R"j({"preset":"scale","trigger":"swipe","duration":-5,"delay":-1,"easing":"spring","bounce":2,
                               "pingPong":true,"stagger":0})j");
  EXPECT_EQ(clamped.trigger, "load");
  EXPECT_EQ(clamped.duration, 0);
  EXPECT_EQ(clamped.delay, 0);
  EXPECT_EQ(clamped.bounce, 0.95);
  EXPECT_FALSE(clamped.pingPong);  // only with loop
  EXPECT_FALSE(clamped.stagger);

  // With loop on, pingPong and a stagger of 40 are kept, but the bounce is dropped because the
  // easing is not spring.
  Motion looping = motionOf(
      R"j({"preset":"pulse","trigger":"hover","loop":true,"pingPong":true,"stagger":40,"bounce":0.5})j");
  EXPECT_TRUE(looping.pingPong);
  EXPECT_EQ(looping.stagger, 40);
  EXPECT_FALSE(looping.bounce);  // only for the spring easing
}

// A "$name" value takes the table entry's value, so "$slow" gives 900. An unknown name falls back
// to the default, so delay becomes 0. motionToValue writes the original references rather than the
// resolved values, so saving keeps the link to the table.
TEST(NormalizeMotion, ReferencesResolveAndAreRemembered) {
  Value table = json(
      R"j({"slow":{"type":"timing","value":900},"bounce":{"type":"easing","value":"ease-out"}})j");
  Motion m = motionOf(
      R"j({"preset":"fade","duration":"$slow","delay":"$missing","easing":"$bounce"})j", table);
  EXPECT_EQ(m.duration, 900);
  EXPECT_EQ(m.delay, 0);
  EXPECT_EQ(m.easing, "ease-out");
  Value written = motionToValue(m);
  EXPECT_EQ(written["duration"], Value("$slow"));
  EXPECT_EQ(written["delay"], Value("$missing"));
  EXPECT_EQ(written["easing"], Value("$bounce"));
}

TEST(NormalizeMotion, CustomKeyframesAndTracks) {
  // One keyframe is not an animation: the default slide-up fade plays instead.
  Motion single = motionOf(R"j({"preset":"custom","keyframes":[{"at":0.5,"x":10}]})j");
  ASSERT_EQ(single.keyframes.size(), 2u);
  EXPECT_EQ(single.keyframes[0].y, 24);
  EXPECT_EQ(single.keyframes[0].opacity, 0);
  EXPECT_EQ(single.keyframes[1].y, 0);
  EXPECT_EQ(single.keyframes[1].opacity, 1);

  // For keyframes, "at" defaults to 0 and is clamped into the range 0 to 1, frames are sorted by
  // it, and opacity is capped at 1. So {"x":1} comes first, scale 2 sits at 0.5, and the frame at
  // 2 lands at 1. For tracks, keys with a non-numeric "at" are removed and the rest are sorted, so
  // rotateZ keeps 2 keys starting at 0. The skew track and the keyless x track are dropped.
  Motion custom = motionOf(
      R"j({"preset":"custom","keyframes":[{"at":2,"x":5,"opacity":3},{"x":1},{"at":0.5,"scale":2}],
    "tracks":[{"prop":"rotateZ","keys":[{"at":1,"value":90},{"at":0,"value":0,"easing":"linear"},{"at":"x","value":1}]},
              {"prop":"skew","keys":[{"at":0,"value":1}]},{"prop":"x","keys":[]}]})j");
  ASSERT_EQ(custom.keyframes.size(), 3u);
  EXPECT_EQ(custom.keyframes[0].x, 1);  // at defaults to 0
  EXPECT_EQ(custom.keyframes[1].scale, 2);
  EXPECT_EQ(custom.keyframes[2].at, 1);
  EXPECT_EQ(custom.keyframes[2].opacity, 1);
  ASSERT_EQ(custom.tracks.size(), 1u);
  EXPECT_EQ(custom.tracks[0].prop, "rotateZ");
  ASSERT_EQ(custom.tracks[0].keys.size(), 2u);
  EXPECT_EQ(custom.tracks[0].keys[0].at, 0);
  EXPECT_EQ(custom.tracks[0].keys[0].easing, "linear");
}

// Each row gives the first keyframe's x, y, scale, rotate and opacity. Every preset checked ends
// at 1 with full opacity, pulse has an extra middle frame, and "custom" has no preset frames.
TEST(Presets, KeyframesAreEvenlySpaced) {
  struct Case {
    const char* preset;
    const char* first;  // x, y, scale, rotate, opacity of the first keyframe
    std::size_t count;
  } cases[] = {
      {"fade", "0 0 1 0 0", 2},          {"slide-up", "0 24 1 0 0", 2},
      {"slide-down", "0 -24 1 0 0", 2},  {"slide-left", "24 0 1 0 0", 2},
      {"slide-right", "-24 0 1 0 0", 2}, {"scale", "0 0 0.92 0 0", 2},
      {"rotate", "0 0 1 -8 0", 2},       {"pulse", "0 0 1 0 1", 3},
  };
  for (const auto& c : cases) {
    auto frames = presetKeyframes(c.preset);
    ASSERT_EQ(frames.size(), c.count) << c.preset;
    const Keyframe& k = frames[0];
    std::string first;
    // js::numberToString prints whole values without a decimal point, so the strings match the
    // rows such as "0 24 1 0 0".
    for (double v : {k.x, k.y, k.scale, k.rotate, k.opacity})
      first += (first.empty() ? "" : " ") + js::numberToString(v);
    EXPECT_EQ(first, c.first) << c.preset;
    EXPECT_EQ(frames.back().at, 1);
    EXPECT_EQ(frames.back().opacity, 1);
  }
  auto pulse = presetKeyframes("pulse");
  EXPECT_EQ(pulse[1].at, 0.5);
  EXPECT_EQ(pulse[1].scale, 1.04);
  EXPECT_TRUE(presetKeyframes("custom").empty());
}

// Progress outside the range 0 to 1 is clamped, so -1 gives the first frame and 2 the last.
// Between the two frames the pose moves linearly in progress: at 0.25, y goes from 24 to 18 and
// opacity reaches 0.25.
TEST(PoseAt, KeyframesInterpolateAndTracksCombine) {
  Motion m = motionOf(R"j({"preset":"slide-up"})j");
  EXPECT_EQ(poseAt(m, -1).y, 24);
  EXPECT_EQ(poseAt(m, 0.25).y, 18);
  EXPECT_EQ(poseAt(m, 0.25).opacity, 0.25);
  EXPECT_EQ(poseAt(m, 2).y, 0);

  Motion tracked = motionOf(R"j({"preset":"fade","tracks":[
    {"prop":"x","keys":[{"at":0.5,"value":10},{"at":1,"value":30}]},
    {"prop":"opacity","keys":[{"at":0,"value":0.5}]},
    {"prop":"scaleX","keys":[{"at":0,"value":2}]},
    {"prop":"rotateY","keys":[{"at":0,"value":0,"easing":"steps(1, end)"},{"at":1,"value":90}]},
    {"prop":"width","keys":[{"at":0,"value":1.5}]},
    {"prop":"gap","keys":[{"at":0,"value":8}]}]})j");
  // At 0.75 the x track lies halfway between its keys at 0.5 (10) and 1 (30), giving 20. A
  // single-key track holds its value, as scaleX, width and gap show. The opacity track multiplies
  // the pose's opacity instead of replacing it.
  Pose p = poseAt(tracked, 0.75);
  EXPECT_EQ(p.x, 20);           // between keys; the keyframe pose adds nothing
  EXPECT_EQ(p.opacity, 0.375);  // 0.75 from the fade times the track's 0.5
  EXPECT_EQ(p.scaleX, 2);
  EXPECT_EQ(p.rotateY, 0);  // held by the step easing of the earlier key
  EXPECT_EQ(p.width, 1.5);
  EXPECT_EQ(p.gap, 8);
  EXPECT_FALSE(p.scaleY);
  EXPECT_EQ(poseAt(tracked, 0.1).x, 10);  // before the first key: its value
  EXPECT_EQ(poseAt(tracked, 1).rotateY, 90);
}

// Progress is (time - delay) / duration, clamped: with delay 200 and duration 1000, time 700 gives
// 0.5. A loop wraps, so 1250 gives 0.25. pingPong runs every other cycle backwards, so 1250 gives
// 0.75 and 2250 gives 0.25.
TEST(MotionProgress, DelayLoopsAndPingPong) {
  Motion once = motionOf(R"j({"preset":"fade","duration":1000,"delay":200})j");
  EXPECT_EQ(motionProgress(once, 100), 0);
  EXPECT_EQ(motionProgress(once, 700), 0.5);
  EXPECT_EQ(motionProgress(once, 5000), 1);
  Motion loop = motionOf(R"j({"preset":"fade","duration":1000,"loop":true})j");
  EXPECT_EQ(motionProgress(loop, 1250), 0.25);
  Motion pingPong = motionOf(R"j({"preset":"fade","duration":1000,"loop":true,"pingPong":true})j");
  EXPECT_EQ(motionProgress(pingPong, 1250), 0.75);
  EXPECT_EQ(motionProgress(pingPong, 2250), 0.25);
  Motion instant = motionOf(R"j({"preset":"fade","duration":0})j");
  EXPECT_EQ(motionProgress(instant, 0.5), 0.5);  // the duration counts as at least 1 ms
  // With pingPong, one run is there and back: 2 × 1000.
  EXPECT_EQ(motionRunLength(pingPong, 1), 2000);
  Motion staggered = motionOf(R"j({"preset":"fade","duration":500,"delay":100,"stagger":50})j");
  // The fourth item starts after 3 staggers of 50. Delay 100 + 150 + duration 500 gives 750.
  EXPECT_EQ(motionRunLength(staggered, 4), 750);
}

// Spring easings become CSS linear() strings of samples. spring(0.3) equals "spring" with a bounce
// of 0.3, and repeated calls give the same string. spring(0) is checked by its start and end only.
// Empty spring-physics arguments give the same result as 170, 26, 1.
TEST(EasingCurves, SpringsAreSampledCurves) {
  // Reference samples computed independently from the spring formula.
  EXPECT_EQ(
      easingCurve("spring", 0.3),
      "linear(0, 0.0191, 0.0693, 0.1409, 0.2261, 0.3182, 0.4122, 0.5041, 0.5912, 0.6715, 0.7437, "
      "0.8073, "
      "0.862, 0.908, 0.9459, 0.9764, 1, 1.0178, 1.0305, 1.0389, 1.0437, 1.0458, 1.0457, 1.0439, "
      "1.041, "
      "1.0373, 1.0332, 1.0289, 1.0246, 1.0205, 1.0166, 1.0131, 1.01, 1.0074, 1.0051, 1.0032, "
      "1.0016, "
      "1.0004, 0.9995, 0.9988, 0.9984, 0.9981, 0.9979, 0.9979, 0.9979, 0.9981, 0.9982, 0.9984, 1)");
  EXPECT_EQ(easingCurve("spring(0.3)"), easingCurve("spring", 0.3));
  EXPECT_EQ(easingCurve("spring", 0.3), easingCurve("spring", 0.3));
  std::string critical = easingCurve("spring(0)");
  EXPECT_EQ(critical.substr(0, 36), "linear(0, 0.0094, 0.0342, 0.0701, 0.");
  EXPECT_EQ(critical.substr(critical.size() - 17), "0.9898, 0.991, 1)");
  EXPECT_EQ(easingCurve("spring-physics(170, 26, 1)"),
            "linear(0, 0.0189, 0.0631, 0.1229, 0.1992, 0.2712, 0.3429, 0.4122, 0.4776, 0.5383, "
            "0.5939, 0.6442, "
            "0.6942, 0.734, 0.7693, 0.8004, 0.8277, 0.8515, 0.8723, 0.8904, 0.9076, 0.9209, "
            "0.9324, 0.9422, "
            "0.9507, 0.958, 0.9642, 0.9696, 0.9746, 0.9784, 0.9817, 0.9845, 0.9868, 0.9888, "
            "0.9905, 0.992, "
            "0.9933, 0.9944, 0.9952, 0.996, 0.9966, 0.9971, 0.9976, 0.998, 0.9983, 0.9986, 0.9988, "
            "0.999, 1)");
  EXPECT_EQ(easingCurve("spring-physics()"), easingCurve("spring-physics(170, 26, 1)"));
}

// Valid CSS easings pass through unchanged. Rejected ones fall back to one fixed cubic-bezier: an
// unknown word, an x outside the range 0 to 1, the wrong argument count, zero steps, one step with
// jump-none, a single-point linear() and the empty string.
TEST(EasingCurves, CssEasingsPassAndOthersFallBack) {
  for (const char* css :
       {"linear", "ease", "ease-in-out", "cubic-bezier(0.22, 1, 0.36, 1)", "steps(4, jump-start)",
        "step-end", "linear(0, 0.5 50%, 1)", "cubic-bezier(0.68, -0.6, 0.32, 1.6)"}) {
    EXPECT_TRUE(isCssEasing(css)) << css;
    EXPECT_EQ(easingCurve(css), css);
  }
  for (const char* bad : {"bouncy", "cubic-bezier(1.5, 0, 0.5, 1)", "cubic-bezier(0, 0, 1)",
                          "steps(0)", "steps(1, jump-none)", "linear(1)", ""}) {
    EXPECT_FALSE(isCssEasing(bad)) << bad;
    EXPECT_EQ(easingCurve(bad), "cubic-bezier(0.34, 1.56, 0.64, 1)") << bad;
  }
}

// With one "end" step the value holds 0 until t reaches 1, and step-end and steps(1) behave the
// same. The points of linear(0, 1, 0.5) are evenly spaced, so 0.25 gives 0.5 and 0.75 gives 0.75,
// and t past the end takes the last value. linear clamps 1.5 to 1, and an unknown name leaves t
// unchanged. The named cubic-bezier easings are compared within 1e-6.
TEST(EasingFunctions, Evaluate) {
  auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
  auto hold = easingFunction("steps(1, end)");
  EXPECT_EQ(hold(0.99), 0);
  EXPECT_EQ(hold(1), 1);
  EXPECT_EQ(easingFunction("step-end")(0.5), 0);
  EXPECT_EQ(easingFunction("steps(1)")(0.5), 0);
  EXPECT_EQ(easingFunction("steps(1, jump-end)")(0.999), 0);
  auto sampled = easingFunction("linear(0, 1, 0.5)");
  EXPECT_EQ(sampled(0.25), 0.5);
  EXPECT_EQ(sampled(0.75), 0.75);
  EXPECT_EQ(sampled(2), 0.5);
  EXPECT_TRUE(near(easingFunction("ease")(0.25), 0.408510591355));
  EXPECT_TRUE(near(easingFunction("ease-in")(0.5), 0.315356812573));
  EXPECT_TRUE(near(easingFunction("cubic-bezier(0.22, 1, 0.36, 1)")(0.3), 0.832192057497));
  EXPECT_TRUE(near(easingFunction("ease-in-out")(0.5), 0.5));
  EXPECT_EQ(easingFunction("linear")(1.5), 1);
  EXPECT_EQ(easingFunction("wobbly")(0.3), 0.3);
  EXPECT_EQ(easingChoices().size(), 13u);
  EXPECT_EQ(easingChoices()[7].easing, "steps(1, end)");
}

// Layers are paired by their prototype "match" key, as with a4 and b3 despite different kinds and
// names, or otherwise by name path, as with the unnamed a3 and b2 under "Card". Repeated "Title"
// names pair in order, so b6 is left over. The disabled a6 takes part in no pair, so b7 has no
// partner. The roots are not paired.
TEST(MatchLayers, KeysFromMatchOrNamePaths) {
  Value a = json(R"j({"uid":"A","type":"frame","children":[
    {"uid":"a1","type":"text","name":"Title"},
    {"uid":"a2","type":"frame","name":"Card","children":[{"uid":"a3","type":"text"}]},
    {"uid":"a4","type":"rectangle","metadata":{"prototype":{"match":"hero"}}},
    {"uid":"a5","type":"text","name":"Title"},
    {"uid":"a6","type":"text","name":"Gone","enabled":false}]})j");
  Value b = json(R"j({"uid":"B","type":"frame","children":[
    {"uid":"b1","type":"frame","name":"Card","children":[{"uid":"b2","type":"text"}]},
    {"uid":"b3","type":"ellipse","name":"Other","metadata":{"prototype":{"match":"hero"}}},
    {"uid":"b4","type":"text","name":"Title"},
    {"uid":"b5","type":"text","name":"Title"},
    {"uid":"b6","type":"text","name":"Title"},
    {"uid":"b7","type":"text","name":"Gone"}]})j");
  auto pairs = matchLayers(a, b);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"a2", "b1"}, {"a3", "b2"}, {"a4", "b3"}, {"a1", "b4"}, {"a5", "b5"}};
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace vexa
