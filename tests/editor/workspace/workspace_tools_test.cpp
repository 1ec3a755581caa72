// The workspace tools' bridge methods over the shell's fake host and disk.
#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/shell/shell_test_support.h"
#include "editor/tools/tools.h"
#include "editor/workspace/workspace.h"

namespace vexa {
namespace {

using test::ShellWorld;
using workspace::WorkspaceTools;

// Returns the message of an Error thrown by the callable, or an empty string when none is thrown.
std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// Collects keys in the order Value iterates an object. The order checks below rely on this being
// the order the tools inserted them.
std::vector<std::string> keysOf(const Value& v) {
  std::vector<std::string> keys;
  for (const auto& [k, x] : v.asObject()) keys.push_back(k);
  return keys;
}

// A bg colour variable has a dark-mode value, and there are two theme axes and one rule that is
// off. There are two frames: Home holds two texts, one in Lora and one in the $font variable, and
// About sits at x 300.
Value themedDoc() {
  JsonParse p = parseJson(R"({"version": "3.0",
    "variables": {"bg": {"type": "color", "value": [{"value": "#ffffff"}, {"value": "#000000", "theme": {"mode": "dark"}}]}},
    "themes": {"mode": ["light", "dark"], "density": ["comfy", "compact"]},
    "rules": [{"id": "rule-1", "text": "No red", "on": false}],
    "children": [
      {"uid": "aaaaaaaa00000001", "type": "frame", "name": "Home", "width": 200, "height": 100, "fill": "$bg",
       "layout": "vertical", "children": [{"uid": "aaaaaaaa00000002", "type": "text", "content": "Hi", "fontFamily": "Lora"},
                                          {"uid": "aaaaaaaa00000003", "type": "text", "content": "Yo", "fontFamily": "$font"}]},
      {"uid": "aaaaaaaa00000010", "type": "frame", "name": "About", "x": 300, "width": 200, "height": 100}]})");
  return p.value;
}

// Adds the two host commands the workspace tools use. is_dir is true when any file on the fake
// disk lies under the path plus a slash, so a folder exists only while it holds a file. read_guide
// returns the page text from guide, or null for an unknown page. The Home document opens after
// tools is built on the editor.
struct World : ShellWorld {
  // Members are initialised after the ShellWorld base, so editor and host already exist when tools
  // is built.
  WorkspaceTools tools{*editor, host.commands};
  std::map<std::string, std::string> guide{{"SKILL.md", "# Overview"}};
  World() {
    host.commands.add(
        {"is_dir", {{"path", ArgType::String}}, Runs::Main, [this](const Request& r) -> Reply {
           std::string p = r.args["path"].asString();
           for (const auto& [path, f] : host.disk)
             if (path.rfind(p + "/", 0) == 0) return Value(true);
           return Value(false);
         }});
    host.commands.add({"read_guide",
                       {{"path", ArgType::String, true}},
                       Runs::Main,
                       [this](const Request& r) -> Reply {
                         auto it = guide.find(r.args["path"].asString());
                         return it == guide.end() ? Value::null() : Value(it->second);
                       }});
    editor->openDocument({themedDoc(), std::nullopt, nullptr, false, "Home"});
  }
};

// get_workspace emits its keys in a fixed order, and rules appears only when some rule is on.
// nodeCount 4 is two frames plus two texts, and textCount is 2. fonts lists Lora but not the $font
// reference. A document without pages reports one default page that is open.
TEST(GetWorkspace, TheRecordInItsOrder) {
  World w;
  Value record = w.tools.getWorkspace(Value::object({}));
  // Every rule is off: no "rules" key.
  EXPECT_EQ(keysOf(record),
            (std::vector<std::string>{"app", "document", "tabs", "selection", "viewport", "themes",
                                      "variables", "fonts", "libraries", "capabilities"}));
  EXPECT_EQ(toJson(record["app"]),
            R"({"name":"Vexa","version":"0.1.0","platform":"linux","signedIn":false})");
  const Value& doc = record["document"];
  EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"name", "uri", "tabId", "tabCount", "version",
                                                   "dirty", "nodeCount", "textCount",
                                                   "componentCount", "topLevelFrames", "pages"}));
  EXPECT_EQ(doc["nodeCount"], Value(4));
  EXPECT_EQ(doc["textCount"], Value(2));
  EXPECT_EQ(toJson(doc["pages"]), R"([{"id":"page","name":"Page 1","open":true}])");
  EXPECT_EQ(toJson(doc["topLevelFrames"][0]),
            R"({"id":"aaaaaaaa00000001","name":"Home","type":"frame"})");
  EXPECT_TRUE(record["selection"].isArray());
  EXPECT_EQ(record["selection"].size(), 0u);
  EXPECT_EQ(toJson(record["fonts"]), R"(["Lora"])");
  EXPECT_EQ(toJson(record["variables"][0]["value"]),
            R"([{"value":"#ffffff"},{"value":"#000000","theme":{"mode":"dark"}}])");
  // With no theme chosen, the axis record shows its first value, light, as active.
  EXPECT_EQ(
      toJson(record["themes"]["axes"][0]),
      R"({"key":"mode","axis":"mode","values":["light","dark"],"source":"document","active":"light"})");
  EXPECT_EQ(toJson(record["tabs"][0]["uri"]), "\"" + documentUri(w.editor->active()) + "\"");

  // A selection with its drawn box, and a rule that is on.
  w.editor->select({"aaaaaaaa00000010"});
  Value rules = parseJson(R"([{"id": "r", "text": "Use 8 px steps", "on": true}])").value;
  w.editor->commit(w.editor->active().doc.with("rules", rules));
  record = w.tools.getWorkspace(Value::object({}));
  EXPECT_EQ(toJson(record["rules"]), R"(["Use 8 px steps"])");
  EXPECT_EQ(
      toJson(record["selection"]),
      R"([{"id":"aaaaaaaa00000010","name":"About","type":"frame","bounds":{"x":300,"y":0,"width":200,"height":100},"selectionId":"aaaaaaaa00000010"}])");
}

