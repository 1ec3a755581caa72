// The per-layer checks against the file's design system, with their messages
// and patches, and the rules shared by all of them (snapping, saved scales,
// suppression marks, automatic fixes).
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// Four saved number variables, space.1 to space.4, holding 8, 12, 16 and 32. Patches refer to them
// by name with a "$" in front.
const char* kSavedSpacing = R"({"variables":{
  "space.1":{"type":"number","value":8},"space.2":{"type":"number","value":12},
  "space.3":{"type":"number","value":16},"space.4":{"type":"number","value":32}}})";

// A value between two steps goes to the nearer one, and a tie goes to the lower. 14 lies 2 from
// both 12 and 16, so it becomes 12; 10 becomes 8. Values outside 8 to 32, values on the scale and
// bound values are left alone.
TEST(SpacingCheck, SnapsToTheNearestStepOfASavedScale) {
  // An empty message marks a row that must give no issue on f.
  struct Case {
    std::string frame;
    std::string message;  // empty: no issue
    std::string patch;
  };
  // Padding is snapped side by side; 13 is nearer 12. In the mixed row, the side already at 8
  // stays a plain 8 in the patch while off-scale sides become variables. The three sides at 14
  // appear once in the message.
  const Case cases[] = {
      {R"("gap":14)", "Gap 14 (use 12): not on the spacing scale (8, 12, 16, 32).",
       R"({"gap":"$space.2"})"},
      {R"("gap":10)", "Gap 10 (use 8): not on the spacing scale (8, 12, 16, 32).",
       R"({"gap":"$space.1"})"},
      {R"("gap":40)", "", ""},  // above the largest step
      {R"("gap":4)", "", ""},   // below the smallest
      {R"("gap":16)", "", ""},
      {R"("gap":"$space.3")", "", ""},
      {R"("padding":[10,13])",
       "Padding 10/13 (use 8/12): not on the spacing scale (8, 12, 16, 32).",
       R"({"padding":["$space.1","$space.2"]})"},
      {R"("gap":20,"padding":[14,14,8,14])",
       "Gap 20 (use 16) and padding 14 (use 12): not on the spacing scale (8, 12, 16, 32).",
       R"({"gap":"$space.3","padding":["$space.2","$space.2",8,"$space.2"]})"},
  };
  for (const auto& c : cases) {
    // Each row passes the saved spacing as the file-level JSON, and only issues on f are kept.
    Value doc = oneScreen(R"([{"uid":"f","type":"frame",)" + c.frame + "}]", kSavedSpacing);
    auto issues = onLayer(check(doc, "spacing"), "f");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.frame;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.frame;
    EXPECT_EQ(issues[0].message, c.message);
    ASSERT_TRUE(issues[0].fix);
    // Every snapping fix carries this same label, and isAutoFix reports it as automatic.
    EXPECT_EQ(issues[0].fix->label, "Snap to the system");
    EXPECT_EQ(toJson(issues[0].fix->patch), c.patch);
    EXPECT_TRUE(isAutoFix(issues[0]));
  }
}

// Without saved variables, the scale is inferred from values used twice: 8, 12, 16 and 24 here. 20
// is used once and lies 4 from both 16 and 24, so it goes down to 16. Its patch is a plain number
// because there is no variable to bind.
TEST(SpacingCheck, ValuesUsedTwiceStandAgainstAnInferredScaleOnly) {
  std::string frames = R"([
    {"uid":"a","type":"frame","gap":8},{"uid":"b","type":"frame","gap":8},
    {"uid":"c","type":"frame","gap":16},{"uid":"d","type":"frame","gap":16},
    {"uid":"e","type":"frame","gap":24},{"uid":"f","type":"frame","gap":24},
    {"uid":"g","type":"frame","gap":12},{"uid":"h","type":"frame","gap":12},
    {"uid":"i","type":"frame","gap":20}])";
  auto inferred = check(oneScreen(frames), "spacing");
  // 12 is used twice: left alone; 20 once: snapped (a tie between 16 and 24 goes down).
  ASSERT_EQ(inferred.size(), 1u);
  EXPECT_EQ(inferred[0].key, "i");
  EXPECT_EQ(toJson(inferred[0].fix->patch), R"({"gap":16})");

  // With a saved scale of 8, 16 and 24, being used twice no longer protects 12. g and h are
  // flagged (12 is a tie and goes to 8), and so is i.
  auto saved = check(oneScreen(frames, R"({"variables":{
    "space.1":{"type":"number","value":8},"space.2":{"type":"number","value":16},
    "space.3":{"type":"number","value":24}}})"),
                     "spacing");
  ASSERT_EQ(saved.size(), 3u);  // g, h and i
  EXPECT_EQ(saved[0].message, "Gap 12 (use 8): not on the spacing scale (8, 16, 24).");
}

