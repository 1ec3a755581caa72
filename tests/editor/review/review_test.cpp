/*
 * Exercises the review of agent edits. compareDocuments turns a before/after pair of documents
 * into Changes. statuses judges each change against whatever document is current now. revert
 * undoes the changes still pending and leaves later edits alone. ChangeSets keeps a bounded
 * history per tab, and the text helpers word the labels, notices and times. The Reviewing fixture
 * drives AgentReview over a real editor with a hand-set clock: each agent call is committed first
 * and then reported to the review, as a runner would.
 */
#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/checks/checks.h"
#include "editor/review/review.h"
#include "editor/shell/shell_test_support.h"

namespace vexa::review {
namespace {

// Builds one layer with a fixed uid. The children key is set only when there are children or the
// type is "group", so an empty group still carries an empty array while a bare frame has none.
Value layer(const char* uid, const char* name, std::vector<Value> children = {},
            const char* type = "frame") {
  Value l = Value::object({{"uid", uid}, {"type", type}, {"name", name}});
  // type is converted to std::string before comparing; comparing two const char* with == would
  // compare addresses, not text.
  if (!children.empty() || std::string(type) == "group")
    l = l.with("children", Value(Array(children.begin(), children.end())));
  return l;
}

// Wraps the given layers as the top level of a version 3.0 document.
Value doc(std::vector<Value> children) {
  return Value::object(
      {{"version", "3.0"}, {"children", Value(Array(children.begin(), children.end()))}});
}

// Screen S holding A, B and C.
Value start() {
  // Every test starts from this document, so the uids below name S, A, B and C throughout the
  // file.
  return doc({layer("s0000000000000001", "Screen",
                    {layer("a0000000000000001", "A"), layer("b0000000000000001", "B"),
                     layer("c0000000000000001", "C")})});
}

// Flattens changes into one line of "label name" joined by "; " (for example "Changed A1; Added
// D"). No changes give "", which is how the unchanged case is written.
std::string summary(const std::vector<Change>& changes) {
  std::string out;
  for (const Change& c : changes) out += (out.empty() ? "" : "; ") + changeLabel(c) + " " + c.name;
  return out;
}

// Records a set as the review would, with the fixed label "Agent edit". time and reviewed keep
// their defaults, so tests that need them set them afterwards.
ChangeSet setOf(const Value& before, const Value& after) {
  ChangeSet set;
  set.before = before;
  set.after = after;
  set.changes = compareDocuments(before, after);
  set.label = "Agent edit";
  return set;
}

// Pairs the i-th status with set.changes[i].name, so it relies on statuses returning one entry per
// change in the same order. A status whose label is empty is written as "pending".
std::string statusText(const ChangeSet& set, const Value& current) {
  std::string out;
  auto all = statuses(set, current);
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string label = statusLabel(all[i]);
    out += (i ? "; " : "") + set.changes[i].name + " " + (label.empty() ? "pending" : label);
  }
  return out;
}

// Passes a partial object to updateNode, so only the name differs between the documents.
Value rename(const Value& d, const char* uid, const char* name) {
  return updateNode(d, uid, Value::object({{"name", name}}));
}

// Each case compares a fresh start() with its after. The swap reports both siblings as moved while
// C keeps its index. Wrapping A in a new group reports the move before the addition. A nameless
// text layer is named from its content cut to 30 characters.
TEST(Compare, FindsWhatEachKindOfEditChanged) {
  struct Case {
    const char* what;
    Value after;
    const char* changes;
  } cases[] = {
      {"nothing", start(), ""},
      {"a rename", rename(start(), "b0000000000000001", "Bee"), "Changed Bee"},
      {"two siblings swapped",
       doc({layer("s0000000000000001", "Screen",
                  {layer("b0000000000000001", "B"), layer("a0000000000000001", "A"),
                   layer("c0000000000000001", "C")})}),
       "Moved B; Moved A"},
      {"an added layer", insertNode(start(), "s0000000000000001", layer("d0000000000000001", "D")),
       "Added D"},
      {"a deleted layer", removeNode(start(), "c0000000000000001"), "Deleted C"},
      {"a layer into a new group",
       insertNode(removeNode(start(), "a0000000000000001"), "s0000000000000001",
                  layer("g0000000000000001", "Group", {layer("a0000000000000001", "A")}, "group"),
                  0),
       "Moved A; Added Group"},
      {"a document field", start().with("name", "Shop"), "Changed Document name"},
      {"an unnamed text",
       insertNode(start(), "s0000000000000001",
                  Value::object({{"uid", "t0000000000000001"},
                                 {"type", "text"},
                                 {"content", "Abcdefghijklmnopqrstuvwxyz0123456789"}})),
       "Added Abcdefghijklmnopqrstuvwxyz0123"},
  };
  // The case's description is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases)
    EXPECT_EQ(summary(compareDocuments(start(), c.after)), c.changes) << c.what;
}

// A moves to a new screen and is renamed on the way. That yields a single "Changed and moved"
// change under its new name A2, not two separate entries.
TEST(Compare, AMoveToAnotherParentThatAlsoChangesIsChangedAndMoved) {
  Value after = doc({layer("s0000000000000001", "Screen",
                           {layer("b0000000000000001", "B"), layer("c0000000000000001", "C")}),
                     layer("s0000000000000002", "Second", {layer("a0000000000000001", "A2")})});
  EXPECT_EQ(summary(compareDocuments(start(), after)), "Changed and moved A2; Added Second");
}

// Statuses are worked out again for whichever document is passed in, so undo and redo need no
// bookkeeping: handing in before or after is enough.
TEST(Statuses, FollowTheDocumentThroughEditsUndoAndRedo) {
  Value before = start();
  Value after = rename(insertNode(before, "s0000000000000001", layer("d0000000000000001", "D")),
                       "a0000000000000001", "A1");
  ChangeSet set = setOf(before, after);
  ASSERT_EQ(summary(set.changes), "Changed A1; Added D");
  EXPECT_EQ(statusText(set, after), "A1 pending; D pending");
  // Undo shows the state before: everything reverted; redo: pending again.
  EXPECT_EQ(statusText(set, before), "A1 Reverted; D Reverted");
  EXPECT_EQ(statusText(set, Value(after)), "A1 pending; D pending");
  // The person edits A afterwards; D stays the agent's.
  Value edited = rename(after, "a0000000000000001", "Mine");
  // Only the layer touched after the call turns "Edited since". D, which nobody touched, stays
  // pending.
  EXPECT_EQ(statusText(set, edited), "A1 Edited since; D pending");
  // An unrelated edit leaves every change pending.
  EXPECT_EQ(statusText(set, rename(after, "c0000000000000001", "Sea")), "A1 pending; D pending");
}

// A was edited after the call, so the revert skips it and undoes only B's rename and C's deletion,
// a count of 2. The notice names A by the change's name A1, not by its current name.
TEST(Revert, AWholeCallLeavesAloneWhatWasEditedSince) {
  Value before = start();
  Value after = rename(rename(before, "a0000000000000001", "A1"), "b0000000000000001", "B1");
  after = removeNode(after, "c0000000000000001");
  ChangeSet set = setOf(before, after);
  Value edited = rename(after, "a0000000000000001", "Mine");
  Reverted r = revert(set, edited);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(revertNotice(r), "Reverted 2 changes. Not reverted, edited since: A1");
  // A keeps the person's name "Mine", while B's name goes back to "B".
  EXPECT_EQ(findNode(r.document["children"], "a0000000000000001")->node["name"].asString(), "Mine");
  EXPECT_EQ(findNode(r.document["children"], "b0000000000000001")->node["name"].asString(), "B");
  auto c = findNode(r.document["children"], "c0000000000000001");
  ASSERT_TRUE(c);
  // The deleted layer is reinserted at its old index 2 under the screen, not appended at an
  // arbitrary place.
  EXPECT_EQ(c->index, 2u);  // back in its place
  // Once reverted, B1 and C read as Reverted, and A1 still reads as edited since.
  EXPECT_EQ(statusText(set, r.document), "A1 Edited since; B1 Reverted; C Reverted");
  // Reverting again finds nothing pending.
  EXPECT_EQ(revertNotice(revert(set, r.document)),
            "Nothing to revert. Not reverted, edited since: A1");
}

// The uid set limits the revert to A. A later opacity change counts as an edit since, even though
// the name is still A1, so nothing is applied and the returned document equals later.
TEST(Revert, OneChangeAfterALaterEditOfTheSameLayerIsRefused) {
  Value before = start();
  Value after = rename(before, "a0000000000000001", "A1");
  ChangeSet set = setOf(before, after);
  Value later = updateNode(after, "a0000000000000001", Value::object({{"opacity", 0.5}}));
  Reverted r = revert(set, later, std::set<std::string>{"a0000000000000001"});
  EXPECT_EQ(r.count, 0u);
  EXPECT_TRUE(r.document.sameAs(later));
  EXPECT_EQ(revertNotice(r), "Nothing to revert. Not reverted, edited since: A1");
}

// Deleting the parent screen removes both renamed layers. Both therefore count as edited since,
// and their names are listed with ", ".
TEST(Revert, ACallWhoseLayersWereDeletedSince) {
  Value before = start();
  Value after = rename(rename(before, "a0000000000000001", "A1"), "b0000000000000001", "B1");
  ChangeSet set = setOf(before, after);
  // The person deleted the whole screen afterwards.
  Value gone = removeNode(after, "s0000000000000001");
  Reverted r = revert(set, gone);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(revertNotice(r), "Nothing to revert. Not reverted, edited since: A1, B1");
  EXPECT_TRUE(r.document.sameAs(gone));
}

// Only the group's uid is asked for, yet the count is 2: the move of A into the group is reverted
// along with the group. An empty compareDocuments afterwards shows the result matches before
// exactly.
TEST(Revert, RevertingANewGroupMovesTheLayerInsideItBack) {
  Value before = start();
  Value after = insertNode(
      removeNode(before, "a0000000000000001"), "s0000000000000001",
      layer("g0000000000000001", "Group", {layer("a0000000000000001", "A")}, "group"), 0);
  ChangeSet set = setOf(before, after);
  Reverted r = revert(set, after, std::set<std::string>{"g0000000000000001"});
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(revertNotice(r), "Reverted 2 changes");
  EXPECT_FALSE(findNode(r.document["children"], "g0000000000000001"));
  auto a = findNode(r.document["children"], "a0000000000000001");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->parent["uid"].asString(), "s0000000000000001");
  EXPECT_EQ(a->index, 0u);
  EXPECT_TRUE(compareDocuments(before, r.document).empty());
}

