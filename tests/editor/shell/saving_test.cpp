/*
 * Tests for the shell's save rules: plain save and Save As, autosave timing, closing and quitting
 * with unsaved changes, and renaming a document's file. Each test builds a ShellWorld, drives the
 * Editor through openFile, commit and save, moves the scripted clock on, and then checks four
 * things: the in-memory disk, the dialog scripts, the toast and the tab state. Documents come from
 * edit(), whose "n" field is read back from disk to tell which commit was written.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;

// Builds a different document for each n. Odd n gets one screen uid and even n another, and "n" is
// stored so that a written file can be matched to its commit. For example, edit(2) reads back from
// disk with "n" equal to 2.
Value edit(int n) {
  return docWith({n % 2 ? "aaaaaaaa00000001" : "aaaaaaaa00000002"}).with("n", n);
}

TEST(Save, WritesTheFileAndMarksTheTabSaved) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(edit(1));
  // A tab opened from a .vexa file already has a path, so save writes there without asking, which
  // the empty saveRequests below confirms.
  EXPECT_EQ(w.editor->save(), SaveOutcome::Saved);
  EXPECT_FALSE(w.editor->active().dirty);
  EXPECT_EQ(w.editor->toast()->text, "Saved");
  // The codec writes JSON, so the bytes on disk parse back and their "n" shows which commit was
  // saved.
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["n"].asNumber(), 1);
  EXPECT_TRUE(w.dialogs.saveRequests.empty());
  // The title is the tab name, then the app name, with no dirty mark once the tab is saved;
  // compare "1 • — Vexa" in the tab tests.
  EXPECT_EQ(w.editor->title(), "x — Vexa");
}

TEST(Save, AnUnsavedDocumentAsksWhereAndTakesTheFileName) {
  ShellWorld w;
  w.editor->commit(edit(1));
  // The script is consumed in order: the first save dialog returns nullopt (cancel), and the
  // second returns a path with no extension.
  w.dialogs.savePaths = {std::nullopt, std::string("/b/Landing")};
  EXPECT_EQ(w.editor->save(), SaveOutcome::Cancelled);
  EXPECT_TRUE(w.editor->active().dirty);
  EXPECT_EQ(w.editor->save(), SaveOutcome::Saved);
  // The first request starts in the folder the host's last_dir command returns, and suggests the
  // tab name plus ".vexa".
  EXPECT_EQ(w.dialogs.saveRequests[0],
            (std::pair<std::string, std::string>{"/docs", "Untitled.vexa"}));
  // ".vexa" is added to a chosen path that lacks it, and the tab name is the file name without it.
  EXPECT_EQ(w.editor->active().filePath, "/b/Landing.vexa");
  EXPECT_EQ(w.editor->active().name, "Landing");
  EXPECT_TRUE(w.host.disk.count("/b/Landing.vexa"));
  // Save As asks again, starting beside the file.
  w.dialogs.savePaths = {std::string("/b/Landing copy.vexa")};
  EXPECT_EQ(w.editor->save(SaveMode::SaveAs), SaveOutcome::Saved);
  // This is index 2 because two requests came before it: the cancelled one and the first save. The
  // chosen path already ends in .vexa, so nothing is added and the name is "Landing copy".
  EXPECT_EQ(w.dialogs.saveRequests[2].first, "/b");
  EXPECT_EQ(w.editor->active().name, "Landing copy");
}

TEST(Save, FailuresAreToldAndTheDocumentStaysDirty) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(edit(1));
  // With writeFailure set, write_base64 replies with a failure, and its text is passed on into the
  // toast after "Not saved: ".
  w.host.writeFailure = "Permission denied";
  EXPECT_EQ(w.editor->save(), SaveOutcome::Failed);
  EXPECT_EQ(w.editor->toast()->text, "Not saved: Permission denied");
  EXPECT_TRUE(w.editor->active().dirty);
  w.host.writeFailure.reset();
  // The disk would now accept the write, but the codec fails first, and its message reaches the
  // toast the same way.
  w.codec.failWith = "the document is too large";
  EXPECT_EQ(w.editor->save(), SaveOutcome::Failed);
  EXPECT_EQ(w.editor->toast()->text, "Not saved: the document is too large");
}

TEST(Save, AnImportedFileIsSavedAsAVexaFileBesideIt) {
  ShellWorld w;
  // read_file returns non-.vexa files as plain text, not Base64, and the JSON codec still loads
  // this one.
  w.host.writeFile("/old/plan.zeph", toJson(docWith({"aaaaaaaa00000001"})));
  ASSERT_TRUE(w.editor->openFile("/old/plan.zeph"));
  w.editor->commit(edit(1));
  // Even though the tab has a path, an imported file goes through the dialog, which suggests its
  // own folder with the extension swapped for .vexa.
  w.dialogs.savePaths = {std::string("/old/plan.vexa")};
  EXPECT_EQ(w.editor->save(), SaveOutcome::Saved);
  EXPECT_EQ(w.dialogs.saveRequests[0], (std::pair<std::string, std::string>{"/old", "plan.vexa"}));
  EXPECT_EQ(w.editor->toast()->text, "Saved as .vexa");
  EXPECT_EQ(w.editor->active().filePath, "/old/plan.vexa");
  EXPECT_TRUE(w.host.disk.count("/old/plan.zeph"));  // the original stays

  ShellWorld v;
  // For a .json file the extension is kept and ".vexa" is added, so doc.json is suggested as
  // doc.json.vexa.
  v.host.writeFile("/old/doc.json", toJson(docWith({"aaaaaaaa00000001"})));
  v.editor->openFile("/old/doc.json");
  v.editor->commit(edit(1));
  v.editor->save();
  EXPECT_EQ(v.dialogs.saveRequests[0].second, "doc.json.vexa");
}

TEST(Autosave, WritesADirtyFile1400msAfterTheLastChange) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(edit(1));
  w.timers.advance(1000);
  // This commit at 1000 ms restarts the 1400 ms wait, so the write falls due 2400 ms after the
  // first commit, not 1400.
  w.editor->commit(edit(2));
  w.timers.advance(1399);
  EXPECT_EQ(w.host.writes, 0);
  // This makes 1400 ms since the last commit, exactly the deadline, and the write happens.
  w.timers.advance(1);
  EXPECT_EQ(w.host.writes, 1);
  EXPECT_FALSE(w.editor->active().dirty);
  // The codec records each save's kind, and the timer's save passes SaveKind::Autosave.
  EXPECT_EQ(w.codec.kinds, std::vector<SaveKind>{SaveKind::Autosave});
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["n"].asNumber(), 2);
  // No toast for autosave.
  EXPECT_FALSE(w.editor->toast());
}

TEST(Autosave, LeavesUnsavedAndImportedDocumentsAlone) {
  ShellWorld w;
  w.editor->commit(edit(1));
  // A document without a path is never autosaved, however long the wait.
  w.timers.advance(5000);
  EXPECT_EQ(w.host.writes, 0);

  w.host.writeFile("/old/plan.zeph", toJson(docWith({})));
  w.editor->openFile("/old/plan.zeph");
  w.editor->commit(edit(1));
  // An imported file has a path but is still not written; instead, its first pending autosave
  // raises this toast.
  w.timers.advance(1400);
  EXPECT_EQ(w.host.writes, 0);
  ASSERT_TRUE(w.editor->toast());
  EXPECT_EQ(w.editor->toast()->text,
            "This file was imported: changes are not autosaved. Press ⌘S to save a .vexa file.");
  // serial identifies a toast, so an unchanged serial after the second edit means no new toast was
  // raised.
  std::uint64_t told = w.editor->toast()->serial;
  w.editor->commit(edit(2));
  w.timers.advance(1400);
  EXPECT_EQ(w.editor->toast()->serial, told);  // once per file
}

TEST(Autosave, WaitsForAnAgentToBeQuietButNoLongerThan30Seconds) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  // Agent activity that comes before the commit already counts, so the first autosave waits for
  // quiet.
  w.editor->noteAgentActivity();
  w.editor->commit(edit(1));
  // The agent keeps working (reading, capturing) every two seconds.
  for (int i = 0; i < 14; ++i) {
    // Fourteen rounds of 2000 ms cover 28 s, each followed by new activity, so the quiet wait
    // never runs out.
    w.timers.advance(2000);
    w.editor->noteAgentActivity();
    EXPECT_EQ(w.host.writes, 0) << "at " << (i + 1) * 2 << " s";
  }
  // At 30 s after the commit the write is forced, even though the agent was active 2 s earlier.
  w.timers.advance(2000);  // 30 s after the change
  EXPECT_EQ(w.host.writes, 1);

  // Once the agent stops, the write follows within about five seconds.
  w.editor->commit(edit(2));
  w.editor->noteAgentActivity();
  // 4900 ms after the last activity nothing is written yet, and by 6000 ms the write has happened;
  // this bounds the quiet wait between the two.
  w.timers.advance(4900);
  EXPECT_EQ(w.host.writes, 1);
  w.timers.advance(1100);
  EXPECT_EQ(w.host.writes, 2);
}

TEST(Autosave, GivesUpMarkingSavedWhenTheDocumentChangedDuringTheWrite) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(edit(1));
  // An edit lands while the file is being written (as a nested loop would let it).
  bool once = false;
  // This handler writes like the host's, but during its first call only it commits edit(2), so the
  // document changes while the save is in flight.
  w.host.commands.add({"write_base64",
                       {{"path", ArgType::String}, {"base64", ArgType::String}},
                       Runs::Main,
                       [&](const Request& r) -> Reply {
                         w.host.writeFile(r.args["path"].asString(),
                                          test::decode64(r.args["base64"].asString()));
                         if (!once) {
                           once = true;
                           w.editor->commit(edit(2));
                         }
                         return r.args["path"];
                       }});
  w.timers.advance(1400);
  // The disk holds edit 1 while the tab holds edit 2, so the tab must stay dirty. The nested
  // commit also starts a new 1400 ms wait.
  EXPECT_TRUE(w.editor->active().dirty);
  w.timers.advance(1400);
  // The second autosave writes edit 2, and this time the handler commits nothing, so the tab is
  // clean and the disk reads n = 2.
  EXPECT_FALSE(w.editor->active().dirty);
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["n"].asNumber(), 2);
}

TEST(Closing, AsksAboutUnsavedChanges) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  w.editor->commit(edit(1));
  // One answer is taken per question; Cancel keeps the tab, and closeTab returns false.
  w.dialogs.answers = {UnsavedAnswer::Cancel};
  EXPECT_FALSE(w.editor->closeTab("tab-1"));
  EXPECT_EQ(w.dialogs.questions.back(), "Do you want to save the changes you made to “x”?");
  EXPECT_EQ(w.editor->tabs().size(), 1u);
  w.dialogs.answers = {UnsavedAnswer::Save};
  // Save writes the file before closing. Closing the only tab leaves a new Untitled tab.
  EXPECT_TRUE(w.editor->closeTab("tab-1"));
  EXPECT_EQ(parseJson(w.host.disk["/a/x.vexa"].bytes).value["n"].asNumber(), 1);
  EXPECT_EQ(w.editor->active().name, "Untitled");
  // A save that does not happen keeps the tab.
  w.editor->commit(edit(2));
  w.dialogs.answers = {UnsavedAnswer::Save};
  // Save on an untitled tab opens the save dialog; nullopt cancels it, so the close is refused and
  // the edits stay.
  w.dialogs.savePaths = {std::nullopt};
  EXPECT_FALSE(w.editor->closeTab(w.editor->activeTabId()));
  EXPECT_TRUE(w.editor->active().dirty);
}

TEST(Quit, SaveForTheFirstAndCancelForTheSecondSavesOneAndDoesNotQuit) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/one.vexa"));
  w.editor->commit(edit(1));
  w.editor->openFile(w.file("/a/two.vexa"));
  w.editor->commit(edit(2));
  // Questions follow tab order. Save for "one" writes it, then Cancel for "two" ends the quit
  // without quit_confirmed and keeps both tabs.
  w.dialogs.answers = {UnsavedAnswer::Save, UnsavedAnswer::Cancel};
  w.editor->quitRequested();
  EXPECT_EQ(w.dialogs.questions,
            (std::vector<std::string>{"Do you want to save the changes you made to “one”?",
                                      "Do you want to save the changes you made to “two”?"}));
  EXPECT_EQ(parseJson(w.host.disk["/a/one.vexa"].bytes).value["n"].asNumber(), 1);
  EXPECT_FALSE(w.editor->findTab("tab-1")->dirty);
  EXPECT_TRUE(w.editor->findTab("tab-2")->dirty);
  EXPECT_EQ(w.host.quitConfirmed, 0);
  EXPECT_EQ(w.editor->tabs().size(), 2u);
}

TEST(Quit, ConfirmsWhenEveryUnsavedTabWasSavedOrDiscarded) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/one.vexa"));
  w.editor->commit(edit(1));
  w.editor->newDocument();
  w.editor->commit(edit(2));
  w.editor->openFile(w.file("/a/clean.vexa"));
  // Save goes to the dirty file and DontSave to the dirty untitled tab; the clean third tab is
  // never asked about.
  w.dialogs.answers = {UnsavedAnswer::Save, UnsavedAnswer::DontSave};
  w.editor->quitRequested();
  EXPECT_EQ(w.dialogs.questions.size(), 2u);  // the clean tab is not asked about
  EXPECT_EQ(w.host.quitConfirmed, 1);
  // The session still names the open files for the next start.
  EXPECT_EQ(w.editor->tabs().size(), 3u);
}

TEST(Quit, ASecondRequestWhileOneIsHandledIsIgnored) {
  ShellWorld w;
  w.editor->commit(edit(1));
  int asked = 0;
  // whileAsking runs inside the first question as a nested loop would, and its quitRequested must
  // add no second question.
  w.dialogs.whileAsking = [&] {
    // The post-increment compares before counting, so only the first question triggers the nested
    // request.
    if (asked++ == 0) w.editor->quitRequested();
  };
  w.dialogs.answers = {UnsavedAnswer::DontSave};
  w.editor->quitRequested();
  EXPECT_EQ(w.dialogs.questions.size(), 1u);
  EXPECT_EQ(w.host.quitConfirmed, 1);
  // And a later request is handled again.
  w.dialogs.answers = {UnsavedAnswer::Cancel};
  w.editor->quitRequested();
  EXPECT_EQ(w.dialogs.questions.size(), 2u);
  EXPECT_EQ(w.host.quitConfirmed, 1);
}

TEST(Rename, RenamesASavedDocumentsFileInItsFolder) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/old.vexa"));
  // Cleaning trims the spaces, turns ':' into '-' and drops '?', so "  New: name?  " becomes "New-
  // name"; the file is renamed in the same folder.
  EXPECT_TRUE(w.editor->renameDocument("  New: name?  "));
  EXPECT_EQ(w.editor->active().filePath, "/a/New- name.vexa");
  EXPECT_EQ(w.editor->active().name, "New- name");
  EXPECT_TRUE(w.host.disk.count("/a/New- name.vexa"));
  EXPECT_FALSE(w.host.disk.count("/a/old.vexa"));
  EXPECT_FALSE(w.editor->renameDocument("New- name"));  // unchanged
  EXPECT_FALSE(w.editor->renameDocument(" ... "));      // empty after cleaning
  w.file("/a/taken.vexa");
  // rename_file refuses an existing target, and its failure text follows "Could not rename: "; the
  // path is left as it was.
  EXPECT_FALSE(w.editor->renameDocument("taken"));
  EXPECT_EQ(w.editor->toast()->text,
            "Could not rename: a file named taken.vexa is already in that folder");
  EXPECT_EQ(w.editor->active().filePath, "/a/New- name.vexa");
  // Unsaved edits stay unsaved.
  w.editor->commit(edit(1));
  // The file is renamed on disk, but the unsaved edits are not written, so the tab stays dirty.
  w.editor->renameDocument("Final");
  EXPECT_TRUE(w.editor->active().dirty);
  // An unsaved document only takes the name.
  w.editor->newDocument();
  // A new document has no file, so renaming only changes the tab name and succeeds without any
  // disk call.
  EXPECT_TRUE(w.editor->renameDocument("Sketch"));
  EXPECT_EQ(w.editor->active().name, "Sketch");
  EXPECT_FALSE(w.editor->active().filePath);
}

}  // namespace
}  // namespace vexa