TEST(SpacingCheck, FewerThanFourValuesMakeNoScale) {
  // Only three spacing values in the file (8 twice and 13), so no scale forms and even 13 stays
  // unflagged.
  Value doc = oneScreen(R"([{"uid":"a","type":"frame","gap":8},{"uid":"b","type":"frame","gap":8},
    {"uid":"c","type":"frame","gap":13}])");
  EXPECT_TRUE(check(doc, "spacing").empty());
}

TEST(TypeScaleCheck, Table) {
  // Sizes 12, 16, 24 twice each make the inferred scale.
  std::string base = R"({"uid":"t1","type":"text","content":"a","fontSize":12},
    {"uid":"t2","type":"text","content":"a","fontSize":12},
    {"uid":"t3","type":"text","content":"a","fontSize":16},
    {"uid":"t4","type":"text","content":"a","fontSize":16},
    {"uid":"t5","type":"text","content":"a","fontSize":24},
    {"uid":"t6","type":"text","content":"a","fontSize":24})";
  struct Case {
    double size;
    std::string message;
    double replacement;
  };
  // 15 goes to the nearer 16. 14 and 20 are ties (between 12 and 16, and between 16 and 24), and
  // both go down. 11 and 48 lie outside the scale and pass.
  const Case cases[] = {
      {15, "Font size 15 is not one of the file's font sizes (12, 16, 24). Use 16.", 16},
      {14, "Font size 14 is not one of the file's font sizes (12, 16, 24). Use 12.", 12},
      {20, "Font size 20 is not one of the file's font sizes (12, 16, 24). Use 16.", 16},
      {16, "", 0},
      {11, "", 0},
      {48, "", 0},
  };
  for (const auto& c : cases) {
    // std::to_string on a double writes six decimals (15.000000), which is still a valid JSON
    // number.
    Value doc = oneScreen("[" + base + R"(,{"uid":"x","type":"text","content":"a","fontSize":)" +
                          std::to_string(c.size) + "}]");
    auto issues = onLayer(check(doc, "type-scale"), "x");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.size;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.size;
    EXPECT_EQ(issues[0].message, c.message);
    EXPECT_EQ(issues[0].fix->patch["fontSize"].asNumber(), c.replacement);
  }
}

TEST(FontCheck, FamiliesAndWeightsOutsideTheFile) {
  // Families Inter and Lora; weights 400, 600 and 700.
  std::string base = R"({"uid":"t1","type":"text","content":"a","fontFamily":"Inter"},
    {"uid":"t2","type":"text","content":"a","fontFamily":"Inter","fontWeight":"700"},
    {"uid":"t3","type":"text","content":"a","fontFamily":"Inter","fontWeight":"700"},
    {"uid":"t4","type":"text","content":"a","fontFamily":"Lora","fontWeight":"600"},
    {"uid":"t5","type":"text","content":"a","fontFamily":"Lora","fontWeight":"600"})";
  struct Case {
    std::string text;
    std::string message;
    std::string patch;  // empty: no fix
  };
  // An unknown family gets a message but no fix, while an unknown weight snaps. 500 is a tie
  // between 400 and 600 and goes down, and 800 goes to 700. With both wrong, the messages are
  // joined and the patch holds only the weight. A bound family and the named weight "bold" pass.
  const Case cases[] = {
      {R"("fontFamily":"Roboto")", "Font \"Roboto\" is not one of the file's fonts (Inter, Lora).",
       ""},
      {R"("fontWeight":"500")",
       "Weight 500 is not one of the file's weights (400, 600, 700). Use 400.",
       R"({"fontWeight":"400"})"},
      {R"("fontFamily":"Roboto","fontWeight":"800")",
       "Font \"Roboto\" is not one of the file's fonts (Inter, Lora). Weight 800 is not one of "
       "the file's weights (400, 600, 700). Use 700.",
       R"({"fontWeight":"700"})"},
      {R"("fontFamily":"$brandFont")", "", ""},
      {R"("fontWeight":"bold")", "", ""},
  };
  for (const auto& c : cases) {
    Value doc =
        oneScreen("[" + base + R"(,{"uid":"x","type":"text","content":"a",)" + c.text + "}]");
    auto issues = onLayer(check(doc, "font"), "x");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    if (c.patch.empty()) {
      // A row without a patch must have no fix at all, and isAutoFix must say no.
      EXPECT_FALSE(issues[0].fix);
      EXPECT_FALSE(isAutoFix(issues[0]));
    } else {
      ASSERT_TRUE(issues[0].fix);
      EXPECT_EQ(toJson(issues[0].fix->patch), c.patch);
    }
  }
}

