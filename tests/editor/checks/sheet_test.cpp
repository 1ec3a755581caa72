// The design-system sheet's layer tree, and the design report page.
#include <string>

#include "checks_test_support.h"

namespace vexa::checks {
namespace {

using namespace testing;

// Searches only the direct children and returns the first whose name matches, or nullptr if none
// does.
const Value* childNamed(const Value& node, const std::string& name) {
  for (const Value& child : node["children"].asArray())
    if (child["name"].asString() == name) return &child;
  return nullptr;
}

// Lists the direct children's names in order. The tests compare the whole list, which fixes both
// which sections exist and their sequence.
std::vector<std::string> names(const Value& node) {
  std::vector<std::string> out;
  for (const Value& child : node["children"].asArray()) out.push_back(child["name"].asString());
  return out;
}

// With no variables and no layers, the sheet keeps its frame properties and metadata but holds
// only the header, whose subtitle says nothing exists yet.
TEST(DesignSystemSheet, AnEmptyFileGetsOnlyTheHeader) {
  Value sheet = designSystemSheet(oneScreen("[]"), Libraries{});
  EXPECT_EQ(sheet["id"].asString(), "design-system");
  EXPECT_TRUE(sheet["section"].asBool());
  EXPECT_EQ(sheet["width"].asNumber(), 1280);
  EXPECT_EQ(sheet["gap"].asNumber(), 32);
  EXPECT_EQ(sheet["padding"].asNumber(), 64);
  EXPECT_EQ(sheet["fill"].asString(), "#F4F4F5");
  EXPECT_EQ(sheet["metadata"]["type"].asString(), "vexa.lens");
  EXPECT_EQ(sheet["metadata"]["lens"]["deliberate"]["*"].asString(),
            "The design system sheet (ShowDesignSystem): it shows the tokens, it is not design.");
  ASSERT_EQ(names(sheet), (std::vector<std::string>{"Header"}));
  // The header's first child is the title and its second is the subtitle.
  const Value& header = sheet["children"][0];
  EXPECT_EQ(header["children"][0]["content"].asString(), "Design system");
  EXPECT_EQ(header["children"][0]["fontSize"].asNumber(), 48);
  EXPECT_EQ(header["children"][0]["letterSpacing"].asNumber(), -1);
  EXPECT_EQ(header["children"][1]["content"].asString(),
            "This file has no colours, type, spacing, radii or shadows yet.");
  EXPECT_EQ(header["children"][1]["fontSize"].asNumber(), 16);
}

// Colours are grouped by the name before the last dash, and a name without one, such as accent,
// goes under Base. A colour with theme values gets a split swatch.
TEST(DesignSystemSheet, ColoursSplitByThemeAndGroupedByFamily) {
  Value doc = oneScreen("[]", R"({"themes":{"mode":["light","dark"]},"variables":{
    "color.brand-500":{"type":"color","value":"#3b82f6"},
    "color.brand-600":{"type":"color","value":"#2563eb"},
    "accent":{"type":"color","value":[{"value":"#ffffff"},{"value":"#000000","theme":{"mode":"dark"}}]}}})");
  Value sheet = designSystemSheet(doc, Libraries{});
  ASSERT_EQ(names(sheet), (std::vector<std::string>{"Header", "Colours"}));
  EXPECT_EQ(sheet["children"][0]["children"][1]["content"].asString(),
            "Colours. Made from the file's variables; it updates when you show it again.");
  const Value& colours = sheet["children"][1];
  EXPECT_EQ(colours["children"][0]["children"][1]["content"].asString(),
            "3 colours. A split swatch shows each theme value.");
  // Two groups, each headed by its name.
  EXPECT_EQ(names(colours),
            (std::vector<std::string>{"Heading", "color.brand", "color.brand", "Base", "Base"}));
  // Each group adds two children that share its name, so index 4 is the second Base child, which
  // holds the accent entry.
  const Value& base = colours["children"][4];
  const Value& accent = base["children"][0];
  const Value& chip = accent["children"][0];
  // The chip is split into the unthemed value, labelled Default, and one part per theme value,
  // here dark.
  EXPECT_EQ(names(chip), (std::vector<std::string>{"Default", "dark"}));
  EXPECT_EQ(accent["children"][2]["content"].asString(), "Default #FFFFFF");
  EXPECT_EQ(accent["children"][3]["content"].asString(), "dark #000000");
  // A single colour is bound to its variable.
  const Value& brand = colours["children"][2]["children"][0];
  // A colour with a single value fills its swatch with a $-reference to its variable, and its
  // label shows the hex in upper case.
  EXPECT_EQ(brand["children"][0]["fill"].asString(), "$color.brand-500");
  EXPECT_EQ(brand["children"][2]["content"].asString(), "#3B82F6");

