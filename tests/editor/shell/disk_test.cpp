/*
 * Tests how the editor shell reacts when its open file is rewritten on disk from outside. A
 * ShellWorld supplies a fake host with an in-memory disk, fake timers and a history store. Each
 * DiskTest opens /a/x.vexa and commits a local "mine" document, leaving the tab dirty. The tests
 * then write a "theirs" document to the fake disk and trigger a check through checkDisk,
 * filesChanged, windowFocused or the timers. They inspect the disk bar, toasts, bytes on disk and
 * undo history: a dirty document gets a bar that waits for the user's choice, while a clean one is
 * reloaded at once.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;

// The who field marks which version a document is, so a test can tell whether the active or saved
// document is mine or theirs by reading it.
Value mine() {
  return docWith({"aaaaaaaa00000001", "aaaaaaaa00000002"}).with("who", "mine");
}
Value theirs() {
  return docWith({"bbbbbbbb00000001"}).with("who", "theirs");
}

struct DiskTest : ::testing::Test {
  ShellWorld w;
  // Opening and then committing leaves the tab dirty, which is the state in which an outside
  // change raises the bar instead of reloading.
  void SetUp() override {
    w.editor->openFile(w.file("/a/x.vexa"));
    w.editor->commit(mine());
  }
};

TEST_F(DiskTest, ARewriteUnderUnsavedEditsShowsTheBar) {
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  w.editor->checkDisk();
  // The document is dirty and the file changed, so checkDisk raises the bar instead of reloading.
  ASSERT_TRUE(w.editor->diskBar());
  EXPECT_EQ(w.editor->diskBar()->text,
            "x.vexa changed on disk. Your unsaved edits here are not saved until you choose.");
  // Raising the bar leaves the local document untouched.
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "mine");
  // The same change is not flagged twice.
  w.editor->keepMine();
  w.editor->checkDisk();
  EXPECT_FALSE(w.editor->diskBar());
}

TEST_F(DiskTest, KeepMineThenSaveOverwritesTheFile) {
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  // filesChanged with the watch name open-file is the host-event path into the same check.
  w.editor->filesChanged("open-file");
  ASSERT_TRUE(w.editor->diskBar());
  // Saving before choosing is refused.
  EXPECT_EQ(w.editor->save(), SaveOutcome::Failed);
  // The toast tells the user how to go on, and the disk still holds theirs.
  EXPECT_EQ(w.editor->toast()->text,
            "Not saved: the file changed on disk. Reload it or keep your version first.");
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["who"].asString(), "theirs");
  w.editor->keepMine();
  EXPECT_FALSE(w.editor->diskBar());
  // After keepMine the save goes through and overwrites the outside change.
  EXPECT_EQ(w.editor->save(), SaveOutcome::Saved);
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["who"].asString(), "mine");
}

TEST_F(DiskTest, ReloadCommitsTheFileAndUndoBringsTheEditsBack) {
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  // Focusing the window also triggers a disk check.
  w.editor->windowFocused();
  ASSERT_TRUE(w.editor->diskBar());
  // Reload replaces the document with the version on disk, clears dirty and announces the change
  // in a toast.
  w.editor->reloadFromDisk();
  EXPECT_FALSE(w.editor->diskBar());
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "theirs");
  EXPECT_FALSE(w.editor->active().dirty);
  EXPECT_EQ(w.editor->toast()->text, "Reloaded x.vexa: it changed on disk");
  // A version of the edits was kept before they were replaced.
  ASSERT_EQ(w.history.versions.size(), 1u);
  EXPECT_EQ(w.history.versions[0].first, "/a/x.vexa");
  EXPECT_EQ(w.history.versions[0].second["who"].asString(), "mine");
  // The reload was committed as an undoable step, so undo brings mine back and marks the tab dirty
  // again.
  EXPECT_TRUE(w.editor->undo());
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "mine");
  EXPECT_TRUE(w.editor->active().dirty);
}

TEST_F(DiskTest, TheSameBytesWithANewTimeShowNothing) {
  w.editor->save();
  std::string bytes = w.host.disk["/a/x.vexa"].bytes;
  w.editor->commit(mine().with("more", 1));
  // Writing back identical bytes gives the file a new modification time but the same content.
  w.host.writeFile("/a/x.vexa", bytes);
  // The check compares content as well as time, so equal bytes raise no bar.
  w.editor->checkDisk();
  EXPECT_FALSE(w.editor->diskBar());
  // The new time is remembered: the file is not read again next time.
  EXPECT_EQ(*w.editor->diskRecord("/a/x.vexa")->modifiedMs, w.host.disk["/a/x.vexa"].mtime);
  // No outside change was recorded, so the save is not refused.
  EXPECT_EQ(w.editor->save(), SaveOutcome::Saved);
}

TEST_F(DiskTest, ACleanDocumentIsReloadedAtOnce) {
  // Saving first makes the document clean.
  w.editor->save();
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  // A clean document has no edits to lose, so the check reloads without showing a bar.
  w.editor->checkDisk();
  EXPECT_FALSE(w.editor->diskBar());
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "theirs");
  EXPECT_EQ(w.editor->toast()->text, "Reloaded x.vexa: it changed on disk");
}

TEST_F(DiskTest, AutosaveDoesNotOverwriteAChangedFile) {
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  int before = w.host.writes;
  // Advancing 1400 ms runs the pending autosave for the dirty tab, which checks the disk first and
  // writes nothing.
  w.timers.advance(1400);
  EXPECT_EQ(w.host.writes, before);
  EXPECT_TRUE(w.editor->diskBar());  // the test armed the prompt
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["who"].asString(), "theirs");
}

TEST_F(DiskTest, TheActiveFileIsWatchedAndCheckedOnATimer) {
  ASSERT_FALSE(w.host.watchCalls.empty());
  // Opening the file registers a watch named open-file on its path.
  EXPECT_EQ(w.host.watchCalls.back(),
            (std::pair<std::string, std::vector<std::string>>{"open-file", {"/a/x.vexa"}}));
  w.editor->newDocument();
  // A new unsaved document has no path, so the watch list becomes empty.
  EXPECT_EQ(w.host.watchCalls.back(),
            (std::pair<std::string, std::vector<std::string>>{"open-file", {}}));
  // Back on tab-1, the test expects the timer to find the change within 30000 ms.
  w.editor->switchTab("tab-1");
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  w.timers.advance(30000);
  EXPECT_TRUE(w.editor->diskBar());
}

TEST_F(DiskTest, TheTimerLooksOnlyWhileTheWindowCanBeSeen) {
  w.editor->save();  // clean: no autosave looks at the file either
  // Hides the window, so the timer stops checking the disk.
  w.editor->setWindowVisible(false);
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  int looks = w.host.mtimeCalls;
  // Three periods of 30000 ms pass while the window is hidden.
  w.timers.advance(30000 * 3);
  EXPECT_EQ(w.host.mtimeCalls, looks);  // the file was not even looked at
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "mine");
  // Shown again: looked at at once, and the clean document reloaded.
  w.editor->setWindowVisible(true);
  EXPECT_GT(w.host.mtimeCalls, looks);
  EXPECT_EQ(w.editor->active().doc["who"].asString(), "theirs");
  looks = w.host.mtimeCalls;
  w.editor->setWindowVisible(true);  // no change, no second look
  EXPECT_EQ(w.host.mtimeCalls, looks);
  w.timers.advance(30000);  // visible: the timer looks again
  EXPECT_GT(w.host.mtimeCalls, looks);
  // The host's own events still count while it is hidden.
  w.editor->commit(mine());
  w.editor->setWindowVisible(false);
  // The body differs from the reloaded one, so the content counts as changed.
  w.host.writeFile("/a/x.vexa", toJson(theirs().with("again", true)));
  w.editor->filesChanged("open-file");
  EXPECT_TRUE(w.editor->diskBar());
}

TEST(DiskPolling, WithoutTheHostsWatchingTheFileIsCheckedEvery1500ms) {
  ShellWorld w;
  // With the host's watching turned off, the editor polls the file instead.
  w.host.watching = false;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(mine());
  w.editor->setWindowVisible(false);  // polling stands in for the watching, hidden or not
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  // One poll period of 1500 ms raises the bar even though the window is hidden.
  w.timers.advance(1500);
  EXPECT_TRUE(w.editor->diskBar());
}

TEST(DiskPolling, AChangeFlaggedOnAnotherTabWaitsForItsTab) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(mine());
  w.host.writeFile("/a/x.vexa", toJson(theirs()));
  w.editor->checkDisk();
  ASSERT_TRUE(w.editor->diskBar());
  // The new document becomes the active tab and the bar belongs to the file's tab, so no bar
  // shows.
  w.editor->newDocument();
  EXPECT_FALSE(w.editor->diskBar());
  // Returning to tab-1 shows the bar again, because the flag stayed with that tab.
  w.editor->switchTab("tab-1");
  EXPECT_TRUE(w.editor->diskBar());
}

}  // namespace
}  // namespace vexa
