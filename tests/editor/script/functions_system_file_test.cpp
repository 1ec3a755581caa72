// MoveDesignSystemToFile: the design system moved into a library file beside
// the document, its refusals, and the runner writing the file before the
// commit.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

constexpr const char* kFolder = "/work/designs";
// The document's path, which the library file is placed beside.
constexpr const char* kPath = "/work/designs/App.vexa";
// Where the library file is expected: the document's folder plus the default name "Design system"
// and ".vexa".
constexpr const char* kLibraryPath = "/work/designs/Design system.vexa";

// Files the runner writes, kept in memory; a write can be made to fail or to
// land elsewhere.
struct MemoryDesignFiles : DesignFiles {
  // Each document the runner wrote, keyed by the path it asked for.
  std::map<std::string, Value> written;
  // How many libraries were passed along with each write.
  std::map<std::string, std::size_t> libraryCount;
  // Paths that exists() reports as already on disk.
  std::set<std::string> present;
  std::optional<std::string> landsAt;  // the host answers another path
  // When set, write reports a failure and records nothing, so written stays empty.
  bool fails = false;
  bool exists(const std::string& path) override { return present.count(path) > 0; }
  Result<std::string> write(const Value& document, const Libraries& libraries,
                            const std::string& path) override {
    if (fails) return fail("the disk is full");
    written[path] = document;
    libraryCount[path] = libraries.size();
    // Returns the path the file was written to; the tests treat an answer other than the requested
    // path as a failed write.
    return landsAt ? *landsAt : path;
  }
};

// A screen bound to the system's colour and spacing, a text bound to copy,
// and a card gap bound to spacing through a variable of its own. The themes:
// mode (used by the primary colour only) and density (used by nothing).
Value systemDocument() {
  // accent and card.gap only point at other variables, and space.2 points at unit, so a move has
  // to follow these references to find everything that belongs together.
  return parse(R"({"version":"3.0",
    "pages":[{"id":"screens","name":"Screens"},{"id":"design-system","name":"Design system"}],
    "variables":{
      "color.primary":{"type":"color","value":[{"value":"#2563eb"},
                                                {"value":"#60a5fa","theme":{"mode":"dark"}}]},
      "accent":{"type":"color","value":"$color.primary"},
      "space.1":{"type":"number","value":8},
      "space.2":{"type":"number","value":"$unit"},
      "unit":{"type":"number","value":16},
      "card.gap":{"type":"number","value":"$space.1"},
      "copy.title":{"type":"string","value":"Welcome"}},
    "themes":{"mode":["light","dark"],"density":["compact","cozy"]},
    "children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","page":"screens",
     "x":0,"y":0,"width":390,"height":844,"fill":"$accent","layout":"vertical","gap":"$space.1",
     "children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"$copy.title",
       "fill":"$color.primary","fontSize":24},
      {"uid":"cccccccccccccccc","id":"card","type":"frame","name":"Card","gap":"$card.gap",
       "padding":"$space.2"}]}]})");
}

// A script world whose runner can write library files into `files`, and whose open tab has a path
// on disk, so the move knows where the library goes.
struct MoveWorld : ScriptWorld {
  MemoryDesignFiles files;
  explicit MoveWorld(const Value& doc = systemDocument(), const char* path = kPath,
                     std::shared_ptr<const Libraries> libraries = nullptr)
      : ScriptWorld(doc, options()) {
    // Opens the document as the active tab with its path and libraries, so `path` decides where
    // the library is written and whether the document counts as saved.
    editor->openDocument({doc, std::string(path), std::move(libraries), false, "App"});
  }
  RunnerOptions options() {
    RunnerOptions o;
    o.designFiles = &files;
    return o;
  }
};

