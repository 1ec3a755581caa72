// The per-layer practice checks of a screen, each with its table of cases and
// the thresholds at their edges.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// A JSON member giving a layer one click back link; spliced into a layer object it makes that
// layer a tap target.
const char* kClick = R"("metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}})";

// Screens up to 500 px wide count as phones and need 44 × 44, wider ones 24 × 24; rows sit on both
// sides of 500 and of each minimum.
TEST(TargetCheck, PhonesNeed44AndOtherScreens24) {
  struct Case {
    double screenWidth, w, h;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {390, 30, 30, "Tap target 30 × 30: make it at least 44 × 44 on a phone."},
      {390, 43, 44, "Tap target 43 × 44: make it at least 44 × 44 on a phone."},
      {390, 44, 44, ""},
      {500, 43, 60, "Tap target 43 × 60: make it at least 44 × 44 on a phone."},
      {501, 30, 30, ""},
      {1440, 30, 30, ""},
      {1440, 23, 40, "Tap target 23 × 40: make it at least 24 × 24."},
      {1440, 24, 24, ""},
  };
  for (const auto& c : cases) {
    // The screen width goes in as text through oneScreen's screen fields, then is set again as a
    // number on the screen record.
    Value doc = oneScreen(R"([{"uid":"b","type":"frame","width":)" + std::to_string(c.w) +
                              R"(,"height":)" + std::to_string(c.h) + "," + kClick + "}]",
                          "{}", R"("width":)" + std::to_string(c.screenWidth));
    doc = doc.with("children", Value::array({doc["children"][0].with("width", c.screenWidth)}));
    auto issues = check(doc, "target");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.screenWidth << " " << c.w << "x" << c.h;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.message;
    EXPECT_EQ(issues[0].message, c.message);
    // The fix raises only the short sides to the minimum: 43 × 60 on a 500-wide screen becomes 44
    // × 60.
    double n = c.screenWidth <= 500 ? 44 : 24;
    EXPECT_EQ(issues[0].fix->patch["width"].asNumber(), std::max(c.w, n));
    EXPECT_EQ(issues[0].fix->patch["height"].asNumber(), std::max(c.h, n));
  }
}

// A drag trigger makes a tap target and a hover trigger does not; a button with no size of its own
// is measured only when bounds give its laid-out box.
TEST(TargetCheck, DrawnSizesAndTriggers) {
  // Drag counts for tap targets; hover does not.
  Value drag = oneScreen(
      R"([{"uid":"d","type":"frame","width":20,"height":20,"metadata":{"prototype":{"links":[{"trigger":"drag","action":"back"}]}}},
          {"uid":"h","type":"frame","width":20,"height":20,"metadata":{"prototype":{"links":[{"trigger":"hover","action":"back"}]}}}])");
  auto issues = check(drag, "target");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "d");
  // A hugging button takes its laid-out size, and no fix is offered.
  Value hug = oneScreen(std::string(R"([{"uid":"b","type":"frame",)") + kClick + "}]");
  EXPECT_TRUE(check(hug, "target").empty());  // size unknown
  CheckOptions options;
  // With bounds the issue quotes the laid-out 80 × 36.5.
  options.bounds = bounds({{"s", Box{0, 0, 390, 844}}, {"b", Box{10, 10, 80, 36.5}}});
  issues = check(hug, "target", options);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Tap target 80 × 36.5: make it at least 44 × 44 on a phone.");
  EXPECT_FALSE(issues[0].fix);
}

// Text under 12 px is flagged, 11.99 included; with no fontSize the text counts as 14; the
// variable tiny resolves to 10 and is flagged without a fix; whitespace-only content is not
// checked.
TEST(TextSizeCheck, Table) {
  struct Case {
    std::string text;
    std::string message;
    bool fix;
  };
  const Case cases[] = {
      {R"("fontSize":11)", "Text is 11 px: 12 px or more reads comfortably.", true},
      {R"("fontSize":11.99)", "Text is 11.99 px: 12 px or more reads comfortably.", true},
      {R"("fontSize":12)", "", false},
      {"", "", false},  // 14 by default
      {R"("fontSize":"$tiny")", "Text is 10 px: 12 px or more reads comfortably.", false},
      {R"("fontSize":8,"content":"  ")", "", false},
  };
  for (const auto& c : cases) {
    std::string fields = c.text.empty() ? "" : "," + c.text;
    // Adds content "Hi" unless the row supplies its own.
    std::string content = c.text.find("content") == std::string::npos ? R"(,"content":"Hi")" : "";
    Value doc = oneScreen(R"([{"uid":"t","type":"text")" + content + fields + "}]",
                          R"({"variables":{"tiny":{"type":"number","value":10}}})");
    auto issues = check(doc, "text-size");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    EXPECT_EQ(issues[0].fix.has_value(), c.fix);
    if (c.fix) {
      EXPECT_EQ(toJson(issues[0].fix->patch), R"({"fontSize":12})");
    }
  }
}

