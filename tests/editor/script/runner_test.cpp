// The runner end to end on a headless editor: commits and undo steps, failures
// and repairs, the queue, the reply's shape, captures and the limits.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "document/document.h"
#include "document/layer_references.h"
#include "editor/script/script.h"
#include "editor/shell/shell_test_support.h"

namespace vexa::script {
namespace {

using test::ShellWorld;

// A parse error marks the test failed but p.value is still returned, so the test goes on with
// whatever it holds.
Value parse(const char* text) {
  JsonParse p = parseJson(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.value;
}

// One screen home, laid out vertically, holding a text title with fontSize 16; tests find these by
// their ids and uids, and setting fontSize 16 again shows up as no change.
Value homeDocument() {
  return parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Hi",
       "fill":"#111111","fontSize":16}]}]})");
}

// Unless a test gives checks of its own, the stand-in that reports nothing
// keeps the replies to what the scripts did.
struct World : ShellWorld {
  // Declared before runner, so it is built first and destroyed last; runner keeps a plain pointer
  // to it through options.checks.
  std::unique_ptr<DesignChecks> quiet = noDesignChecks();
  std::unique_ptr<ScriptRunner> runner;
  explicit World(RunnerOptions options = {}) {
    // Without yielding, execute answers before it returns, which the run overloads rely on.
    options.yieldBetweenCaptures = false;
    // Checks given by a test are kept; only otherwise do the quiet ones apply.
    if (!options.checks) options.checks = quiet.get();
    editor->openDocument({homeDocument(), std::nullopt, nullptr, false, "Home"});
    runner = std::make_unique<ScriptRunner>(*editor, options);
  }
  Value run(const Value& request) {
    Value out;
    // The callback copies the record out; if it was not called by the time execute returns, out
    // stays undefined and the test fails.
    runner->execute(request, [&](Value record) { out = record; });
    EXPECT_TRUE(out.isObject()) << "the run did not answer at once";
    return out;
  }
  Value run(const std::string& script, const char* label = "Test") {
    // description becomes the label on the first line of the reply.
    return run(Value::object({{"input", script}, {"description", label}}));
  }
  Value run(const char* script, const char* label = "Test") {
    return run(std::string(script), label);
  }
  const Value& doc() const { return editor->active().doc; }
  // past holds the undo history, so its size counts committed steps.
  std::size_t undoSteps() const { return editor->active().past.size(); }
};

std::string message(const Value& record) {
  return record["message"].asString();
}

TEST(ScriptRunner, ACommittedScriptIsOneUndoStep) {
  World w;
  Value before = w.doc();
  Value r = w.run(
      "const id = Add('home', {type: 'text', name: 'Note', content: 'x', fill: '#000000'});\n"
      "Change(id, {content: 'changed'});\nChange('home/title', {fontSize: 16});",
      "Add a note");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  // The Add and both Changes commit together as one undo step.
  EXPECT_EQ(w.undoSteps(), 1u);
  std::string text = message(r);
  // The reply opens with the label, then the created list; the uid after (uid is not known in
  // advance, so only the start is matched.
  EXPECT_EQ(text.rfind("Add a note\nCreated 1 node:\n  home/note (uid ", 0), 0u) << text;
  // Setting title's fontSize to the 16 it already has is still listed, as no change.
  EXPECT_NE(text.find(" = Note (text)\nUpdated home/note \"Note\": content\n"
                      "Updated home/title \"Title\": no change (same values)"),
            std::string::npos)
      << text;
  ASSERT_EQ(r["created"].size(), 1u);
  auto note = resolveLayerReference(w.doc(), {}, "home/note");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->node["content"].asString(), "changed");
  // The screen that was not touched keeps its identity down to the title.
  EXPECT_TRUE(w.doc()["children"][0]["children"][0].sameAs(before["children"][0]["children"][0]));
  ASSERT_TRUE(w.editor->undo());
  // After one undo the document is back, either as the very same value or an equal one.
  EXPECT_TRUE(w.doc().sameAs(before) || w.doc() == before);
}

