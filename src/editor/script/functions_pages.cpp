// Pages: GetPages, AddPage, RenamePage, MovePage and DeletePage.
#include <algorithm>
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// Cap on the length of an id made from a page name.
constexpr std::size_t kPageIdLength = 60;

// Renders an argument as text for names and messages: strings as they are, numbers as JavaScript
// prints them, anything else as JSON.
std::string text(const Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isUndefined()) return "undefined";
  return toJson(v);
}

// `<id> "<name>", …`: how failures list the pages.
std::string pageList(const Value& pages) {
  std::string out;
  for (const Value& p : pages.asArray())
    out += (out.empty() ? "" : ", ") + p["id"].asString() + " \"" + p["name"].asString() + "\"";
  return out;
}

// Throws, listing the pages, when no page matches, so callers can use the index directly; a
// non-string id never matches.
std::size_t pageIndex(const Value& pages, const Value& id) {
  const Array& list = pages.asArray();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (id.isString() && list[i]["id"].asString() == id.asString()) return i;
  throw Error("No page \"" + text(id) + "\". Pages: " + pageList(pages) + ".");
}

// Before pages change, a document without pages gets its one page written out
// and every top-level layer placed on it.
void writeOutPages(RunState& run) {
  // Returns early when the page list is already written, so calling this before every change is
  // harmless.
  if (run.doc["pages"].isArray() && run.doc["pages"].size() > 0) return;
  run.setDoc(settlePages(run.doc.with("pages", pagesOf(run.doc))));
}

// The whole line goes into `before`, and each entry raises changeCount by one.
void addLine(RunState& run, std::string line) {
  ChangeLine change;
  change.before = std::move(line);
  run.changes.push_back(std::move(change));
  ++run.changeCount;
}

// The name in lower case, runs of other characters than a-z and 0-9 as "-",
// "page-" in front of one that does not start with a letter, at most 60
// characters; "page" when nothing is left.
std::string pageIdFrom(const std::string& name) {
  // Example: "3 Columns!" lowers to "3 columns!", becomes "3-columns", then "page-3-columns"
  // because it starts with a digit; "!!!" leaves nothing and gives "page".
  std::string id;
  for (char c : js::lower(name)) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep)
      id += c;
    else if (!id.empty() && id.back() != '-')
      id += '-';
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  if (!id.empty() && !(id[0] >= 'a' && id[0] <= 'z')) id = "page-" + id;
  if (id.size() > kPageIdLength) id.resize(kPageIdLength);
  while (!id.empty() && id.back() == '-') id.pop_back();
  return id.empty() ? "page" : id;
}

bool pageTaken(const Value& pages, const std::string& id) {
  for (const Value& p : pages.asArray())
    if (p["id"].asString() == id) return true;
  return false;
}

std::size_t topLevelCount(const Value& doc, const std::string& page) {
  std::size_t n = 0;
  for (const Value& node : doc["children"].asArray())
    if (pageOf(doc, node) == page) ++n;
  return n;
}

// The open page is pageOnShow, or the first page when that id is not among the pages; items counts
// only the top-level layers on each page.
Value getPages(RunState& run, const Array&) {
  Value pages = pagesOf(run.doc);
  std::string open = run.pageOnShow;
  if (!pageTaken(pages, open)) open = pages[0]["id"].asString();
  Array out;
  for (const Value& p : pages.asArray()) {
    const std::string& id = p["id"].asString();
    out.push_back(Value::object({{"id", id},
                                 {"name", p["name"]},
                                 {"open", id == open},
                                 {"items", static_cast<double>(topLevelCount(run.doc, id))}}));
  }
  return Value(std::move(out));
}