// Body text needs 4.5:1 and large text 3:1; 24 px regular and 19 px bold count as large, 18.5 px
// bold does not. The ratio is printed to one decimal, so #777777 at 4.48 reads 4.5 yet fails.
TEST(ContrastCheck, BodyAndLargeTextAgainstTheirLimits) {
  struct Case {
    std::string text;
    std::string message;  // empty: passes
  };
  const Case cases[] = {
      // #777777 on white is 4.48:1.
      {R"("fill":"#777777","fontSize":14)",
       "Contrast 4.5:1 on #ffffff: text needs 4.5:1. Try #747474."},
      {R"("fill":"#777777","fontSize":24)", ""},
      {R"("fill":"#777777","fontSize":19,"fontWeight":"700")", ""},
      {R"("fill":"#777777","fontSize":18.5,"fontWeight":"700")",
       "Contrast 4.5:1 on #ffffff: text needs 4.5:1. Try #747474."},
      // #767676 is 4.54:1: just passes.
      {R"("fill":"#767676","fontSize":14)", ""},
      {R"("fill":"#aaaaaa","fontSize":30)",
       "Contrast 2.3:1 on #ffffff: large text needs 3:1. Try #939393."},
      {R"("fill":"$muted","fontSize":14)",
       "Contrast 2.3:1 on #ffffff: text needs 4.5:1. It uses $muted: change the variable or "
       "pick another."},
  };
  for (const auto& c : cases) {
    // Every row draws its text on a white screen, with muted defined as a colour variable.
    Value doc = oneScreen(R"([{"uid":"t","type":"text","content":"Hello",)" + c.text + "}]",
                          R"({"variables":{"muted":{"type":"color","value":"#aaaaaa"}}})",
                          R"("fill":"#ffffff")");
    auto issues = check(doc, "contrast");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    // A fix is offered exactly when the fill is a literal colour; a variable fill gets advice to
    // change the variable instead.
    EXPECT_EQ(issues[0].fix.has_value(), c.text.find('$') == std::string::npos);
  }
}

// The backdrop is what lies under the text's box: a sibling holding the whole box, a gradient's
// weakest stop, or a translucent layer composited over the screen; an image fill stops the
// measurement.
TEST(ContrastCheck, BackdropsFromSiblingsGradientsAndPictures) {
  std::string text =
      R"({"uid":"t","type":"text","content":"Hi","fill":"#ffffff","x":20,"y":20,"width":100,"height":20})";
  // A dark card behind the text: white text passes.
  Value card = oneScreen(
      R"([{"uid":"c","type":"rectangle","x":0,"y":0,"width":200,"height":100,"fill":"#111111"},)" +
          text + "]",
      "{}", R"("fill":"#ffffff")");
  EXPECT_TRUE(check(card, "contrast").empty());
  // A card that does not hold the text's box is not behind it.
  Value aside = oneScreen(
      R"([{"uid":"c","type":"rectangle","x":50,"y":0,"width":200,"height":100,"fill":"#111111"},)" +
          text + "]",
      "{}", R"("fill":"#ffffff")");
  ASSERT_EQ(check(aside, "contrast").size(), 1u);
  // A gradient counts at its weakest stop.
  Value gradient = oneScreen(
      "[" + text + "]", "{}",
      R"("fill":{"type":"gradient","colors":[{"color":"#000000","position":0},{"color":"#cccccc","position":1}]})");
  auto issues = check(gradient, "contrast");
  ASSERT_EQ(issues.size(), 1u);
  // substr compares only the message's opening, cut off mid-word.
  EXPECT_EQ(issues[0].message.substr(0, 63),
            "Contrast 1.6:1 on #cccccc (the gradient behind it, at its weake");
  // Text over a picture is not measured.
  Value picture = oneScreen("[" + text + "]", "{}",
                            R"("fill":{"type":"image","url":"data:image/png;base64,AAAA"})");
  EXPECT_TRUE(check(picture, "contrast").empty());
  // A translucent layer is composited over what is below it.
  Value veil = oneScreen(
      R"([{"uid":"v","type":"rectangle","x":0,"y":0,"width":390,"height":844,"fill":"#00000080"},)" +
          text + "]",
      "{}", R"("fill":"#ffffff")");
  issues = check(veil, "contrast");
  ASSERT_EQ(issues.size(), 1u);
  // The eight-digit black over white composites to #7f7f7f, against which white text reaches
  // 4.0:1.
  EXPECT_EQ(issues[0].message.substr(0, 26), "Contrast 4.0:1 on #7f7f7f:");
}

// Two other texts use #111827, the value of variable ink, so the fix points the fill at $ink
// instead of a raw colour.
TEST(ContrastCheck, PrefersATextColourTheFileUses) {
  Value doc = oneScreen(R"([
    {"uid":"a","type":"text","content":"A","fill":"#111827"},
    {"uid":"b","type":"text","content":"B","fill":"#111827"},
    {"uid":"t","type":"text","content":"C","fill":"#999999"}])",
                        R"({"variables":{"ink":{"type":"color","value":"#111827"}}})",
                        R"("fill":"#ffffff")");
  auto issues = check(doc, "contrast");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "Contrast 2.8:1 on #ffffff: text needs 4.5:1. Try $ink.");
  EXPECT_EQ(issues[0].fix->label, "Use $ink");
  EXPECT_EQ(toJson(issues[0].fix->patch), R"({"fill":"$ink"})");
}

// Axes mode and density give four combinations; the text fails only in dark, listed as axis values
// title-cased, underscores as spaces, joined by " · ".
TEST(ContrastCheck, ThemesListWhereItFails) {
  Value doc =
      oneScreen(R"([{"uid":"t","type":"text","content":"Hi","fill":"$ink"}])",
                R"({"themes":{"mode":["light","dark"],"density":["comfortable","compact_tight"]},
                            "variables":{
                              "ink":{"type":"color","value":[{"value":"#111111"},{"value":"#333333","theme":{"mode":"dark"}}]},
                              "page":{"type":"color","value":[{"value":"#ffffff"},{"value":"#222222","theme":{"mode":"dark"}}]}}})",
                R"("fill":"$page")");
  auto issues = check(doc, "contrast");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].themes,
            (std::vector<std::string>{"Dark · Comfortable", "Dark · Compact tight"}));
  // With limit 1 only the first combination, light, is checked, and there the text passes.
  CheckOptions one;
  one.limit = 1;
  EXPECT_TRUE(check(doc, "contrast", one).empty());  // only the first combination: light
}

// Only #000 or #000000 body text on a light backdrop is flagged; 24 px text, #111111, a variable
// fill and the #777777 backdrop are not.
TEST(PureBlackCheck, BodyTextOnLightBackdrops) {
  struct Case {
    std::string text, backdrop;
    bool reported;
  };
  const Case cases[] = {
      {R"("fill":"#000000")", "#ffffff", true},
      {R"("fill":"#000")", "#f4f4f5", true},
      {R"("fill":"#000000","fontSize":24)", "#ffffff", false},
      {R"("fill":"#111111")", "#ffffff", false},
      {R"("fill":"$black")", "#ffffff", false},
      {R"("fill":"#000000")", "#777777", false},  // luminance 0.18
  };
  for (const auto& c : cases) {
    Value doc = oneScreen(R"([{"uid":"t","type":"text","content":"Hi",)" + c.text + "}]",
                          R"({"variables":{"black":{"type":"color","value":"#000000"}}})",
                          R"("fill":")" + c.backdrop + "\"");
    // ofKind keeps only text-style issues from whatever the check returns.
    auto issues = ofKind(check(doc, "text-style"), "text-style");
    EXPECT_EQ(issues.size(), c.reported ? 1u : 0u) << c.text << " on " << c.backdrop;
  }
}

// Expected issues: icon i at 1.6:1 with a fix to #919191, then field f and button b with borders
// at 1.4:1; icon j passes, c with its own white fill is not among them, and the button border gets
// no fix.
TEST(NonTextContrastCheck, IconsFieldsAndButtonBorders) {
  Value doc = oneScreen(R"([
    {"uid":"i","type":"icon","fill":"#cccccc","width":24,"height":24},
    {"uid":"j","type":"icon","fill":"#767676","width":24,"height":24},
    {"uid":"f","type":"frame","width":200,"height":40,"stroke":"#dddddd","metadata":{"prototype":{"input":"email"}}},
    {"uid":"b","type":"frame","width":200,"height":40,"stroke":"#dddddd","metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}},
    {"uid":"c","type":"frame","width":200,"height":40,"fill":"#ffffff","stroke":"#dddddd","metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}}])",
                        "{}", R"("fill":"#ffffff")");
  auto issues = check(doc, "non-text-contrast");
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].message, "Icon contrast 1.6:1 on #ffffff: it needs 3:1 to be seen.");
  ASSERT_TRUE(issues[0].fix);
  EXPECT_EQ(issues[0].fix->label, "Use #919191");
  EXPECT_EQ(issues[1].message, "Field border contrast 1.4:1 on #ffffff: it needs 3:1 to be seen.");
  EXPECT_EQ(issues[2].message, "Button border contrast 1.4:1 on #ffffff: it needs 3:1 to be seen.");
  EXPECT_FALSE(issues[2].fix);
}

// One-shot motions on click or hover must run 100–500 ms and are clamped into range; a click
// motion with no duration gets 500; looping, load and scroll motions are not checked, and a link
// transition is clamped only when it gives a duration.
TEST(MotionCheck, OneShotMotionsAndTransitionsOutsideTheRange) {
  struct Case {
    std::string metadata;
    bool reported;
    std::string patched;  // the clamped duration's place in the fix
  };
  const Case cases[] = {
      {R"({"motion":{"preset":"fade","trigger":"click","duration":50}})", true,
       R"({"motion":{"preset":"fade","trigger":"click","duration":100}})"},
      {R"({"motion":{"preset":"fade","trigger":"hover","duration":100}})", false, ""},
      {R"({"motion":{"preset":"fade","trigger":"hover","duration":500}})", false, ""},
      {R"({"motion":{"preset":"fade","trigger":"hover","duration":501}})", true,
       R"({"motion":{"preset":"fade","trigger":"hover","duration":500}})"},
      {R"({"motion":{"preset":"fade","trigger":"click"}})", true,
       R"({"motion":{"preset":"fade","trigger":"click","duration":500}})"},
      {R"({"motion":{"preset":"pulse","trigger":"click","duration":2000,"loop":true}})", false, ""},
      {R"({"motion":{"preset":"fade","trigger":"load","duration":50}})", false, ""},
      {R"({"motion":{"preset":"fade","trigger":"scroll","duration":900}})", false, ""},
      {R"({"prototype":{"links":[{"trigger":"click","action":"back","transition":{"type":"dissolve","duration":800}}]}})",
       true,
       R"({"prototype":{"links":[{"trigger":"click","action":"back","transition":{"type":"dissolve","duration":500}}]}})"},
      {R"({"prototype":{"links":[{"trigger":"click","action":"back","transition":{"type":"dissolve"}}]}})",
       false, ""},
  };
  for (const auto& c : cases) {
    // Each row puts its metadata on one frame of a one-screen document.
    Value doc = oneScreen(R"([{"uid":"m","type":"frame","metadata":)" + c.metadata + "}]");
    auto issues = check(doc, "motion");
    if (!c.reported) {
      EXPECT_TRUE(issues.empty()) << c.metadata;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.metadata;
    // suggestion is set on motion issues, unlike the drag issue below.
    EXPECT_TRUE(issues[0].suggestion);
    EXPECT_EQ(issues[0].fix->label, "Set to 100–500 ms");
    EXPECT_EQ(toJson(issues[0].fix->patch["metadata"]), c.patched);
  }
}

// Only a, which can be dragged but not clicked, is reported.
TEST(DragCheck, DragWithoutAClickLink) {
  Value doc = oneScreen(R"([
    {"uid":"a","type":"frame","metadata":{"prototype":{"links":[{"trigger":"drag","action":"back"}]}}},
    {"uid":"b","type":"frame","metadata":{"prototype":{"links":[{"trigger":"drag","action":"back"},{"trigger":"click","action":"back"}]}}}])");
  auto issues = check(doc, "drag");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "a");
  EXPECT_FALSE(issues[0].suggestion);
}

// 400 a's make the content wrap inside a fixed width; at 16 px, 640 px gives exactly 80
// characters, so 700 px gives 87.5, printed as 88. At 24 px or with auto resizing nothing is
// reported.
TEST(LineLengthCheck, LongWrappingLinesOfBodyText) {
  struct Case {
    std::string text;
    std::string message;
  };
  std::string words(400, 'a');
  const Case cases[] = {
      {R"("textResize":"fixed-width","width":700,"fontSize":16)",
       "About 88 characters a line: 45–80 is easy to read."},
      {R"("textResize":"fixed-width","width":640,"fontSize":16)", ""},  // exactly 80
      {R"("textResize":"fixed-width","width":700,"fontSize":24)", ""},
      {R"("textResize":"auto","width":700,"fontSize":16)", ""},
  };
  for (const auto& c : cases) {
    Value doc =
        oneScreen(R"([{"uid":"t","type":"text","content":")" + words + "\"," + c.text + "}]");
    auto issues = check(doc, "line-length");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    // Every reported case offers width 600.
    EXPECT_EQ(issues[0].fix->label, "Set width to 600");
  }
  // A single line is not a line-length problem.
  Value short_ = oneScreen(
      R"([{"uid":"t","type":"text","content":"Short","textResize":"fixed-width","width":700,"fontSize":16}])");
  EXPECT_TRUE(check(short_, "line-length").empty());
}

// 300 a's wrap in a 200 px fixed width. 14 px text is body and wants 1.4–1.6, with 1.2 taken when
// lineHeight is missing; 24 px is a heading, where 1.5 passes and 1.51 is loose; a variable line
// height is skipped.
TEST(LineHeightCheck, TightBodyAndLooseHeadings) {
  std::string words(300, 'a');
  struct Case {
    std::string text;
    std::string message;
    double fix;
  };
  const Case cases[] = {
      {R"("fontSize":14)", "Line height 1.2 is tight for body text: use 1.4–1.6.", 1.5},
      {R"("fontSize":14,"lineHeight":1.39)",
       "Line height 1.39 is tight for body text: use 1.4–1.6.", 1.5},
      {R"("fontSize":14,"lineHeight":1.4)", "", 0},
      {R"("fontSize":14,"lineHeight":"$lh")", "", 0},
      {R"("fontSize":24,"lineHeight":1.5)", "", 0},
      {R"("fontSize":24,"lineHeight":1.51)",
       "Line height 1.51 is loose for a heading: use 1.1–1.3.", 1.2},
  };
  for (const auto& c : cases) {
    Value doc = oneScreen(
        R"([{"uid":"t","type":"text","textResize":"fixed-width","width":200,"content":")" + words +
        "\"," + c.text + "}]");
    auto issues = check(doc, "line-height");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    // Tight body text is fixed to 1.5, loose headings to 1.2.
    EXPECT_EQ(issues[0].fix->patch["lineHeight"].asNumber(), c.fix);
  }
}

// Roles come from each layer's name, place and children: a loader, a sheet reaching the bottom
// edge, a full-height side panel, a toast and a vertical list each get a motion, while a plain
// button and a layer that already has one get none.
TEST(MotionSuggestCheck, RolesAndTheirMotions) {
  struct Case {
    std::string layer;
    std::string message;  // empty: nothing offered
  };
  const Case cases[] = {
      {R"("type":"frame","name":"Loading spinner")",
       "A loader turns until the content is there. Suggested: Spin."},
      {R"("type":"frame","name":"Bottom sheet","x":0,"y":500,"width":390,"height":344)",
       "A sheet comes up from the edge it is attached to. Suggested: Slide up."},
      {R"("type":"frame","name":"Panel","x":0,"y":0,"width":300,"height":844)",
       "A drawer comes in from its side. Suggested: Slide in."},
      {R"("type":"frame","name":"Toast")",
       "A message drops in from the top, where the eye finds it. Suggested: Slide down."},
      {R"("type":"frame","name":"List","layout":"vertical","children":[{"uid":"r1","type":"frame","name":"Row 1"},{"uid":"r2","type":"frame","name":"Row 2"},{"uid":"r3","type":"text","name":"Note"}])",
       "The items come in one after another, so the eye reads them in order. Suggested: Stagger "
       "in."},
      {R"("type":"frame","name":"Primary button")", ""},
      {R"("type":"frame","name":"Loader","metadata":{"motion":{"preset":"fade"}})", ""},
  };
  for (const auto& c : cases) {
    Value doc = oneScreen(R"([{"uid":"x",)" + c.layer + "}]");
    // onLayer keeps the issues on layer x.
    auto issues = onLayer(check(doc, "motion-suggest"), "x");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.layer;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.layer;
    EXPECT_EQ(issues[0].message, c.message);
    EXPECT_TRUE(issues[0].fix->patch["metadata"]["motion"].isObject());
  }
  // A screen shown as an overlay at the bottom is a sheet.
  Value doc = document(R"([
    {"uid":"home","type":"frame","width":390,"height":844,"children":[{"uid":"open","type":"frame","name":"Open","metadata":{"prototype":{"links":[{"trigger":"click","action":"open-overlay","target":"pick","overlay":{"position":"bottom"}}]}}}]},
    {"uid":"pick","type":"frame","name":"Picker","width":390,"height":300}])");
  // Screen pick, opened by an open-overlay link positioned at the bottom, is offered slide-up.
  auto issues = onLayer(check(doc, "motion-suggest"), "pick");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].fix->patch["metadata"]["motion"]["preset"].asString(), "slide-up");
}

}  // namespace
}  // namespace vexa::checks