TEST(ScriptRunner, AFailedScriptChangesNothingAndItsEditIdRepairsIt) {
  World w;
  Value before = w.doc();
  Value r = w.run(
      "Add('home', {type: 'rectangle', name: 'A'});\nAdd('home', {type: 'rectangle', name: "
      "'B'});\nAdd('home', {type: 'rectangle', name: 'C'});\nChange('nowhere', {x: 1});");
  // The Change on nowhere fails after three Adds, and none of the three rectangles stays.
  EXPECT_FALSE(r["ok"].asBool());
  EXPECT_TRUE(w.doc().sameAs(before));
  EXPECT_EQ(w.undoSteps(), 0u);
  // The failure leaves an editId, 10 characters each taken from kIdAlphabet, by which the stored
  // script can be edited.
  std::string editId = r["editId"].asString();
  ASSERT_EQ(editId.size(), 10u);
  for (char c : editId) EXPECT_NE(std::string(kIdAlphabet).find(c), std::string::npos);
  // message wraps error with an Execute failed: prefix and a closing line naming the editId; error
  // holds the bare text.
  EXPECT_EQ(message(r),
            "Execute failed: Change target not found: nowhere. Ids are listed as "
            "created in earlier replies; Outline() or Get() finds them.\n\nFix this "
            "call with edits and editId \"" +
                editId + "\" instead of resending the snippet.");
  EXPECT_EQ(r["error"].asString(),
            "Change target not found: nowhere. Ids are listed as created in earlier replies; "
            "Outline() or Get() finds them.");

  // A request with editId and edits but no input: the stored script is edited by find and replace
  // and run again, so all three Adds and now Change('home') run, committed as one step.
  Value fixed = w.run(Value::object(
      {{"editId", editId},
       {"edits", Value::array({Value::object({{"find", "'nowhere'"}, {"replace", "'home'"}})})}}));
  ASSERT_TRUE(fixed["ok"].asBool()) << message(fixed);
  EXPECT_EQ(fixed["created"].size(), 3u);
  EXPECT_EQ(w.undoSteps(), 1u);
  // x of home is 1, set by the repaired Change.
  EXPECT_EQ(w.doc()["children"][0]["x"].asNumber(), 1);
}

TEST(ScriptRunner, EditsAndTheirFailures) {
  World w;
  Value r = w.run("Print('a'); Print('a'); missing()");
  // Every edit below starts from the script stored under this id, not from an earlier edit's
  // result: the second edit still finds two 'a' and prints c twice.
  std::string id = r["editId"].asString();
  auto edit = [&](Value edits, Value editId) {
    Object req;
    req.set("edits", edits);
    if (editId.isDefined()) req.set("editId", editId);
    return w.run(Value(std::move(req)));
  };
  auto one = [](const char* find, const char* replace, bool all = false) {
    return Value::array({Value::object({{"find", find}, {"replace", replace}, {"all", all}})});
  };
  // Without `all` only the first occurrence changes.
  Value first = edit(Value::array({Value::object({{"find", "'a'"}, {"replace", "'b'"}}),
                                   Value::object({{"find", "missing()"}, {"replace", ""}})}),
                     id);
  ASSERT_TRUE(first["ok"].asBool()) << message(first);
  // Only the first 'a' became 'b', and dropping the call to missing() lets the run succeed.
  EXPECT_EQ(toJson(first["printed"]), R"(["b","a"])");
  Value all =
      edit(Value::array({Value::object({{"find", "'a'"}, {"replace", "'c'"}, {"all", true}}),
                         Value::object({{"find", "missing()"}, {"replace", ""}})}),
           id);
  EXPECT_EQ(toJson(all["printed"]), R"(["c","c"])");

  // Refused edit requests: edits without editId, an id never issued, an edit without find, and a
  // 100-character find that matches nothing, quoted in the error cut to its first 80 characters.
  struct Case {
    Value edits;
    Value editId;
    std::string text;
  } cases[] = {
      {one("x", "y"), Value(), "edits requires editId"},
      {one("x", "y"), "0000000000", "Unknown editId 0000000000"},
      {Value::array({Value::object({{"replace", "y"}})}), id, "edit.find is required"},
      {one(std::string(100, 'q').c_str(), "y"), id,
       "edit find did not match: " + std::string(80, 'q')},
  };
  for (const Case& c : cases) {
    Value out = edit(c.edits, c.editId);
    EXPECT_FALSE(out["ok"].asBool());
    EXPECT_EQ(message(out), c.text);
    // A refused edit request gets no editId of its own.
    EXPECT_FALSE(out.has("editId")) << c.text;
  }
  // Input of only spaces and newlines counts as empty.
  EXPECT_EQ(message(w.run(Value::object({{"input", "  \n "}}))), "input is required");
}

