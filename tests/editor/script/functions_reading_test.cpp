// The reading functions through the real runner: Outline, Help and Get.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "editor/script/run_state.h"
#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

using test::ScriptWorld;

// Runs the script, reports the script and message if it failed, and returns the first printed
// value.
std::string printed(ScriptWorld& w, const std::string& script) {
  Value r = w.run(script);
  EXPECT_TRUE(r["ok"].asBool()) << script << "\n" << r["message"].asString();
  return r["printed"][0].asString();
}

// Without a depth Outline goes two levels below each top-level layer and sums what lies deeper as
// (+n inside).
TEST(Outline, LinesOfTheFixture) {
  ScriptWorld w;
  std::string text = printed(w, "Print(Outline())");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Screens and components at the top, two levels below them, the cards cut
  // off with what they hold.
  std::vector<std::string> patterns = {
      R"(Home \[frame\] home 390×844)",
      R"(  Title \[text\] home/title \d+×\d+ "Welcome back")",
      R"(  Save button \[instance of button-primary "Button"\] home/save-button \d+×\d+)",
      R"(  Cancel button \[instance of button-primary "Button"\] home/cancel-button \d+×\d+)",
      R"(  List \[frame\] home/list 358×\d+)",
      R"(    Card \[frame\] home/card-1 358×\d+ \(\+2 inside\))",
      R"(    Card \[frame\] home/card-2 358×\d+ \(\+2 inside\))",
      R"(    Card \[frame\] home/card-3 358×\d+ \(\+2 inside\))",
      R"(Button \[frame\] button-primary \d+×\d+)",
      R"(  Label \[text\] button-primary/label \d+×\d+ "Button")",
      R"(Button secondary \[frame\] button-secondary \d+×\d+)",
      R"(  Label \[text\] button-secondary/label \d+×\d+ "Button")",
  };
  // Asserted first so the loop below never indexes past either vector.
  ASSERT_EQ(lines.size(), patterns.size()) << text;
  // regex_match must match the whole line; \d+ stands for sizes that layout computes.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i];
}

TEST(Outline, DepthAndTargets) {
  ScriptWorld w;
  EXPECT_EQ(printed(w, "Print(Outline('home', 0))"), "Home [frame] home 390×844 (+13 inside)");
  // 1.9 acts as depth 1: the list and its three cards make 4 lines, where depth 2 would add the
  // two children of each card.
  EXPECT_EQ(printed(w, "Print(Outline('home/list', 1.9).split('\\n').length)"), "4");
  // Long texts are cut to 40 characters and kept on their line.
  std::string text = printed(
      w,
      "Change('home/title', {content: 'A title that is much longer than forty\\ncharacters'});"
      "Print(Outline('home/title'))");
  // The newline becomes a space and the text stops at 40 characters: forty ends at 38, the space
  // is 39 and c is 40.
  EXPECT_TRUE(std::regex_match(
      text, std::regex(
                R"(Title \[text\] home/title \d+×\d+ "A title that is much longer than forty c")")))
      << text;
  EXPECT_EQ(w.failure("Outline('home', -1)"),
            "Outline depth must be a number, 0 or more (2 when left out).");
  EXPECT_EQ(w.failure("Outline('nowhere')"),
            "Outline target not found: nowhere. Ids are listed as created in earlier replies; "
            "Outline() or Get() finds them.");
}

// With pages, each page gets a header line marked (open) for the shown page, and a page id as the
// target lists that page's layers without a header.
TEST(Outline, PagesOfADocument) {
  ScriptWorld w(test::parseOrFail(R"({"version":"3.0",
    "pages":[{"id":"page","name":"Screens"},{"id":"flows","name":"Flows"}],
    "children":[
      {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","page":"page",
       "x":0,"y":0,"width":390,"height":844},
      {"uid":"bbbbbbbbbbbbbbbb","id":"map","type":"frame","name":"Map","page":"flows",
       "x":0,"y":0,"width":800,"height":600}]})"));
  EXPECT_EQ(printed(w, "Print(Outline())"),
            "Page \"Screens\" page (open)\n  Home [frame] home 390×844\nPage \"Flows\" flows\n"
            "  Map [frame] map 800×600");
  EXPECT_EQ(printed(w, "Print(Outline('flows'))"), "Map [frame] map 800×600");
}