// setTheme rejects a non-object theme, a non-string value, an unknown axis and an unknown value,
// each with a message listing the valid choices. A valid call fills the axes it does not name with
// their first value (density comfy) and leaves the document not dirty.
TEST(SetTheme, ChecksEveryEntryAndLeavesTheDocumentClean) {
  World w;
  struct Case {
    Value theme;
    std::string message;
  } cases[] = {
      {Value("dark"),
       "SetTheme requires an object of axis -> value (e.g. SetTheme({\"o:mode\":\"dark\"}))"},
      {Value::array({"dark"}),
       "SetTheme requires an object of axis -> value (e.g. SetTheme({\"o:mode\":\"dark\"}))"},
      {Value::object({{"mode", 1}}), "Invalid theme value for \"mode\": expected a string"},
      {Value::object({{"colour", "dark"}}),
       "Invalid theme axis \"colour\". Valid axes: mode, density"},
      {Value::object({{"mode", "dim"}}),
       "Invalid value \"dim\" for axis \"mode\". Valid values: light, dark"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { w.tools.setTheme(Value::object({{"theme", c.theme}})); }), c.message);
  Value result = w.tools.setTheme(parseJson(R"({"theme": {"mode": "dark"}})").value);
  EXPECT_EQ(toJson(result["active"]), R"({"mode":"dark","density":"comfy"})");
  // The axis records setTheme returns carry key, values and source, without the axis and active
  // keys that get_workspace adds.
  EXPECT_EQ(toJson(result["axes"][1]),
            R"({"key":"density","values":["comfy","compact"],"source":"document"})");
  // {} shows every axis's first value.
  result = w.tools.setTheme(parseJson(R"({"theme": {}})").value);
  EXPECT_EQ(toJson(result["active"]), R"({"mode":"light","density":"comfy"})");
  EXPECT_FALSE(w.editor->active().dirty);
  // A document without axes lists none.
  w.editor->newDocument();
  EXPECT_EQ(errorOf([&] { w.tools.setTheme(parseJson(R"({"theme": {"mode": "dark"}})").value); }),
            "Invalid theme axis \"mode\". Valid axes: (none)");
}