// Deleting S took A, B and C with it. Because A now lives at the top level, restoring S brings
// back only B and C, two children, and A stays where it is, with no object as its parent.
TEST(Revert, ADeletedLayerComesBackWithoutWhatLivesElsewhereNow) {
  Value before = start();
  Value after = removeNode(before, "s0000000000000001");
  ChangeSet set = setOf(before, after);
  // Since then A reappeared at the top level (pasted back by the person).
  Value current = insertNode(after, "", layer("a0000000000000001", "A"));
  Reverted r = revert(set, current);
  auto screen = findNode(r.document["children"], "s0000000000000001");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->node["children"].asArray().size(), 2u);
  EXPECT_EQ(findNode(r.document["children"], "a0000000000000001")->parent.isObject(), false);
}

// Document-level fields are reverted too: a changed field gets its old value back, and a field the
// call added is removed.
TEST(Revert, TheDocumentsFieldsGoBackOrAreRemoved) {
  Value before = start().with("theme", "light");
  Value after = before.with("theme", "dark").with("name", "Shop");
  ChangeSet set = setOf(before, after);
  Reverted r = revert(set, after);
  EXPECT_EQ(r.document["theme"].asString(), "light");
  EXPECT_FALSE(r.document.has("name"));
}

// record returns no key when both documents are the same. The first call's empty label is stored
// as "Agent edit", and sets() holds that first set at its back.
TEST(ChangeSets, NothingChangedRecordsNothingAndTheEleventhDropsTheOldestKept) {
  ChangeSets sets;
  EXPECT_FALSE(sets.record("tab-1", "", 0, start(), start()));
  std::vector<std::uint64_t> keys;
  Value d = start();
  for (int i = 0; i < 10; ++i) {
    Value next = rename(d, "a0000000000000001", ("A" + std::to_string(i)).c_str());
    keys.push_back(*sets.record("tab-1", i == 0 ? "" : "Call", i, d, next));
    d = next;
  }
  EXPECT_EQ(sets.sets().back().label, "Agent edit");
  // Keep the fifth: the eleventh set drops it, though older sets are unkept.
  sets.keep(keys[4], sets.find(keys[4])->after);
  EXPECT_TRUE(sets.find(keys[4])->reviewed);
  Value next = rename(d, "b0000000000000001", "B!");
  sets.record("tab-1", "Call", 11, d, next);
  EXPECT_EQ(sets.sets().size(), 10u);
  EXPECT_FALSE(sets.find(keys[4]));
  EXPECT_TRUE(sets.find(keys[0]));
  // With none kept, the oldest goes.
  sets.record("tab-1", "Call", 12, next, rename(next, "b0000000000000001", "B?"));
  EXPECT_FALSE(sets.find(keys[0]));
  // Closing a tab's history forgets every set recorded for that tab.
  sets.dropTab("tab-1");
  EXPECT_TRUE(sets.sets().empty());
}