Value addPage(RunState& run, const Array& args) {
  writeOutPages(run);
  Value pages = run.doc["pages"];
  Value nameArg = args.empty() ? Value() : args[0];
  // A missing or null name, or one that trims to nothing, becomes "Page N", where N is one more
  // than the current count.
  std::string name =
      nameArg.isNullish() ? "Page " + std::to_string(pages.size() + 1) : js::trim(text(nameArg));
  if (name.empty()) name = "Page " + std::to_string(pages.size() + 1);
  std::string base = pageIdFrom(name);
  std::string id = base;
  // Appends -2, -3, … until the id is free: with "home" and "home-2" taken, "Home" gets "home-3".
  for (int n = 2; pageTaken(pages, id); ++n) id = base + "-" + std::to_string(n);

  std::size_t at = pages.size();
  Value index = args.size() > 1 ? args[1] : Value();
  // The index is floored and clamped: -3 gives 0, 2.7 gives 2, 99 gives the end; NaN or a
  // non-number also inserts at the end.
  if (index.isNumber() && !std::isnan(index.asNumber())) {
    double i = std::floor(index.asNumber());
    at = i <= 0                                   ? 0
         : i >= static_cast<double>(pages.size()) ? pages.size()
                                                  : static_cast<std::size_t>(i);
  }
  Array list = pages.asArray();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              Value::object({{"id", id}, {"name", name}}));
  run.setDoc(run.doc.with("pages", Value(std::move(list))));
  addLine(run, "Added page \"" + name + "\" (" + id + ")");
  return id;
}

Value renamePage(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  Value nameArg = args.size() > 1 ? args[1] : Value();
  std::string name = nameArg.isNullish() ? "" : js::trim(text(nameArg));
  if (name.empty()) throw Error("RenamePage needs a name");
  // The index is looked up before the page list is written out, so an unknown id throws before the
  // document changes; this relies on writeOutPages storing the same order pagesOf gives.
  std::size_t at = pageIndex(pagesOf(run.doc), id);
  writeOutPages(run);
  Array list = run.doc["pages"].asArray();
  std::string old = list[at]["name"].asString();
  list[at] = list[at].with("name", name);
  run.setDoc(run.doc.with("pages", Value(std::move(list))));
  // id is a string here, because pageIndex only matches string ids.
  addLine(run, "Renamed page " + id.asString() + " \"" + old + "\" to \"" + name + "\"");
  return Value();
}

Value movePage(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  Value index = args.size() > 1 ? args[1] : Value();
  // Only whole numbers of 0 or more pass: 1.5, -1, NaN and strings throw.
  if (!index.isNumber() || !std::isfinite(index.asNumber()) || index.asNumber() < 0 ||
      std::floor(index.asNumber()) != index.asNumber())
    throw Error("MovePage index " + text(index) +
                " must be a whole number, 0 or more (0 = first).");
  std::size_t from = pageIndex(pagesOf(run.doc), id);
  writeOutPages(run);
  Array list = run.doc["pages"].asArray();
  Value page = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  // Past the end is the end.
  std::size_t to = index.asNumber() >= static_cast<double>(list.size())
                       ? list.size()
                       : static_cast<std::size_t>(index.asNumber());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), page);
  run.setDoc(run.doc.with("pages", Value(std::move(list))));
  addLine(run, "Moved page " + id.asString() + " to index " + std::to_string(to));
  return Value();
}

Value deletePage(RunState& run, const Array& args) {
  Value id = args.empty() ? Value() : args[0];
  Value pages = pagesOf(run.doc);
  // Called only for its not-found error; the index itself is not needed.
  pageIndex(pages, id);
  if (pages.size() < 2)
    throw Error("A document keeps at least one page: add another page before deleting this one.");
  writeOutPages(run);
  // Counted before deletion for the change line, and each top-level layer on the page is added to
  // run.changed so the removal is reported.
  std::size_t removed = topLevelCount(run.doc, id.asString());
  for (const Value& node : run.doc["children"].asArray())
    if (pageOf(run.doc, node) == id.asString()) run.changed.insert(node["uid"].asString());
  run.setDoc(vexa::deletePage(run.doc, id.asString()));
  // The page on show is gone: the first page is shown after the run.
  std::string shown = run.showPage.value_or(run.pageOnShow);
  if (shown == id.asString() || shown.empty()) run.showPage = run.doc["pages"][0]["id"].asString();
  addLine(run, "Deleted page " + id.asString() + " and its " + std::to_string(removed) +
                   " top-level layer(s)");
  return Value();
}

}  // namespace

namespace functions {
Value GetPages(RunState& run, const Array& args) {
  return getPages(run, args);
}
Value AddPage(RunState& run, const Array& args) {
  return addPage(run, args);
}
Value RenamePage(RunState& run, const Array& args) {
  return renamePage(run, args);
}
Value MovePage(RunState& run, const Array& args) {
  return movePage(run, args);
}
Value DeletePage(RunState& run, const Array& args) {
  return deletePage(run, args);
}
}  // namespace functions

}  // namespace vexa::script
