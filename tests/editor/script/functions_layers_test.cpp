// The layer functions through the real runner: Add, Duplicate, Change, Swap,
// Move and Delete, their change lines, created lists, warnings and failures.
#include <gtest/gtest.h>

#include "document/layer_references.h"
#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

using test::ScriptWorld;

// Resolves the reference against assignIds(doc) rather than doc itself, and returns a default
// Value when nothing matches.
Value layer(const Value& doc, const std::string& reference) {
  auto ref = resolveLayerReference(assignIds(doc), {}, reference);
  return ref ? ref->node : Value();
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each case must fail with its exact text. An undefined, null or empty-string argument is reported
// as the result of a lookup that found nothing. An id one letter off, or a layer's name, gets a
// suggestion of the matching id.
TEST(LayerFunctions, Failures) {
  struct Case {
    const char* script;
    std::string error;
  } cases[] = {
      {"Add(5, {type: 'text'})", "Add parent must be a node id or \"document\""},
      {"Add('home/title', {type: 'text'})",
       "Cannot add into text; only frames and groups accept children"},
      {"Add(undefined, {type: 'text'})",
       "Add parent was given undefined instead of an id: the lookup before it found nothing. "
       "Check it with Print() first."},
      {"Change('home', 'red')", "Change requires an object"},
      {"Change('aaaaaaaaaaaaaaxx', {x: 1})",
       "Change target not found: aaaaaaaaaaaaaaxx. Did you mean aaaaaaaaaaaaaaaa (\"Home\")?"},
      {"Change('Home', {x: 1})",
       "Change target not found: Home. Did you mean aaaaaaaaaaaaaaaa (\"Home\")? Pass the id, not "
       "the name."},
      {"Delete(document)",
       "Delete cannot remove the document; delete its screens instead (Get(document, { depth: 1 "
       "}) lists them)."},
      {"Delete('')",
       "Delete target was given an empty string instead of an id: the lookup before it found "
       "nothing. Check it with Print() first."},
      {"Duplicate('nowhere', 'home')",
       "Duplicate source not found: nowhere. Ids are listed as created in earlier replies; "
       "Outline() or Get() finds them."},
      {"Duplicate('home/title', 'home/title')",
       "Cannot duplicate into text; only frames and groups accept children"},
      {"Duplicate('home/title', null)",
       "Duplicate parent was given null instead of an id: the lookup before it found nothing. "
       "Check it with Print() first."},
      {"Duplicate('home/list', 'home', 3)",
       "Duplicate takes an object of properties as its third argument, e.g. Duplicate(id, "
       "parent, { name: \"Copy\" })"},
      {"Duplicate('home/list', 'home', {overrides: {Nobody: {content: 'x'}}})",
       "Duplicate override \"Nobody\" names no layer inside home/list: use a uid or a layer name "
       "from Get(\"home/list\")."},
      {"Swap('document', {type: 'text'})",
       "Swap target not found: document. Ids are listed as created in earlier replies; Outline() "
       "or Get() finds them."},
      {"Swap('cccccccccccccccc/qqqqqqqqqqqqqqqq', {type: 'text'})",
       "Swap cannot replace a layer inside an instance: "
       "Change(\"cccccccccccccccc/qqqqqqqqqqqqqqqq\", { … }) changes it there, or Swap the "
       "instance itself."},
      {"Move('home/title', 'home', -1)",
       "Move index -1 must be a whole number, 0 or more (0 = first, omit for last)."},
      {"Move('home/title', 'home', 1.5)",
       "Move index 1.5 must be a whole number, 0 or more (0 = first, omit for last)."},
      {"Move('home/title', 'home', '2')",
       "Move index \"2\" must be a whole number, 0 or more (0 = first, omit for last)."},
      {"Move('home', 'home/list')", "Cannot move a node into itself or its own descendant"},
      {"Move('home/list', 'home/list')", "Cannot move a node into itself or its own descendant"},
      {"Move('home/list', 'home/title')",
       "Cannot move into text; only frames and groups accept children"},
      {"Move('home/title', 'nowhere')",
       "Move parent not found: nowhere. Ids are listed as created in earlier replies; Outline() "
       "or Get() finds them."},
      // A failed call late in a script keeps none of what came before it.
      {"Add('home', {type: 'text', content: 'kept?'}); Move('home/title', 'home', -2)",
       "Move index -2 must be a whole number, 0 or more (0 = first, omit for last)."},
  };
  ScriptWorld w;
  // All cases share one world, which is safe only because each failed script must leave nothing
  // behind.
  for (const Case& c : cases) EXPECT_EQ(w.failure(c.script), c.error) << c.script;
  // Zero undo steps shows that no failed script committed anything, not even the last one, whose
  // Add ran before its Move failed.
  EXPECT_EQ(w.undoSteps(), 0u);
}

TEST(LayerFunctions, DuplicateCopiesWithNewUidsAndOverrides) {
  ScriptWorld w;
  // Overrides are keyed by uid or by layer name. An override that carries a type replaces the
  // layer instead of merging into it.
  Value r = w.run(
      "const copy = Duplicate('home/list', 'home', {name: 'More', id: 'ignored', overrides: {"
      "  '1000000000000011': {content: 'Renamed'},"  // the heading of the first card, by uid
      "  Body: {content: 'Changed body'},"           // the first layer named Body
      "  '1000000000000030': {type: 'rectangle', name: 'Block', width: 10, height: 10}}});"
      "Print(copy)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // Only the top of the copy is listed in created; its nested layers are not.
  ASSERT_EQ(r["created"].size(), 1u) << "only the top of the copy is listed as created";
  std::string uid = r["printed"][0].asString();
  EXPECT_EQ(r["created"][0]["id"].asString(), uid);
  EXPECT_EQ(r["created"][0]["name"].asString(), "More");
  Value home = layer(w.doc(), "home");
  // home holds four children before the run, so the copy lands last, at index 4.
  ASSERT_EQ(home["children"].size(), 5u);
  const Value& copy = home["children"][4];
  EXPECT_EQ(copy["uid"].asString(), uid);
  EXPECT_NE(copy["id"].asString(), "ignored");
  // The given id is dropped, and the source's readable id is not copied either.
  EXPECT_NE(copy["id"].asString(), "list") << "readable ids are not copied";
  const Value& first = copy["children"][0];
  EXPECT_NE(first["uid"].asString(), "1000000000000010") << "every level gets a new uid";
  EXPECT_EQ(first["children"][0]["content"].asString(), "Renamed");
  EXPECT_EQ(first["children"][1]["content"].asString(), "Changed body");
  // The override keyed by the third card's uid replaced it with the rectangle.
  EXPECT_EQ(copy["children"][2]["type"].asString(), "rectangle");
  EXPECT_EQ(copy["children"][2]["name"].asString(), "Block");
  // The source is untouched.
  EXPECT_EQ(layer(w.doc(), "home/list")["children"][0]["children"][0]["content"].asString(), "One");
}

// An override merged into a layer gets Change's value checks, and one that replaces a layer gets
// Add's checks. In a run that succeeds, the expected warning only has to appear among the joined
// warnings, while an unknown type fails the whole run.
TEST(LayerFunctions, DuplicateNestedOverridesGoThroughTheDataChecks) {
  struct Case {
    const char* overrides;
    std::string warningOrError;  // a warning of a run that succeeds, else the failure
    bool fails;
  } cases[] = {
      // Merged over the layer: value-checked and repaired as Change does.
      {"{ Body: { fontSize: 'huge' } }", "\"More\" › \"Body\" fontSize: \"huge\" is not a number.",
       false},
      {"{ Body: { contnet: 'Changed' } }",
       "\"More\" › \"Body\": \"contnet\" is not a Vexa property and was ignored", false},
      // A replacement is a new layer, checked as Add checks one.
      {"{ Heading: { type: 'text', name: 'Note', content: 'New' } }",
       "\"Note\" is a text with no fill, so it is invisible; give it a fill colour.", false},
      {"{ Heading: { type: 'blob', name: 'Note' } }", "Unsupported node type: blob", true},
  };
  for (const Case& c : cases) {
    ScriptWorld w;
    std::string script = std::string("Duplicate('home/list', 'home', { name: 'More', overrides: ") +
                         c.overrides + " })";
    if (c.fails) {
      EXPECT_EQ(w.failure(script), c.warningOrError) << c.overrides;
      continue;
    }
    Value r = w.run(script);
    ASSERT_TRUE(r["ok"].asBool()) << c.overrides << "\n" << r["message"].asString();
    std::string warnings;
    // The warnings are joined with newlines so one substring search covers all of them.
    for (const Value& x : r["warnings"].asArray()) warnings += x.asString() + "\n";
    EXPECT_NE(warnings.find(c.warningOrError), std::string::npos) << c.overrides << "\n"
                                                                  << warnings;
  }
}

TEST(LayerFunctions, DuplicateOfAComponentPlacesAnInstance) {
  ScriptWorld w;
  // Duplicating a component places an instance of it rather than a copy. The second call names the
  // instance Go and keeps its overrides, keyed by uid, on the instance. Both instances count as
  // created.
  Value r = w.run(
      "const a = Duplicate('button-primary', 'home');"
      "const b = Duplicate('button-primary', 'home', {name: 'Go', overrides: {qqqqqqqqqqqqqqqq: "
      "{content: 'Go'}}});"
      "Print(Get(a).type, Get(a).of, Get(a).name, Get(b).name, Get(b).overrides)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(),
            "instance pppppppppppppppp Button instance Go {\"qqqqqqqqqqqqqqqq\":{\"content\":"
            "\"Go\"}}");
  EXPECT_EQ(r["created"].size(), 2u);
}

TEST(LayerFunctions, ANewScreenIsPlacedClearOfOthers) {
  // A 390 × 844 frame over the screen moves 80 px right of everything drawn,
  // at the topmost edge (the components above the screen).
  ScriptWorld w;
  Value r = w.run(
      "const s = Add(document, {type: 'frame', name: 'Second', width: 390, height: 844});"
      "Print(Get(s).x, Get(s).y)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // Home spans x 0 to 390, so 390 + 80 gives x 470. The -200 is the topmost edge, set by the
  // components.
  EXPECT_EQ(r["printed"][0].asString(), "470 -200");
  std::string uid = r["created"][0]["id"].asString();
  // Exactly one warning reports the move and names the new screen by its uid.
  ASSERT_EQ(r["warnings"].size(), 1u);
  EXPECT_EQ(r["warnings"][0].asString(),
            "\"Second\" (" + uid +
                ") overlapped \"Home\", so it was moved to free space at x 470, y -200. Set x "
                "and y "
                "on a screen to choose where it goes.");

  // Given x and y, it stays and the overlap is reported.
  Value kept =
      w.run("Add(document, {type: 'frame', name: 'Third', x: 0, y: 0, width: 390, height: 844})");
  // Given x and y, the screen stays at 0, overlapping Home, and the warning reports the overlap
  // instead of moving it.
  ASSERT_TRUE(kept["ok"].asBool()) << kept["message"].asString();
  std::string third = kept["created"][0]["id"].asString();
  Value placed = layer(w.doc(), third);
  EXPECT_EQ(placed["x"].asNumber(), 0);
  ASSERT_EQ(kept["warnings"].size(), 1u);
  EXPECT_EQ(kept["warnings"][0].asString(),
            "\"Third\" (" + third +
                ") overlaps \"Home\" (aaaaaaaaaaaaaaaa) on the canvas. Give screens x and y side "
                "by side.");

  // A duplicated screen without x and y goes beside the rest too.
  Value dup = w.run("Duplicate('home', document)");
  ASSERT_TRUE(dup["ok"].asBool()) << dup["message"].asString();
  Value copy = layer(w.doc(), dup["created"][0]["id"].asString());
  // The duplicate goes 80 px right of Second, whose right edge is 470 + 390, giving 940.
  EXPECT_EQ(copy["x"].asNumber(), 470 + 390 + 80);
  // Touching by 8 px or less is not an overlap.
  Value edge =
      w.run("Add(document, {type: 'frame', name: 'Edge', x: -382, y: 0, width: 390, height: 100})");
  // Edge spans x -382 to 8, so it covers Home's left edge by 8 px, which is within the tolerance
  // and raises no warning.
  EXPECT_EQ(edge["warnings"].size(), 0u) << edge["message"].asString();
}

TEST(LayerFunctions, SwapKeepsThePlace) {
  ScriptWorld w;
  // Swap puts the new layer at title's index, 0, so home still has four children. The new uid is
  // returned by Swap and listed as created.
  Value r = w.run(
      "const id = Swap('home/title', {type: 'text', name: 'Heading', content: 'Hello'});"
      "Print(id)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  Value home = layer(w.doc(), "home");
  EXPECT_EQ(home["children"][0]["name"].asString(), "Heading");
  EXPECT_EQ(home["children"][0]["uid"].asString(), r["printed"][0].asString());
  EXPECT_EQ(home["children"].size(), 4u);
  EXPECT_EQ(r["created"].size(), 1u);

  // A swapped screen keeps its place on the canvas; a swapped component warns
  // about the instances it leaves.
  Value screen = w.run("Swap('button-primary', {type: 'frame', name: 'Plain', width: 10})");
  // The component starts at y -200, and its replacement keeps that y. The warning is the same one
  // that Delete gives for a component still in use.
  ASSERT_TRUE(screen["ok"].asBool()) << screen["message"].asString();
  Value plain = layer(w.doc(), screen["created"][0]["id"].asString());
  EXPECT_EQ(plain["y"].asNumber(), -200);
  ASSERT_EQ(screen["warnings"].size(), 1u);
  EXPECT_EQ(screen["warnings"][0].asString(),
            "Deleted component \"Button\": 2 instance(s) still use it and now draw as \"Missing "
            "component\". Delete or Swap them, or undo.");
}

TEST(LayerFunctions, MoveLines) {
  // Each case runs on a fresh world. A number as the second argument moves the layer within its
  // current parent at that index, and no parent at all moves it to the end of its current parent.
  // Moving to document drops the home/ prefix from the line.
  struct Case {
    const char* script;
    std::string line;
    std::vector<std::string> order;  // names of home's children afterwards
  } cases[] = {
      {"Move('home/title', 'home/list')",
       "Moved home/title \"Title\" into home/list",
       {"Save button", "Cancel button", "List"}},
      {"Move('home/list', 0)",
       "Moved home/list \"List\" into home at index 0",
       {"List", "Title", "Save button", "Cancel button"}},
      {"Move('home/list', 'home', 1)",
       "Moved home/list \"List\" into home at index 1",
       {"Title", "List", "Save button", "Cancel button"}},
      {"Move('home/title', document)",
       "Moved title \"Title\" into document",
       {"Save button", "Cancel button", "List"}},
      {"Move('home/title')",
       "Moved home/title \"Title\" into home",
       {"Save button", "Cancel button", "List", "Title"}},
  };
  for (const Case& c : cases) {
    ScriptWorld w;
    std::string text = w.reply(c.script);
    // Prefixing "\n" makes the expected line match only at the start of a line.
    EXPECT_TRUE(contains(text, "\n" + c.line)) << c.script << "\n" << text;
    std::vector<std::string> names;
    for (const Value& child : layer(w.doc(), "home")["children"].asArray())
      names.push_back(child["name"].asString());
    EXPECT_EQ(names, c.order) << c.script;
  }
}

// Deleting a component that instances still use succeeds, and its two instances are counted in the
// warning.
TEST(LayerFunctions, DeletingAUsedComponentWarns) {
  ScriptWorld w;
  Value r = w.run("Delete('button-primary')");
  ASSERT_TRUE(r["ok"].asBool());
  EXPECT_TRUE(contains(r["message"].asString(), "Deleted button-primary \"Button\""));
  ASSERT_EQ(r["warnings"].size(), 1u);
  EXPECT_EQ(r["warnings"][0].asString(),
            "Deleted component \"Button\": 2 instance(s) still use it and now draw as \"Missing "
            "component\". Delete or Swap them, or undo.");
}

TEST(LayerFunctions, ChangeFollowsPinsOfFreeChildren) {
  // The box is a 100 × 100 frame with free layout, and its children carry pins.
  ScriptWorld w(test::parseOrFail(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"box","type":"frame","layout":"none","x":0,"y":0,
     "width":100,"height":100,"children":[
      {"uid":"bbbbbbbbbbbbbbbb","type":"rectangle","x":90,"y":10,"width":10,"height":10,
       "pinX":"right","pinY":"center"},
      {"uid":"cccccccccccccccc","type":"rectangle","x":0,"y":0,"width":100,"height":10,
       "pinX":"left_right","pinY":"top"},
      {"uid":"dddddddddddddddd","type":"rectangle","x":10,"y":10,"width":20,"height":20,
       "pinX":"scale","pinY":"scale"}]}]})"));
  // The box grows to 200 × 150. The right-pinned child keeps its 0 gap to the right edge, so x
  // goes from 90 to 190. The centre-pinned child keeps its centre 35 above the box centre: 15 in a
  // 50 centre becomes 40 in a 75 centre, so y is 35. left_right keeps both margins at 0, so the
  // width becomes 200. scale multiplies x by 2 (10 to 20) and the height by 1.5 (20 to 30).
  std::string text = w.reply("Change('box', {width: 200, height: 150})");
  // The box has no name, and the line quotes "frame" in its place.
  EXPECT_TRUE(contains(text, "Updated box \"frame\": width, height")) << text;
  const Value& kids = layer(w.doc(), "box")["children"];
  EXPECT_EQ(kids[0]["x"].asNumber(), 190);
  EXPECT_EQ(kids[0]["y"].asNumber(), 35);
  EXPECT_EQ(kids[1]["width"].asNumber(), 200);
  EXPECT_EQ(kids[2]["x"].asNumber(), 20);
  EXPECT_EQ(kids[2]["height"].asNumber(), 30);
}

}  // namespace
}  // namespace vexa::script
