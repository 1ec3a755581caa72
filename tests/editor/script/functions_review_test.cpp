// MarkFixed on the tab's fix list: each number's line, the finding marked in
// the document only once its layer changed, and undo opening it again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "editor/shell/fix_list.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::ScriptWorld;

// A screen with a title and a button, reviewed by the design lead (a finding
// about the screen, one about the title) and the critic (one ignored, one
// naming a layer that does not exist).
Value reviewedDocument() {
  return parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","children":[
      {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Hi",
       "fill":"#111111","fontSize":14},
      {"uid":"cccccccccccccccc","id":"go","type":"frame","name":"Go","width":80,"height":30}]}],
    "reviews":{"aaaaaaaaaaaaaaaa":{
      "lead":{"hash":"h1","at":1,"summary":"ok","findings":[
        {"severity":"high","title":"Crowded top","detail":"d"},
        {"severity":"medium","title":"Title too small","detail":"d","layer":"home/title",
         "fix":"Set the title to 24px"}]},
      "critic":{"hash":"h1","at":1,"summary":"ok","findings":[
        {"severity":"high","title":"Low contrast","detail":"d","layer":"go","done":"ignored"},
        {"severity":"low","title":"No empty state","detail":"d","layer":"gone"}]}}}})");
}

// The lead's two findings and the critic's two, in that order: the ignored
// one is not sent, so the list is 1 = the crowded top, 2 = the title, 3 = the
// empty state (its layer is gone, so it is judged by its screen).
void sendFindings(ScriptWorld& w) {
  std::vector<ChosenFinding> chosen{{"aaaaaaaaaaaaaaaa", "lead", 0},
                                    {"aaaaaaaaaaaaaaaa", "lead", 1},
                                    {"aaaaaaaaaaaaaaaa", "critic", 0},
                                    {"aaaaaaaaaaaaaaaa", "critic", 1}};
  w.editor->setFixList(w.editor->active().id, makeFixList(w.doc(), chosen));
}

std::string doneOf(const Value& doc, const char* reviewer, std::size_t index) {
  return doc["reviews"]["aaaaaaaaaaaaaaaa"][reviewer]["findings"][index]["done"].asString();
}

std::string marked(const ScriptWorld& w) {
  std::string out;
  for (int n : w.editor->active().fixList->marked) out += std::to_string(n) + " ";
  return out;
}

TEST(ReviewFunctions, TheFixListHoldsTheOpenFindingsInTheOrderChosen) {
  ScriptWorld w(reviewedDocument());
  sendFindings(w);
  const FixList& list = *w.editor->active().fixList;
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].title, "Crowded top");
  EXPECT_EQ(list.entries[0].layer, "");
  EXPECT_TRUE(list.entries[0].node.sameAs(w.doc()["children"][0]));
  EXPECT_EQ(list.entries[1].layer, "home/title");
  EXPECT_TRUE(list.entries[1].node.sameAs(w.doc()["children"][0]["children"][0]));
  EXPECT_EQ(list.entries[2].title, "No empty state");
  EXPECT_EQ(list.entries[2].layer, "") << "a layer that does not exist is not kept";

  // At most 40 findings make the list.
  std::vector<ChosenFinding> many(50, {"aaaaaaaaaaaaaaaa", "lead", 0});
  EXPECT_EQ(makeFixList(w.doc(), many).entries.size(), kFixListLimit);
}

TEST(ReviewFunctions, MarkFixedAnswersALinePerNumber) {
  const std::string notChanged2 =
      "2: not marked: layer home/title has not changed. Apply the fix first, then call "
      "MarkFixed(2).";
  const std::string notChanged1 =
      "1: not marked: its screen has not changed. Apply the fix first, then call MarkFixed(1).";
  struct Case {
    const char* script;
    std::string lines;
  } cases[] = {
      {"MarkFixed(2)", notChanged2},
      {"MarkFixed([1, 2])", notChanged1 + "\n" + notChanged2},
      {"MarkFixed(4)", "MarkFixed: no finding 4. Use the numbers of the list the person sent."},
      {"MarkFixed(0, 1.5, 'two')",
       "MarkFixed: no finding 0. Use the numbers of the list the person sent.\n"
       "MarkFixed: no finding 1.5. Use the numbers of the list the person sent.\n"
       "MarkFixed: no finding two. Use the numbers of the list the person sent."},
  };
  for (const Case& c : cases) {
    ScriptWorld w(reviewedDocument());
    sendFindings(w);
    Value r = w.run(std::string("Print(") + c.script + ")");
    ASSERT_TRUE(r["ok"].asBool()) << c.script << ": MarkFixed never fails the run";
    EXPECT_EQ(r["printed"][0].asString(), c.lines) << c.script;
    EXPECT_EQ(w.undoSteps(), 0u) << c.script << ": nothing was marked";
  }
}

