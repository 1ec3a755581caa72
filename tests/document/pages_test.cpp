/*
 * Tests the page functions of the document API: listing pages, finding a layer's page, settling
 * page fields, adding, duplicating and deleting pages, and building a view of one page. Each test
 * parses a document from JSON text with the json helper. Results are compared through pageIds,
 * which flattens the page list into one string so a whole page order is checked at once. Adding
 * and duplicating return a PageEdit holding the new document and the new page id; the other edits
 * return a document.
 */
#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

// Builds "id=name" pairs separated by commas, with no comma before the first pair; pages a/A then
// b/B give "a=A,b=B", and an empty page list gives "".
std::string pageIds(const Value& doc) {
  std::string out;
  Value pages = pagesOf(doc);
  for (const Value& page : pages.asArray())
    out += (out.empty() ? "" : ",") + page["id"].asString() + "=" + page["name"].asString();
  return out;
}

TEST(Pages, ADocumentWithoutPagesHasTheDefaultPage) {
  // With no "pages" array, pagesOf reports one page with id "page" named "Page 1", and every
  // top-level layer belongs to it, even s2, whose "page" names the unknown id "x".
  Value doc =
      json(R"({"children":[{"uid":"s1","type":"frame"},{"uid":"s2","type":"frame","page":"x"}]})");
  EXPECT_EQ(pageIds(doc), "page=Page 1");
  EXPECT_EQ(pageOf(doc, doc["children"][0]), "page");
  EXPECT_EQ(pageOf(doc, doc["children"][1]), "page");
  // Without a pages array settlePages returns the very same value (identity, not just equality),
  // even though s1 has no page field and s2 names an unknown page.
  EXPECT_TRUE(settlePages(doc).sameAs(doc));
}

TEST(Pages, APageLookupFallsBackToTheFirstPage) {
  Value doc = json(R"({"pages":[{"id":"a","name":"A"},{"id":"b","name":"B"}],"children":[
    {"uid":"s1","type":"frame","page":"b"},{"uid":"s2","type":"frame","page":"zzz"},
    {"uid":"s3","type":"frame"}]})");
  // A layer keeps its own page when that id exists; an unknown id ("zzz") or a missing field falls
  // back to the first page, "a".
  EXPECT_EQ(pageOf(doc, doc["children"][0]), "b");
  EXPECT_EQ(pageOf(doc, doc["children"][1]), "a");
  EXPECT_EQ(pageOf(doc, doc["children"][2]), "a");
  // Given target "b", settlePages writes "b" into layers whose page is missing or unknown, and a
  // layer already on a real page is left as the same value.
  Value settled = settlePages(doc, "b");
  EXPECT_EQ(settled["children"][1]["page"].asString(), "b");
  EXPECT_EQ(settled["children"][2]["page"].asString(), "b");
  EXPECT_TRUE(settled["children"][0].sameAs(doc["children"][0]));
  // A target that is not a page id is not used, so the fallback is the first page and s3 gets "a".
  EXPECT_EQ(settlePages(doc, "nope")["children"][2]["page"].asString(), "a");
}

TEST(Pages, AddPageTakesTheFirstFreeNumber) {
  Value doc = json(R"({"children":[{"uid":"s1","type":"frame"}]})");
  // The document has one page, so N starts at 2, giving id "page-2" named "Page 2"; the result
  // also writes the default page id into the existing layer.
  PageEdit added = addPage(doc, "page");
  EXPECT_EQ(added.pageId, "page-2");
  EXPECT_EQ(pageIds(added.document), "page=Page 1,page-2=Page 2");
  EXPECT_EQ(added.document["children"][0]["page"].asString(), "page");

  // N starts at the page count plus one and skips numbers whose id or name is taken.
  Value taken = json(R"({"pages":[{"id":"page","name":"Page 1"},{"id":"page-2","name":"Page 3"}],
                         "children":[]})");
  // Two pages, so N starts at 3; "Page 3" is already taken as a name, so 3 is skipped and the new
  // id is "page-4".
  EXPECT_EQ(addPage(taken, "page").pageId, "page-4");
  Value idTaken =
      json(R"({"pages":[{"id":"page-3","name":"Home"},{"id":"b","name":"B"}],"children":[]})");
  // N starts at 3, but the id "page-3" exists, so the new page is "page-4", named "Page 4".
  EXPECT_EQ(addPage(idTaken, "page-3").pageId, "page-4");
  // After the current page.
  EXPECT_EQ(pageIds(addPage(idTaken, "page-3").document), "page-3=Home,page-4=Page 4,b=B");
  EXPECT_EQ(pageIds(addPage(idTaken, "b").document), "page-3=Home,b=B,page-4=Page 4");
}

