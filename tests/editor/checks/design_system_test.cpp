// The design system counted from a document, and the variables that replace it.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// Frames with the given gaps, uids f0, f1, …
std::string gapFrames(const std::vector<double>& gaps) {
  // Builds the array text by hand: each frame gets uid "f" plus its index, and a gap written by
  // std::to_string, so {8, 16} gives gaps 8.000000 and 16.000000, which the parser reads back as 8
  // and 16.
  std::string out = "[";
  for (std::size_t i = 0; i < gaps.size(); ++i)
    out += std::string(i ? "," : "") + "{\"uid\":\"f" + std::to_string(i) +
           "\",\"type\":\"frame\",\"gap\":" + std::to_string(gaps[i]) + "}";
  return out + "]";
}

// Gaps 8, 16 and 24 are each used twice and 14 once; the expected scale drops 14, keeps the other
// three and takes their common base, 8.
TEST(DesignSystem, SpacingScaleIsInferredWithItsBase) {
  Value doc = oneScreen(gapFrames({8, 8, 16, 16, 24, 24, 14}));
  auto system = designSystem(doc, Libraries{});
  EXPECT_EQ(system->spacing.source, "inferred");
  EXPECT_EQ(system->spacing.value, (std::vector<double>{8, 16, 24}));
  ASSERT_TRUE(system->spacing.base);
  EXPECT_EQ(*system->spacing.base, 8);
}

// A scale needs at least four gap uses and at least two distinct values that are each used twice;
// a value used once is dropped, as 20 is in the last row.
TEST(DesignSystem, ScalesNeedFourUsesAndTwoValues) {
  struct Case {
    std::vector<double> gaps;
    std::string source;
    std::vector<double> value;
  };
  const Case cases[] = {
      {{8, 16, 16}, "none", {}},              // 3 uses
      {{8, 8, 16, 16}, "inferred", {8, 16}},  // 4 uses, two values used twice
      {{8, 8, 8, 16}, "none", {}},            // one value kept
      {{8, 8, 12, 12, 20}, "inferred", {8, 12}},
  };
  for (const auto& c : cases) {
    auto system = designSystem(oneScreen(gapFrames(c.gaps)), Libraries{});
    // PrintToString tags each failure with the row's gaps, since the loop otherwise hides which
    // row failed.
    EXPECT_EQ(system->spacing.source, c.source) << ::testing::PrintToString(c.gaps);
    EXPECT_EQ(system->spacing.value, c.value) << ::testing::PrintToString(c.gaps);
  }
}

TEST(DesignSystem, SpacingBaseKeepsOnlyItsMultiples) {
  // 4 accounts for all uses, 8 for fewer than 80%: base 4.
  auto system = designSystem(oneScreen(gapFrames({4, 4, 8, 8, 12, 12, 6, 6})), Libraries{});
  // 6 is not a multiple of 4 and 4's multiples are 6 of 8 uses (75%): 2 is the base.
  ASSERT_TRUE(system->spacing.base);
  // All four kept values, 4, 6, 8 and 12, are multiples of 2, so each stays in the scale.
  EXPECT_EQ(*system->spacing.base, 2);
  EXPECT_EQ(system->spacing.value, (std::vector<double>{4, 6, 8, 12}));
  // Here 6 is used only once and is dropped; the remaining 4, 8, 12 and 16 are all multiples of 4,
  // which becomes the base.
  auto four = designSystem(oneScreen(gapFrames({4, 4, 8, 8, 12, 12, 16, 16, 6})), Libraries{});
  ASSERT_TRUE(four->spacing.base);
  EXPECT_EQ(*four->spacing.base, 4);
  EXPECT_EQ(four->spacing.value, (std::vector<double>{4, 8, 12, 16}));
}

// Padding may be one number, a pair or four sides; within one layer each distinct side value
// counts once, so c's four 8s make a single use.
TEST(DesignSystem, PaddingSidesCountOncePerDistinctValue) {
  Value doc = oneScreen(R"([
    {"uid":"a","type":"frame","padding":16},
    {"uid":"b","type":"frame","padding":[16,8]},
    {"uid":"c","type":"frame","padding":[8,8,8,8]},
    {"uid":"d","type":"frame","padding":[0,24,0,24]}])");
  auto system = designSystem(doc, Libraries{});
  // 16 twice, 8 twice, 24 once: five uses.
  EXPECT_EQ(system->spacing.value, (std::vector<double>{8, 16}));
  // Summing the per-value counts gives the total uses; d's zero sides add nothing to the five.
  int uses = 0;
  for (const auto& [v, n] : system->spacing.counts) uses += n;
  EXPECT_EQ(uses, 5);
}