  // With a single group the group name appears once, and the count line uses the singular with no
  // theme note.
  Value one =
      oneScreen("[]", R"({"variables":{"color.brand-500":{"type":"color","value":"#3b82f6"}}})");
  Value oneSheet = designSystemSheet(one, Libraries{});
  const Value& only = oneSheet["children"][1];
  EXPECT_EQ(names(only), (std::vector<std::string>{"Heading", "color.brand"}));  // no heading
  EXPECT_EQ(only["children"][0]["children"][1]["content"].asString(), "1 colour.");
}

// Rows run from the largest size down. Only the largest sample uses the short phrase, and each
// sample references the saved family with a 1-wide bottom border on its row.
TEST(DesignSystemSheet, TypeScaleFromLargestWithSamples) {
  Value doc = oneScreen("[]", R"({"variables":{
    "font-size.1":{"type":"number","value":12},"font-size.2":{"type":"number","value":16},
    "font-size.3":{"type":"number","value":40},"font.family.1":{"type":"string","value":"Lora"}}})");
  Value sheet = designSystemSheet(doc, Libraries{});
  const Value* typography = childNamed(sheet, "Typography");
  ASSERT_TRUE(typography);
  EXPECT_EQ((*typography)["children"][0]["children"][1]["content"].asString(),
            "1 font family, 3 text sizes.");
  std::vector<std::string> rows;
  std::vector<std::string> samples;
  for (const Value& child : (*typography)["children"].asArray())
    if (child["name"].asString().rfind("font-size.", 0) == 0) {
      rows.push_back(child["name"].asString());
      samples.push_back(child["children"][1]["content"].asString());
      EXPECT_EQ(child["children"][1]["fontFamily"].asString(), "$font.family.1");
      EXPECT_EQ(child["strokeWidth"]["bottom"].asNumber(), 1);
    }
  EXPECT_EQ(rows, (std::vector<std::string>{"font-size.3", "font-size.2", "font-size.1"}));
  EXPECT_EQ(samples[0], "The quick brown fox");
  EXPECT_EQ(samples[1], "The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(samples[2], "The quick brown fox jumps over the lazy dog");
}

// The four frames give gaps 8, 8, 16, 16 and radii 4, 4, 12, 12, so spacing and radii are each
// inferred with two steps and no variables exist.
TEST(DesignSystemSheet, InferredValuesAndTheChecksIgnoreIt) {
  std::string frames;
  for (int i = 0; i < 4; ++i)
    frames += std::string(i ? "," : "") + R"({"uid":"f)" + std::to_string(i) +
              R"(","type":"frame","gap":)" + (i < 2 ? "8" : "16") + R"(,"cornerRadius":)" +
              (i < 2 ? "4" : "12") + R"(,"width":100,"height":100})";
  Value doc = oneScreen("[" + frames + "]");
  Value sheet = designSystemSheet(doc, Libraries{});
  const Value* spacing = childNamed(sheet, "Spacing");
  ASSERT_TRUE(spacing);
  EXPECT_EQ((*spacing)["children"][0]["children"][1]["content"].asString(),
            "2 steps. The bar is as wide as the step.");
  EXPECT_EQ((*spacing)["children"][1]["name"].asString(), "space.1");
  // The bar for the second step, 16, is 16 wide, since bar width equals the step.
  EXPECT_EQ((*spacing)["children"][2]["children"][1]["width"].asNumber(), 16);
  ASSERT_TRUE(childNamed(sheet, "Radii"));
  // On the canvas the sheet changes neither the issues nor the system.
  Value withSheet = doc.with("children", doc["children"].pushed(sheet));
  auto before = checkDocument(doc, Libraries{});
  auto after = checkDocument(withSheet, Libraries{});
  EXPECT_EQ(before.size(), after.size());
  EXPECT_EQ(designSystem(withSheet, Libraries{})->spacing.value,
            designSystem(doc, Libraries{})->spacing.value);
}

// The title and findings must come out HTML-escaped. The score ring's green arc is the score's
// share of 360 degrees, so 50% gives 180deg.
TEST(DesignReport, ScoreTiersSystemAndEscapedFindings) {
  Value doc = oneScreen(
      R"([{"uid":"b","type":"frame","name":"<Back>","width":30,"height":30,"metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}}])");
  auto issues = checkDocument(doc, Libraries{});
  std::string html = designReport(doc, Libraries{}, issues, "Shop & \"Co\"", "2026-03-04");
  EXPECT_NE(html.find("<title>Design report · Shop &amp; &quot;Co&quot;</title>"),
            std::string::npos);
  EXPECT_NE(html.find("Score: 50% of the layers have no issue · 1 issues · 2026-03-04"),
            std::string::npos);
  EXPECT_NE(html.find("conic-gradient(#22c55e 180deg"), std::string::npos);
  EXPECT_NE(html.find("<b>&lt;Back&gt;</b> Tap target 30 × 30"), std::string::npos);
  // A file with no spacing shows a dash in the system table's Spacing row.
  EXPECT_NE(html.find("<th>Spacing</th><td>—</td>"), std::string::npos);
  EXPECT_NE(html.find("Checked by Vexa's agents against WCAG 2.2"), std::string::npos);
  // An empty file has no issues, so the report shows the all-clear sentence.
  std::string clean = designReport(oneScreen("[]"), Libraries{}, {}, "Empty", "2026-03-04");
  EXPECT_NE(clean.find("No issues: the screens meet the standards and the file’s system in every "
                       "theme."),
            std::string::npos);
}

}  // namespace
}  // namespace vexa::checks