TEST(ColorCheck, BindsVariableValuesAndSnapsNearColours) {
  // The variable brand holds #3b82f6. d, e and c's stroke use #ef4444 three times without any
  // variable.
  Value doc = oneScreen(R"([
    {"uid":"a","type":"rectangle","fill":"#3b82f6"},
    {"uid":"b","type":"rectangle","fill":"#3B82F6"},
    {"uid":"c","type":"rectangle","fill":"#3b83f6","stroke":"#ef4444"},
    {"uid":"d","type":"rectangle","fill":"#ef4444"},
    {"uid":"e","type":"rectangle","fill":"#ef4444"},
    {"uid":"f","type":"rectangle","fill":"#ee4444"},
    {"uid":"g","type":"rectangle","fill":"$brand"},
    {"uid":"h","type":"rectangle","fill":[{"type":"color","color":"#ef4545"},"#3b82f6"]},
    {"uid":"i","type":"instance","of":"nothing","fill":"#3b82f6"}])",
                        R"({"variables":{"brand":{"type":"color","value":"#3b82f6"}}})");
  auto issues = check(doc, "color");
  auto byKey = [&](const std::string& key) { return onLayer(issues, key); };
  // An exact match, in either letter case, is to be bound to the variable (group bind-colour). The
  // message keeps the case the layer used.
  ASSERT_EQ(byKey("a").size(), 1u);
  EXPECT_EQ(byKey("a")[0].message, "Fill #3b82f6 is the value of $brand: bind it.");
  EXPECT_EQ(byKey("a")[0].fix->label, "Use the variable");
  EXPECT_EQ(toJson(byKey("a")[0].fix->patch), R"({"fill":"$brand"})");
  EXPECT_EQ(byKey("a")[0].group, "bind-colour");
  EXPECT_EQ(byKey("b")[0].message, "Fill #3B82F6 is the value of $brand: bind it.");
  // c's stroke matches #ef4444 exactly and adds nothing. Its one issue is the near-match fill,
  // snapped to the variable behind #3b82f6 (group snap-colour).
  ASSERT_EQ(byKey("c").size(), 1u);
  EXPECT_EQ(byKey("c")[0].message, "Fill #3b83f6 is almost #3b82f6 ($brand): use one colour.");
  EXPECT_EQ(toJson(byKey("c")[0].fix->patch), R"({"fill":"$brand"})");
  EXPECT_EQ(byKey("c")[0].group, "snap-colour");
  // A near colour with no variable behind it snaps to the literal value, and the fix label names
  // that value.
  ASSERT_EQ(byKey("f").size(), 1u);
  EXPECT_EQ(byKey("f")[0].message, "Fill #ee4444 is almost #ef4444: use one colour.");
  EXPECT_EQ(byKey("f")[0].fix->label, "Use #ef4444");
  // Exact uses of #ef4444 and a bound fill give no issue.
  EXPECT_TRUE(byKey("d").empty());
  EXPECT_TRUE(byKey("g").empty());
  // In a fill list, each entry is handled in place and the results are merged into one issue:
  // messages in list order, and a patch that keeps the list's shape.
  ASSERT_EQ(byKey("h").size(), 1u);
  EXPECT_EQ(byKey("h")[0].message,
            "Fill #ef4545 is almost #ef4444: use one colour. Fill #3b82f6 is the value of "
            "$brand: bind it.");
  EXPECT_EQ(toJson(byKey("h")[0].fix->patch),
            R"({"fill":[{"type":"color","color":"#ef4444"},"$brand"]})");
  EXPECT_TRUE(byKey("i").empty());  // instances keep their component's colours
}

