/*
 * Tests the version history of saved design documents end to end. The setup is an editor with the
 * real design-file codec, an in-memory disk for design files, and the host's history store writing
 * into a temporary folder. A settable clock and fake timers control time. A save that changes the
 * document records a version through the shell's history hook, and versions are listed newest
 * first with time, size and maker. The tests also cover restoring as one undo step, a missing
 * stored blob, versions labelled for an agent, reloads, the remembered view, store failures,
 * copies that carry their history, and the list's texts.
 */
#include <gtest/gtest.h>

#include "document/vexa_file/version_history.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/history/history.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell_test_support.h"
#include "editor/tools/tools.h"
#include "host/host_test_support.h"
#include "host/stores/history/history.h"

namespace vexa {
namespace {

using test::FakeTimers;
using versions::DocumentHistory;

// A fixed start makes recorded times exact: after two 1000 ms steps a version's time is kStart +
// 2000.
constexpr double kStart = 1'760'000'000'000;  // milliseconds since 1970

Value screen(const char* uid, const char* name) {
  return Value::object({{"uid", uid}, {"type", "frame"}, {"name", name}, {"width", 100.0}});
}

Value design(std::initializer_list<Value> screens) {
  return Value::object({{"version", "3.0"}, {"children", Value(Array(screens))}});
}

// The shell's history hook, pointing at the history once it exists.
class Forward final : public VersionHistory {
 public:
  // Null until start() builds the history; the editor receives &forward before that, so a version
  // recorded in between is dropped instead of being passed on.
  VersionHistory* target = nullptr;
  void recordVersion(const std::string& path, const Value& doc, const Libraries* libs) override {
    if (target) target->recordVersion(path, doc, libs);
  }
};

// An editor with the real design-file codec and the host's real history
// store in a temporary folder; the disk of the design files is in memory.
struct World {
  test::TempDir dir;
  FakeTimers timers;
  test::ScriptedDialogs dialogs;
  VexaFileCodec codec;
  MemoryStorage storage;
  Forward forward;
  test::FakeHost host;
  double clock = kStart;
  std::vector<std::string> logged;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<DocumentHistory> history;

  // A non-empty appData replaces dir/app as the history store's folder. The log_line command
  // collects whatever the code logs, so tests can assert on it.
  explicit World(std::string appData = "") {
    history::addCommands(host.commands, appData.empty() ? dir / "app" : appData);
    host.commands.add(
        {"log_line", {{"line", ArgType::String}}, Runs::Main, [this](const Request& r) -> Reply {
           logged.push_back(r.args["line"].asString());
           return Value::null();
         }});
    start();
  }
  // A fresh editor and history over the same disk and store, as at a restart.
  void start() {
    // The history is built over *editor, so it is destroyed first; forward.target is pointed at
    // the new history only after both exist.
    history.reset();
    editor.reset();
    editor = std::make_unique<Editor>(
        ShellServices{host.commands, timers, dialogs, codec, storage, &forward});
    history = std::make_unique<DocumentHistory>(*editor, host.commands, codec.files(), timers,
                                                versions::commandStore(host.commands),
                                                [this] { return clock; });
    forward.target = history.get();
  }
  // The active document saved under `path` (asked for when it has none).
  void save(const std::string& path = "/d/a.vexa") {
    // The scripted save path is only consulted when the tab has no file yet; later saves reuse the
    // file path.
    if (!editor->active().filePath) dialogs.savePaths = {path};
    ASSERT_EQ(editor->save(), SaveOutcome::Saved);
  }
  // An edit of the active document: its screens replaced, its id kept.
  void change(std::initializer_list<Value> screens) {
    // with() replaces only "children", so the documentId and other fields survive the edit.
    editor->commit(editor->active().doc.with("children", Value(Array(screens))));
  }
  std::vector<int> numbers() {
    std::vector<int> out;
    // In list order, which is newest first.
    for (const auto& v : history->versions(editor->active())) out.push_back(v.n);
    return out;
  }
};

// The second save changes nothing and adds no version. The clock steps put version 2 at kStart +
// 2000.
TEST(DocumentHistory, EverySaveThatChangesSomethingIsAVersion) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  w.clock += 1000;
  w.save();  // nothing changed: no version
  EXPECT_EQ(w.numbers(), (std::vector<int>{1}));
  w.change({screen("aaaaaaaa00000001", "Start")});
  w.clock += 1000;
  w.save();
  auto listed = w.history->versions(w.editor->active());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].n, 2);  // newest first
  EXPECT_EQ(listed[0].time, kStart + 2000);
  EXPECT_EQ(versions::whoMade(listed[0]), "You");
  EXPECT_GT(listed[0].bytes, 0);
  // If anything was logged, the first logged line is shown.
  EXPECT_TRUE(w.logged.empty()) << w.logged[0];
}

