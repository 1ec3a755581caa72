// Saving an inferred design system as variables, and reading it back.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// Names take the form color.<hue family>-<step>. The table expects low-chroma colours to fall into
// gray, the step to clamp at 100 and 900 for the lightest and darkest colours, and hues near both
// 0 and 350 to land in red.
TEST(SaveSystem, PaletteVariablesAreNamedByHueAndLightness) {
  struct Case {
    const char* color;
    const char* name;
  } cases[] = {
      {"#3b82f6", "color.blue-400"},   {"#1e3a8a", "color.blue-600"},
      {"#777777", "color.gray-400"},   {"#7a7f85", "color.gray-400"},  // chroma under 0.04
      {"#dbeafe", "color.gray-100"},   {"#000000", "color.gray-900"},  // step clamped
      {"#ffffff", "color.gray-100"},   {"#ff0000", "color.red-400"},   // hue 0
      {"#f43f5e", "color.red-400"},                                    // hue 350: red again
      {"#ec4899", "color.pink-300"},   {"#a855f7", "color.purple-400"},
      {"#6366f1", "color.blue-400"},   {"#0ea5e9", "color.cyan-300"},
      {"#14b8a6", "color.teal-300"},   {"#22c55e", "color.green-300"},
      {"#84cc16", "color.lime-200"},   {"#eab308", "color.yellow-200"},  // hue 45.4, past orange
      {"#f97316", "color.orange-300"},
  };
  // The input colour is streamed after the assertion, so a failing row reports which colour
  // produced the wrong name.
  for (const auto& c : cases) EXPECT_EQ(paletteVariableName(c.color), c.name) << c.color;
}