TEST(ScriptRunner, FiftyScriptsAreKept) {
  World w;
  std::string first;
  // 51 failures against a store of 50: the first, oldest one is dropped, so its editId is no
  // longer known.
  for (int i = 0; i < 51; ++i) {
    Value r = w.run("throw new Error('no " + std::to_string(i) + "')");
    if (i == 0) first = r["editId"].asString();
  }
  EXPECT_EQ(w.runner->storedScripts().size(), 50u);
  Value r = w.run(Value::object(
      {{"editId", first},
       {"edits", Value::array({Value::object({{"find", "no"}, {"replace", "yes"}})})}}));
  EXPECT_EQ(message(r), "Unknown editId " + first);
}

TEST(ScriptRunner, NamesOfTheSandbox) {
  World w;
  Value r = w.run("Print(undeclared)");
  EXPECT_EQ(r["error"].asString(),
            "undeclared is not defined. Nothing is kept between edit_design calls: use the ids "
            "listed as created in earlier results, or find nodes with Get().");
  // find returns 5, the length of the label line Test with its newline, so the printed block
  // directly follows the label; an undeclared name assigned in a run works within that run.
  EXPECT_EQ(message(w.run("kept = 41; kept = kept + 1; Print(kept)")).find("Printed:\n42"),
            std::string("Test\n").size());
  // A global made in one run does not exist in the next.
  EXPECT_FALSE(w.run("Print(kept)")["ok"].asBool());
}

TEST(ScriptRunner, APrintOnlyScriptCommitsNothing) {
  World w;
  Value r = w.run("Print('outline', 1, {a: [1, 2]}, undefined, new Error('e'))", "Look");
  // Print joins its arguments with spaces: strings as they are, objects as JSON, undefined by name
  // and an Error as Error: e.
  EXPECT_EQ(message(r), "Look\nPrinted:\noutline 1 {\"a\":[1,2]} undefined Error: e");
  EXPECT_EQ(w.undoSteps(), 0u);
  EXPECT_FALSE(w.doc().isUndefined());
  // With no description the label line reads Executed.
  EXPECT_EQ(message(w.run(Value::object({{"input", "Print(Help())"}}))).rfind("Executed\n", 0), 0u);
}

TEST(ScriptRunner, ThirtyCreatedLinesAndACount) {
  World w;
  Value r = w.run(
      "for (let i = 0; i < 31; i++) Add('home', {type: 'rectangle', name: 'R' + i, width: 4, "
      "height: 4});");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  std::string text = message(r);
  EXPECT_NE(text.find("Created 31 nodes:\n"), std::string::npos);
  EXPECT_NE(text.find("\n  … and 1 more (use Get on a parent to read them)."), std::string::npos);
  // 32 newlines: one after the label, one after the Created header and one after each of the 30
  // listed nodes; the summary line ends the reply with none.
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(lines, 1u + 30u + 1u);
}

TEST(CondenseWarnings, GroupsByPattern) {
  std::vector<std::string> w;
  for (int i = 0; i < 5; ++i)
    w.push_back("\"Layer " + std::to_string(i) + "\" gap: -" + std::to_string(i + 1) +
                ".5 is negative (really).");
  w.push_back("Something else");
  // Five warnings that differ only in their numbers count as one pattern: three are shown, the
  // other two fold into one line, and the unlike warning comes after.
  auto out = condenseWarnings(w);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[3], "… and 2 more like this");
  EXPECT_EQ(out[4], "Something else");
  std::vector<std::string> many;
  for (int i = 0; i < 50; ++i)
    many.push_back("kind " + std::string(1, char('a' + i % 26)) + std::string(i / 26 + 1, 'x'));
  // 50 warnings whose texts differ in letters, not numbers, so none fold together: the list stops
  // at 40 and a last line counts the 10 left out.
  auto cut = condenseWarnings(many);
  ASSERT_EQ(cut.size(), 41u);
  EXPECT_EQ(cut.back(), "… and 10 more warning lines");
}