// Help() lists functionTable in its order; the second check pins that order, so adding or moving
// an entry must update the expected list.
TEST(Help, AnswersFromTheTable) {
  ScriptWorld w;
  std::string names;
  for (const FunctionEntry& e : functionTable())
    names += (names.empty() ? "" : ", ") + std::string(e.name);
  EXPECT_EQ(printed(w, "Print(Help())"),
            "Functions: " + names + ". Signatures and rules: read_guide(\"execute.md\").");
  EXPECT_EQ(names,
            "Add, Duplicate, Change, Swap, SetVariant, Move, Delete, Outline, Help, Get, "
            "GetVariables, SetTheme, GetTheme, SetVariables, GetSystem, GetIssues, Tidy, "
            "MakeComponent, MakeComponentSet, GetRules, AddRule, SetRule, RemoveRule, MarkFixed, "
            "Keep, CodeStatus, SaveSystem, ShowDesignSystem, MoveDesignSystemToFile, "
            "FindEmptySpace, GetPages, AddPage, RenamePage, MovePage, DeletePage, Print, "
            "TakeScreenshot, Export, GetLottie, SetLottie, Generate");
  EXPECT_EQ(printed(w, "Print(Help('move'))"),
            "Move(id, [parent], [index]): moves a layer into another parent (document for the "
            "top) or to another place among its siblings (0 is first, omitted is last).");
  EXPECT_EQ(w.failure("Help('Teleport')"), "Help: no function Teleport. Help() lists them.");
}

// The signatures Help gives are the ones the guide documents.
TEST(Help, SignaturesAreTheGuides) {
  // The test stops here if the variable is unset.
  const char* root = std::getenv("VEXA_SOURCE_DIR");
  ASSERT_TRUE(root);
  // A missing guide reads as empty text, so every signature check below fails rather than passes.
  std::ifstream in(std::string(root) + "/guide/execute.md");
  std::stringstream guide;
  guide << in.rdbuf();
  for (const FunctionEntry& e : functionTable()) {
    // Entries whose signature is the empty string have nothing to check.
    if (!*e.signature) continue;
    // The guide must show each signature exactly, wrapped in backticks.
    EXPECT_NE(guide.str().find("`" + std::string(e.signature) + "`"), std::string::npos)
        << e.signature << " is not in guide/execute.md";
  }
}

// A visitor's undefined results are left out of the returned array.
TEST(Get, VisitorsDepthAndFailures) {
  ScriptWorld w;
  // Depth first, a layer before its children; instances are not entered.
  EXPECT_EQ(printed(w, "Print(Get('home', n => n.type === 'text' ? n.content : undefined))"),
            R"(["Welcome back","One","Text","Two","Text","Three","Text"])");
  // skipChildren leaves a subtree out; ctx carries depth and index.
  EXPECT_EQ(printed(w,
                    "Print(Get('home', (n, ctx) => { if (n.name === 'List') ctx.skipChildren(); "
                    "return n.name + '@' + ctx.depth + '.' + ctx.index }))"),
            R"(["Home@0.0","Title@1.0","Save button@1.1","Cancel button@1.2","List@1.3"])");
  // At depth 0 the children below the limit are replaced by a single "...".
  EXPECT_EQ(printed(w, "Print(Get('home/list', {depth: 0}).children)"), R"(["..."])");
  // Get(document) starts at the top-level layers, listing each uid with its child count at depth
  // 1.
  EXPECT_EQ(printed(w,
                    "Print(Get(document, {depth: 1}).children.map(c => c.uid + ':' + "
                    "c.children.length))"),
            R"(["aaaaaaaaaaaaaaaa:1","pppppppppppppppp:1","rrrrrrrrrrrrrrrr:1"])");
  // resolveInstances enters the instance, so its label text can be read.
  EXPECT_EQ(
      printed(w, "Print(Get('home/save-button', {resolveInstances: true}).children[0].content)"),
      "Button");
  // Called with nothing, Get fails with the message giving its three forms.
  EXPECT_EQ(w.failure("Get()"),
            "Get requires a node id or a visitor function: Get(\"id\") returns one node (call it "
            "per id; there is no { ids: [...] }), Get(\"id\", (node, ctx) => …) visits a subtree, "
            "Get(document, …) the whole document.");
}

}  // namespace
}  // namespace vexa::script