// Two text layers give no font system; with five, named weights come back as numbers (bold as 700,
// normal as 400), and Mono and weight 300 are absent from the expected lists.
TEST(DesignSystem, FontsNeedThreeTexts) {
  Value two = oneScreen(R"([
    {"uid":"a","type":"text","content":"A","fontFamily":"Inter"},
    {"uid":"b","type":"text","content":"B","fontFamily":"Inter","fontWeight":"700"}])");
  EXPECT_EQ(designSystem(two, Libraries{})->fonts.source, "none");
  Value four = oneScreen(R"([
    {"uid":"a","type":"text","content":"A","fontFamily":"Lora","fontWeight":"bold"},
    {"uid":"b","type":"text","content":"B","fontFamily":"Inter","fontWeight":"600"},
    {"uid":"c","type":"text","content":"C","fontFamily":"Inter","fontWeight":"normal"},
    {"uid":"d","type":"text","content":"D","fontFamily":"Mono","fontWeight":"300"},
    {"uid":"e","type":"text","content":"E","fontWeight":"600"}])");
  auto system = designSystem(four, Libraries{});
  EXPECT_EQ(system->fonts.source, "inferred");
  EXPECT_EQ(system->fonts.families, (std::vector<std::string>{"Inter", "Lora"}));
  EXPECT_EQ(system->fonts.weights, (std::vector<double>{400, 600, 700}));
}

TEST(DesignSystem, ShadowsNeedTwoPairsUsedTwice) {
  // Builds one drop-shadow effect with x offset 0 and the given y offset and blur.
  auto shadow = [](int y, int blur) {
    return "{\"type\":\"shadow\",\"offset\":{\"x\":0,\"y\":" + std::to_string(y) +
           "},\"blur\":" + std::to_string(blur) + "}";
  };
  std::string layers = "[";
  int n = 0;
  // (8, 24) and (2, 4) appear twice each, (1, 2) once.
  for (auto [y, blur] :
       std::vector<std::pair<int, int>>{{8, 24}, {8, 24}, {2, 4}, {2, 4}, {1, 2}}) {
    layers += std::string(n ? "," : "") + "{\"uid\":\"r" + std::to_string(n) +
              "\",\"type\":\"rectangle\",\"effect\":" + shadow(y, blur) + "}";
    ++n;
  }
  // The inner shadow with blur 40 is appended last; neither it nor the single (1, 2) is among the
  // two expected entries, which put (2, 4) before (8, 24).
  layers +=
      ",{\"uid\":\"inner\",\"type\":\"rectangle\",\"effect\":{\"type\":\"shadow\","
      "\"shadowType\":\"inner\",\"blur\":40}}]";
  auto system = designSystem(oneScreen(layers), Libraries{});
  EXPECT_EQ(system->shadowsSource, "inferred");
  ASSERT_EQ(system->shadows.size(), 2u);
  EXPECT_EQ(system->shadows[0].blur, 4);
  EXPECT_EQ(system->shadows[1].y, 8);
}

// Two fills of #3b82f6 and one of #3b83f6 form one cluster of three uses; #ef4444 makes the second
// with one use, so the fill with enabled false is not counted, and the eight-digit fill is in
// neither cluster.
TEST(DesignSystem, PaletteClustersNearColoursAndStartsFromVariables) {
  Value doc = oneScreen(R"([
    {"uid":"a","type":"rectangle","fill":"#3b82f6"},
    {"uid":"b","type":"rectangle","fill":"#3b82f6"},
    {"uid":"c","type":"rectangle","fill":"#3b83f6"},
    {"uid":"d","type":"rectangle","fill":"#ef4444"},
    {"uid":"e","type":"rectangle","fill":"#00000080"},
    {"uid":"f","type":"rectangle","fill":{"type":"color","color":"#ef4444","enabled":false}}])");
  auto system = designSystem(doc, Libraries{});
  EXPECT_EQ(system->paletteSource, "inferred");
  ASSERT_EQ(system->palette.size(), 2u);
  EXPECT_EQ(system->palette[0].color, "#3b82f6");
  EXPECT_EQ(system->palette[0].uses, 3);
  EXPECT_EQ(system->palette[0].members, (std::vector<std::string>{"#3b82f6", "#3b83f6"}));
  EXPECT_EQ(system->palette[1].uses, 1);

  // brand holds #3b83f6, a member of the first cluster, so that cluster takes the variable's name
  // and colour but keeps its three uses; unused matches no layer.
  Value withVariables = doc.with("variables", json(R"({
    "brand":{"type":"color","value":"#3b83f6"},
    "unused":{"type":"color","value":"#123456"}})"));
  auto saved = designSystem(withVariables, Libraries{});
  EXPECT_EQ(saved->paletteSource, "saved");
  ASSERT_EQ(saved->palette.size(), 2u);  // the unused variable's cluster is dropped
  EXPECT_EQ(saved->palette[0].variable, "brand");
  EXPECT_EQ(saved->palette[0].color, "#3b83f6");
  EXPECT_EQ(saved->palette[0].uses, 3);
}