// A stand-in for the design checks that reports one fixable issue on every
// text it is shown, so that the tidy step can be watched.
class FontSizeChecks final : public DesignChecks {
 public:
  // Only top-level layers whose uid is among screens are looked at. Each gets a type-scale issue
  // with a patch to 16 for every direct text child at fontSize 15, a contrast issue without a
  // patch for every direct child, and one contrast issue keyed on the screen itself.
  Value check(const Value& document, const Libraries&, const Value&,
              const std::vector<std::string>& screens) override {
    Array issues;
    for (const Value& top : document["children"].asArray()) {
      if (std::find(screens.begin(), screens.end(), top["uid"].asString()) == screens.end())
        continue;
      for (const Value& c : top["children"].asArray())
        if (c["type"].asString() == "text" && c["fontSize"].asNumber() == 15)
          issues.push_back(Value::object(
              {{"key", c["uid"]},
               {"name", c["name"]},
               {"kind", "type-scale"},
               {"message", "15 is off the type scale."},
               {"fix",
                Value::object({{"label", "16"}, {"patch", Value::object({{"fontSize", 16}})}})}}));
      for (const Value& c : top["children"].asArray())
        issues.push_back(Value::object({{"key", c["uid"]},
                                        {"name", c["name"]},
                                        {"kind", "contrast"},
                                        {"message", "Low contrast."}}));
      // Not about a layer the script touched: left out of the reply.
      issues.push_back(Value::object({{"key", top["uid"]},
                                      {"name", top["name"]},
                                      {"kind", "contrast"},
                                      {"message", "The screen is dim."}}));
    }
    return Value(std::move(issues));
  }
  // Applies the patch of every issue it is given to the node its key names, one after another, and
  // reports the count of issues given as the count applied.
  Fixed applyFixes(const Value& document, const Value& issues) override {
    Value doc = document;
    for (const Value& issue : issues.asArray())
      doc = updateNode(doc, issue["key"].asString(), issue["fix"]["patch"]);
    return {doc, issues.size()};
  }
};

TEST(ScriptRunner, TheTidyStepIsItsOwnUndoStep) {
  FontSizeChecks checks;
  RunnerOptions options;
  options.checks = &checks;
  World w(options);
  Value before = w.doc();
  Value r = w.run("Change('home/title', {fontSize: 15})");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  EXPECT_NE(message(r).find("Tidied 1 value to the file's design system (type-scale)."),
            std::string::npos)
      << message(r);
  // The contrast issue of the title, a layer the script touched, is reported by name and uid.
  EXPECT_NE(message(r).find("Check \"Title\" (bbbbbbbbbbbbbbbb): Low contrast."),
            std::string::npos);
  EXPECT_EQ(message(r).find("The screen is dim."), std::string::npos);
  // Setting 15 lets the checks patch it back to 16 in a separate commit: two undo steps, undone
  // one at a time as 16, 15 and then the start.
  EXPECT_EQ(w.undoSteps(), 2u);
  EXPECT_EQ(w.doc()["children"][0]["children"][0]["fontSize"].asNumber(), 16);
  w.editor->undo();
  EXPECT_EQ(w.doc()["children"][0]["children"][0]["fontSize"].asNumber(), 15);
  w.editor->undo();
  EXPECT_EQ(w.doc(), before);
}

TEST(ScriptRunner, TheEditorsDesignChecksRunAfterAScript) {
  // The editor's own checks instead of the quiet ones; the reply must not say they failed to run.
  std::unique_ptr<DesignChecks> checks = editorDesignChecks();
  RunnerOptions options;
  options.checks = checks.get();
  World w(options);
  Value r = w.run(
      "Add('home', {type: 'text', name: 'Tiny', content: 'Fine print', fill: '#eeeeee', "
      "fontSize: 7})");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  EXPECT_EQ(message(r).find("Design checks could not run"), std::string::npos) << message(r);
  // Pale 7 px text on white is what the checks exist to catch.
  EXPECT_NE(message(r).find("Check \"Tiny\" ("), std::string::npos) << message(r);
}

TEST(ScriptRunner, TheStandInChecksReportNothing) {
  World w;
  Value r = w.run("Change('home/title', {fontSize: 15})");
  // With the quiet checks the reply is only the label and the update line, and there is one undo
  // step.
  EXPECT_EQ(message(r), "Test\nUpdated home/title \"Title\": fontSize");
  EXPECT_EQ(w.undoSteps(), 1u);
}