// restore(1) puts version 1's screens back but keeps the current documentId and marks the tab
// dirty. A single undo labelled "Restore version 1" returns to the two-screen document. An unknown
// number yields an error message instead.
TEST(DocumentHistory, RestoringIsOneUndoStep) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  w.change({screen("aaaaaaaa00000001", "Home"), screen("aaaaaaaa00000002", "Two")});
  w.clock += 1000;
  w.save();
  const Value second = w.editor->active().doc;

  ASSERT_TRUE(w.history->restore(1));
  EXPECT_EQ(w.editor->active().doc["children"].asArray().size(), 1u);
  EXPECT_EQ(w.editor->active().doc["children"][0]["name"].asString(), "Home");
  EXPECT_EQ(w.editor->active().doc["documentId"], second["documentId"]);
  EXPECT_TRUE(w.editor->active().dirty);
  EXPECT_EQ(w.editor->undoLabel(), "Restore version 1");
  ASSERT_TRUE(w.editor->undo());
  EXPECT_EQ(w.editor->active().doc["children"].asArray().size(), 2u);

  EXPECT_EQ(w.history->restore(7).error(), "There is no version 7.");
}

TEST(DocumentHistory, AVersionWithAMissingBlobCannotBeRestored) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  const std::string id = w.editor->active().doc["documentId"].asString();
  // The version log maps each stored file path to a content hash; document.xml's blob is deleted
  // under app/history/<id>/blobs/, so restoring must fail, name the file and leave the document
  // untouched.
  file::VersionLog log = w.history->rules().log(id);
  std::string hash;
  for (const auto& [path, h] : log.versions[0].files)
    if (path == "document.xml") hash = h;
  std::filesystem::remove(w.dir / ("app/history/" + id + "/blobs/" + hash));
  const Value before = w.editor->active().doc;
  EXPECT_EQ(w.history->restore(1).error(), "Version 1 is missing document.xml");
  EXPECT_EQ(w.editor->active().doc, before);
}

TEST(DocumentHistory, AnAgentsVersionCarriesItsLabel) {
  World w;
  std::vector<std::function<void()>> due;
  // The scheduler queues tasks in due instead of waiting. executed() for the document's URI
  // schedules one task, and running it after 30000 ms records a version labelled with the agent.
  tools::AgentVersionTimer timer([&](int, std::function<void()> task) {
    due.push_back(std::move(task));
    return std::function<void()>([] {});
  });
  w.history->followAgents(timer);
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  w.change({screen("aaaaaaaa00000001", "Agent's")});
  timer.executed(documentUri(w.editor->active()));
  w.clock += 30000;
  ASSERT_EQ(due.size(), 1u);
  due[0]();
  auto listed = w.history->versions(w.editor->active());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].agent, "MCP agent");
  EXPECT_EQ(versions::whoMade(listed[0]), "MCP agent");
  // An unsaved document has no history to add to.
  w.editor->newDocument();
  // After newDocument the active tab has no file, so there is no history to add to and the call
  // returns false.
  EXPECT_FALSE(w.history->recordAgentVersion("", "MCP agent"));
}