TEST(RadiusCheck, NeedsAKnownSizeAndARadiusBelowHalfOfIt) {
  // Base radii 4, 8 and 16, two of each on 100 × 100 rectangles. Each entry ends in a comma, so
  // the row's rectangle closes the array.
  std::string base;
  for (int i = 0; i < 2; ++i)
    for (int r : {4, 8, 16})
      base += R"({"uid":"b)" + std::to_string(r) + "_" + std::to_string(i) +
              R"(","type":"rectangle","width":100,"height":100,"cornerRadius":)" +
              std::to_string(r) + "},";
  struct Case {
    std::string rect;
    std::string message;
  };
  // 10 is nearer 8. 12 lies 4 from both 8 and 16 and goes down. A radius of 10 on a 20 × 20 shape
  // is half its side and passes, as does a radius on a shape with no size.
  const Case cases[] = {
      {R"("width":100,"height":100,"cornerRadius":10)",
       "Radius 10 is not one of the file's radii (4, 8, 16). Use 8."},
      {R"("width":100,"height":100,"cornerRadius":12)",
       "Radius 12 is not one of the file's radii (4, 8, 16). Use 8."},
      {R"("cornerRadius":10)", ""},                             // size unknown
      {R"("width":20,"height":20,"cornerRadius":10)", ""},      // a circle
      {R"("width":100,"height":100,"cornerRadius":"$r")", ""},  // bound
  };
  for (const auto& c : cases) {
    Value doc = oneScreen("[" + base + R"({"uid":"x","type":"rectangle",)" + c.rect + "}]");
    auto issues = onLayer(check(doc, "radius"), "x");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.rect;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.rect;
    EXPECT_EQ(issues[0].message, c.message);
  }
  // The laid-out size counts where the node's own is not a number.
  Value hug = oneScreen("[" + base + R"({"uid":"x","type":"frame","cornerRadius":10}])");
  // The frame has no width or height of its own. The laid-out box passed in through options.bounds
  // supplies the size, and with it the radius 10 is flagged.
  CheckOptions options;
  options.bounds = bounds({{"x", Box{0, 0, 100, 40}}});
  EXPECT_EQ(onLayer(check(hug, "radius", options), "x").size(), 1u);
}

TEST(ShadowCheck, SnapsShadowsInsideTheLevelsRange) {
  auto rect = [](const std::string& uid, int y, int blur) {
    return R"({"uid":")" + uid +
           R"(","type":"rectangle","effect":{"type":"shadow","offset":{"x":0,"y":)" +
           std::to_string(y) + R"(},"blur":)" + std::to_string(blur) + "}}";
  };
  // The levels are the shadows used twice: y 2 blur 4 and y 8 blur 24. x (y 4 blur 12) snaps to
  // the first level, and y (y 8 blur 22) snaps to blur 24. high (y 20 blur 60) lies beyond both
  // levels and is left alone. Issues come in layer order.
  std::string layers = "[" + rect("a", 2, 4) + "," + rect("b", 2, 4) + "," + rect("c", 8, 24) +
                       "," + rect("d", 8, 24) + "," + rect("x", 4, 12) + "," +
                       rect("high", 20, 60) + "," + rect("y", 8, 22) + "]";
  auto issues = check(oneScreen(layers), "shadow");
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].key, "x");
  EXPECT_EQ(issues[0].message,
            "A shadow is not one of the file's levels (y 2 blur 4; y 8 blur 24).");
  EXPECT_EQ(toJson(issues[0].fix->patch),
            R"({"effect":{"type":"shadow","offset":{"x":0,"y":2},"blur":4}})");
  EXPECT_EQ(issues[1].key, "y");
  EXPECT_EQ(issues[1].fix->patch["effect"]["blur"].asNumber(), 24);
}