// ids must be a non-empty array; a string or an empty array gets the same message. One unknown id
// fails the whole call and is named in the error. document covers every frame, and tokens false
// drops var() references from the CSS. With format page, one layer gives its name as the title,
// while two or more give Design.
TEST(GetCode, IdsDocumentAndPage) {
  World w;
  const std::string ids = "get_code needs ids: layer ids or readable paths, or [\"document\"].";
  EXPECT_EQ(errorOf([&] { w.tools.getCode(Value::object({})); }), ids);
  EXPECT_EQ(errorOf([&] { w.tools.getCode(Value::object({{"ids", Value::array({})}})); }), ids);
  EXPECT_EQ(errorOf([&] { w.tools.getCode(Value::object({{"ids", "document"}})); }), ids);
  EXPECT_EQ(errorOf([&] {
              w.tools.getCode(Value::object({{"ids", Value::array({"aaaaaaaa00000001", "zz"})}}));
            }),
            "No layer zz. Use ids from get_workspace or Outline().");
  Value all = w.tools.getCode(Value::object({{"ids", Value::array({"document"})}}));
  EXPECT_EQ(keysOf(all), (std::vector<std::string>{"html", "css"}));
  EXPECT_NE(all["html"].asString().find("<section id=\"home\""), std::string::npos);
  EXPECT_NE(all["html"].asString().find("<section id=\"about\""), std::string::npos);
  EXPECT_NE(all["css"].asString().find("var(--bg)"), std::string::npos);
  Value plain =
      w.tools.getCode(Value::object({{"ids", Value::array({"document"})}, {"tokens", false}}));
  EXPECT_EQ(plain["css"].asString().find("var(--bg)"), std::string::npos);
  Value page = w.tools.getCode(
      Value::object({{"ids", Value::array({"aaaaaaaa00000010"})}, {"format", "page"}}));
  EXPECT_NE(page["page"].asString().find("<title>About</title>"), std::string::npos);
  page = w.tools.getCode(Value::object(
      {{"ids", Value::array({"aaaaaaaa00000010", "aaaaaaaa00000001"})}, {"format", "page"}}));
  EXPECT_NE(page["page"].asString().find("<title>Design</title>"), std::string::npos);
  EXPECT_FALSE(w.editor->active().dirty);

  // Readable ids and paths name layers as they do in scripts.
  Value about =
      w.tools.getCode(Value::object({{"ids", Value::array({"about"})}, {"format", "page"}}));
  EXPECT_NE(about["page"].asString().find("<title>About</title>"), std::string::npos);
  Value byUid = w.tools.getCode(Value::object({{"ids", Value::array({"aaaaaaaa00000001"})}}));
  EXPECT_EQ(w.tools.getCode(Value::object({{"ids", Value::array({"home"})}}))["html"],
            byUid["html"]);
  Value text = w.tools.getCode(Value::object({{"ids", Value::array({"home/text"})}}));
  EXPECT_EQ(text["html"],
            w.tools.getCode(Value::object({{"ids", Value::array({"aaaaaaaa00000002"})}}))["html"]);
  EXPECT_EQ(errorOf([&] {
              w.tools.getCode(Value::object({{"ids", Value::array({"home/nope"})}}));
            }),
            "No layer home/nope. Use ids from get_workspace or Outline().");
}

// Saving to /work/app.zeph lands on a .vexa name, and because app and app-2 are taken, the first
// free suffix gives app-3. The existing file keeps its bytes. A save to a new path renames the tab
// and returns a note with the new uri. .txt instead gets .vexa appended, and a repeat save to the
// same path has no note.
TEST(Save, TargetsNotesAndFreeNames) {
  World w;
  w.host.writeFile("/work/app.vexa", "taken");
  w.host.writeFile("/work/app-2.vexa", "taken too");
  std::string tabId = w.editor->activeTabId();
  Value r = w.tools.save(Value::object({{"path", "/work/app.zeph"}}));
  EXPECT_EQ(r["path"], Value("/work/app-3.vexa"));
  EXPECT_EQ(r["tabId"], Value(tabId));
  EXPECT_EQ(r["tabName"], Value("app-3"));
  EXPECT_EQ(r["uri"], Value("file:///work/app-3.vexa"));
  EXPECT_EQ(r["note"], Value("This tab is now the file /work/app-3.vexa; use uri "
                             "file:///work/app-3.vexa from now on. Vexa saves .vexa only: the "
                             "file was saved as the .vexa beside that path."));
  EXPECT_EQ(w.host.disk["/work/app.vexa"].bytes, "taken");
  EXPECT_FALSE(w.editor->active().dirty);

  // Another extension gets ".vexa" after it; the same path again has nothing to say.
  r = w.tools.save(Value::object({{"path", "/work/notes.txt"}}));
  EXPECT_EQ(r["path"], Value("/work/notes.txt.vexa"));
  r = w.tools.save(Value::object({}));
  EXPECT_EQ(r["path"], Value("/work/notes.txt.vexa"));
  EXPECT_FALSE(r.has("note"));

  // A folder takes the document's name.
  w.host.writeFile("/work/designs/readme.md", "x");
  // /work/designs counts as a folder because a file lies under it, and /work/other/ by its
  // trailing slash. Both take the tab's current name, notes.txt, plus .vexa.
  r = w.tools.save(Value::object({{"path", "/work/designs"}}));
  EXPECT_EQ(r["path"], Value("/work/designs/notes.txt.vexa"));
  r = w.tools.save(Value::object({{"path", "/work/other/"}}));
  EXPECT_EQ(r["path"], Value("/work/other/notes.txt.vexa"));
}