TEST(DocumentHistory, AReloadKeepsTheEditsItReplacesAsAVersion) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  w.change({screen("aaaaaaaa00000001", "Unsaved edit")});
  w.clock += 1000;
  // The reload drops the unsaved edit from the tab, but the history first records it: the newest
  // version still holds "Unsaved edit".
  w.editor->reloadFromDisk();
  auto listed = w.history->versions(w.editor->active());
  ASSERT_EQ(listed.size(), 2u);
  auto kept = w.history->versionDocument(w.editor->active(), listed[0].n);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ((*kept)["children"][0]["name"].asString(), "Unsaved edit");
}

TEST(DocumentHistory, TheViewIsKeptASecondAfterItsLastChangeAndComesBack) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  const std::string id = w.editor->active().doc["documentId"].asString();
  // The view is stored only after 1000 ms without a change. It changes at 0 and 500, so at 1400
  // (900 ms after the last change) nothing is stored. At 1600 the store holds zoom 3, and
  // reopening after a restart brings it back.
  w.editor->setView(View{2, Point{-40, 15}});
  w.timers.advance(500);
  w.editor->setView(View{3, Point{-40, 15}});
  w.timers.advance(900);
  EXPECT_FALSE(w.history->rules().view(id));  // still changing
  w.timers.advance(200);
  auto kept = w.history->rules().view(id);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->zoom, 3);
  EXPECT_EQ(kept->panX, -40);

  w.start();
  ASSERT_TRUE(w.editor->openFile("/d/a.vexa"));
  EXPECT_EQ(w.editor->active().view, (View{3, Point{-40, 15}}));
}

TEST(DocumentHistory, AFailingStoreIsLoggedAndTheSaveStillHappens) {
  // This folder cannot be created, so the history store fails; the design file is still written
  // and the failure is logged.
  World w("/proc/no-such-folder/app");
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  EXPECT_TRUE(w.host.disk.count("/d/a.vexa"));
  ASSERT_FALSE(w.logged.empty());
  EXPECT_EQ(w.logged.back(), "History: could not record a version");
}

TEST(DocumentHistory, ACopyWithItsHistoryIsWrittenAndSaysSo) {
  World w;
  w.editor->commit(design({screen("aaaaaaaa00000001", "Home")}));
  w.save();
  // The copy's bytes contain a history/log.xml entry while the tab keeps its own path. A failed
  // write gives false and a failure toast, and a .json target is refused.
  ASSERT_TRUE(w.history->saveCopyWithHistory("/d/copy.vexa"));
  EXPECT_EQ(w.editor->toast()->text, "Saved a copy with its history");
  const std::string& bytes = w.host.disk["/d/copy.vexa"].bytes;
  EXPECT_NE(bytes.find("history/log.xml"), std::string::npos);
  // The tab stays on its own file.
  EXPECT_EQ(w.editor->active().filePath, "/d/a.vexa");
  w.host.writeFailure = "Permission denied";
  EXPECT_FALSE(w.history->saveCopyWithHistory("/d/copy2.vexa"));
  EXPECT_EQ(w.editor->toast()->text, "Could not save the copy");
  EXPECT_FALSE(w.history->saveCopyWithHistory("/d/copy.json"));
}

TEST(DocumentHistory, TextsOfTheList) {
  struct Case {
    double ms;
    const char* text;
  } ages[] = {{0, "just now"},         {9999, "just now"},   {10000, "10 s ago"},
              {59999, "59 s ago"},     {60000, "1 min ago"}, {90000, "2 min ago"},
              {3599999, "60 min ago"}, {3600000, "1 h ago"}, {5400000, "2 h ago"},
              {86400000, "1 d ago"}};
  for (const Case& c : ages) EXPECT_EQ(versions::ageText(c.ms), c.text) << c.ms;
  EXPECT_EQ(versions::sizeText(512), "512 B");
  EXPECT_EQ(versions::sizeText(1536), "1.5 KB");
  EXPECT_EQ(versions::sizeText(5 * 1024 * 1024), "5 MB");
  versions::VersionEntry named{3, 0, "", "ana", "Launch", 0};
  EXPECT_EQ(versions::whoMade(named), "ana");
}

}  // namespace
}  // namespace vexa