// In a Change, the fourth field marks a content change and the fifth a move; both together read
// "Changed and moved".
TEST(Texts, TheReviewsSentences) {
  Change moved{"x", ChangeKind::Edited, "X", false, true, {}};
  Change both{"x", ChangeKind::Edited, "X", true, true, {}};
  EXPECT_EQ(changeLabel(moved), "Moved");
  EXPECT_EQ(changeLabel(both), "Changed and moved");
  // One change takes the singular form. Edited-since names are listed up to three and then cut off
  // with "…".
  EXPECT_EQ(revertNotice(Reverted{Value(), 1, {}}), "Reverted 1 change");
  EXPECT_EQ(revertNotice(Reverted{Value(), 0, {"a", "b", "c", "d"}}),
            "Nothing to revert. Not reverted, edited since: a, b, c…");
  // No fixed and no remaining issues give an empty line. Each count appears only when it is
  // non-zero, and "issue" takes a plural "s" past one.
  EXPECT_EQ(issuesLine(0, 0), "");
  EXPECT_EQ(issuesLine(2, 0), "Agents: fixed 2");
  EXPECT_EQ(issuesLine(0, 1), "Agents: 1 issue on what it changed");
  EXPECT_EQ(issuesLine(1, 3), "Agents: fixed 1, 3 issues on what it changed");
  // Times are in milliseconds: 9000 is "just now", 42000 is whole seconds, 150000 (2.5 min) shows
  // as 3 min, and 7200000 is 2 h.
  EXPECT_EQ(timeText(9000), "just now");
  EXPECT_EQ(timeText(42000), "42 s ago");
  EXPECT_EQ(timeText(150000), "3 min ago");
  EXPECT_EQ(timeText(2 * 3600000), "2 h ago");

  Value before = start();
  Value after = rename(rename(before, "a0000000000000001", "A1"), "b0000000000000001", "B1");
  ChangeSet set = setOf(before, after);
  // With time 0 and now 1000 the set is one second old, which reads "just now".
  set.time = 0;
  EXPECT_EQ(setMeta(set, statuses(set, after), 1000), "just now · 2 changes");
  Value half = rename(after, "a0000000000000001", "A");
  // Renaming A back to "A" reverts one of the two changes, leaving "1 left". Handing in before
  // reverts both, which reads "Reverted".
  EXPECT_EQ(setMeta(set, statuses(set, half), 1000), "just now · 2 changes · 1 left");
  EXPECT_EQ(setMeta(set, statuses(set, before), 1000), "just now · 2 changes · Reverted");
  // A reviewed set holding every changed uid reads "Kept", checked against the after document.
  set.reviewed = std::set<std::string>{"a0000000000000001", "b0000000000000001"};
  EXPECT_EQ(setMeta(set, statuses(set, after), 1000), "just now · 2 changes · Kept");
}