TEST(ReviewFunctions, WithoutAFixListNoNumberNamesAFinding) {
  ScriptWorld w(reviewedDocument());
  Value r = w.run("Print(MarkFixed(1))");
  ASSERT_TRUE(r["ok"].asBool());
  EXPECT_EQ(r["printed"][0].asString(),
            "MarkFixed: no finding 1. Use the numbers of the list the person sent.");
}

TEST(ReviewFunctions, AFindingIsMarkedOnceItsLayerChangedAndUndoOpensItAgain) {
  ScriptWorld w(reviewedDocument());
  sendFindings(w);
  // A script that does not touch the title.
  Value r = w.run("Change('home/go', { width: 96 }); Print(MarkFixed(2))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(),
            "2: not marked: layer home/title has not changed. Apply the fix first, then call "
            "MarkFixed(2).");
  EXPECT_EQ(doneOf(w.doc(), "lead", 1), "");

  // The fix, then the mark, in one script.
  r = w.run("Change('home/title', { fontSize: 24 }); Print(MarkFixed(2))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(), "2: marked fixed.");
  EXPECT_EQ(doneOf(w.doc(), "lead", 1), "fixed");
  EXPECT_EQ(marked(w), "2 ");
  EXPECT_EQ(w.run("Print(MarkFixed(2))")["printed"][0].asString(), "2: already marked fixed.");

  // Undoing that change opens the finding again.
  ASSERT_TRUE(w.editor->undo());
  EXPECT_EQ(w.doc()["children"][0]["children"][0]["fontSize"].asNumber(), 14);
  EXPECT_EQ(doneOf(w.doc(), "lead", 1), "");
  EXPECT_EQ(marked(w), "");
  // The earlier, untouched change of the button stays, and so does what the
  // person did not undo.
  EXPECT_EQ(w.doc()["children"][0]["children"][1]["width"].asNumber(), 96);
}

TEST(ReviewFunctions, AMarkInAScriptThatFailsIsNotKept) {
  ScriptWorld w(reviewedDocument());
  sendFindings(w);
  std::string error =
      w.failure("Change('home/title', { fontSize: 24 }); MarkFixed(2); throw new Error('late')");
  EXPECT_EQ(error, "late");
  EXPECT_EQ(doneOf(w.doc(), "lead", 1), "");
  EXPECT_EQ(marked(w), "");
}

TEST(ReviewFunctions, AFindingReviewedAgainIsNotMarked) {
  ScriptWorld w(reviewedDocument());
  sendFindings(w);
  // A new review replaced the lead's findings: another title at index 1.
  Value doc = w.doc();
  Value review = doc["reviews"]["aaaaaaaaaaaaaaaa"]["lead"];
  Value findings = review["findings"].withAt(
      1, parse(R"({"severity":"low","title":"Something else","detail":"d"})"));
  w.editor->commit(doc.with(
      "reviews",
      doc["reviews"].with("aaaaaaaaaaaaaaaa", doc["reviews"]["aaaaaaaaaaaaaaaa"].with(
                                                  "lead", review.with("findings", findings)))));
  Value r = w.run("Change('home/title', { fontSize: 24 }); Print(MarkFixed(2, 1))");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(),
            "2: the screen was reviewed again since; not marked.\n1: marked fixed.")
      << "the screen changed with its title, so the screen's own finding is marked";
}

}  // namespace
}  // namespace vexa::script