TEST(SystemFileFunction, MovesTheSystemIntoALinkedLibrary) {
  MoveWorld w;
  // The sheet must exist before the move, so the move has a sheet to take into the library.
  ASSERT_TRUE(w.run("ShowDesignSystem()")["ok"].asBool());
  std::string sheet;
  // Finds the sheet's uid among the top-level layers by name, to check later that the same layer
  // arrives in the library.
  for (const Value& top : w.doc()["children"].asArray())
    if (top["name"].asString() == "Design system") sheet = top["uid"].asString();
  ASSERT_FALSE(sheet.empty());
  // Used to check that the whole move, including the sheet's deletion and the variable rewrites,
  // becomes a single undo step.
  std::size_t stepsBefore = w.undoSteps();

  Value r = w.run("Print(MoveDesignSystemToFile())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  // The function returns the library's absolute path.
  EXPECT_EQ(r["printed"][0].asString(), kLibraryPath);
  // The five moved variables are color.primary, accent, space.1, space.2 and unit: the system's
  // values plus unit, which space.2 refers to.
  EXPECT_EQ(replyBody(r), "Deleted design-system \"Design system\" (" + sheet +
                              "): it is now in Design system.vexa\n"
                              "Moved 5 design-system variables to Design system.vexa, linked as "
                              "\"ds\"\nPrinted:\n" +
                              kLibraryPath);
  EXPECT_EQ(w.undoSteps(), stepsBefore + 1) << "one undo step";

  // This document: the rest of its variables, references to the library,
  // the link, the axes still used, the sheet's page gone.
  const Value& doc = w.doc();
  // copy.title stays because it is a string, not a system value; card.gap stays but now points
  // into the library through the alias.
  EXPECT_EQ(toJson(doc["variables"]), R"({"card.gap":{"type":"number","value":"$ds:space.1"},)"
                                      R"("copy.title":{"type":"string","value":"Welcome"}})");
  // The import is stored relative to the document, as "./" plus the file name.
  EXPECT_EQ(toJson(doc["imports"]), R"({"ds":"./Design system.vexa"})");
  // density was never used and mode is used only by color.primary, which moved, so no axis is left
  // in this file.
  EXPECT_FALSE(doc.has("themes")) << "no remaining variable uses mode or density";
  const Value& home = doc["children"][0];
  // References to moved variables get the alias prefix; references to variables that stayed, such
  // as copy.title and card.gap, are left as they were.
  EXPECT_EQ(home["fill"].asString(), "$ds:accent");
  EXPECT_EQ(home["gap"].asString(), "$ds:space.1");
  EXPECT_EQ(home["children"][0]["content"].asString(), "$copy.title");
  EXPECT_EQ(home["children"][0]["fill"].asString(), "$ds:color.primary");
  EXPECT_EQ(home["children"][1]["gap"].asString(), "$card.gap");
  EXPECT_EQ(home["children"][1]["padding"].asString(), "$ds:space.2");
  // Only the Home screen is left; the sheet is gone from this document.
  EXPECT_EQ(doc["children"].size(), 1u);
  // The design-system page goes with its sheet, and the screens page stays.
  EXPECT_EQ(toJson(doc["pages"]), R"([{"id":"screens","name":"Screens"}])");

  // The library file: the moved variables as they were, the axis they use,
  // the sheet.
  ASSERT_EQ(w.files.written.count(kLibraryPath), 1u);
  const Value& library = w.files.written[kLibraryPath];
  std::string names;
  for (const auto& [name, v] : library["variables"].asObject()) names += name + " ";
  // The names come out in the document's original order.
  EXPECT_EQ(names, "color.primary accent space.1 space.2 unit ");
  // unit moved along with space.2, so the reference between them stays unprefixed inside the
  // library.
  EXPECT_EQ(library["variables"]["space.2"]["value"].asString(), "$unit");
  // Only the axis used by a moved variable goes with it, so density is not copied.
  EXPECT_EQ(toJson(library["themes"]), R"({"mode":["light","dark"]})");
  ASSERT_EQ(library["children"].size(), 1u);
  EXPECT_EQ(library["children"][0]["uid"].asString(), sheet);
  // The sheet keeps its uid but loses its page, since the library has no page list.
  EXPECT_FALSE(library["children"][0].has("page"));

  // The tab links the library: its values resolve through the alias.
  ASSERT_TRUE(w.editor->active().libraries);
  ASSERT_TRUE(w.editor->active().libraries->find("ds"));
  Value read = w.run("Print(Get('home', { resolveVariables: true }).gap)");
  ASSERT_TRUE(read["ok"].asBool()) << read["message"].asString();
  // gap is $ds:space.1, resolved through the linked library to space.1's value of 8.
  EXPECT_EQ(read["printed"][0].asString(), "8");
}

TEST(SystemFileFunction, RefusesWhatCannotBeMoved) {
  // Builds the system document with an imports table, to test alias and file clashes.
  auto linked = [](const char* imports) {
    return systemDocument().with("imports", parse(imports));
  };
  struct Case {
    const char* script;
    Value doc;
    const char* path;
    std::string error;
  } cases[] = {
      {"MoveDesignSystemToFile(); MoveDesignSystemToFile('Other')", systemDocument(), kPath,
       "call it once per script."},
      {"MoveDesignSystemToFile()", systemDocument(), "/work/designs/App.fig",
       "Save this file first: the design system file goes next to it."},
      {"MoveDesignSystemToFile('')", systemDocument(), kPath,
       "\"\" is not a file name. Give a plain name, e.g. \"Design system\"."},
      {"MoveDesignSystemToFile('.tokens')", systemDocument(), kPath,
       "\".tokens\" is not a file name. Give a plain name, e.g. \"Design system\"."},
      {"MoveDesignSystemToFile('../up')", systemDocument(), kPath,
       "\"../up\" is not a file name. Give a plain name, e.g. \"Design system\"."},
      {"MoveDesignSystemToFile('a:b')", systemDocument(), kPath,
       "\"a:b\" is not a file name. Give a plain name, e.g. \"Design system\"."},
      {"MoveDesignSystemToFile('Tokens', 'my lib')", systemDocument(), kPath,
       "alias \"my lib\" may use only letters, digits, \"-\" and \"_\"."},
      {"MoveDesignSystemToFile('App')", systemDocument(), kPath,
       "the design system file cannot be this file."},
      {"MoveDesignSystemToFile()", linked(R"({"ds":"./Brand.vexa"})"), kPath,
       "alias \"ds\" already links ./Brand.vexa. Pass another alias."},
      {"MoveDesignSystemToFile()", linked(R"({"tokens":"Design system.vexa"})"), kPath,
       "Design system.vexa is already linked as \"tokens\". Call "
       "MoveDesignSystemToFile(\"Design system\", \"tokens\")."},
      {"MoveDesignSystemToFile()", linked(R"({"ds":"./Design system.vexa"})"), kPath,
       "Design system.vexa is linked but did not load. Check the file, then try again."},
      {"MoveDesignSystemToFile()",
       parse(R"({"version":"3.0","variables":{"copy":{"type":"string","value":"Hi"}},
                 "children":[]})"),
       kPath,
       "this file has no design-system variables (colours, spacing, type, radii, weights, fonts, "
       "shadows, icon sizes) to move."},
  };
  // Each case opens its own world, so a document or path given by one case does not leak into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MoveWorld w(c.doc, c.path);
    // Every refusal carries the function's name as a prefix.
    EXPECT_EQ(w.failure(c.script), "MoveDesignSystemToFile: " + c.error);
    // Every refusal happens before any file is written.
    EXPECT_TRUE(w.files.written.empty());
  }
}