// The review over a real editor: what the runner hands in, Keep, Revert as
// one undo step, and the texts of the Agent button.
struct Reviewing : ::testing::Test {
  // The clock is in milliseconds and is read through the lambda given to the review, so tests move
  // time by adding to it.
  test::ShellWorld world;
  double clock = 1'000'000;
  // Members are built in declaration order, so world and its editor exist before review takes a
  // reference to them.
  AgentReview review{*world.editor, [this] { return clock; }};
  Editor& editor() { return *world.editor; }

  // An agent's call: the commit and what the runner tells the review.
  void agentCall(const Value& after, const std::string& label) {
    // before is read before commit, so the change set spans exactly this call. The after handed
    // over is the editor's committed document, not the argument.
    Value before = editor().active().doc;
    editor().commit(after);
    review.changeSet({editor().activeTabId(), "", label, clock, before, editor().active().doc});
    review.activity({{}, {"a0000000000000001"}, label, 0, 1, 0});
  }
};

TEST_F(Reviewing, ACallIsListedKeptAndRevertedAsOneUndoStep) {
  // Before any call the button is hidden and the empty text is shown.
  EXPECT_FALSE(review.buttonVisible());
  EXPECT_EQ(review.emptyText(), "No agent edits yet. Ctrl+Z undoes an agent call like any edit.");
  editor().commit(start());
  agentCall(rename(start(), "a0000000000000001", "A1"), "Rename A");
  ASSERT_EQ(review.listing().sets.size(), 1u);
  EXPECT_TRUE(review.buttonVisible());
  EXPECT_TRUE(review.working());
  EXPECT_EQ(review.buttonLabel(), "Rename A");
  EXPECT_EQ(review.buttonTooltip(), "Agent: Rename A");
  // Once kWorkingMs has passed, the button stops showing the call's label and falls back to
  // "Agent".
  clock += kWorkingMs;
  EXPECT_EQ(review.buttonLabel(), "Agent");
  EXPECT_EQ(review.buttonTooltip(), "Review what the agent changed");
  EXPECT_EQ(review.needingReview(), 1u);
  const std::uint64_t key = review.listing().sets[0]->key;
  review.keep(key);
  EXPECT_EQ(review.needingReview(), 0u);

  // The person edits on; reverting the call leaves their edit alone.
  editor().commit(rename(editor().active().doc, "c0000000000000001", "Sea"));
  // Reverting returns the notice and also shows it as a toast. C's later rename survives, and the
  // revert is one undo step labelled "Revert agent edit".
  EXPECT_EQ(review.revert(key), "Reverted 1 change");
  EXPECT_EQ(editor().toast()->text, "Reverted 1 change");
  auto a = findNode(editor().active().doc["children"], "a0000000000000001");
  EXPECT_EQ(a->node["name"].asString(), "A");
  auto c = findNode(editor().active().doc["children"], "c0000000000000001");
  EXPECT_EQ(c->node["name"].asString(), "Sea");
  EXPECT_EQ(editor().undoLabel(), "Revert agent edit");
  // Undoing the revert brings A1 back, so the set's one change reads pending again.
  ASSERT_TRUE(editor().undo());
  EXPECT_EQ(
      findNode(editor().active().doc["children"], "a0000000000000001")->node["name"].asString(),
      "A1");
  EXPECT_EQ(review.statusesOf(*review.listing().sets[0]), std::vector<Status>{Status::Pending});
}