// Layer data reaches the document only through the data checks: repairs and
// warnings come back in the reply, refusals fail the script and change nothing.
TEST(ScriptRunner, LayerDataPassesTheDataChecks) {
  struct Case {
    const char* script;
    bool ok;
    const char* text;  // in the reply, or the failure's error
  } cases[] = {
      {"Add('home', {type: 'frame', name: 'Card', backgroundColor: '#fff'})", true,
       R"("Card": "backgroundColor" is not a Vexa property and was ignored; did you mean "fill"?)"},
      {"Add('home', {type: 'ref', name: 'Btn'})", false,
       R"("Btn": old names are not accepted. Use the new names: type "ref" → "instance".)"},
      {"Add('home', {type: 'instance', name: 'Use', of: 'home/title'})", true,
       R"("Use" refers to "Title" (home/title), which is not a component; set component: true on )"
       R"(it first, or give it another id.)"},
      {"Change('home/title', {Fill: '#222222', uid: 'x'})", true,
       "Change cannot set uid; ignored."},
      {"Change('home/title', {textGrowth: 'auto'})", false,
       R"("Title": old names are not accepted. Use the new names: "textGrowth" → "textResize".)"},
      {"Change('home/title', {metadata: {type: 'vexa.prototype', prototype: {links: "
       "[{trigger: 'tap', action: 'back'}]}}})",
       true, R"("Title" (bbbbbbbbbbbbbbbb): link 1 is ignored: trigger "tap" is not one of )"},
  };
  // Every case gets a new World, so each script meets the fixture as given.
  for (const Case& c : cases) {
    World w;
    Value before = w.doc();
    Value r = w.run(c.script);
    // ASSERT ends the whole test at the first case with the wrong outcome, before its text is
    // compared.
    ASSERT_EQ(r["ok"].asBool(), c.ok) << c.script << "\n" << message(r);
    if (c.ok) {
      EXPECT_NE(message(r).find(c.text), std::string::npos) << c.script << "\n" << message(r);
    } else {
      // A refusal's error must match exactly and leave the very same document value.
      EXPECT_EQ(r["error"].asString(), c.text) << c.script;
      EXPECT_TRUE(w.doc().sameAs(before)) << c.script;
    }
  }
  // The repair is applied, not only reported: the case-folded key lands on fill.
  World w;
  ASSERT_TRUE(w.run("Change('home/title', {Fill: '#222222'})")["ok"].asBool());
  EXPECT_EQ(w.doc()["children"][0]["children"][0]["fill"].asString(), "#222222");
}

TEST(ScriptRunner, TwoRequestsAtOnceRunOneAfterTheOther) {
  World w;
  RunnerOptions options;
  // A second runner on the same editor with default options: unlike World's runner, its captures
  // may yield to the main loop.
  ScriptRunner runner(*w.editor, options);
  std::vector<std::string> order;
  std::size_t waitingDuringFirst = 0;
  // The first run's capture yields to the loop; the second request arrives
  // then, from the loop, as a bridge request would.
  struct Second {
    ScriptRunner* runner;
    std::vector<std::string>* order;
    std::size_t* waiting;
  } second{&runner, &order, &waitingDuringFirst};
  // Queued at high priority, this runs on a loop iteration during the first run's capture: it
  // sends a second request and records how many requests wait.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) {
        auto* s = static_cast<Second*>(data);
        s->runner->execute(Value::object({{"input", "Print(Get('home/late').name)"}}),
                           [s](Value r) { s->order->push_back("second:" + toJson(r["printed"])); });
        *s->waiting = s->runner->waiting();
        return G_SOURCE_REMOVE;
      },
      &second, nullptr);
  // The first script takes a screenshot, whose capture yields, and only then adds late.
  runner.execute(Value::object({{"input",
                                 "TakeScreenshot(['home']); Add('home', {type: 'rectangle', id: "
                                 "'late', name: 'Late', width: 5, height: 5, fill: '#000'})"}}),
                 [&](Value r) {
                   order.push_back(std::string("first:") + (r["ok"].asBool() ? "ok" : message(r)));
                 });
  // Spins the default main context without blocking, at most 200 times, until both callbacks have
  // answered.
  for (int i = 0; i < 200 && order.size() < 2; ++i) g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(waitingDuringFirst, 1u);
  EXPECT_EQ(order[0], "first:ok");
  // The second script reads late, which the first adds after its screenshot, so it ran only after
  // the first had finished.
  EXPECT_EQ(order[1], "second:[\"Late\"]");
  EXPECT_TRUE(runner.lastAgentActivity().has_value());
}