// When the file on disk no longer matches what the editor read, save refuses, keeps the tab dirty
// and raises the disk bar. After keepMine the next save writes the edited version over it.
TEST(Save, NotSavedWhenTheFileChangedOnDiskUntilThePersonKeepsThisVersion) {
  World w;
  w.editor->openFile(w.file("/work/app.vexa", themedDoc()));
  w.editor->commit(w.editor->active().doc.with("name", "edited"));
  w.host.writeFile("/work/app.vexa", "{\"version\": \"3.0\", \"children\": []}");
  EXPECT_EQ(errorOf([&] { w.tools.save(Value::object({})); }),
            "Not saved: /work/app.vexa changed on disk since Vexa read it (another agent, a script "
            "or git). The user is asked to reload it or keep this version; save again after that.");
  EXPECT_TRUE(w.editor->active().dirty);
  ASSERT_TRUE(w.editor->diskBar());  // the person is asked
  w.editor->keepMine();
  Value r = w.tools.save(Value::object({}));
  EXPECT_EQ(r["path"], Value("/work/app.vexa"));
  EXPECT_FALSE(w.editor->active().dirty);
  EXPECT_NE(w.host.disk["/work/app.vexa"].bytes.find("edited"), std::string::npos);
}

TEST(Save, WithoutAFileThePersonChoosesOrCancels) {
  World w;
  // With no file and no path queued in the dialog, the save dialog is opened at /docs with the tab
  // name plus .vexa. It is then cancelled, so path is null and the tab name is unchanged.
  Value r = w.tools.save(Value::object({}));
  EXPECT_TRUE(r["path"].isNull());
  EXPECT_EQ(r["tabName"], Value("Home"));
  ASSERT_EQ(w.dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(w.dialogs.saveRequests[0], (std::pair<std::string, std::string>{"/docs", "Home.vexa"}));
  w.dialogs.savePaths.push_back(std::string("/docs/home"));
  // The queued /docs/home answers this request and gains .vexa.
  r = w.tools.save(Value::object({}));
  EXPECT_EQ(r["path"], Value("/docs/home.vexa"));
  // A failed write is the host's message, and the tab stays as it was.
  w.editor->commit(w.editor->active().doc.with("name", "again"));
  // The host's write error is thrown unchanged and the edited tab stays dirty.
  w.host.writeFailure = "No space left on device";
  EXPECT_EQ(errorOf([&] { w.tools.save(Value::object({})); }), "No space left on device");
  EXPECT_TRUE(w.editor->active().dirty);
}

// No path reads SKILL.md. An unknown page, which the host answers with null, becomes an error that
// points to read_guide with no path.
TEST(ReadGuide, PagesAndTheMissingOne) {
  World w;
  EXPECT_EQ(toJson(w.tools.readGuide(Value::object({}))),
            R"({"path":"SKILL.md","content":"# Overview"})");
  EXPECT_EQ(errorOf([&] {
              w.tools.readGuide(Value::object({{"path", "nope.md"}}));
            }),
            "No guide page nope.md. Call read_guide with no path for the list of pages.");
}

// registerWith adds the five method names. Running get_code through BridgeMethods::run turns its
// thrown Error into a failed Result with the same message, delivered to the callback before run
// returns.
TEST(BridgeMethods, TheFiveAreRegistered) {
  World w;
  tools::BridgeMethods methods;
  w.tools.registerWith(methods);
  for (const char* name : {"get_workspace", "set_theme", "get_code", "save", "read_guide"})
    EXPECT_TRUE(methods.has(name)) << name;
  std::optional<Result<Value>> outcome;
  methods.run("get_code", Value::object({{"ids", Value::array({})}}),
              [&](Result<Value> r) { outcome = std::move(r); });
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(),
            "get_code needs ids: layer ids or readable paths, or [\"document\"].");
}

}  // namespace
}  // namespace vexa