// Switching to a new document hides the first tab's set from the listing but counts it in others.
TEST_F(Reviewing, SetsOfOtherTabsAreCountedAndThoseOfClosedTabsForgotten) {
  editor().commit(start());
  agentCall(rename(start(), "a0000000000000001", "A1"), "One");
  const std::string first = editor().activeTabId();
  editor().newDocument();
  EXPECT_TRUE(review.listing().sets.empty());
  EXPECT_EQ(review.listing().others, 1u);
  EXPECT_EQ(review.emptyText(), "No agent edits on this page.");
  EXPECT_EQ(review.othersText(), "1 more call on other pages or files.");
  // The answer is queued before closeTab, so the unsaved-changes prompt receives DontSave and the
  // tab closes, forgetting its sets.
  world.dialogs.answers = {UnsavedAnswer::DontSave};
  editor().closeTab(first);
  EXPECT_EQ(review.listing().others, 0u);
  EXPECT_EQ(review.othersText(), "");
}

// The issues of a call, with checks that flag every layer named "bad…" (and
// suggest on those named "meh…"), counting how often they run.
TEST_F(Reviewing, IssuesACallFixedAndLeftOnWhatItChanged) {
  // runs counts the checker's invocations, which is how the test shows when results are reused.
  int runs = 0;
  review.setChecker(
      [&runs](const Value& doc, const Libraries&, const std::vector<std::string>& screens) {
        ++runs;
        std::vector<checks::Issue> out;
        std::function<void(const Value&)> walk = [&](const Value& list) {
          for (const Value& l : list.asArray()) {
            std::string name = l["name"].asString();
            checks::Issue issue;
            issue.key = l["uid"].asString();
            issue.kind = "naming";
            // rfind(prefix, 0) == 0 is a starts-with test. Layers named "meh…" are pushed as
            // suggestions, and those named "bad…" as issues.
            issue.suggestion = name.rfind("meh", 0) == 0;
            if (name.rfind("bad", 0) == 0 || issue.suggestion) out.push_back(issue);
            walk(l["children"]);
          }
        };
        // Only the top-level layers whose uid is among the given screens are walked.
        for (const Value& top : doc["children"].asArray())
          if (std::find(screens.begin(), screens.end(), top["uid"].asString()) != screens.end())
            walk(top["children"]);
        return out;
      });
  // Before the call A and C are flagged. After it, A is fixed, B and D are flagged, C is flagged
  // but untouched, and E only draws a suggestion.
  Value before = rename(rename(start(), "a0000000000000001", "badA"), "c0000000000000001", "badC");
  editor().commit(before);
  // A is mended, B spoilt, C (flagged) left alone, D added flagged, a suggestion on E.
  Value after = rename(rename(before, "a0000000000000001", "A"), "b0000000000000001", "badB");
  after = insertNode(after, "s0000000000000001", layer("d0000000000000001", "badD"));
  after = insertNode(after, "s0000000000000001", layer("e0000000000000001", "mehE"));
  agentCall(after, "Tidy");
  const ChangeSet& set = *review.listing().sets[0];

  // Remaining counts 2, B and D: C was not changed by the call and E is only a suggestion. Fixed
  // stays 0 while the set is folded.
  AgentReview::CallIssues folded = review.issuesOf(set, false);
  EXPECT_EQ(folded.remaining, 2u);
  EXPECT_EQ(folded.fixed, 0u);  // counted only once the set is opened
  EXPECT_EQ(folded.layers, (std::vector<std::string>{"b0000000000000001", "d0000000000000001"}));
  EXPECT_EQ(issuesLine(folded.fixed, folded.remaining), "Agents: 2 issues on what it changed");
  // Opening the set also counts A as fixed.
  AgentReview::CallIssues open = review.issuesOf(set, true);
  EXPECT_EQ(open.fixed, 1u);
  EXPECT_EQ(issuesLine(open.fixed, open.remaining), "Agents: fixed 1, 2 issues on what it changed");
  // Asked again for the same document: counted from what was kept, fixed included.
  int counted = runs;
  EXPECT_EQ(review.issuesOf(set, false).fixed, 1u);
  EXPECT_EQ(review.issuesOf(set, true).remaining, 2u);
  EXPECT_EQ(runs, counted);

  // The person mends B: one left, and the checks run on the new document only.
  editor().commit(rename(editor().active().doc, "b0000000000000001", "B"));
  AgentReview::CallIssues mended = review.issuesOf(set, true);
  EXPECT_EQ(mended.remaining, 1u);
  EXPECT_EQ(mended.fixed, 1u);
  EXPECT_EQ(runs, counted + 1);

  // Nothing pending, nothing counted.
  review.revert(set.key);
  AgentReview::CallIssues reverted = review.issuesOf(*review.listing().sets[0], true);
  EXPECT_EQ(reverted.remaining + reverted.fixed, 0u);
}