TEST(IconSizeCheck, SnapsWidthAndHeight) {
  std::string icons;
  for (int i = 0; i < 2; ++i)
    for (int w : {16, 24})
      icons += R"({"uid":"i)" + std::to_string(w) + "_" + std::to_string(i) +
               R"(","type":"icon","width":)" + std::to_string(w) + "},";
  // The icon sizes 16 and 24 come from widths alone. 20 is a tie and goes to 16, and the patch
  // sets width and height together.
  Value doc = oneScreen("[" + icons + R"({"uid":"x","type":"icon","width":20,"height":20}])");
  auto issues = check(doc, "icon-size");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message,
            "Icon size 20 is not one of the file's icon sizes (16, 24). Use 16.");
  EXPECT_EQ(toJson(issues[0].fix->patch), R"({"width":16,"height":16})");
}

TEST(TextStyleCheck, LightJustifiedAndLongCentredBodyText) {
  struct Case {
    std::string text;
    std::string message;
    std::string patch;
  };
  // A light weight is flagged at the default size but not at 24. Several problems on one layer
  // make a single issue, with the messages joined in order and the patches merged.
  const Case cases[] = {
      {R"("fontWeight":"300")", "A light weight is hard to read at body size.",
       R"({"fontWeight":"400"})"},
      {R"("fontWeight":"300","fontSize":24)", "", ""},
      {R"("textAlign":"justify")", "Justified text makes uneven gaps between words.",
       R"({"textAlign":"left"})"},
      // 14 px × 1.2 = 16.8 a line: 59 px is 3.51 lines (about 4), 58 px 3.45 (about 3).
      {R"("textAlign":"center","height":59)", "Centred text over 3 lines is hard to follow.",
       R"({"textAlign":"left"})"},
      {R"("textAlign":"center","height":58)", "", ""},
      {R"("fontWeight":"200","textAlign":"justify")",
       "A light weight is hard to read at body size. Justified text makes uneven gaps between "
       "words.",
       R"({"fontWeight":"400","textAlign":"left"})"},
  };
  for (const auto& c : cases) {
    Value doc = oneScreen(R"([{"uid":"x","type":"text","content":"Words",)" + c.text + "}]");
    auto issues = check(doc, "text-style");
    if (c.message.empty()) {
      EXPECT_TRUE(issues.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.text;
    EXPECT_EQ(issues[0].message, c.message);
    // These are suggestions whose fix is not automatic, so applyFixes leaves them alone.
    EXPECT_TRUE(issues[0].suggestion);
    EXPECT_EQ(issues[0].fix->label, "Fix text style");
    EXPECT_EQ(toJson(issues[0].fix->patch), c.patch);
    EXPECT_FALSE(isAutoFix(issues[0]));
  }
}

TEST(Suppression, KeepMarksSilenceAKindOrAWholeSubtree) {
  std::string layers = R"([
    {"uid":"a","type":"frame","gap":8},{"uid":"b","type":"frame","gap":8},
    {"uid":"c","type":"frame","gap":16},{"uid":"d","type":"frame","gap":16},
    {"uid":"x","type":"frame","gap":12,"children":[{"uid":"y","type":"frame","gap":10}]}])";
  Value doc = oneScreen(layers);
  // Against the inferred scale of 8 and 16, x (12) and its child y (10) are the two issues.
  EXPECT_EQ(check(doc, "spacing").size(), 2u);
  // A mark for one kind covers that layer only, so y, inside x, is still reported. The mark is
  // stored in x's metadata under lens.deliberate, with the given reason.
  Value keptKind = markDeliberate(doc, "x", "spacing", "wider on purpose");
  auto issues = check(keptKind, "spacing");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].key, "y");
  EXPECT_EQ(toJson(findNode(keptKind["children"], "x")->node["metadata"]),
            R"({"lens":{"deliberate":{"spacing":"wider on purpose"}},"type":"vexa.lens"})");
  // "*" silences every kind for x and for all of its descendants.
  Value keptAll = markDeliberate(doc, "x", "*", "a sketch");
  EXPECT_TRUE(check(keptAll, "spacing").empty());
  // The kept subtree is out of the counts as well.
  EXPECT_EQ(designSystem(keptAll, Libraries{})->spacing.counts.size(), 2u);
  // Marking a uid that does not exist returns a value sameAs the input.
  EXPECT_TRUE(markDeliberate(doc, "nobody", "*", "").sameAs(doc));
}

