// Pages: which top-level nodes show together.
#include <unordered_set>

#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace {

Value defaultPage() {
  return Value::object(
      {{"id", std::string(kDefaultPageId)}, {"name", std::string(kDefaultPageName)}});
}

// An empty pages list counts as none, so such a document falls back to the default page
// everywhere.
bool hasPages(const Value& document) {
  return document["pages"].isArray() && document["pages"].size() > 0;
}

bool pageExists(const Value& pages, std::string_view id) {
  for (const Value& page : pages.asArray())
    if (page["id"].isString() && page["id"].asString() == id) return true;
  return false;
}

// Ids that are not strings never match; -1 means no page has the id.
std::ptrdiff_t pageIndex(const Value& pages, std::string_view id) {
  const Array& list = pages.asArray();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]["id"].isString() && list[i]["id"].asString() == id)
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// The document with explicit pages: the default page written out when it had
// none, and every top-level node given a valid page.
Value withExplicitPages(const Value& document) {
  // Pages are written out before anything is inserted, so new pages sit beside the default page;
  // settlePages then gives unplaced nodes the first page.
  if (hasPages(document)) return settlePages(document);
  return settlePages(document.with("pages", Value(Array{defaultPage()})));
}

Value insertPage(const Value& pages, std::size_t at, Value page) {
  Array list = pages.asArray();
  // A position past the end appends.
  if (at > list.size()) at = list.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(page));
  return Value(std::move(list));
}

}  // namespace

// Never empty: a document without pages reports the single default page.
Value pagesOf(const Value& document) {
  if (hasPages(document)) return document["pages"];
  return Value(Array{defaultPage()});
}

// A node whose page is missing or names no existing page belongs to the first page.
std::string pageOf(const Value& document, const Value& node) {
  Value pages = pagesOf(document);
  const Value& page = node["page"];
  if (page.isString() && pageExists(pages, page.asString())) return page.asString();
  return pages[0]["id"].asString();
}

Value settlePages(const Value& document, std::string_view viewedPage) {
  if (!hasPages(document)) return document;
  const Value& pages = document["pages"];
  // Nodes with no valid page go to the viewed page when it exists, else to the first page; the
  // document itself is returned when no node needed a page.
  std::string target =
      pageExists(pages, viewedPage) ? std::string(viewedPage) : pages[0]["id"].asString();
  Value children = detail::mapList(document["children"], [&](const Value& node) {
    const Value& page = node["page"];
    if (page.isString() && pageExists(pages, page.asString())) return node;
    return node.with("page", Value(target));
  });
  return children.sameAs(document["children"]) ? document : document.with("children", children);
}

Value documentForPage(const Value& document, std::string_view pageId) {
  Array kept;
  Array components = document["components"].asArray();
  for (const Value& node : document["children"].asArray()) {
    if (pageOf(document, node) == pageId) {
      kept.push_back(node);
      continue;
    }
    // Components on other pages still have to resolve for this page's instances.
    detail::forEachNode(Value(Array{node}), [&](const Value& n) {
      if (detail::isComponentNode(n)) components.push_back(n);
    });
  }
  Value out = document.with("children", Value(std::move(kept)));
  // The components field is written only when something goes in it or the document already had it.
  if (!components.empty() || document.has("components"))
    out = out.with("components", Value(std::move(components)));
  return out;
}

PageEdit addPage(const Value& document, std::string_view currentPage) {
  Value doc = withExplicitPages(document);
  const Value& pages = doc["pages"];
  std::unordered_set<std::string> ids, names;
  for (const Value& page : pages.asArray()) {
    ids.insert(page["id"].asString());
    names.insert(page["name"].asString());
  }
  // Numbering starts one past the page count and climbs until neither the id nor the name is
  // taken: with two pages and "Page 3" in use, the new page is page-4, "Page 4".
  std::size_t n = pages.size() + 1;
  while (ids.count("page-" + std::to_string(n)) || names.count("Page " + std::to_string(n))) ++n;
  std::string id = "page-" + std::to_string(n);
  std::ptrdiff_t current = pageIndex(pages, currentPage);
  // The new page goes right after the current page, or at the end when the current page is
  // unknown.
  std::size_t at = current < 0 ? pages.size() : static_cast<std::size_t>(current) + 1;
  Value page = Value::object({{"id", id}, {"name", "Page " + std::to_string(n)}});
  return PageEdit{doc.with("pages", insertPage(pages, at, page)), id};
}

PageEdit duplicatePage(const Value& document, std::string_view pageId) {
  Value doc = withExplicitPages(document);
  const Value& pages = doc["pages"];
  std::ptrdiff_t at = pageIndex(pages, pageId);
  // An unknown page returns the document as given and an empty id.
  if (at < 0) return PageEdit{document, std::string()};
  const Value& source = pages[static_cast<std::size_t>(at)];

  std::string id;
  // Suffixes start at 2: "home" becomes "home-2", or "home-3" when that id exists.
  for (std::size_t k = 2;; ++k) {
    id = std::string(pageId) + "-" + std::to_string(k);
    if (!pageExists(pages, id)) break;
  }
  Value page = Value::object({{"id", id}, {"name", source["name"].asString() + " copy"}});

  Array originals;
  for (const Value& node : doc["children"].asArray())
    if (pageOf(doc, node) == pageId) originals.push_back(node);
  Value copies = freshCopy(Value(std::move(originals)));
  Array children = doc["children"].asArray();
  // The copies are appended after all existing children and pinned to the new page, which is
  // inserted right after its source.
  for (const Value& copy : copies.asArray()) children.push_back(copy.with("page", Value(id)));

  Value out = doc.with("pages", insertPage(pages, static_cast<std::size_t>(at) + 1, page))
                  .with("children", Value(std::move(children)));
  return PageEdit{out, id};
}

Value deletePage(const Value& document, std::string_view pageId) {
  Value pages = pagesOf(document);
  // Checked before the id is looked up, so a one-page document throws even for an id it does not
  // have.
  if (pages.size() <= 1) throw Error("A document keeps at least one page");
  std::ptrdiff_t at = pageIndex(pages, pageId);
  if (at < 0) return document;
  Array kept;
  // Nodes without a valid page count as the first page's, so deleting the first page deletes them
  // too.
  for (const Value& node : document["children"].asArray())
    if (pageOf(document, node) != pageId) kept.push_back(node);
  Array remaining = pages.asArray();
  remaining.erase(remaining.begin() + at);
  return document.with("pages", Value(std::move(remaining)))
      .with("children", Value(std::move(kept)));
}

}  // namespace vexa
