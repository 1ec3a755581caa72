// Document references of the agent tools, and page switching for captures.
#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/shell/shell_test_support.h"
#include "editor/workspace/workspace.h"

namespace vexa {
namespace {

using test::docWith;
using test::ShellWorld;
using workspace::activateDocument;
using workspace::activateDocumentOf;

// Runs the callable and returns the message of any Error it throws, or an empty string when it
// returns normally. Other exception types propagate.
std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// An unsaved tab named Home and a saved tab for /work/app.vexa.
struct TwoTabs : ShellWorld {
  std::string homeId, appId;
  TwoTabs() {
    editor->openDocument({docWith({"aaaaaaaa00000001"}), std::nullopt, nullptr, false, "Home"});
    homeId = editor->activeTabId();
    editor->openFile(file("/work/app.vexa"));
    // openFile makes the new tab active, so activeTabId after each open names that tab.
    appId = editor->activeTabId();
  }
};

// Covers the forms activateDocument accepts: the tab's uri, its id, and its name with surrounding
// whitespace trimmed. It also accepts the file path, the file name matched regardless of case, and
// a file uri with a localhost host.
TEST(DocumentReference, EachFormSelectsItsTab) {
  TwoTabs w;
  ASSERT_NE(w.homeId, w.appId);
  const Tab* home = w.editor->findTab(w.homeId);
  const Tab* app = w.editor->findTab(w.appId);
  struct Case {
    std::string reference;
    std::string tab;
  } cases[] = {
      {documentUri(*home), w.homeId},  // vexa://tab/<id>
      {w.homeId, w.homeId},
      {"Home", w.homeId},
      {"  Home \n", w.homeId},
      {documentUri(*app), w.appId},  // file:///work/app.vexa
      {"/work/app.vexa", w.appId},
      {"APP.VEXA", w.appId},
      {"file://localhost/work/app.vexa", w.appId},
  };
  for (const Case& c : cases) {
    // Start from the other tab each time, so that a match is a switch.
    w.editor->switchTab(c.tab == w.homeId ? w.appId : w.homeId);
    activateDocument(*w.editor, c.reference);
    EXPECT_EQ(w.editor->activeTabId(), c.tab) << c.reference;
  }
}

// activateDocumentOf reads tab before uri. An object with neither key leaves the active tab alone
// rather than failing.
TEST(DocumentReference, TabWinsOverUriAndNoneKeepsTheActiveTab) {
  TwoTabs w;
  activateDocumentOf(*w.editor, Value::object({{"tab", "Home"}, {"uri", "/work/app.vexa"}}));
  EXPECT_EQ(w.editor->activeTabId(), w.homeId);
  activateDocumentOf(*w.editor, Value::object({}));
  EXPECT_EQ(w.editor->activeTabId(), w.homeId);
  activateDocumentOf(*w.editor, Value::object({{"uri", "/work/app.vexa"}}));
  EXPECT_EQ(w.editor->activeTabId(), w.appId);
}

// Paths with spaces, non-ASCII letters, a Windows drive with backslashes, and % # ? must all
// survive the round trip through documentUri. A uri that failed to match would open the file again
// as a second tab, which the size check catches.
TEST(DocumentReference, UrisOfAwkwardPathsFindTheirTab) {
  const char* paths[] = {
      "/home/me/My Designs/app one.vexa", "/home/me/Entwürfe/Übersicht – 1.vexa",
      "/home/me/デザイン/画面.vexa",      "C:\\Users\\me\\Designs\\app.vexa",
      "/home/me/100% #1?.vexa",
  };
  for (const char* path : paths) {
    ShellWorld w;
    w.editor->openFile(w.file(path));
    std::string tabId = w.editor->activeTabId();
    std::string uri = documentUri(*w.editor->findTab(tabId));
    // Switching away to a new tab first means activation must find the file's tab rather than keep
    // the active one.
    w.editor->newDocument();
    ASSERT_NE(w.editor->activeTabId(), tabId);
    activateDocument(*w.editor, uri);
    EXPECT_EQ(w.editor->activeTabId(), tabId) << path << " as " << uri;
    EXPECT_EQ(w.editor->tabs().size(), 2u) << "the uri opened a second tab for " << path;
  }
}

// A file uri for a design that is on disk but has no tab opens it in a new tab, with %20 decoded
// into a space in the path. A toast names the file for the person.
TEST(DocumentReference, AFileThatIsNotOpenOpensForTheAgent) {
  TwoTabs w;
  w.file("/work/other design.vexa", docWith({"bbbbbbbb00000001"}));
  activateDocument(*w.editor, "file:///work/other%20design.vexa");
  EXPECT_EQ(w.editor->tabs().size(), 3u);
  EXPECT_EQ(w.editor->active().filePath, "/work/other design.vexa");
  ASSERT_TRUE(w.editor->toast());
  EXPECT_EQ(w.editor->toast()->text, "Opened other design.vexa for the agent");
  // The file was read: a save can tell whether it changes on disk later.
  EXPECT_NE(w.editor->diskRecord("/work/other design.vexa"), nullptr);
}

// Each failure throws an Error naming the reference, a reason specific to the case, and the open
// tabs as name (id). The active tab and the tab count stay as they were. The saved tab is listed
// as app, its file name without .vexa.
TEST(DocumentReference, FailuresNameTheReasonAndTheOpenTabs) {
  TwoTabs w;
  w.host.writeFile("/work/notes.txt", "hello");
  w.host.writeFile("/work/broken.vexa", "not json");
  std::string tabs = ". Open tabs: Home (" + w.homeId + "), app (" + w.appId + ")";
  struct Case {
    std::string reference;
    std::string message;
  } cases[] = {
      {"Nowhere", "Tab not found: Nowhere (no open tab has that id, name or path)" + tabs},
      {"file:///work/missing.vexa",
       "Tab not found: file:///work/missing.vexa (the file /work/missing.vexa does not exist or "
       "cannot be read)" +
           tabs},
      {"/work/notes.txt",
       "Tab not found: /work/notes.txt (/work/notes.txt is not a design file: Vexa opens .vexa "
       "design files.)" +
           tabs},
      {"/work/broken.vexa",
       "Tab not found: /work/broken.vexa (/work/broken.vexa is not a design file: not a design "
       "file)" +
           tabs},
  };
  for (const Case& c : cases) {
    std::string active = w.editor->activeTabId();
    EXPECT_EQ(errorOf([&] { activateDocument(*w.editor, c.reference); }), c.message);
    EXPECT_EQ(w.editor->activeTabId(), active);
    EXPECT_EQ(w.editor->tabs().size(), 2u);
  }
  EXPECT_TRUE(workspace::isFileReference("C:\\x\\y.vexa"));
  EXPECT_TRUE(workspace::isFileReference("d:/x.vexa"));
  EXPECT_FALSE(workspace::isFileReference("app.vexa"));
  EXPECT_FALSE(workspace::isFileReference("vexa://tab/tab-1"));
}

// ---------------------------------------------------------------------------
// Page switching

Value threePages() {
  // Three pages each hold one top-level frame. The text aaaaaaaa00000021 sits inside the p2 frame
  // and carries no page key of its own.
  Value doc = Value::object(
      {{"version", "3.0"},
       {"pages", Value::array({Value::object({{"id", "p1"}, {"name", "One"}}),
                               Value::object({{"id", "p2"}, {"name", "Two"}}),
                               Value::object({{"id", "p3"}, {"name", "Three"}})})},
       {"children",
        Value::array(
            {Value::object({{"uid", "aaaaaaaa00000001"}, {"type", "frame"}, {"page", "p1"}}),
             Value::object({{"uid", "aaaaaaaa00000002"},
                            {"type", "frame"},
                            {"page", "p2"},
                            {"children", Value::array({Value::object(
                                             {{"uid", "aaaaaaaa00000021"}, {"type", "text"}})})}}),
             Value::object({{"uid", "aaaaaaaa00000003"}, {"type", "frame"}, {"page", "p3"}})})}});
  return doc;
}

// captureByPage calls capture once per page, in the order pages are first met among the ids, after
// switching to that page. Trace: aaaaaaaa00000003 gives p3, the nested text and its path give p2,
// and the rest go to p1, the page shown at the start. document and nothing name no frame yet land
// in the p1 run. Results come back run by run, not in input order, so results[5] is nothing rather
// than the path.
TEST(PageSwitching, GroupsByPageInFirstMetOrderAndShowsThePageAgain) {
  ShellWorld w;
  w.editor->openDocument({threePages(), std::nullopt, nullptr, false, "Pages"});
  w.editor->setPage("p1");
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  int waits = 0;
  auto capture = [&](const std::vector<std::string>& ids) {
    runs.push_back({w.editor->currentPage(), ids});
    std::vector<Value> out;
    for (const auto& id : ids) out.push_back(Value(id));
    return out;
  };
  std::vector<Value> results =
      workspace::captureByPage(*w.editor,
                               {"aaaaaaaa00000003", "aaaaaaaa00000021", "document",
                                "aaaaaaaa00000001", "nothing", "aaaaaaaa00000002/aaaaaaaa00000021"},
                               capture, [&](int frames) { waits += frames; });
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].first, "p3");
  EXPECT_EQ(runs[0].second, std::vector<std::string>{"aaaaaaaa00000003"});
  EXPECT_EQ(runs[1].first, "p2");
  EXPECT_EQ(runs[1].second,
            (std::vector<std::string>{"aaaaaaaa00000021", "aaaaaaaa00000002/aaaaaaaa00000021"}));
  EXPECT_EQ(runs[2].first, "p1");
  EXPECT_EQ(runs[2].second, (std::vector<std::string>{"document", "aaaaaaaa00000001", "nothing"}));
  EXPECT_EQ(waits, 9);  // three frames after each switch: to p3, p2 and back to p1
  ASSERT_EQ(results.size(), 6u);
  EXPECT_EQ(results[0], Value("aaaaaaaa00000003"));
  EXPECT_EQ(results[5], Value("nothing"));
  EXPECT_EQ(w.editor->currentPage(), "p1");
}

// When capture throws, the Error propagates out of captureByPage, but the page on show before the
// call (p2) is restored. The wait callback is omitted here.
TEST(PageSwitching, ThePageOnShowComesBackWhenACaptureThrows) {
  ShellWorld w;
  w.editor->openDocument({threePages(), std::nullopt, nullptr, false, "Pages"});
  w.editor->setPage("p2");
  auto capture = [&](const std::vector<std::string>&) -> std::vector<Value> {
    throw Error("capture failed");
  };
  EXPECT_THROW(workspace::captureByPage(*w.editor, {"aaaaaaaa00000003"}, capture), Error);
  EXPECT_EQ(w.editor->currentPage(), "p2");
}

}  // namespace
}  // namespace vexa