// Spacing 8/16/24, font sizes 14/20, radii 4/8, icons 16/24, Inter and Lora at
// 400 and 700, two shadow levels and two colours, each used often enough.
Value inferredDocument(const std::string& extra = "{}") {
  // The layer array is built as raw JSON text. The lambda below appends one object per call, and
  // the closing bracket is added only at the return.
  std::string layers = "[";
  int n = 0;
  auto add = [&](const std::string& fields) {
    // The running counter gives each layer a distinct uid l0, l1, and so on. The comma goes before
    // every layer except the first, so the array stays valid JSON.
    layers += std::string(n ? "," : "") + "{\"uid\":\"l" + std::to_string(n) + "\"," + fields + "}";
    ++n;
  };
  // Each gap appears twice, giving the three spacing values 8, 16 and 24 that the next test
  // expects saved as space.1 to space.3.
  for (int gap : {8, 8, 16, 16, 24, 24}) add("\"type\":\"frame\",\"gap\":" + std::to_string(gap));
  // These four texts give sizes 14 and 20, families Inter and Lora, and weight 700 plus an unset
  // weight. The expected output records the unset weight as 400.
  for (const char* text : {R"("fontSize":14,"fontFamily":"Inter")",
                           R"("fontSize":14,"fontFamily":"Inter","fontWeight":"700")",
                           R"("fontSize":20,"fontFamily":"Lora","fontWeight":"700")",
                           R"("fontSize":20,"fontFamily":"Inter")"})
    add(std::string(R"("type":"text","content":"T",)") + text);
  // The rectangles supply radii 4 and 8 and the two fills that are saved as color.blue-400 and
  // color.red-400.
  for (const char* rect :
       {R"("cornerRadius":4,"fill":"#3b82f6")", R"("cornerRadius":4,"fill":"#3b82f6")",
        R"("cornerRadius":8,"fill":"#ef4444")", R"("cornerRadius":8,"fill":"#ef4444")"})
    add(std::string(R"("type":"rectangle","width":100,"height":100,)") + rect);
  // Width and height are equal, so each icon contributes a single size to the icon-size scale.
  for (int size : {16, 16, 24, 24})
    add(R"("type":"icon","library":"lucide","icon":"star","width":)" + std::to_string(size) +
        ",\"height\":" + std::to_string(size));
  // Each fragment closes the offset object after y, and the brace appended below closes the
  // effect. Only y and blur differ between the two levels, matching the shadow.N.y and
  // shadow.N.blur variables expected later.
  for (const char* shadow :
       {R"("y":2},"blur":4)", R"("y":2},"blur":4)", R"("y":8},"blur":24)", R"("y":8},"blur":24)"})
    add(std::string(R"("type":"ellipse","effect":{"type":"shadow","offset":{"x":0,)") + shadow +
        "}");
  // The extra argument carries top-level document fields; the last saving test uses it to seed
  // variables.
  return oneScreen(layers + "]", extra);
}

// Saving numbers each scale in ascending value order. Reading the result back must reproduce the
// same system marked "saved", with nothing further to write.
TEST(SaveSystem, WritesEveryInferredPartUnderTheSystemsNames) {
  Value doc = inferredDocument();
  auto system = designSystem(doc, Libraries{});
  // The second argument is the document's current variables, which systemVariables consults so it
  // does not reuse names already present.
  Value saved = systemVariables(*system, doc["variables"]);
  // The objects are compared as serialized text, so the key order is checked too: scales first,
  // then fonts, shadows and palette colours.
  EXPECT_EQ(toJson(saved), toJson(json(R"({
    "space.1":{"type":"number","value":8},"space.2":{"type":"number","value":16},
    "space.3":{"type":"number","value":24},
    "font-size.1":{"type":"number","value":14},"font-size.2":{"type":"number","value":20},
    "radius.1":{"type":"number","value":4},"radius.2":{"type":"number","value":8},
    "icon-size.1":{"type":"number","value":16},"icon-size.2":{"type":"number","value":24},
    "font.family.1":{"type":"string","value":"Inter"},
    "font.family.2":{"type":"string","value":"Lora"},
    "font.weight.1":{"type":"number","value":400},"font.weight.2":{"type":"number","value":700},
    "shadow.1.y":{"type":"number","value":2},"shadow.1.blur":{"type":"number","value":4},
    "shadow.2.y":{"type":"number","value":8},"shadow.2.blur":{"type":"number","value":24},
    "color.blue-400":{"type":"color","value":"#3b82f6"},
    "color.red-400":{"type":"color","value":"#ef4444"}})")));

  // Read back, the system is the same, now saved.
  auto back = designSystem(doc.with("variables", saved), Libraries{});
  // Each of the four numeric scales must now take its values from the variables just written, not
  // from the layers.
  for (const Scale* s : {&back->spacing, &back->type, &back->radius, &back->icons})
    EXPECT_EQ(s->source, "saved");
  EXPECT_EQ(back->spacing.value, system->spacing.value);
  EXPECT_EQ(back->type.value, system->type.value);
  EXPECT_EQ(back->radius.value, system->radius.value);
  EXPECT_EQ(back->icons.value, system->icons.value);
  EXPECT_EQ(back->fonts.source, "saved");
  EXPECT_EQ(back->fonts.families, system->fonts.families);
  EXPECT_EQ(back->fonts.weights, system->fonts.weights);
  EXPECT_EQ(back->shadowsSource, "saved");
  // The two shadow levels keep their order on the way back: index 1 is the level written as
  // shadow.2, with y 8.
  ASSERT_EQ(back->shadows.size(), 2u);
  EXPECT_EQ(back->shadows[1].y, 8);
  EXPECT_EQ(back->paletteSource, "saved");
  ASSERT_EQ(back->palette.size(), 2u);
  // Palette entries keep the variable they were read from, and the blue one stays first, as it was
  // written.
  EXPECT_EQ(back->palette[0].variable, "color.blue-400");
  // Nothing is left to save.
  EXPECT_EQ(toJson(systemVariables(*back, doc.with("variables", saved)["variables"])), "{}");
}

// The optional third argument limits output to the listed parts in the order given, and an unknown
// part yields an empty object.
TEST(SaveSystem, ChosenPartsOnly) {
  Value doc = inferredDocument();
  auto system = designSystem(doc, Libraries{});
  struct Case {
    std::vector<std::string> parts;
    std::vector<std::string> names;
  } cases[] = {
      {{"spacing"}, {"space.1", "space.2", "space.3"}},
      {{"radius", "palette"}, {"radius.1", "radius.2", "color.blue-400", "color.red-400"}},
      {{"shadows"}, {"shadow.1.y", "shadow.1.blur", "shadow.2.y", "shadow.2.blur"}},
      {{"nothing"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // An empty Value stands for a document with no variables, so no name counts as taken.
    Value saved = systemVariables(*system, Value(), c.parts);
    // Keys are gathered in iteration order, which fixes both membership and order; for example,
    // radius comes before palette when both are asked for.
    for (const auto& [name, v] : saved.asObject()) names.push_back(name);
    EXPECT_EQ(names, c.names) << ::testing::PrintToString(c.parts);
  }
}

TEST(SaveSystem, LeavesSavedPartsAndTakenNamesAlone) {
  // space.1 is taken by a text, so spacing stays inferred and is not written
  // over it; the blue cluster's name is taken by another blue.
  Value doc = inferredDocument(R"({"variables":{
    "space.1":{"type":"string","value":"wide"},
    "radius.1":{"type":"number","value":6},
    "color.blue-400":{"type":"color","value":"#2563eb"}}})");
  auto system = designSystem(doc, Libraries{});
  // A string under space.1 does not count as a saved spacing scale, so spacing is still inferred
  // from the layers.
  ASSERT_EQ(system->spacing.source, "inferred");
  // A numeric radius.1 alone makes the radius scale count as saved, even though its value, 6,
  // differs from the inferred 4.
  ASSERT_EQ(system->radius.source, "saved");
  Value saved = systemVariables(*system, doc["variables"]);
  EXPECT_FALSE(saved.has("space.1"));
  EXPECT_FALSE(saved.has("space.2")) << "a scale is saved whole or not at all";
  EXPECT_FALSE(saved.has("radius.1"));
  EXPECT_FALSE(saved.has("radius.2"));
  // The blue whose name is taken is written under a -2 suffix, while the existing blue keeps
  // color.blue-400.
  EXPECT_EQ(toJson(saved["color.blue-400-2"]), R"({"type":"color","value":"#3b82f6"})");
  EXPECT_EQ(toJson(saved["color.red-400"]), R"({"type":"color","value":"#ef4444"})")
      << "a colour without a variable is saved though the palette counts as saved";
}

// With no layers and no variables nothing is inferred, so saving writes an empty object.
TEST(SaveSystem, AnEmptyDocumentSavesNothing) {
  Value doc = oneScreen("[]");
  EXPECT_EQ(toJson(systemVariables(*designSystem(doc, Libraries{}), Value())), "{}");
}

}  // namespace
}  // namespace vexa::checks
