/*
 * Tests conversion between the document model, a JSON-like Value, and a package of XML files.
 * docToFiles writes screens, components, tokens and document.xml, plus a report of what markup
 * could not say. vexaToDoc reads such a file map back into a model with its own report, or fails
 * with a single error text. A rich sample document drives the determinism and round-trip tests,
 * while small hand-written packages test value syntaxes, defaults, component mains, kept
 * overrides, hard failures and rules. The last tests check that ConversionCache converts only
 * changed parts and that readable link targets become uids.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace vexa::xml {
namespace {

using namespace vexa::xml::testing;

// Uids in these tests use only the id alphabet, so they are kept as written.
constexpr const char* kRichDocument = R"j({
  "version": "3.0", "documentId": "dcm12345",
  "pages": [{"id": "page", "name": "Page 1"}, {"id": "flows", "name": "Flows"}],
  "children": [
    {"uid": "scr0000000000001", "type": "frame", "name": "Home", "page": "page", "width": 390, "height": 844,
     "fill": "$surface", "layout": "vertical", "gap": "$sp6", "padding": ["$sp8", "$sp5", "$sp8", "$sp5"],
     "context": "line one\nline\ttwo",
     "metadata": {"type": "vexa.prototype", "prototype": {"flow": "Onboarding", "scroll": "vertical", "links": [
        {"trigger": "click", "action": "navigate", "target": "scr0000000000002",
         "transition": {"type": "push", "direction": "left", "duration": 300, "easing": "cubic-bezier(0.22, 1, 0.36, 1)"},
         "condition": {"variable": "count", "op": "eq", "value": 3}},
        {"trigger": "click", "action": "set-variable", "variable": "count", "expression": "{count} + 1", "else": true}]},
       "comments": [{"id": "c1", "author": "Ann", "text": "Looks good", "created": "2026-01-01", "x": 10, "y": 20,
                     "replies": [{"id": "r1", "author": "Bo", "text": "Thanks", "created": "2026-01-02"}]}]},
     "children": [
       {"uid": "txt0000000000001", "type": "text", "name": "Title", "content": "Hello",
        "fontFamily": "Inter", "fontSize": "$fs-body", "fontWeight": "700", "textResize": "fixed-width", "width": "fill",
        "fill": {"type": "gradient", "gradientType": "linear", "rotation": 90,
                 "colors": [{"color": "#ff0000", "position": 0}, {"color": "#0000ff", "position": 1}]}},
       {"uid": "txt0000000000002", "type": "text", "name": "Rich", "content": "Hi there",
        "spans": [{"text": "Hi "}, {"text": "there", "fontWeight": "700", "fill": "#ff0000"}]},
       {"uid": "rct0000000000001", "type": "rectangle", "name": "Box", "width": 100, "height": 40, "x": 10, "y": 5,
        "rotation": 30, "stroke": "#000000", "strokeWidth": {"top": 1, "right": 2, "bottom": 1, "left": 2},
        "cornerRadius": [4, 4, 8, 8], "strokeDash": [4, 2], "effect": [
          {"type": "shadow", "shadowType": "outer", "offset": {"x": 0, "y": 2}, "blur": 8, "color": "#00000040"},
          {"type": "blur", "radius": 4}, {"type": "sparkle", "amount": 3}],
        "foo": {"a": [1, "x", null, true], "b": {}}},
       {"uid": "pth0000000000001", "type": "path", "geometry": "M0 0L10 10", "viewBox": [0, 0, 10, 10],
        "stroke": "#333333"},
       {"uid": "cmp0000000000001", "type": "frame", "name": "Card", "component": true, "width": "fill(320)", "height": 100,
        "layout": "vertical", "children": [
          {"uid": "cmp0000000000002", "type": "text", "name": "Label", "content": "Card"},
          {"uid": "cmp0000000000003", "type": "frame", "name": "Slot", "slot": [], "layout": "none"}]},
       {"uid": "nst0000000000001", "type": "instance", "name": "Card A", "of": "cmp0000000000001", "overrides": {
          "cmp0000000000002": {"content": "Other", "fill": "#123456"},
          "cmp0000000000003": {"children": [{"uid": "sbt0000000000001", "id": "rect", "type": "rectangle", "width": 10, "height": 10}]},
          "gone000000000001": {"content": "kept"}}},
       {"uid": "gcn0000000000001", "type": "icon", "icon": "star", "library": "lucide", "width": 24, "height": 24,
        "metadata": {"type": "vexa.motion", "motion": {"preset": "fade", "duration": 400, "loop": true, "pingPong": true}}}
     ]},
    {"uid": "scr0000000000002", "type": "frame", "name": "Detail", "page": "flows", "layout": "none",
     "width": 390, "height": 844, "children": []}
  ],
  "variables": {
    "surface": {"type": "color", "value": [{"value": "#ffffff"}, {"value": "#000000", "theme": {"mode": "dark"}}]},
    "sp5": {"type": "number", "value": 5}, "sp6": {"type": "number", "value": 6}, "sp8": {"type": "number", "value": 8},
    "fs-body": {"type": "number", "value": 14}, "count": {"type": "number", "value": 0}},
  "themes": {"mode": ["light", "dark"]},
  "rules": [{"id": "rule-1", "text": "Never use pure black", "kind": "color.forbid",
             "params": {"colors": ["#000000"], "where": "any"}, "source": "you", "on": false}],
  "reviews": {"scr0000000000001": {"critic": {"hash": "h1", "at": 1700000000000, "summary": "ok",
               "findings": [{"severity": "low", "title": "Spacing", "done": false, "detail": "Tighten it"}]}}}
})j";

// Writes with no libraries and no cache, returning the files together with the writer's report.
WrittenFiles write(const Value& doc) {
  return docToFiles(doc, Libraries{});
}

// A read failure is recorded as a non-fatal test failure showing the reader's error, and a
// default-constructed Value is returned instead.
Value read(const FileList& files) {
  auto r = vexaToDoc(asMap(files), Libraries{});
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r->doc : Value();
}

// The same model must give the same file list on every write.
TEST(DesignXml, WritingTwiceGivesTheSameParts) {
  Value doc = parseOrDie(kRichDocument);
  EXPECT_EQ(write(doc).files, write(doc).files);
}

// The first write may normalise the model, so the check is that writing what was read reproduces
// the first files exactly, and that reading those again gives the same model as serialised by
// toJson.
TEST(DesignXml, ReadingAndWritingAgainGivesTheSameParts) {
  WrittenFiles first = write(parseOrDie(kRichDocument));
  Value back = read(first.files);
  WrittenFiles second = write(back);
  EXPECT_EQ(asMap(second.files), asMap(first.files));
  Value again = read(second.files);
  EXPECT_EQ(toJson(again), toJson(back));
}

// Depth-first search that checks each node before its children; returns a pointer into list, or
// null when no node at any depth has the uid.
const Value* findByUid(const Value& list, std::string_view uid) {
  for (const auto& n : list.asArray()) {
    if (n["uid"].asString() == uid) return &n;
    if (const Value* hit = findByUid(n["children"], uid)) return hit;
  }
  return nullptr;
}

TEST(DesignXml, ModelSurvivesTheRoundTrip) {
  Value original = parseOrDie(kRichDocument);
  Value back = read(write(original).files);
  const Value& kids = back["children"];
  // Everything the model said comes back, whatever carried it.
  for (const char* uid : {"txt0000000000002", "pth0000000000001", "gcn0000000000001"}) {
    const Value* before = findByUid(original["children"], uid);
    const Value* after = findByUid(kids, uid);
    ASSERT_TRUE(before && after) << uid;
    for (const auto& [k, v] : before->asObject())
      EXPECT_EQ((*after)[k], v) << uid << "." << k << ": " << toJson((*after)[k]);
  }
  const Value* rect = findByUid(kids, "rct0000000000001");
  ASSERT_TRUE(rect);
  // An unknown key holding nested arrays, null, booleans and an empty object must come back with
  // the same JSON text.
  EXPECT_EQ(toJson((*rect)["foo"]), R"j({"a":[1,"x",null,true],"b":{}})j");
  EXPECT_EQ((*rect)["x"].asNumber(), 10);
  EXPECT_EQ((*rect)["y"].asNumber(), 5);
  EXPECT_EQ((*rect)["rotation"].asNumber(), 30);
  EXPECT_EQ(toJson((*rect)["effect"]),
            toJson((*findByUid(original["children"], "rct0000000000001"))["effect"]));
  // The source rectangle has no strokeAlignment, yet after the round trip it reads as center.
  EXPECT_EQ((*rect)["strokeAlignment"].asString(), "center");

  const Value& home = kids[0];
  // Newline and tab characters in context must survive being written into XML.
  EXPECT_EQ(home["context"].asString(), "line one\nline\ttwo");
  EXPECT_EQ(toJson(home["metadata"]["prototype"]),
            toJson(original["children"][0]["metadata"]["prototype"]));
  EXPECT_EQ(home["metadata"]["comments"], original["children"][0]["metadata"]["comments"]);
  EXPECT_EQ(toJson(back["variables"]), toJson(original["variables"]));
  EXPECT_EQ(toJson(back["themes"]), toJson(original["themes"]));
  EXPECT_EQ(toJson(back["rules"]), toJson(original["rules"]));
  EXPECT_EQ(toJson(back["reviews"]), toJson(original["reviews"]));
  EXPECT_EQ(toJson(back["pages"]), toJson(original["pages"]));
  // kids[1] is the Detail screen, which must stay on the Flows page.
  EXPECT_EQ(kids[1]["page"].asString(), "flows");

  const Value* use = findByUid(kids, "nst0000000000001");
  ASSERT_TRUE(use);
  // The overrides compare equal as a whole, including the one keyed by a uid that no component
  // node has.
  EXPECT_EQ((*use)["overrides"],
            (*findByUid(original["children"], "nst0000000000001"))["overrides"]);
  const Value* card = findByUid(kids, "cmp0000000000001");
  ASSERT_TRUE(card);
  EXPECT_TRUE((*card)["component"].asBool());
  // A component main keeps the fill(320) form as a string.
  EXPECT_EQ((*card)["width"].asString(), "fill(320)");
}

TEST(DesignXml, TextWithAGradientFillKeepsItsContentApart) {
  WrittenFiles w = write(parseOrDie(kRichDocument));
  std::string home = fileText(w.files, "screens/home.xml");
  // Token references written as $name in the model appear as {name} in markup, and the gradient
  // Fill is a child element written before the text content.
  EXPECT_NE(
      home.find(
          "<Text id=\"title\" uid=\"txt0000000000001\" name=\"Title\" w=\"fill\" font=\"Inter\" "
          "font-size=\"{fs-body}\" weight=\"700\">\n    <Fill kind=\"gradient\" type=\"linear\" "
          "angle=\"90\">"),
      std::string::npos)
      << home;
  EXPECT_NE(home.find("    </Fill>Hello</Text>\n"), std::string::npos) << home;
  // The padding [$sp8, $sp5, $sp8, $sp5] has equal top and bottom and equal right and left, so two
  // values are written.
  EXPECT_NE(home.find("pad=\"{sp8} {sp5}\""), std::string::npos);
  Value back = read(w.files);
  // Reading must keep the Fill element out of the text content, leaving just Hello.
  EXPECT_EQ((*findByUid(back["children"], "txt0000000000001"))["content"].asString(), "Hello");
}

// Builds a minimal package of a document with one page referring to screen s, a tokens file and
// the screen itself, and returns the first top-level node read.
Value readScreen(const std::string& screen, const std::string& tokens = "<Tokens />\n") {
  FileList files{
      {"document.xml",
       "<Document format=\"1.1\" id=\"dcm12345\">\n  <Page id=\"page\" name=\"Page 1\">\n"
       "    <ItemRef id=\"s\" />\n  </Page>\n</Document>\n"},
      {"tokens.xml", tokens},
      {"screens/s.xml", screen}};
  return read(files)["children"][0];
}

TEST(DesignXml, ValueSyntaxesOnReading) {
  Value s = readScreen(
      "<Screen id=\"s\" uid=\"scr0000000000001\" pad=\"{sp12} {sp5} {sp6} {sp5}\">\n"
      "  <Frame id=\"free\" />\n"
      "  <Rect id=\"r\" stroke=\"#000\" />\n"
      "  <Path id=\"p\" stroke=\"#000\" />\n"
      "  <Boolean id=\"b\" op=\"union\" stroke=\"#000\" />\n"
      "  <Rect id=\"q\" stroke-w=\"1 2\" radius=\"1 2 3 4\" dash=\"4 2\" />\n"
      "</Screen>\n",
      "<Tokens>\n  <Number id=\"sp12\" value=\"12\" />\n  <Number id=\"sp5\" value=\"5\" "
      "/>\n</Tokens>\n");
  // Four padding values read back as four token references; sp6 is not declared in the tokens file
  // and still reads as $sp6.
  EXPECT_EQ(toJson(s["padding"]), R"j(["$sp12","$sp5","$sp6","$sp5"])j");
  // A screen or frame with no layout attribute reads as none, whereas on writing a model frame
  // with no layout gets layout row.
  EXPECT_EQ(s["layout"].asString(), "none");
  const Value& kids = s["children"];
  EXPECT_EQ(kids[0]["layout"].asString(), "none");
  // With a stroke and no alignment, a Rect reads as inner, while a Path and a Boolean read as
  // center.
  EXPECT_EQ(kids[1]["strokeAlignment"].asString(), "inner");
  EXPECT_EQ(kids[2]["strokeAlignment"].asString(), "center");
  EXPECT_EQ(kids[3]["strokeAlignment"].asString(), "center");
  EXPECT_EQ(kids[3]["booleanOp"].asString(), "union");
  // Two stroke-w values expand like padding: top and bottom from the first, right and left from
  // the second.
  EXPECT_EQ(toJson(kids[4]["strokeWidth"]), R"j({"top":1,"right":2,"bottom":1,"left":2})j");
  EXPECT_EQ(toJson(kids[4]["cornerRadius"]), "[1,2,3,4]");
  EXPECT_EQ(toJson(kids[4]["strokeDash"]), "[4,2]");
  EXPECT_EQ(kids[1]["name"].asString(), "r");  // a readable id names the layer
  EXPECT_TRUE(kids[0]["name"].isDefined());
}

TEST(DesignXml, ValueSyntaxesOnWriting) {
  Value doc = parseOrDie(
      R"j({"children": [{"uid": "scr0000000000001", "type": "frame", "name": "S", "children": [
      {"uid": "frm0000000000001", "type": "frame", "name": "Auto"},
      {"uid": "frm0000000000002", "type": "frame", "name": "Free", "layout": "none", "x": 0.0000001, "y": -0.0},
      {"uid": "frm0000000000003", "type": "frame", "name": "Grid", "layout": "grid", "gap": 4, "crossGap": 8,
       "columns": [{"size": 1, "unit": "fr"}, {"unit": "auto"}], "radius": 2, "cornerRadius": [3, 3, 3, 3]},
      {"uid": "rct0000000000001", "type": "rectangle", "name": "Hugs", "width": "hug(40)", "height": "fill"},
      {"uid": "rct0000000000002", "type": "rectangle", "name": "Odd", "width": "auto-ish"}]}]})j");
  WrittenFiles w = write(doc);
  std::string s = fileText(w.files, "screens/s.xml");
  EXPECT_NE(s.find("<Frame id=\"auto\" uid=\"frm0000000000001\" name=\"Auto\" layout=\"row\" />"),
            std::string::npos)
      << s;
  // The tiny x is written in plain decimal rather than exponent form, and a y of negative zero is
  // not written at all.
  EXPECT_NE(s.find("<Frame id=\"free\" uid=\"frm0000000000002\" name=\"Free\" x=\"0.0000001\" />"),
            std::string::npos)
      << s;
  // gap and crossGap become gap-x and gap-y, and radius comes from cornerRadius [3, 3, 3, 3] as a
  // single 3, not from the node's radius key of 2.
  EXPECT_NE(s.find("layout=\"grid\" gap-x=\"4\" gap-y=\"8\" radius=\"3\""), std::string::npos) << s;
  // Each column becomes a Track element carrying only the keys that column has.
  EXPECT_NE(s.find("<Track axis=\"col\" size=\"1\" unit=\"fr\" />"), std::string::npos) << s;
  EXPECT_NE(s.find("<Track axis=\"col\" unit=\"auto\" />"), std::string::npos) << s;
  // hug(40) is a minimum for readers of the file alone, and itself as data.
  EXPECT_NE(
      s.find("<Rect id=\"hugs\" uid=\"rct0000000000001\" name=\"Hugs\" h=\"fill\" min-w=\"40\">\n"
             "    <Extra>\n      <Field key=\"width\" str=\"hug(40)\" />"),
      std::string::npos)
      << s;
  // The unknown size is reported once, naming the element and readable id.
  std::vector<std::string> expected{"Rect \"odd\": unknown size \"auto-ish\" kept as hug"};
  EXPECT_EQ(w.report, expected);
}

// Fill outside a stack or grid is 100 % of the parent (the N of fill(N) for a
// top-level layer): written as it is, it draws after a save as it did before.
TEST(DesignXml, FillOutsideALayoutIsWrittenAsItIs) {
  Value doc = parseOrDie(
      R"j({"children": [
      {"uid": "scr0000000000001", "type": "frame", "name": "S", "layout": "none", "width": 300, "height": 200,
       "children": [{"uid": "rct0000000000001", "type": "rectangle", "name": "R", "width": "fill", "height": "fill(30)"}]},
      {"uid": "scr0000000000002", "type": "frame", "name": "T", "width": "fill(1440)", "height": 90, "children": [
        {"uid": "rct0000000000002", "type": "rectangle", "name": "A", "absolute": true, "width": "fill", "height": 4},
        {"uid": "rct0000000000003", "type": "rectangle", "name": "F", "width": "fill(50)", "height": "fill"}]}]})j");
  WrittenFiles w = write(doc);
  // w.report[0] is streamed only when the check fails, which happens only when the report is not
  // empty.
  EXPECT_TRUE(w.report.empty()) << w.report[0];
  // A node, its file, a fragment that file must contain, and the width and height after reading
  // back; height is a Value because it may return as a number or a string.
  struct Case {
    const char* uid;
    const char* file;
    const char* written;
    const char* width;
    Value height;
  };
  const Case cases[] = {
      {"rct0000000000001", "screens/s.xml", "w=\"fill\" h=\"fill(30)\"", "fill", Value("fill(30)")},
      {"scr0000000000002", "screens/t.xml", "w=\"fill(1440)\" h=\"90\"", "fill(1440)", Value(90.0)},
      {"rct0000000000002", "screens/t.xml", "w=\"fill\" h=\"4\"", "fill", Value(4.0)},
      // In a stack the file says fill; the N of fill(N) travels as data and comes back.
      {"rct0000000000003", "screens/t.xml", "w=\"fill\" h=\"fill\"", "fill(50)", Value("fill")},
  };
  Value back = read(w.files);
  for (const auto& c : cases) {
    EXPECT_NE(fileText(w.files, c.file).find(c.written), std::string::npos)
        << c.uid << "\n"
        << fileText(w.files, c.file);
    const Value* node = findByUid(back["children"], c.uid);
    ASSERT_TRUE(node) << c.uid;
    EXPECT_EQ((*node)["width"].asString(), c.width) << c.uid;
    EXPECT_EQ((*node)["height"], c.height) << c.uid;
  }
}

// No format attribute and a Rect with no w: width must stay undefined on reading rather than gain
// a default.
TEST(DesignXml, FilesWrittenBeforeReadAsTheyAre) {
  FileList files{{"document.xml",
                  "<Document id=\"dcm12345\">\n  <Page id=\"page\" name=\"Page 1\">\n"
                  "    <ItemRef id=\"s\" />\n  </Page>\n</Document>\n"},
                 {"screens/s.xml",
                  "<Screen id=\"s\" uid=\"scr0000000000001\" w=\"300\" h=\"200\" layout=\"none\">\n"
                  "  <Rect id=\"r\" uid=\"rct0000000000001\" h=\"30\" />\n</Screen>\n"}};
  Value back = read(files);
  const Value* rect = findByUid(back["children"], "rct0000000000001");
  ASSERT_TRUE(rect);
  EXPECT_TRUE((*rect)["width"].isUndefined());
  EXPECT_EQ((*rect)["height"].asNumber(), 30);
}

TEST(DesignXml, AMainIsPlacedOnceAndChecked) {
  FileList files{
      {"document.xml",
       "<Document id=\"dcm12345\">\n  <Page id=\"page\" name=\"Page 1\">\n"
       "    <Main of=\"card\" x=\"5\" w=\"fill\" />\n    <Main of=\"card\" x=\"9\" />\n"
       "    <Main of=\"ghost\" />\n    <ItemRef id=\"missing\" />\n  </Page>\n</Document>\n"},
      {"components/card.xml",
       "<Component id=\"card\" uid=\"cmp0000000000001\" w=\"200\" h=\"50\" h-x=\"1\" />\n"},
      {"components/spare.xml", "<Component id=\"spare\" uid=\"cmp0000000000002\" />\n"}};
  auto r = vexaToDoc(asMap(files), Libraries{});
  ASSERT_TRUE(r.ok()) << r.error();
  const Value& kids = r->doc["children"];
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]["x"].asNumber(), 5);
  EXPECT_EQ(kids[0]["width"].asString(), "fill(200)");
  EXPECT_TRUE(kids[0]["component"].asBool());
  EXPECT_TRUE(kids[1]["component"].asBool());  // the missing component's stand-in
  // A component that no Main places is listed under the document's components instead of its
  // children.
  EXPECT_EQ(r->doc["components"][0]["uid"].asString(), "cmp0000000000002");
  std::vector<std::string> expected{
      "error: a second <Main> for \"card\"; a component has at most one main",
      "<Main of=\"ghost\">: no such component", "page \"page\": no file for \"missing\""};
  EXPECT_EQ(r->report, expected);
}

TEST(DesignXml, OverridesWhoseTargetIsGoneSurvive) {
  FileList files{{"document.xml",
                  "<Document id=\"dcm12345\">\n  <Page id=\"page\" name=\"Page 1\">\n"
                  "    <ItemRef id=\"s\" />\n  </Page>\n</Document>\n"},
                 {"components/card.xml",
                  "<Component id=\"card\" uid=\"cmp0000000000001\">\n"
                  "  <Text id=\"label\" uid=\"cmp0000000000002\">A</Text>\n</Component>\n"},
                 {"screens/s.xml",
                  "<Screen id=\"s\" uid=\"scr0000000000001\">\n"
                  "  <Use id=\"u\" uid=\"nst0000000000001\" of=\"card\">\n"
                  "    <Text at=\"label\">B</Text>\n"
                  "    <Text at=\"deleted\" font-size=\"20\">C</Text>\n  </Use>\n</Screen>\n"}};
  auto r = vexaToDoc(asMap(files), Libraries{});
  ASSERT_TRUE(r.ok()) << r.error();
  const Value& use = r->doc["children"][0]["children"][0];
  EXPECT_EQ(use["overrides"]["cmp0000000000002"]["content"].asString(), "B");
  // An override whose at names no node in the component is kept as its original markup under the
  // key @kept-1.
  EXPECT_EQ(use["overrides"]["@kept-1"].asString(),
            "<Text at=\"deleted\" font-size=\"20\">C</Text>");
  ASSERT_EQ(r->report.size(), 1u);
  EXPECT_EQ(r->report[0], "override at=\"deleted\" on line 4: target not found, kept as it is");
  std::string again = fileText(write(r->doc).files, "screens/s.xml");
  // Writing the model back must reproduce the screen file exactly, the kept override included.
  EXPECT_EQ(again, files[2].second);
}

// Each package cannot be read at all; the reader fails with one error text that names the file and
// line where there is one.
TEST(DesignXml, FailuresThatStopReading) {
  struct Case {
    FileList files;
    const char* error;
  } cases[] = {
      {{{"tokens.xml", "<Tokens />"}}, "The package has no document.xml."},
      {{{"document.xml", "<Document format=\"2.0\" />"}},
       "This file uses Vexa format 2.0; this editor reads 1.x."},
      {{{"document.xml",
         "<Document>\n  <Page id=\"page\">\n    <ItemRef id=\"s\" />\n  </Page>\n</Document>"},
        {"screens/s.xml", "<Screen id=\"s\">\n  <Frame>\n</Screen>"}},
       "screens/s.xml: line 3: </Screen> does not close <Frame>"},
      {{{"document.xml", "<Document />"}, {"components/c.xml", "<Component"}},
       "components/c.xml: line 1: bad markup in Component"},
  };
  for (const auto& c : cases) {
    auto r = vexaToDoc(asMap(c.files), Libraries{});
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // A 1.0 file, or one without a format, reads as before.
  EXPECT_TRUE(vexaToDoc({{"document.xml", "<Document format=\"1.0\" />"}}, Libraries{}).ok());
  EXPECT_TRUE(vexaToDoc({{"document.xml", "<Document />"}}, Libraries{}).ok());
}

// The unknown element keeps its place among its siblings as a frame; asBool(true) makes the check
// fail unless enabled is present and false.
TEST(DesignXml, UnknownElementsBecomeHiddenFrames) {
  Value s = readScreen(
      "<Screen id=\"s\" uid=\"scr0000000000001\">\n  <Rect id=\"a\" />\n  <Widget id=\"w\" />\n"
      "  <Rect id=\"b\" />\n</Screen>\n");
  ASSERT_EQ(s["children"].size(), 3u);
  EXPECT_EQ(s["children"][1]["type"].asString(), "frame");
  EXPECT_FALSE(s["children"][1]["enabled"].asBool(true));
}

// The link carries a key, mystery, that markup would not carry, so the writer keeps the whole
// prototype as data and reports it, and reading restores it unchanged.
TEST(DesignXml, PrototypeThatWouldNotReadBackStaysAsData) {
  Value doc = parseOrDie(R"j({"children": [{"uid": "scr0000000000001", "type": "frame", "name": "S",
      "metadata": {"prototype": {"links": [{"trigger": "click", "action": "navigate", "target": "x", "mystery": 1}]}}}]})j");
  WrittenFiles w = write(doc);
  ASSERT_EQ(w.report.size(), 1u);
  EXPECT_EQ(w.report[0],
            "Screen \"s\": prototype or motion kept as data (it would not read back the same)");
  Value back = read(w.files);
  EXPECT_EQ(toJson(back["children"][0]["metadata"]["prototype"]),
            toJson(doc["children"][0]["metadata"]["prototype"]));
}

// Fonts are listed sorted by family and then weight: bold appears as 700, normal as 400, and
// italic adds italic true. The token family $brandFont, which no variable defines here, is not
// listed under its own name.
TEST(DesignXml, FontsAreListedSorted) {
  Value doc = parseOrDie(
      R"j({"children": [{"uid": "scr0000000000001", "type": "frame", "name": "S", "children": [
      {"uid": "txt0000000000001", "type": "text", "fontFamily": "Roboto", "fontWeight": "bold", "fontStyle": "italic"},
      {"uid": "txt0000000000002", "type": "text", "fontFamily": "$brandFont", "fontWeight": "300"},
      {"uid": "txt0000000000003", "type": "text", "fontFamily": "Roboto", "fontWeight": "normal"}]}]})j");
  std::string d = fileText(write(doc).files, "document.xml");
  EXPECT_NE(
      d.find(
          "  <Font family=\"Inter\" weight=\"300\" />\n  <Font family=\"Inter\" weight=\"400\" />\n"
          "  <Font family=\"Roboto\" weight=\"400\" />\n  <Font family=\"Roboto\" weight=\"700\" "
          "italic=\"true\" />\n"),
      std::string::npos)
      << d;
}

// The rule with no id is skipped and reported, so rules[0] is r1, which becomes a note because its
// params are not JSON. r2 has an unknown kind and source and becomes a note with source you,
// without a report line.
TEST(DesignXml, RulesThatCannotBeReadAreNoted) {
  FileList files{{"document.xml", "<Document />"},
                 {"rules.xml",
                  "<Rules>\n  <Rule text=\"no id\" />\n  <Rule id=\"r1\" text=\"t\" "
                  "params=\"{bad\" kind=\"color.forbid\" />\n"
                  "  <Rule id=\"r2\" text=\"u\" kind=\"sparkle\" source=\"robot\" />\n</Rules>\n"}};
  auto r = vexaToDoc(asMap(files), Libraries{});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->doc["rules"][0]["kind"].asString(), "note");
  EXPECT_EQ(r->doc["rules"][1]["kind"].asString(), "note");
  EXPECT_EQ(r->doc["rules"][1]["source"].asString(), "you");
  std::vector<std::string> expected{
      "rules.xml: a rule with no id or text was skipped",
      "rules.xml: rule r1 has params that are not JSON; read as a note"};
  EXPECT_EQ(r->report, expected);
  // A rules file that does not parse does not stop reading: the document loads and the report says
  // the rules were not read.
  auto broken =
      vexaToDoc({{"document.xml", "<Document />"}, {"rules.xml", "<Rules>"}}, Libraries{});
  ASSERT_TRUE(broken.ok());
  EXPECT_EQ(broken->report[0], "rules.xml: line 1: Rules is not closed; rules not read");
}

TEST(DesignXml, ConversionCacheSkipsUnchangedParts) {
  Value doc = assignIds(parseOrDie(kRichDocument));
  ConversionCache cache;
  WrittenFiles first = docToFiles(doc, Libraries{}, &cache);
  EXPECT_EQ(cache.convertedLastTime(), 3u);  // two screens, one component
  // The same Value goes into both calls, so the second finds every part in the cache and converts
  // none.
  WrittenFiles second = docToFiles(doc, Libraries{}, &cache);
  EXPECT_EQ(cache.convertedLastTime(), 0u);
  EXPECT_EQ(second.files, first.files);
  // One screen edited: only that screen is converted again.
  Value kids = doc["children"];
  // kids[1] is the Detail screen; only its width changes, so exactly one part is converted again.
  Value edited = doc.with("children", kids.withAt(1, kids[1].with("width", 400)));
  WrittenFiles third = docToFiles(edited, Libraries{}, &cache);
  EXPECT_EQ(cache.convertedLastTime(), 1u);
  WrittenFiles fresh = docToFiles(edited, Libraries{});
  // A run that uses the cache must give the same files as a run with no cache.
  EXPECT_EQ(third.files, fresh.files);
}

}  // namespace
}  // namespace vexa::xml

namespace vexa::xml {
namespace {

// A link target given as a readable id resolves to the uid of the screen or layer with that id: b
// becomes the second screen's uid and end the rectangle's, while a target that matches nothing is
// kept as written.
TEST(DesignXml, HandWrittenLinkTargetsByReadableIdBecomeUids) {
  FileList files{{"document.xml",
                  "<Document id=\"dcm12345\">\n  <Page id=\"page\" name=\"Page 1\">\n"
                  "    <ItemRef id=\"a\" />\n    <ItemRef id=\"b\" />\n  </Page>\n</Document>\n"},
                 {"screens/a.xml",
                  "<Screen id=\"a\" uid=\"scr0000000000001\">\n"
                  "  <Rect id=\"go\" uid=\"rct0000000000001\">\n"
                  "    <On trigger=\"click\" action=\"go\" target=\"b\" />\n"
                  "    <On trigger=\"hover\" action=\"scroll-to\" target=\"end\" />\n"
                  "    <On trigger=\"key\" key=\"x\" action=\"go\" target=\"nowhere\" />\n"
                  "  </Rect>\n  <Rect id=\"end\" uid=\"rct0000000000002\" />\n</Screen>\n"},
                 {"screens/b.xml", "<Screen id=\"b\" uid=\"scr0000000000002\" />\n"}};
  auto r = vexaToDoc(asMap(files), Libraries{});
  ASSERT_TRUE(r.ok()) << r.error();
  // The links belong to the first rectangle of the first screen, in the order of its On elements.
  const Value& links = r->doc["children"][0]["children"][0]["metadata"]["prototype"]["links"];
  EXPECT_EQ(links[0]["target"].asString(), "scr0000000000002");
  EXPECT_EQ(links[1]["target"].asString(), "rct0000000000002");
  EXPECT_EQ(links[2]["target"].asString(), "nowhere");
}

}  // namespace
}  // namespace vexa::xml
