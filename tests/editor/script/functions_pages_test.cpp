// Pages through scripts: listing, adding, renaming, moving and deleting, with
// their change lines and failures.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// One screen and no pages written out.
Value onePage() {
  // No pages array and no page on the screen, so GetPages reports one page, id page, named Page 1,
  // holding that screen.
  return parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","width":390,"height":844}]})");
}

// Two pages: "Home" holds two screens, "Other" one.
Value twoPages() {
  return parse(R"({"version":"3.0","pages":[{"id":"home-page","name":"Home"},
    {"id":"other","name":"Other"}],"children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","page":"home-page"},
    {"uid":"bbbbbbbbbbbbbbbb","id":"away","type":"frame","name":"Away","page":"other"},
    {"uid":"cccccccccccccccc","id":"more","type":"frame","name":"More","page":"home-page"}]})");
}

// Page ids in document order joined by commas; the comma goes only between ids, since out is empty
// before the first.
std::string pageIds(const Value& doc) {
  std::string out;
  Value pages = pagesOf(doc);
  for (const Value& p : pages.asArray()) out += (out.empty() ? "" : ",") + p["id"].asString();
  return out;
}

// Index trace for the rounding case: 0.7 floors to 0 giving first,home-page,other; 99 clamps to
// the end giving first,home-page,other,last; -3 clamps to 0 giving
// before,first,home-page,other,last.
TEST(PageFunctions, Cases) {
  struct Case {
    const char* name;
    Value doc;
    std::string script;
    std::string reply;  // the reply after its label, or the error of a failed run
    // Runs only when the script succeeds, on the document after the run.
    std::function<void(const Value&)> check = nullptr;
  } cases[] = {
      {"listing a document without pages", onePage(), "Print(GetPages())",
       "Printed:\n[{\"id\":\"page\",\"name\":\"Page 1\",\"open\":true,\"items\":1}]"},
      {"listing counts each page's top-level layers", twoPages(), "Print(GetPages())",
       "Printed:\n[{\"id\":\"home-page\",\"name\":\"Home\",\"open\":true,\"items\":2},"
       "{\"id\":\"other\",\"name\":\"Other\",\"open\":false,\"items\":1}]"},
      {"a name starting with a digit", onePage(),
       "Print(AddPage('2024 Review'), AddPage('2024 Review'))",
       "Added page \"2024 Review\" (page-2024-review)\n"
       "Added page \"2024 Review\" (page-2024-review-2)\nPrinted:\npage-2024-review "
       "page-2024-review-2",
       [](const Value& doc) {
         // Adding a page to a document without pages first writes out the page it had; an id that
         // would start with a digit takes the page- prefix, and a repeated id gets -2.
         EXPECT_EQ(pageIds(doc), "page,page-2024-review,page-2024-review-2");
         // The screen that had no page now lives on the page written out.
         EXPECT_EQ(doc["children"][0]["page"].asString(), "page");
       }},
      {"the default name counts the pages", twoPages(), "AddPage()",
       "Added page \"Page 3\" (page-3)"},
      {"an index is rounded down and clamped", twoPages(),
       "AddPage('First', 0.7); AddPage('Last', 99); AddPage('Before', -3)",
       "Added page \"First\" (first)\nAdded page \"Last\" (last)\nAdded page \"Before\" (before)",
       [](const Value& doc) { EXPECT_EQ(pageIds(doc), "before,first,home-page,other,last"); }},
      {"ids are cut to 60 characters and fall back to page", onePage(),
       "AddPage('" + std::string(70, 'x') + "'); AddPage('!!!')",
       "Added page \"" + std::string(70, 'x') + "\" (" + std::string(60, 'x') +
           ")\nAdded page \"!!!\" (page-2)"},
      {"renaming", twoPages(), "RenamePage('other', 'Archive')",
       "Renamed page other \"Other\" to \"Archive\"",
       [](const Value& doc) { EXPECT_EQ(doc["pages"][1]["name"].asString(), "Archive"); }},
      {"renaming without a name", twoPages(), "RenamePage('other', '  ')",
       "RenamePage needs a name"},
      {"renaming a page that does not exist", twoPages(), "RenamePage('nope', 'X')",
       "No page \"nope\". Pages: home-page \"Home\", other \"Other\"."},
      {"moving past the end reports the last index", twoPages(), "MovePage('home-page', 10)",
       "Moved page home-page to index 1",
       [](const Value& doc) { EXPECT_EQ(pageIds(doc), "other,home-page"); }},
      {"moving to the front", twoPages(), "MovePage('other', 0)", "Moved page other to index 0",
       [](const Value& doc) { EXPECT_EQ(pageIds(doc), "other,home-page"); }},
      {"a fractional index", twoPages(), "MovePage('other', 1.5)",
       "MovePage index 1.5 must be a whole number, 0 or more (0 = first)."},
      {"a negative index", twoPages(), "MovePage('other', -1)",
       "MovePage index -1 must be a whole number, 0 or more (0 = first)."},
      {"a missing index", twoPages(), "MovePage('other')",
       "MovePage index undefined must be a whole number, 0 or more (0 = first)."},
      {"deleting takes the page's layers", twoPages(), "DeletePage('home-page')",
       "Deleted page home-page and its 2 top-level layer(s)",
       [](const Value& doc) {
         // Deleting home-page takes home and more with it, leaving only away.
         EXPECT_EQ(pageIds(doc), "other");
         ASSERT_EQ(doc["children"].size(), 1u);
         EXPECT_EQ(doc["children"][0]["uid"].asString(), "bbbbbbbbbbbbbbbb");
       }},
      {"the last page stays", onePage(), "DeletePage('page')",
       "A document keeps at least one page: add another page before deleting this one."},
      {"deleting a page that does not exist", onePage(), "DeletePage('gone')",
       "No page \"gone\". Pages: page \"Page 1\"."},
      {"a page added and deleted in one script", onePage(),
       "const p = AddPage('Scratch'); DeletePage(p); Print(GetPages().length)",
       "Added page \"Scratch\" (scratch)\nDeleted page scratch and its 0 top-level layer(s)\n"
       "Printed:\n1"},
  };
  // Each case gets a fresh world, so no case sees another's pages.
  for (const Case& c : cases) {
    // Failures report the case name.
    SCOPED_TRACE(c.name);
    ScriptWorld w(c.doc);
    Value before = w.doc();
    Value r = w.run(c.script);
    if (r["ok"].asBool()) {
      EXPECT_EQ(replyBody(r), c.reply);
      if (c.check) c.check(w.doc());
    } else {
      EXPECT_EQ(r["error"].asString(), c.reply);
      EXPECT_TRUE(w.doc().sameAs(before));
    }
  }
}

TEST(PageFunctions, DeletingThePageOnShowShowsTheFirstPage) {
  ScriptWorld w(twoPages());
  // The first page is the one shown when the document opens.
  ASSERT_EQ(w.editor->currentPage(), "home-page");
  Value r = w.run("DeletePage('home-page')");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(w.editor->currentPage(), "other");
  // The whole script is one undo step, and undoing it brings back both pages in their order.
  EXPECT_EQ(w.undoSteps(), 1u);
  ASSERT_TRUE(w.editor->undo());
  EXPECT_EQ(pageIds(w.doc()), "home-page,other");
}

// The page just added is not opened and holds no layers yet.
TEST(PageFunctions, TheGuideExample) {
  ScriptWorld w(onePage());
  Value r = w.run("const page = AddPage(\"Onboarding\")\nPrint(page, GetPages())");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(),
            "onboarding [{\"id\":\"page\",\"name\":\"Page 1\",\"open\":true,\"items\":1},"
            "{\"id\":\"onboarding\",\"name\":\"Onboarding\",\"open\":false,\"items\":0}]");
}

}  // namespace
}  // namespace vexa::script
