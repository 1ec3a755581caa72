/*
 * Small document helpers for the shell, working on plain Value trees. They create an empty
 * document, read its pages (falling back to one default page when none are listed), check page
 * ids, check whether a selection reference's first uid is still present, and put stray top-level
 * layers onto a page. Each function takes the document by const reference and returns an answer or
 * a new Value. settlePages hands back the very same document when no layer has to move.
 */
#include "editor/shell/document_support.h"

#include <unordered_set>

namespace vexa::shell_doc {

namespace {

// Searches depth-first through children at every level, not only the top.
bool containsUid(const Value& nodes, std::string_view uid) {
  for (const Value& node : nodes.asArray()) {
    if (node["uid"].asString() == uid) return true;
    if (containsUid(node["children"], uid)) return true;
  }
  return false;
}

}  // namespace

Value newDocument() { return Value::object({{"version", "3.0"}, {"children", Value::array({})}}); }

Value pagesOf(const Value& document) {
  const Value& pages = document["pages"];
  // A missing or empty pages array gives one default page, so pagesOf(...)[0] is always present.
  if (pages.isArray() && pages.size() > 0) return pages;
  return Value::array({Value::object({{"id", "page"}, {"name", "Page 1"}})});
}

std::string firstPageId(const Value& document) { return pagesOf(document)[0]["id"].asString(); }

bool hasPage(const Value& document, std::string_view pageId) {
  for (const Value& page : pagesOf(document).asArray())
    if (page["id"].asString() == pageId) return true;
  return false;
}

Value settlePages(const Value& document, std::string_view viewedPage) {
  const Value& pages = document["pages"];
  // A document with no pages array is returned unchanged.
  if (!pages.isArray() || pages.size() == 0) return document;
  std::unordered_set<std::string> ids;
  for (const Value& page : pages.asArray()) ids.insert(page["id"].asString());
  // A viewed page that is not in the list falls back to the first page. For example, with pages a
  // and b and viewed "c", stray layers go to a.
  std::string target = ids.count(std::string(viewedPage)) ? std::string(viewedPage)
                                                           : pages[0]["id"].asString();
  const Value& children = document["children"];
  Value settled = children;
  bool moved = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Value& node = children[i];
    // Layers whose page is a string naming a listed page stay put; a missing, non-string or
    // unknown page is moved.
    if (node["page"].isString() && ids.count(node["page"].asString())) continue;
    settled = settled.withAt(i, node.with("page", target));
    moved = true;
  }
  return moved ? document.with("children", settled) : document;
}

bool referenceExists(const Value& document, std::string_view reference) {
  // Only the first path segment is checked. An empty reference, or one starting with '/', gives
  // false.
  std::string_view first = reference.substr(0, reference.find('/'));
  if (first.empty()) return false;
  // Both the page layers and the off-canvas components are searched.
  return containsUid(document["children"], first) || containsUid(document["components"], first);
}

bool isEmptyDocument(const Value& document) {
  return document["children"].size() == 0 && document["components"].size() == 0;
}

}  // namespace vexa::shell_doc