TEST(ScriptRunner, AScreenshotOf3000By3000IsFittedTo1071) {
  World w;
  Value r = w.run(
      "Add(document, {type: 'frame', id: 'big', name: 'Big', x: 1000, y: 0, width: 3000, height: "
      "3000, fill: '#3366ff'}); TakeScreenshot(['big'])");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  ASSERT_EQ(r["screenshots"].size(), 1u) << message(r);
  const Value& shot = r["screenshots"][0];
  // 3000 by 3000 is scaled down so the image is 1071 pixels on each side.
  EXPECT_EQ(shot["width"].asNumber(), 1071);
  EXPECT_EQ(shot["height"].asNumber(), 1071);
  EXPECT_EQ(shot["nodeId"].asString(), r["created"][0]["id"].asString());
  // The image comes back inline as a base64 PNG data URL, not as a file.
  EXPECT_EQ(shot["dataUrl"].asString().rfind("data:image/png;base64,iVBOR", 0), 0u);
}

TEST(ScriptRunner, ANewScreenIsMovedClearOfTheOthers) {
  World w;
  Value r = w.run("Add(document, {type: 'frame', name: 'Second', width: 390, height: 844})");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  // Given no position, Second overlapped Home and was moved to x 470, which is 80 past Home's
  // right edge at 390.
  EXPECT_NE(message(r).find("\"Second\" (" + r["created"][0]["id"].asString() +
                            ") overlapped \"Home\", so it was moved to free space at x 470, y 0."),
            std::string::npos)
      << message(r);
  Value placed =
      w.run("Add(document, {type: 'frame', name: 'Third', x: 0, y: 0, width: 390, height: 844})");
  // Third gives its position itself, so it is reported as overlapping Home instead of being moved.
  EXPECT_NE(message(placed).find("overlaps \"Home\" (aaaaaaaaaaaaaaaa) on the canvas."),
            std::string::npos)
      << message(placed);
}

TEST(ScriptRunner, GetReadsLayersAndWalksThem) {
  World w;
  Value r = w.run(
      "Add('home', {type: 'frame', name: 'Box', width: 50, height: 50, children: [{type: 'text', "
      "name: 'Inner', content: 'x', fill: '#000'}]});\n"
      "Print(Get(document, (n, ctx) => n.type === 'text' ? n.name : undefined));\n"
      "Print(Get('home', (n, ctx) => { if (n.name === 'Box') ctx.skipChildren(); return n.name "
      "}));\n"
      "Print(Get('home', {depth: 0}).children);\n"
      "Print(Get('home/title').content, Get('bbbbbbbbbbbbbbbb').name);\n"
      "Print(Get('home', (n, ctx) => ctx.depth + ':' + ctx.index + ':' + (ctx.bounds ? 'b' : "
      "'none')));\n"
      "Print(Get('home', (n, ctx) => ctx.depth === 0 ? ctx.bounds.width : undefined));");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  // Expected, in order: only the two texts of the whole document; Box named but its child skipped;
  // depth 0 giving children as a single ...; a read by path and by uid; depth:index pairs in
  // depth-first order with bounds on all four; and only the root's width, 390.
  EXPECT_EQ(toJson(r["printed"]),
            R"(["[\"Title\",\"Inner\"]","[\"Home\",\"Title\",\"Box\"]","[\"...\"]","Hi Title",)"
            R"("[\"0:0:b\",\"1:0:b\",\"1:1:b\",\"2:0:b\"]","[390]"])");
  Value usage = w.run("Get()");
  // Get with no arguments fails with its usage line.
  EXPECT_EQ(usage["error"].asString().rfind("Get requires a node id or a visitor function", 0), 0u);
}