TEST(Pages, DuplicatePageHoldsFreshCopies) {
  Value doc = json(R"({"pages":[{"id":"home","name":"Home"},{"id":"home-2","name":"Other"}],
    "children":[
      {"uid":"s1","type":"frame","id":"screen","page":"home","children":[
        {"uid":"c1","type":"frame","id":"btn","component":true},
        {"uid":"i1","type":"instance","of":"c1","overrides":{"c1/x":{"name":"n"}}}]},
      {"uid":"s2","type":"frame","page":"home-2"}]})");
  // The source's base id plus "-2" is taken by "home-2", so the copy becomes "home-3", named "Home
  // copy" and placed right after its source; the copied layers are appended after all the existing
  // top-level layers.
  PageEdit dup = duplicatePage(doc, "home");
  EXPECT_EQ(dup.pageId, "home-3");
  EXPECT_EQ(pageIds(dup.document), "home=Home,home-3=Home copy,home-2=Other");
  const Value& children = dup.document["children"];
  ASSERT_EQ(children.size(), 3u);
  const Value& copy = children[2];
  EXPECT_EQ(copy["page"].asString(), "home-3");
  // The copied screen gets a new well-formed uid and loses its "id".
  EXPECT_NE(copy["uid"].asString(), "s1");
  EXPECT_TRUE(isWellFormedUid(copy["uid"].asString()));
  EXPECT_FALSE(copy.has("id"));
  const Value& copiedMain = copy["children"][0];
  const Value& copiedInstance = copy["children"][1];
  // The copied main component loses its "component" flag, and the copied instance's "of" and
  // override keys are rewritten to the copy's new uid, so it points at the copy rather than at c1.
  EXPECT_FALSE(copiedMain.has("component"));
  EXPECT_EQ(copiedInstance["of"].asString(), copiedMain["uid"].asString());
  EXPECT_TRUE(copiedInstance["overrides"].has(copiedMain["uid"].asString() + "/x"));
}

TEST(Pages, DeletingTheLastPageIsRefused) {
  Value doc = json(R"({"children":[{"uid":"s1","type":"frame"}]})");
  // deletePage refuses to remove the only page by throwing Error with this message, and the
  // document passed in still holds its layer.
  try {
    deletePage(doc, "page");
    FAIL() << "deleted the only page";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "A document keeps at least one page");
  }
  EXPECT_EQ(doc["children"].size(), 1u);

  Value two = json(R"({"pages":[{"id":"a","name":"A"},{"id":"b","name":"B"}],"children":[
    {"uid":"s1","type":"frame","page":"a"},{"uid":"s2","type":"frame","page":"b"}]})");
  // Deleting page "b" removes both the page and its layer s2; the single page left cannot then be
  // deleted.
  Value deleted = deletePage(two, "b");
  EXPECT_EQ(pageIds(deleted), "a=A");
  EXPECT_EQ(deleted["children"].size(), 1u);
  EXPECT_THROW(deletePage(deleted, "a"), Error);
}

TEST(Pages, APageViewKeepsItsLayersAndTheOtherPagesComponents) {
  Value doc = json(R"({"pages":[{"id":"a","name":"A"},{"id":"b","name":"B"}],
    "components":[{"uid":"off","type":"frame","component":true}],
    "children":[
      {"uid":"s1","type":"frame","page":"a","children":[{"uid":"i1","type":"instance","of":"c2"}]},
      {"uid":"s2","type":"frame","page":"b","children":[
        {"uid":"g","type":"group","children":[{"uid":"c2","type":"frame","component":true}]}]},
      {"uid":"c3","type":"rectangle","page":"b","component":true}]})");
  // The view keeps only page a's top-level layers. Its components list starts with the existing
  // "components" entry, followed by components on other pages, whether nested inside a group (c2)
  // or at the top level (c3), so instance i1 on page a still resolves to c2.
  Value view = documentForPage(doc, "a");
  ASSERT_EQ(view["children"].size(), 1u);
  EXPECT_EQ(view["children"][0]["uid"].asString(), "s1");
  ASSERT_EQ(view["components"].size(), 3u);
  EXPECT_EQ(view["components"][0]["uid"].asString(), "off");
  EXPECT_EQ(view["components"][1]["uid"].asString(), "c2");
  EXPECT_EQ(view["components"][2]["uid"].asString(), "c3");
  EXPECT_TRUE(resolveInstance(view["children"][0]["children"][0], view, Libraries{}));
}

}  // namespace
}  // namespace vexa