// The same with the editor's own checks: a 10 px text raised to 16 px is one
// issue fixed; a new 9 px text is one issue on what the call changed.
TEST_F(Reviewing, TheEditorsChecksCountTheIssuesOfACall) {
  // Builds a text layer whose only varying values are its uid and font size.
  auto text = [](const char* uid, double size) {
    return Value::object({{"uid", uid},
                          {"type", "text"},
                          {"name", "Note"},
                          {"content", "Small print"},
                          {"fill", "#111111"},
                          {"fontSize", size}});
  };
  Value before = doc({Value::object({{"uid", "s0000000000000001"},
                                     {"type", "frame"},
                                     {"name", "Screen"},
                                     {"width", 390.0},
                                     {"height", 844.0},
                                     {"fill", "#ffffff"},
                                     {"children", Value(Array{text("t0000000000000001", 10)})}})});
  editor().commit(before);
  Value after = updateNode(before, "t0000000000000001", Value::object({{"fontSize", 16.0}}));
  after = insertNode(after, "s0000000000000001", text("t0000000000000002", 9));
  agentCall(after, "Type sizes");
  // Raising the 10 px text to 16 px counts one fixed issue. The new 9 px text is the one remaining
  // issue and the only layer listed.
  AgentReview::CallIssues counts = review.issuesOf(*review.listing().sets[0], true);
  EXPECT_EQ(counts.fixed, 1u);
  EXPECT_EQ(counts.remaining, 1u);
  EXPECT_EQ(counts.layers, std::vector<std::string>{"t0000000000000002"});
}
}  // namespace
}  // namespace vexa::review