// Only brand and ink bind: brand's upper-case value comes back lower-case, ink binds by its
// unthemed value, a and b share #ff0000 so neither binds, and the alias and the eight-digit glass
// are left out.
TEST(DesignSystem, ColourVariablesBindUnlessTwoShareTheColour) {
  Value doc = oneScreen("[]", R"({"variables":{
    "brand":{"type":"color","value":"#3B82F6"},
    "ink":{"type":"color","value":[{"value":"#111111"},{"value":"#eeeeee","theme":{"mode":"dark"}}]},
    "a":{"type":"color","value":"#ff0000"},
    "b":{"type":"color","value":"#ff0000"},
    "alias":{"type":"color","value":"$brand"},
    "glass":{"type":"color","value":"#ffffff80"}}})");
  auto system = designSystem(doc, Libraries{});
  std::vector<std::pair<std::string, std::string>> expected{{"#3b82f6", "brand"},
                                                            {"#111111", "ink"}};
  EXPECT_EQ(system->colorVars, expected);
}

// Variables with the system's names replace what the layers give: space.2 and space.4 both hold
// 12, so the scale is 8, 12, 16 named space.1 to space.3, and shadow.N.y with shadow.N.blur form
// shadow N.
TEST(DesignSystem, SavedVariablesReplaceTheInferredScales) {
  Value doc = oneScreen(gapFrames({8, 8, 16, 16}), R"({"variables":{
    "space.3":{"type":"number","value":16},
    "space.1":{"type":"number","value":8},
    "space.2":{"type":"number","value":12},
    "space.4":{"type":"number","value":12},
    "font.family.1":{"type":"string","value":"Inter"},
    "font.weight.2":{"type":"number","value":700},
    "font.weight.1":{"type":"number","value":400},
    "shadow.1.y":{"type":"number","value":2},
    "shadow.1.blur":{"type":"number","value":4},
    "shadow.2.y":{"type":"number","value":8},
    "shadow.2.blur":{"type":"number","value":24},
    "space":{"type":"number","value":3}}})");
  auto system = designSystem(doc, Libraries{});
  EXPECT_EQ(system->spacing.source, "saved");
  EXPECT_EQ(system->spacing.value, (std::vector<double>{8, 12, 16}));
  EXPECT_EQ(system->spacing.names, (std::vector<std::string>{"space.1", "space.2", "space.3"}));
  EXPECT_EQ(system->fonts.source, "saved");
  EXPECT_EQ(system->fonts.weights, (std::vector<double>{400, 700}));
  EXPECT_EQ(system->shadowsSource, "saved");
  ASSERT_EQ(system->shadows.size(), 2u);
  EXPECT_EQ(system->shadows[1].name, "shadow.2");
  EXPECT_EQ(system->saved.size(), 11u);  // "space" alone is not a system name
}

// Frame k is marked deliberate for every check with "*", and the appended frame has id
// design-system and section true; neither their gaps nor their children's reach the counts.
TEST(DesignSystem, KeptSubtreesAndTheSheetAreNotCounted) {
  std::string kept =
      R"({"uid":"k","type":"frame","gap":12,"metadata":{"lens":{"deliberate":{"*":"demo"}}},
    "children":[{"uid":"k1","type":"frame","gap":12},{"uid":"k2","type":"frame","gap":12}]})";
  Value doc = oneScreen("[" + kept + "]");
  doc = doc.with("children",
                 doc["children"].pushed(json(R"({"uid":"sheet","id":"design-system","type":"frame",
                   "section":true,"gap":32,"children":[{"uid":"x","type":"frame","gap":32},
                   {"uid":"y","type":"frame","gap":32},{"uid":"z","type":"frame","gap":32}]})")));
  auto system = designSystem(doc, Libraries{});
  EXPECT_TRUE(system->spacing.counts.empty());
}

TEST(DesignSystem, IsCachedByTheRecordsItReads) {
  Value doc = oneScreen(gapFrames({8, 8, 16, 16}));
  auto a = designSystem(doc, Libraries{});
  // Comparing pointers requires the second call to return the very object cached by the first, not
  // an equal copy.
  EXPECT_EQ(a.get(), designSystem(doc, Libraries{}).get());
  // updateNode gives f0 a gap of 24, so the edited document yields a newly computed result.
  Value edited = updateNode(doc, "f0", json(R"({"gap":24})"));
  auto b = designSystem(edited, Libraries{});
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(b->spacing.source, "none");  // 8 is used once now: only 16 is kept
}

TEST(DesignSystem, AsValueForAgents) {
  Value doc = oneScreen(gapFrames({8, 8, 16, 16}));
  Value v = designSystemToValue(*designSystem(doc, Libraries{}));
  EXPECT_EQ(toJson(v["spacing"]),
            R"({"source":"inferred","value":[8,16],"counts":{"8":2,"16":2},"base":8})");
  // With no font system the value still holds empty families and weights lists.
  EXPECT_EQ(toJson(v["fonts"]), R"({"source":"none","value":{"families":[],"weights":[]}})");
  EXPECT_TRUE(v["palette"]["value"].isArray());
  EXPECT_TRUE(v["colorVars"].isObject());
}

}  // namespace
}  // namespace vexa::checks