TEST(ScriptRunner, DeletingAndTheNotFoundRule) {
  World w;
  Value r = w.run("Delete('home/title')");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  // A delete reply names the path and the layer's name.
  EXPECT_EQ(message(r), "Test\nDeleted home/title \"Title\"");
  // The cases run one after another on the world whose title was just deleted.
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"Delete(document)",
       "Delete cannot remove the document; delete its screens instead (Get(document, { depth: 1 "
       "}) lists them)."},
      {"Change(undefined, {})",
       "Change target was given undefined instead of an id: the lookup before it found nothing. "
       "Check it with Print() first."},
      {"Change(null, {})",
       "Change target was given null instead of an id: the lookup before it found nothing. Check "
       "it with Print() first."},
      {"Change('', {})",
       "Change target was given an empty string instead of an id: the lookup before it found "
       "nothing. Check it with Print() first."},
      {"Change('aaaaaaaaaaaaaaab', {})",
       "Change target not found: aaaaaaaaaaaaaaab. Did you mean aaaaaaaaaaaaaaaa (\"Home\")?"},
      {"Change('HOME', {})",
       "Change target not found: HOME. Did you mean aaaaaaaaaaaaaaaa (\"Home\")? Pass the id, not "
       "the name."},
      {"Change('home', 5)", "Change requires an object"},
      {"Add('home/title/x', {type: 'text'})", nullptr},
      {"Add(5, {type: 'text'})", "Add parent must be a node id or \"document\""},
      {"Add(document, [1])", "Node data must be an object"},
      {"Add(document, {name: 'x'})", "Node data requires a type"},
      {"Add(document, {type: 'widget'})", "Unsupported node type: widget"},
      {"Generate('a cat')",
       "Generate is not available in Vexa (no AI services). Add images as fills using relative "
       "file paths instead."},
  };
  // A null error only checks that the run fails: home/title/x names a layer under the deleted
  // title.
  for (const Case& c : cases) {
    Value out = w.run(c.script);
    EXPECT_FALSE(out["ok"].asBool()) << c.script;
    if (c.error) {
      EXPECT_EQ(out["error"].asString(), c.error) << c.script;
    }
  }
}

TEST(ScriptRunner, ATabThatIsNotOpenIsNamed) {
  World w;
  // tab picks which open tab the script runs on.
  Value r = w.run(Value::object({{"input", "Print(1)"}, {"tab", "Nowhere"}}));
  EXPECT_FALSE(r["ok"].asBool());
  EXPECT_EQ(r["error"].asString(), "Tab not found: Nowhere");
  EXPECT_EQ(message(r).rfind("Tab not found: Nowhere (no open tab has that id, name or path). "
                             "Open tabs: Home (",
                             0),
            0u)
      << message(r);
  // The tab is refused before any script runs, so no editId is issued.
  EXPECT_FALSE(r.has("editId"));
}

TEST(ScriptRunner, ExportsWriteFilesAndRefuseWhatTheyCannot) {
  World w;
  std::string dir = ::testing::TempDir() + "/runner-exports";
  // Cleared first, so the file found below was written by this run.
  std::filesystem::remove_all(dir);
  Value r = w.run("Export(['home'], 'png', '" + dir + "', {quality: 50})");
  ASSERT_TRUE(r["ok"].asBool()) << message(r);
  // The file is named after the layer's name Home, inside the given folder.
  EXPECT_NE(message(r).find("Exported:\n  home -> " + dir + "/Home.png"), std::string::npos)
      << message(r);
  EXPECT_TRUE(std::filesystem::exists(dir + "/Home.png"));
  EXPECT_NE(message(r).find("Export quality applies to jpeg and webp only; PNG is lossless."),
            std::string::npos);
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"Export([], 'png', '/tmp')", "Export requires node ids"},
      {"Export(['home'], 'svg', '/tmp')",
       "Scripts cannot export SVG yet. Use png, jpeg or webp, or ask the person to export SVG "
       "from the Export panel."},
      {"Export(['home'], 'gif', '/tmp')", "Unsupported export format: gif. Use png, jpeg or webp."},
      {"Export(['home'], 'png')", "Export requires an output path"},
      {"Export(['home'], 'png', '/tmp', {scale: -1})",
       "Export scale -1 must be a number above 0 (1 = design size, 2 = retina)."},
      {"Export(['home'], 'jpeg', '/tmp', {quality: 0})",
       "Export quality 0 must be a number from 1 to 100."},
      {"Export(['home', 'gone'], 'png', '/tmp')", "Export target not found: gone"},
  };
  // Every refused export is checked by its exact error.
  for (const Case& c : cases) EXPECT_EQ(w.run(c.script)["error"].asString(), c.error) << c.script;
  Value big = w.run(
      "Add(document, {type: 'frame', id: 'wide', name: 'Wide', x: 5000, width: 4000, height: "
      "3000, fill: '#000'}); Export(['wide'], 'png', '/tmp')");
  // 4000 × 3000 at the default scale of 2 is 8000 × 6000, 48 MP against a 16 MP limit; 1.15 gives
  // 4600 × 3450, about 15.9 MP, just under it.
  EXPECT_EQ(big["error"].asString(),
            "Export of wide at scale 2 would be 8000 × 6000 px (48 MP); agent exports stop at 16 "
            "MP. Use { scale: 1.15 } or less, or export smaller parts of it.");
}

