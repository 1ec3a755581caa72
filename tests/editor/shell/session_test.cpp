/*
 * Tests for the session and recent-files lists kept in storage, and for files the host hands over.
 * The "vexa.session" key holds the paths of tabs that have files, in tab order, plus the active
 * path. That key is only written once restoreSession has run. restart() builds a fresh Editor over
 * the same storage and disk, so a second restoreSession can be checked against what the first run
 * stored.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;

TEST(Session, NothingIsWrittenBeforeTheLastSessionWasRestored) {
  ShellWorld w;
  // Before restoreSession the editor must not touch this key, so it reads back unchanged after an
  // edit.
  w.storage.set("vexa.session", R"({"files":["/a/1.vexa"],"active":"/a/1.vexa"})");
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  EXPECT_EQ(w.storage.get("vexa.session"), R"({"files":["/a/1.vexa"],"active":"/a/1.vexa"})");
}

TEST(Session, RestoresTheOpenFilesInOrderAndTheActiveOne) {
  ShellWorld w;
  w.file("/a/1.vexa");
  w.file("/a/2.vexa");
  w.file("/a/3.vexa");
  // With no stored session nothing opens; from here on, each tab change rewrites the session.
  w.editor->restoreSession();
  for (const char* p : {"/a/1.vexa", "/a/2.vexa", "/a/3.vexa"}) w.editor->openFile(p);
  w.editor->newDocument();  // unsaved tabs are not part of the session
  // tab-2 holds /a/2.vexa because the first open replaced the empty untitled tab-1.
  w.editor->switchTab("tab-2");
  EXPECT_EQ(w.storage.get("vexa.session"),
            R"({"files":["/a/1.vexa","/a/2.vexa","/a/3.vexa"],"active":"/a/2.vexa"})");

  // A missing file is left out on restore with no toast, and the rewritten session drops it.
  w.host.disk.erase("/a/3.vexa");  // gone by the next start: skipped quietly
  w.restart();
  w.editor->restoreSession();
  std::vector<std::string> paths;
  for (const Tab& t : w.editor->tabs()) paths.push_back(t.filePath.value_or("-"));
  EXPECT_EQ(paths, (std::vector<std::string>{"/a/1.vexa", "/a/2.vexa"}));
  EXPECT_EQ(w.editor->active().filePath, "/a/2.vexa");
  // The fresh editor issues ids again from tab-1, so the second restored file is tab-2 once more.
  EXPECT_EQ(w.editor->active().id, "tab-2");
  EXPECT_FALSE(w.editor->toast());
  EXPECT_EQ(w.storage.get("vexa.session"),
            R"({"files":["/a/1.vexa","/a/2.vexa"],"active":"/a/2.vexa"})");
}

TEST(Session, AnEmptySessionLeavesTheUntitledTab) {
  ShellWorld w;
  w.editor->restoreSession();
  EXPECT_EQ(w.editor->tabs().size(), 1u);
  // Even an empty session is written, with "active" set to null.
  EXPECT_EQ(w.storage.get("vexa.session"), R"({"files":[],"active":null})");
  // The host is told the recent list once, and it is empty.
  EXPECT_EQ(w.host.recentCalls, (std::vector<std::vector<std::string>>{{}}));
}

TEST(RecentFiles, TheActivePathMovesToTheFrontAndTheHostIsTold) {
  ShellWorld w;
  w.storage.set("vexa.recentFiles", R"(["/old/a.vexa"])");
  w.editor->restoreSession();
  EXPECT_EQ(w.host.recentCalls.back(), (std::vector<std::string>{"/old/a.vexa"}));
  // Twelve opens into a list capped at 10, newest first: /r/11.vexa down to /r/2.vexa, so /r/0,
  // /r/1 and the stored /old/a.vexa fall out.
  for (int i = 0; i < 12; ++i) w.editor->openFile(w.file("/r/" + std::to_string(i) + ".vexa"));
  std::vector<std::string> recent = w.editor->recentFiles();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "/r/11.vexa");
  EXPECT_EQ(recent.back(), "/r/2.vexa");
  // tab-1 holds /r/0.vexa, so activating it moves that path back to the front, and the host gets
  // the same list.
  w.editor->switchTab("tab-1");
  EXPECT_EQ(w.editor->recentFiles().front(), "/r/0.vexa");
  EXPECT_EQ(w.host.recentCalls.back(), w.editor->recentFiles());
  // A path saved under a new name joins the list too.
  w.editor->newDocument();
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  w.dialogs.savePaths = {std::string("/r/new.vexa")};
  w.editor->save();
  EXPECT_EQ(w.editor->recentFiles().front(), "/r/new.vexa");
}

TEST(HandOver, AFileFromTheHostOpensInATab) {
  ShellWorld w;
  w.editor->restoreSession();
  // The handed content is Base64 of the JSON document, which is how the tests pass .vexa content.
  Value opened = Value::object({{"path", "/h/given.vexa"},
                                {"content", test::base64(toJson(docWith({"aaaaaaaa00000001"})))}});
  w.host.writeFile("/h/given.vexa", toJson(docWith({"aaaaaaaa00000001"})));
  EXPECT_TRUE(w.editor->openHandedFile(opened));
  EXPECT_EQ(w.editor->active().name, "given");
  EXPECT_EQ(w.editor->active().doc["children"].size(), 1u);
  // The editor keeps a disk record for the handed path, just as for a file it read itself.
  EXPECT_TRUE(w.editor->diskRecord("/h/given.vexa"));
  // Content that is not Base64 is not a file.
  EXPECT_FALSE(
      w.editor->openHandedFile(Value::object({{"path", "/h/bad.vexa"}, {"content", "%%%"}})));
}

}  // namespace
}  // namespace vexa
