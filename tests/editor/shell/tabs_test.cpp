/*
 * Tests for tab handling: creating and replacing tabs, naming, switching, moving, closing and
 * reopening them, repairing self-containing components on open, finding tabs by reference, and
 * telling the host about dirty state. Ids are issued as tab-1, tab-2 and so on in creation order,
 * and the tests expect them to keep counting up after closes. names() flattens the tab strip into
 * "id:name" strings, so a whole strip can be compared at once.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;

std::vector<std::string> names(const Editor& e) {
  std::vector<std::string> out;
  for (const Tab& t : e.tabs()) out.push_back(t.id + ":" + t.name);
  return out;
}

TEST(Tabs, StartWithOneEmptyUntitledTab) {
  ShellWorld w;
  ASSERT_EQ(w.editor->tabs().size(), 1u);
  EXPECT_EQ(w.editor->active().id, "tab-1");
  EXPECT_EQ(w.editor->active().name, "Untitled");
  EXPECT_FALSE(w.editor->active().filePath);
  EXPECT_EQ(w.editor->title(), "Untitled — Vexa");
}

TEST(Tabs, OpeningReplacesTheEmptyUntitledTabOnly) {
  ShellWorld w;
  // The empty, clean untitled tab is replaced in place and keeps the id tab-1.
  w.editor->openFile(w.file("/d/home.vexa"));
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-1:home"}));
  w.editor->openFile(w.file("/d/settings.vexa"));
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-1:home", "tab-2:settings"}));
  EXPECT_EQ(w.editor->activeTabId(), "tab-2");
}

TEST(Tabs, AnUntitledTabWithContentOrEditsIsNotReplaced) {
  ShellWorld w;
  // Committed content keeps the untitled tab, so the file opens in a new tab-2.
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  w.editor->openFile(w.file("/d/home.vexa"));
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-1:Untitled", "tab-2:home"}));

  ShellWorld v;
  // A document opened with content and a name but no path is also kept, even without edits.
  v.editor->openDocument({docWith({"aaaaaaaa00000001"}), std::nullopt, nullptr, false, "Sketch"});
  v.editor->openFile(v.file("/d/home.vexa"));
  EXPECT_EQ(names(*v.editor), (std::vector<std::string>{"tab-1:Sketch", "tab-2:home"}));
}

TEST(Tabs, NamesClashGetANumber) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/app.vexa"));
  w.editor->openFile(w.file("/b/app.vexa"));
  // Clashing names get " 2", " 3" in opening order; the folder is not shown.
  w.editor->openFile(w.file("/c/app.vexa"));
  EXPECT_EQ(names(*w.editor),
            (std::vector<std::string>{"tab-1:app", "tab-2:app 2", "tab-3:app 3"}));
}

TEST(Tabs, OpeningAnOpenFileActivatesItsTab) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/one.vexa"));
  w.editor->openFile(w.file("/a/two.vexa"));
  // An already-open path activates its tab and adds none.
  w.editor->openFile("/a/one.vexa");
  EXPECT_EQ(w.editor->tabs().size(), 2u);
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");
  // The host handing over the same file does too.
  w.editor->openHandedFile(
      Value::object({{"path", "/a/two.vexa"}, {"content", test::base64("{}")}}));
  EXPECT_EQ(w.editor->tabs().size(), 2u);
  EXPECT_EQ(w.editor->activeTabId(), "tab-2");
}

TEST(Tabs, UnreadableFilesAreToldAndOpenNothing) {
  ShellWorld w;
  // read_file answers null for a missing path, which gives the "cannot be read" toast.
  EXPECT_FALSE(w.editor->openFile("/gone/away.vexa"));
  ASSERT_TRUE(w.editor->toast());
  EXPECT_EQ(
      w.editor->toast()->text,
      "away.vexa cannot be read. It may have moved, or Vexa may not have permission to open it.");
  w.host.writeFile("/d/broken.vexa", "{nope");
  EXPECT_FALSE(w.editor->openFile("/d/broken.vexa"));
  EXPECT_EQ(w.editor->toast()->text, "Could not open broken.vexa: not a design file");
  EXPECT_EQ(w.editor->tabs().size(), 1u);
  EXPECT_FALSE(w.editor->active().filePath);
}

TEST(Tabs, SwitchMoveAndCycle) {
  ShellWorld w;
  for (const char* p : {"/a/1.vexa", "/a/2.vexa", "/a/3.vexa"}) w.editor->openFile(w.file(p));
  w.editor->switchTab("tab-1");
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");
  // Previous from the first tab wraps to the last, and Next from the last wraps back to the first.
  w.editor->cycleTab(Direction::Previous);
  EXPECT_EQ(w.editor->activeTabId(), "tab-3");
  w.editor->cycleTab(Direction::Next);
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");
  // An index past the end puts the tab last.
  w.editor->moveTab("tab-1", 99);
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-2:2", "tab-3:3", "tab-1:1"}));
  w.editor->moveTab("tab-1", 0);
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-1:1", "tab-2:2", "tab-3:3"}));
  // An unknown id is ignored, and the active tab stays.
  w.editor->switchTab("tab-99");
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");
}

TEST(Tabs, ClosingActivatesTheNextTabAndTheLastLeavesANewUntitled) {
  ShellWorld w;
  for (const char* p : {"/a/1.vexa", "/a/2.vexa", "/a/3.vexa"}) w.editor->openFile(w.file(p));
  w.editor->switchTab("tab-2");
  // Closing the active tab activates its right neighbour; when there is none, the last remaining
  // tab is activated.
  EXPECT_TRUE(w.editor->closeTab("tab-2"));
  EXPECT_EQ(w.editor->activeTabId(), "tab-3");  // the tab to its right
  EXPECT_TRUE(w.editor->closeTab("tab-3"));
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");  // else the last
  EXPECT_TRUE(w.editor->closeTab("tab-1"));
  // Closing the only tab leaves a new Untitled tab with the next id, tab-4.
  EXPECT_EQ(names(*w.editor), (std::vector<std::string>{"tab-4:Untitled"}));
  // Closing an inactive tab leaves the active one alone.
  w.editor->openFile(w.file("/a/5.vexa"));
  w.editor->newDocument();
  w.editor->switchTab("tab-4");
  w.editor->closeTab("tab-5");
  EXPECT_EQ(w.editor->activeTabId(), "tab-4");
}

TEST(Tabs, ReopenBringsBackTheLastThreeClosedTabs) {
  ShellWorld w;
  for (const char* p : {"/a/1.vexa", "/a/2.vexa", "/a/3.vexa", "/a/4.vexa"})
    w.editor->openFile(w.file(p));
  w.editor->newDocument();  // empty and clean: not worth reopening
  // tab-5 is empty and clean, so it is not remembered. Only the three most recent closes are kept,
  // newest first: 4, 3, 2.
  for (const char* id : {"tab-5", "tab-1", "tab-2", "tab-3", "tab-4"}) w.editor->closeTab(id);
  ASSERT_EQ(w.editor->closedTabs().size(), 3u);
  EXPECT_EQ(w.editor->closedTabs()[0].name, "4");
  // reload is set because the tab had a file, so reopening reads it from disk again.
  EXPECT_TRUE(w.editor->closedTabs()[0].reload);
  // A saved file is read again: a change made on disk meanwhile is what comes back.
  w.file("/a/4.vexa", docWith({"bbbbbbbb00000002"}));
  EXPECT_TRUE(w.editor->reopenClosedTab());
  EXPECT_EQ(w.editor->active().filePath, "/a/4.vexa");
  EXPECT_EQ(w.editor->active().doc["children"][0]["uid"].asString(), "bbbbbbbb00000002");
  // A closed tab whose file is open again just activates it.
  w.editor->openFile("/a/3.vexa");
  w.editor->switchTab(w.editor->tabs().front().id);
  std::size_t open = w.editor->tabs().size();
  // The next entry, /a/3.vexa, is already open, so its tab is activated and the count stays the
  // same.
  EXPECT_TRUE(w.editor->reopenClosedTab());
  EXPECT_EQ(w.editor->tabs().size(), open);
  EXPECT_EQ(w.editor->active().filePath, "/a/3.vexa");
  // A file that is gone is told.
  w.host.disk.erase("/a/2.vexa");
  // The last entry's file is gone, so reopening fails with a toast. The list is then empty, so the
  // next call also returns false.
  EXPECT_FALSE(w.editor->reopenClosedTab());
  EXPECT_EQ(w.editor->toast()->text, "2 is gone or cannot be read");
  EXPECT_FALSE(w.editor->reopenClosedTab());
}

TEST(Tabs, ReopeningAnUnsavedTabBringsItsEditsBack) {
  ShellWorld w;
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  w.editor->newDocument();
  w.dialogs.answers = {UnsavedAnswer::DontSave};
  EXPECT_TRUE(w.editor->closeTab("tab-1"));
  // An untitled tab closed with DontSave is kept with its document. It comes back dirty, under its
  // old name, with the new id tab-3.
  EXPECT_TRUE(w.editor->reopenClosedTab());
  EXPECT_EQ(w.editor->active().doc["children"].size(), 1u);
  EXPECT_TRUE(w.editor->active().dirty);
  EXPECT_EQ(w.editor->active().name, "Untitled");  // tab-2 is "Untitled 2"
  EXPECT_EQ(w.editor->active().id, "tab-3");
}

TEST(Tabs, AComponentThatContainsItselfIsRepairedOnOpen) {
  ShellWorld w;
  // Card's only child is an instance whose "of" names Card itself.
  Value loop = Value::object(
      {{"uid", "aaaaaaaa00000001"},
       {"type", "frame"},
       {"name", "Card"},
       {"component", true},
       {"children",
        Value::array({Value::object(
            {{"uid", "aaaaaaaa00000002"}, {"type", "instance"}, {"of", "aaaaaaaa00000001"}})})}});
  Value doc = Value::object({{"version", "3.0"}, {"children", Value::array({loop})}});
  w.editor->openFile(w.file("/a/loop.vexa", doc));
  ASSERT_TRUE(w.editor->toast());
  const std::string& notice = w.editor->toast()->text;
  // rfind at position 0 is a prefix check on the notice.
  EXPECT_EQ(notice.rfind("Removed a component that contained itself: ", 0), 0u) << notice;
  EXPECT_NE(notice.find(" Save to keep the fix."), std::string::npos) << notice;
  // The repair counts as an unsaved edit, so the tab is dirty until it is saved.
  EXPECT_TRUE(w.editor->active().dirty);
  const Value& fixed = w.editor->active().doc["children"][0]["children"][0];
  EXPECT_EQ(fixed["type"].asString(), "frame");
  EXPECT_FALSE(fixed.has("of"));
}

TEST(Tabs, ReferencesFindTheirTabs) {
  ShellWorld w;
  w.editor->openDocument({docWith({"aaaaaaaa00000001"}), std::nullopt, nullptr, false, "Home"});
  std::string spaced = "/home/me/My Files/Ünïcode app.vexa";
  w.editor->openFile(w.file(spaced));
  w.editor->openFile(w.file("/home/me/app.vexa"));
  // The URI of tab-3's document, used below as one of the accepted reference forms.
  std::string saved = documentUri(*w.editor->findTab("tab-3"));
  std::string unicode = documentUri(*w.editor->findTab("tab-2"));
  struct Case {
    std::string reference;
    const char* tab;
  } cases[] = {
      {"vexa://tab/tab-1", "tab-1"},  {"  tab-1 ", "tab-1"}, {"Home", "tab-1"},  {saved, "tab-3"},
      {"/home/me/app.vexa", "tab-3"}, {"APP.VEXA", "tab-3"}, {unicode, "tab-2"}, {spaced, "tab-2"},
  };
  for (const auto& c : cases) {
    const Tab* found = w.editor->findByReference(c.reference);
    ASSERT_TRUE(found) << c.reference;
    EXPECT_EQ(found->id, c.tab) << c.reference;
  }
  EXPECT_FALSE(w.editor->findByReference("nothing"));
  EXPECT_FALSE(w.editor->activateByReference("vexa://tab/tab-9"));
  EXPECT_TRUE(w.editor->activateByReference("Home"));
  EXPECT_EQ(w.editor->activeTabId(), "tab-1");
}

TEST(Tabs, ReferencesPreferIdsThenPathsThenNames) {
  ShellWorld w;
  // tab-1 is named "tab-2", which clashes with the next tab's id.
  w.editor->openDocument({docWith({"aaaaaaaa00000001"}), std::nullopt, nullptr, false, "tab-2"});
  w.editor->openDocument({docWith({"aaaaaaaa00000001"}), std::nullopt, nullptr, false, "Other"});
  EXPECT_EQ(w.editor->findByReference("tab-2")->id, "tab-2");  // the id beats tab-1's name
}

TEST(Tabs, DirtyFlagReachesTheHostWhenTheSetOfDirtyTabsChanges) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/1.vexa"));
  w.editor->openFile(w.file("/a/2.vexa"));
  EXPECT_TRUE(w.host.dirtyCalls.empty());
  // tab-2 becoming dirty changes the set, so true is sent; the next commit leaves the set as it
  // was, and nothing is sent.
  w.editor->commit(docWith({"aaaaaaaa00000009"}));
  w.editor->commit(docWith({"aaaaaaaa00000008"}));  // same set: nothing sent
  w.editor->switchTab("tab-1");
  // The flag stays true, but the set of dirty tabs grows to include tab-1, so true is sent again.
  w.editor->commit(docWith({"aaaaaaaa00000007"}));
  EXPECT_EQ(w.host.dirtyCalls, (std::vector<bool>{true, true}));
  // The dirty mark " •" follows the tab name in the title.
  EXPECT_EQ(w.editor->title(), "1 • — Vexa");
  w.dialogs.answers = {UnsavedAnswer::DontSave, UnsavedAnswer::DontSave};
  w.editor->closeTab("tab-1");
  w.editor->closeTab("tab-2");
  // After tab-1 closes, tab-2 is still dirty but the set has changed, so true is sent; closing
  // tab-2 empties the set, and false is sent.
  EXPECT_EQ(w.host.dirtyCalls, (std::vector<bool>{true, true, true, false}));
}

}  // namespace
}  // namespace vexa