TEST(SystemFileFunction, TheFileIsWrittenBeforeTheCommitOrNothingChanges) {
  struct Case {
    const char* name;
    // Sets up the fake file store before the run: a file already on disk, a failing write, or a
    // write that lands elsewhere.
    std::function<void(MemoryDesignFiles&)> arrange;
    // When true, the runner is replaced by one with no design-file access.
    bool noFiles;
    std::string error;
  } cases[] = {
      {"a file is there", [](MemoryDesignFiles& f) { f.present.insert(kLibraryPath); }, false,
       std::string("MoveDesignSystemToFile: ") + kLibraryPath +
           " already exists and is not linked to this file. Give another name; nothing was "
           "changed."},
      {"the write fails", [](MemoryDesignFiles& f) { f.fails = true; }, false,
       std::string("MoveDesignSystemToFile: could not write ") + kLibraryPath +
           "; nothing was changed."},
      {"the write lands elsewhere",
       [](MemoryDesignFiles& f) { f.landsAt = "/work/designs/Design system (1).vexa"; }, false,
       std::string("MoveDesignSystemToFile: could not write ") + kLibraryPath +
           "; nothing was changed."},
      {"no file access", [](MemoryDesignFiles&) {}, true,
       "MoveDesignSystemToFile: this build cannot write files."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held in an optional and built with emplace, so the world is constructed in place.
    std::optional<MoveWorld> w;
    w.emplace();
    c.arrange(w->files);
    if (c.noFiles) {
      // A runner without file access over the same document.
      w->runner = std::make_unique<ScriptRunner>(*w->editor, [&] {
        RunnerOptions o;
        o.checks = w->quiet.get();
        o.yieldBetweenCaptures = false;
        return o;
      }());
    }
    // Each error reports that nothing changed, and the check below confirms that no "ds" link was
    // added.
    EXPECT_EQ(w->failure("MoveDesignSystemToFile()"), c.error);
    EXPECT_FALSE(w->editor->active().libraries && w->editor->active().libraries->find("ds"));
  }
}

// With "ds" already linked and loaded, the existing file counts as this document's own library, so
// writing over it is allowed.
TEST(SystemFileFunction, ALinkedLibraryTakesMoreOfTheSystem) {
  // The library is linked and loaded: the file there may be written again,
  // and what it held stays.
  auto libraries = std::make_shared<Libraries>();
  libraries->set("ds", parse(R"({"version":"3.0","children":[],
    "variables":{"radius.1":{"type":"number","value":4}}})"));
  MoveWorld w(systemDocument().with("imports", parse(R"({"ds":"./Design system.vexa"})")), kPath,
              libraries);
  // The file exists on disk, but unlike the "a file is there" case it is linked, so the move does
  // not refuse it.
  w.files.present.insert(kLibraryPath);
  Value r = w.run("MoveDesignSystemToFile()");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string names;
  for (const auto& [name, v] : w.files.written[kLibraryPath]["variables"].asObject())
    names += name + " ";
  // What the library already held comes first, followed by the moved variables in document order.
  EXPECT_EQ(names, "radius.1 color.primary accent space.1 space.2 unit ");
  // The existing link is reused, so the imports table is unchanged.
  EXPECT_EQ(toJson(w.doc()["imports"]), R"({"ds":"./Design system.vexa"})");
}

}  // namespace
}  // namespace vexa::script
