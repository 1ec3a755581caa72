/*
 * Tests the editor's undo history, selection, pages, views and per-file themes through a
 * ShellWorld. Each commit is one undo step unless it falls inside a gesture or group; those merge
 * their commits into one step that keeps the first label. Undo and redo move whole snapshots
 * between past and future and restore the selection stored with each. Commits also tidy state: the
 * selection drops paths that no longer exist, new top-level layers take the page on show, and
 * edits, undo and redo mark the tab dirty. withX and xOf set and read the first layer's x so that
 * steps can be told apart.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;

// Copies doc with only the first child's x replaced.
Value withX(const Value& doc, double x) {
  return doc.with("children", doc["children"].withAt(0, doc["children"][0].with("x", x)));
}

double xOf(const Editor& e) {
  // -1 is the fallback when there is no first layer or it has no x.
  return e.active().doc["children"][0]["x"].asNumber(-1);
}

TEST(History, EachCommitIsOneStepAndAHundredAreKept) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001"});
  // 101 commits against a history limit of 100.
  for (int i = 1; i <= 101; ++i) w.editor->commit(withX(doc, i));
  EXPECT_EQ(w.editor->active().past.size(), 100u);
  // version counts every commit, including the ones dropped from past.
  EXPECT_EQ(w.editor->active().version, 101u);
  int undone = 0;
  while (w.editor->undo()) ++undone;
  // Only 100 steps can be undone, ending at x = 1.
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(xOf(*w.editor), 1);  // the empty document before the first commit is gone
  // Each undo moved one snapshot into future.
  EXPECT_EQ(w.editor->active().future.size(), 100u);
  while (w.editor->redo()) {
  }
  EXPECT_EQ(xOf(*w.editor), 101);
}

TEST(History, ADragIsOneStep) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001"});
  w.editor->commit(withX(doc, 0));
  w.editor->beginGesture();
  // Inside the gesture, the 40 commits merge into one step.
  for (int x = 1; x <= 40; ++x) w.editor->commit(withX(doc, x));
  w.editor->endGesture();
  EXPECT_EQ(xOf(*w.editor), 40);
  // Two steps remain: the commit of x = 0 and the drag.
  EXPECT_EQ(w.editor->active().past.size(), 2u);
  w.editor->undo();
  // One undo skips the whole drag and returns to x = 0.
  EXPECT_EQ(xOf(*w.editor), 0);
  // The next gesture starts a step of its own.
  w.editor->redo();
  w.editor->beginGesture();
  w.editor->commit(withX(doc, 50));
  w.editor->commit(withX(doc, 60));
  w.editor->endGesture();
  // Redo put x back at 40, so undoing this gesture's two commits as one step lands on 40, not 50.
  w.editor->undo();
  EXPECT_EQ(xOf(*w.editor), 40);
}

TEST(History, StepsKeepTheLabelOfTheirChangeBothWays) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001"});
  // An empty history gives an empty label.
  EXPECT_EQ(w.editor->undoLabel(), "");
  w.editor->commit(withX(doc, 1), "Nudge");
  w.editor->beginGesture();
  w.editor->commit(withX(doc, 2), "Move");
  w.editor->commit(withX(doc, 3), "Resize");  // joins the step, which keeps its first label
  w.editor->endGesture();
  EXPECT_EQ(w.editor->undoLabel(), "Move");
  w.editor->undo();
  // The label moves with its step, so the undone Move becomes the redo label.
  EXPECT_EQ(w.editor->undoLabel(), "Nudge");
  EXPECT_EQ(w.editor->redoLabel(), "Move");
  w.editor->undo();
  EXPECT_EQ(w.editor->redoLabel(), "Nudge");
  w.editor->redo();
  w.editor->redo();
  EXPECT_EQ(xOf(*w.editor), 3);
  EXPECT_EQ(w.editor->undoLabel(), "Move");
  // With nothing left to redo, the label is empty.
  EXPECT_EQ(w.editor->redoLabel(), "");
}

TEST(History, ACommitMaySetTheSelection) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001", "aaaaaaaa00000002"});
  w.editor->commit(doc);
  w.editor->select({"aaaaaaaa00000001"});
  // The third argument sets the selection after the commit; the duplicate entry and gone, which
  // names no layer, are dropped.
  w.editor->commit(withX(doc, 4), "Duplicate",
                   std::vector<std::string>{"aaaaaaaa00000002", "gone", "aaaaaaaa00000002"});
  EXPECT_EQ(w.editor->active().selection, std::vector<std::string>{"aaaaaaaa00000002"});
  w.editor->undo();
  // Undo restores the selection stored with the earlier document.
  EXPECT_EQ(w.editor->active().selection, std::vector<std::string>{"aaaaaaaa00000001"});
}

TEST(History, AnExplicitGroupIsOneStepAndAnUndoInsideBreaksIt) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001"});
  w.editor->commit(withX(doc, 1));
  w.editor->beginGroup();
  w.editor->commit(withX(doc, 2));
  w.editor->beginGroup();  // nested groups are the same group
  w.editor->commit(withX(doc, 3));
  w.editor->endGroup();
  // Every commit inside the group, nested or not, forms one step that goes from x = 1 to x = 4.
  w.editor->commit(withX(doc, 4));
  w.editor->endGroup();
  w.editor->commit(withX(doc, 5));
  w.editor->undo();
  // The commit after the group is a step of its own.
  EXPECT_EQ(xOf(*w.editor), 4);
  w.editor->undo();
  // One undo removes the whole group and returns to x = 1.
  EXPECT_EQ(xOf(*w.editor), 1);
}

TEST(History, UndoAfterAnEditAndATidyPassRestoresTheUntidiedValuesFirst) {
  ShellWorld w;
  Value doc = docWith({"aaaaaaaa00000001"});
  Value edited = withX(doc, 10.4);
  Value tidied = withX(doc, 10);
  w.editor->commit(edited);
  // The tidied value is a separate commit, so undo returns the untidied 10.4 first.
  w.editor->commit(tidied);
  w.editor->undo();
  EXPECT_EQ(xOf(*w.editor), 10.4);
  w.editor->undo();
  // A second undo goes back before the first commit, to a document with no children.
  EXPECT_EQ(w.editor->active().doc["children"].size(), 0u);
}

TEST(History, UndoRestoresTheSelectionOfThatDocumentAndKeepsReviews) {
  ShellWorld w;
  Value two = docWith({"aaaaaaaa00000001", "aaaaaaaa00000002"});
  w.editor->commit(two);
  w.editor->select({"aaaaaaaa00000002"});
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  // The removed layer leaves the selection.
  EXPECT_TRUE(w.editor->active().selection.empty());
  w.editor->select({"aaaaaaaa00000001"});
  Value reviewed = w.editor->active().doc.with(
      "reviews", Value::object({{"aaaaaaaa00000001", Value::object({{"a11y", "ok"}})}}));
  // This commit adds only the reviews.
  w.editor->commit(reviewed);
  w.editor->undo();  // back to the one-layer document without reviews
  // Reviews survive undo, so the reviews of the later document stay.
  EXPECT_EQ(w.editor->active().doc["reviews"], reviewed["reviews"]);
  w.editor->undo();  // back to the two-layer document
  EXPECT_EQ(w.editor->active().selection, (std::vector<std::string>{"aaaaaaaa00000002"}));
  EXPECT_EQ(w.editor->active().doc["reviews"], reviewed["reviews"]);
  // Undoing to an older document still leaves the tab dirty.
  EXPECT_TRUE(w.editor->active().dirty);
  w.editor->redo();
  // Redo restores the selection stored with the one-layer document.
  EXPECT_EQ(w.editor->active().selection, (std::vector<std::string>{"aaaaaaaa00000001"}));
}

TEST(History, ACommitClearsRedoAndEverythingMarksDirty) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/x.vexa"));
  // A freshly opened file is clean.
  EXPECT_FALSE(w.editor->active().dirty);
  w.editor->commit(docWith({"aaaaaaaa00000003"}));
  w.editor->undo();
  // Undo back to the opened content still leaves the tab marked dirty.
  EXPECT_TRUE(w.editor->active().dirty);
  EXPECT_TRUE(w.editor->canRedo());
  w.editor->commit(docWith({"aaaaaaaa00000004"}));
  // A new commit after an undo drops the redo stack.
  EXPECT_FALSE(w.editor->canRedo());
}

TEST(History, SelectionKeepsOnlyWhatExists) {
  ShellWorld w;
  Value child = Value::object({{"uid", "bbbbbbbb00000001"}, {"type", "rectangle"}});
  Value doc = docWith({"aaaaaaaa00000001"});
  doc = doc.with("children", doc["children"].withAt(
                                 0, doc["children"][0].with("children", Value::array({child}))));
  w.editor->commit(doc);
  // Paths join uids with a slash; unknown uids and a child uid that is not under its parent are
  // dropped, while a nested child also selected by its bare uid stays.
  w.editor->select({"aaaaaaaa00000001", "zzzzzzzz00000000", "aaaaaaaa00000001/bbbbbbbb00000001",
                    "aaaaaaaa00000001/cccccccc00000001", "bbbbbbbb00000001"});
  EXPECT_EQ(w.editor->active().selection,
            (std::vector<std::string>{"aaaaaaaa00000001", "aaaaaaaa00000001/bbbbbbbb00000001",
                                      "bbbbbbbb00000001"}));
  // A commit that removes the child drops what pointed at it.
  w.editor->commit(docWith({"aaaaaaaa00000001"}));
  // Removing the child drops both selection entries that named it.
  EXPECT_EQ(w.editor->active().selection, (std::vector<std::string>{"aaaaaaaa00000001"}));
}

Value pagedDoc() {
  // Two pages with one frame on each.
  return Value::object(
      {{"version", "3.0"},
       {"pages", Value::array({Value::object({{"id", "page"}, {"name", "Page 1"}}),
                               Value::object({{"id", "page-2"}, {"name", "Page 2"}})})},
       {"children",
        Value::array(
            {Value::object({{"uid", "aaaaaaaa00000001"}, {"type", "frame"}, {"page", "page"}}),
             Value::object(
                 {{"uid", "aaaaaaaa00000002"}, {"type", "frame"}, {"page", "page-2"}})})}});
}

TEST(Pages, NewTopLevelLayersLandOnThePageOnShow) {
  ShellWorld w;
  w.editor->commit(pagedDoc());
  w.editor->setPage("page-2");
  Value added = w.editor->active().doc.with(
      "children", w.editor->active().doc["children"].pushed(Value::object(
                      {{"uid", "aaaaaaaa00000003"}, {"type", "rectangle"}, {"page", "gone"}})));
  w.editor->commit(added);
  // The new layer named a page, gone, that is not in the page list, and it was placed on the page
  // on show, page-2.
  EXPECT_EQ(w.editor->active().doc["children"][2]["page"].asString(), "page-2");
  // Existing layers keep their pages.
  EXPECT_EQ(w.editor->active().doc["children"][0]["page"].asString(), "page");
}

TEST(Pages, EachPageRemembersItsViewAndIsFittedTheFirstTime) {
  ShellWorld w;
  w.editor->commit(pagedDoc());
  w.editor->setView({2, {10, 20}});
  w.editor->select({"aaaaaaaa00000001"});
  w.editor->setPage("page-2");
  // Changing the page clears the selection.
  EXPECT_TRUE(w.editor->active().selection.empty());
  // A page seen for the first time waits to be fitted.
  EXPECT_TRUE(w.editor->active().fitPending);
  EXPECT_EQ(w.editor->currentPage(), "page-2");
  w.editor->setView({0.5, {1, 1}});
  // Setting a view ends the pending fit.
  EXPECT_FALSE(w.editor->active().fitPending);
  w.editor->setPage("page");
  // Returning to page restores the view it remembered.
  EXPECT_EQ(w.editor->active().view, (View{2, {10, 20}}));
  EXPECT_FALSE(w.editor->active().fitPending);
  w.editor->setPage("page-2");
  EXPECT_EQ(w.editor->active().view, (View{0.5, {1, 1}}));
  w.editor->setPage("no-such-page");
  // An unknown page id is ignored.
  EXPECT_EQ(w.editor->currentPage(), "page-2");
}

TEST(Views, ZoomIsClampedAndKeepsTheAnchorStill) {
  ShellWorld w;
  w.editor->setView({1, {0, 0}});
  w.editor->zoomAt(2, {100, 50});
  // The screen point is world * zoom + pan; the anchor (100,50) is world point (100,50) at zoom 1,
  // so at zoom 2 the pan becomes 100 - 200 = -100 and 50 - 100 = -50.
  EXPECT_EQ(w.editor->active().view, (View{2, {-100, -50}}));
  w.editor->zoomAt(1000, {0, 0});
  // Requests outside the range clamp to kMaxZoom and kMinZoom.
  EXPECT_EQ(w.editor->active().view.zoom, kMaxZoom);
  w.editor->zoomAt(0.0001, {0, 0});
  EXPECT_EQ(w.editor->active().view.zoom, kMinZoom);
}

TEST(Theme, IsRememberedPerFileAndFollowsASaveAs) {
  ShellWorld w;
  w.editor->openFile(w.file("/a/one.vexa"));
  w.editor->setTheme(Value::object({{"mode", "dark"}}));
  w.editor->setTheme(Value::object({{"brand", "b"}}));
  // Successive setTheme calls merge into one object, stored under a key built from the file path.
  EXPECT_EQ(w.storage.get("vexa.theme./a/one.vexa"), R"({"mode":"dark","brand":"b"})");
  // A separate :force key is stored next to the theme, with the value 0 here.
  EXPECT_EQ(w.storage.get("vexa.theme./a/one.vexa:force"), "0");
  w.editor->newDocument();
  // A new document starts with an empty theme.
  EXPECT_EQ(w.editor->active().theme.size(), 0u);
  // replaceTheme sets the whole theme instead of merging.
  w.editor->replaceTheme(Value::object({{"mode", "light"}}));
  // An unsaved document stores its theme under the __untitled__ key.
  EXPECT_EQ(w.storage.get("vexa.theme.__untitled__"), R"({"mode":"light"})");
  w.dialogs.savePaths = {std::string("/a/two.vexa")};
  w.editor->save(SaveMode::Save);
  // Saving moves the untitled theme to the key of the new path and removes the untitled key.
  EXPECT_EQ(w.storage.get("vexa.theme./a/two.vexa"), R"({"mode":"light"})");
  EXPECT_FALSE(w.storage.get("vexa.theme.__untitled__"));
  // Opened again later, each file shows its own theme.
  w.restart();
  w.editor->openFile("/a/one.vexa");
  // After restart, opening one.vexa reads its stored theme back.
  EXPECT_EQ(w.editor->active().theme["mode"].asString(), "dark");
  // An empty set ends a forced preview.
  Editor& e = *w.editor;
  e.replaceTheme(Value::object({}));
  EXPECT_FALSE(e.active().forceTheme);
}

}  // namespace
}  // namespace vexa