TEST(ApplyFixes, AppliesTheAutomaticKindsInOrder) {
  Value doc = oneScreen(R"([
    {"uid":"a","type":"frame","gap":8},{"uid":"b","type":"frame","gap":8},
    {"uid":"c","type":"frame","gap":16},{"uid":"d","type":"frame","gap":16},
    {"uid":"x","type":"frame","gap":10},
    {"uid":"t","type":"text","content":"a","fontWeight":"300"}])");
  // Runs every check over the whole document, with no libraries.
  auto issues = checkDocument(doc, Libraries{});
  // Only automatic fixes are applied: gap 10 becomes 8, and the light weight stays as it is.
  Fixed fixed = applyFixes(doc, issues);
  EXPECT_EQ(fixed.count, 1);  // the spacing; the text style is a suggestion
  EXPECT_EQ(findNode(fixed.doc["children"], "x")->node["gap"].asNumber(), 8);
  EXPECT_EQ(findNode(fixed.doc["children"], "t")->node["fontWeight"].asString(), "300");
  EXPECT_TRUE(check(fixed.doc, "spacing").empty());
  // One fix on request, whatever its kind.
  Value styled = applyFix(doc, ofKind(issues, "text-style").at(0));
  EXPECT_EQ(findNode(styled["children"], "t")->node["fontWeight"].asString(), "400");
  // Layers that are gone are passed over.
  Value gone = removeNode(doc, "x");
  // These issues were found before x was removed. A fix whose layer is gone is skipped and not
  // counted.
  EXPECT_EQ(applyFixes(gone, issues).count, 0);
}

TEST(QualityScore, FlaggedLayersOverEnabledLayers) {
  // An empty layer list scores 100.
  EXPECT_EQ(qualityScore(Value(Array{}), {}), 100);
  Value doc = oneScreen(R"([{"uid":"a","type":"text"},{"uid":"b","type":"text"},
    {"uid":"c","type":"text","enabled":false}])");
  Issue issue;
  issue.key = "a";
  issue.screen = "s";
  issue.kind = "contrast";
  Issue advice = issue;
  advice.key = "b";
  advice.suggestion = true;
  // Three enabled layers (the screen, a and b); a is flagged.
  EXPECT_EQ(qualityScore(doc["children"], {issue, advice}), 67);
  issue.key = "a/inner";
  // The same issue listed twice still scores 67, so a duplicate adds no second flagged layer.
  EXPECT_EQ(qualityScore(doc["children"], {issue, issue}), 67);
}

TEST(IssueRecord, AsAgentsReadIt) {
  Issue issue;
  issue.key = "k";
  issue.screen = "s";
  issue.name = "Card";
  issue.kind = "spacing";
  issue.message = "m";
  // With only the five basic fields set, the record holds exactly those, in this order; level,
  // fix, repeat and themes are left out.
  EXPECT_EQ(toJson(issueToValue(issue)),
            R"({"key":"k","screen":"s","name":"Card","kind":"spacing","message":"m"})");
  issue.suggestion = true;
  issue.fix = Fix{"Do", json(R"({"gap":8})")};
  issue.themes = {"Dark"};
  issue.repeat = {"a", "b"};
  // Optional fields appear once they are set. A suggestion shows as level "suggestion", and repeat
  // comes before themes in the output even though themes was set first.
  EXPECT_EQ(toJson(issueToValue(issue)),
            R"({"key":"k","screen":"s","name":"Card","kind":"spacing","message":"m",)"
            R"("level":"suggestion","fix":{"label":"Do","patch":{"gap":8}},"repeat":["a","b"],)"
            R"("themes":["Dark"]})");
  // 51 kinds in all, with contrast first and rule last.
  EXPECT_EQ(checkKinds().size(), 51u);
  EXPECT_EQ(checkKinds().front(), "contrast");
  EXPECT_EQ(checkKinds().back(), "rule");
}

TEST(Levels, FollowTheReportTiers) {
  Issue issue;
  issue.kind = "contrast";
  // contrast is an error, and drift a warning in the "Your system" tier.
  EXPECT_EQ(levelOf(issue), Level::Error);
  issue.kind = "drift";
  EXPECT_EQ(levelOf(issue), Level::Warning);
  EXPECT_EQ(tierOf(issue), "Your system");
  issue.suggestion = true;
  // Marking an issue as a suggestion makes it Info, whatever its kind.
  EXPECT_EQ(levelOf(issue), Level::Info);
  EXPECT_EQ(levelName(Level::Warning), "warning");
}

}  // namespace
}  // namespace vexa::checks