TEST(ScriptRunner, HostileScriptsGetAMessageAndChangeNothing) {
  RunnerOptions options;
  options.timeLimitSeconds = 3;
  // 256u << 20 is 268435456 bytes, the 256 MB the memory error names.
  options.memoryLimitBytes = 256u << 20;
  World w(options);
  // Every case runs on this one world, so each must leave the document as this snapshot.
  Value before = w.doc();
  struct Case {
    const char* script;
    const char* error;  // the start of the bare error
  } cases[] = {
      {"Add('home', {type: 'text', name: 'x'}); while (true) {}",
       "the script ran longer than 3 s, the time limit of one script, and was stopped."},
      {"function f(n) { try { f(n + 1) } catch (e) { f(n + 1) } } f(0)",
       "the script ran longer than 3 s"},
      {"Add('home', {type: 'text', name: 'x'}); function (", ""},
      {"const o = {type: 'frame'}; o.children = [o]; Add('home', o)",
       "Add was given an object that contains itself (a cycle); pass plain data."},
      {"Add('home', {type: 'frame', get name() { throw new Error('getter') }})", "getter"},
      {"throw 7", "7"},
      {"Change('home', {x: 1}); throw {toString() { throw 1 }}", ""},
      {"Add('home', JSON.parse('{\"type\":\"frame\",\"__proto__\":{\"x\":1},\"constructor\":2}')); "
       "throw 'after'",
       "after"},
  };
  for (const Case& c : cases) {
    Value r = w.run(c.script);
    EXPECT_FALSE(r["ok"].asBool()) << c.script;
    // rfind(c.error, 0) == 0 is a starts-with test; an empty start accepts any text, so the syntax
    // error and the throw of an object whose toString throws are checked only for failing, an
    // editId and an unchanged document.
    EXPECT_EQ(r["error"].asString().rfind(c.error, 0), 0u) << r["error"].asString();
    EXPECT_EQ(r["editId"].asString().size(), 10u) << c.script;
    // The reply's message quotes the editId, so the script can be repaired by edits.
    EXPECT_NE(message(r).find(r["editId"].asString()), std::string::npos);
    EXPECT_TRUE(w.doc().sameAs(before)) << c.script;
  }
  // No case, not even those that added or changed a layer before failing, left an undo step.
  EXPECT_EQ(w.undoSteps(), 0u);
  {
    // Endless allocation, with time enough that only the memory limit can stop it.
    RunnerOptions roomy;
    roomy.timeLimitSeconds = 120;
    // Each Float64Array of 1 << 20 elements takes 8 MB, so about 32 of them reach the 256 MB
    // limit, well within the 120 s.
    roomy.memoryLimitBytes = 256u << 20;
    World m(roomy);
    Value r = m.run(
        "Add('home', {type: 'text', name: 'x'}); const a = []; for (;;) a.push(new "
        "Float64Array(1 << 20).fill(a.length))");
    EXPECT_EQ(r["error"].asString().rfind("the script took more than 256 MB of memory, the limit "
                                          "of one script, and was stopped.",
                                          0),
              0u)
        << r["error"].asString();
    EXPECT_EQ(m.undoSteps(), 0u);
    // The runner answers a new script after the memory stop.
    EXPECT_TRUE(m.run("Print(1)")["ok"].asBool());
  }
  // Odd values in layer data are carried or repaired, never a crash.
  Value odd = w.run(
      "Add('home', {type: 'rectangle', name: 'n', x: NaN, y: Infinity, width: -0, height: "
      "-Infinity, opacity: NaN, rotation: 1e308 * 10});\n"
      "Add('home', {type: 'text', name: 'long', content: 'x'.repeat(10 * 1024 * 1024), fill: "
      "'#000'});\n"
      "Add('home', {type: 'frame', name: 'many', children: Array.from({length: 2000}, (_, i) => "
      "({type: 'rectangle', name: 'r' + i}))});\n"
      "Change('home', {__proto__: {polluted: true}, constructor: 1})");
  EXPECT_TRUE(odd["ok"].asBool()) << message(odd);
  // In an object literal __proto__ sets the prototype instead of making a key, so polluted never
  // becomes a key of home, while constructor is a plain own key stored as 1.
  EXPECT_FALSE(w.doc()["children"][0].has("polluted"));
  EXPECT_EQ(w.doc()["children"][0]["constructor"].asNumber(), 1);
  Value after = w.run("Print(1)");
  EXPECT_TRUE(after["ok"].asBool());
}

}  // namespace
}  // namespace vexa::script
