// How a tool names the document it works on, and the page switching of
// captures that reach over several pages.
#include <algorithm>
#include <cctype>

#include "base/error.h"
#include "base/js.h"
#include "document/document.h"
#include "editor/shell/shell.h"
#include "editor/workspace/workspace.h"

namespace vexa::workspace {

namespace {

// Resolves the document a tool names to an open tab, opening a design file when the reference
// names one, and runs captures page by page. activateDocument tries the reference as given, then
// the decoded file path, then opens the file and matches again, and every failure throws through
// tabNotFound, whose message lists the open tabs. captureByPage groups the ids by the page of
// their top-level layer and switches pages in the order the groups were first met. A guard object
// shows the starting page again when the function leaves.
std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Returns -1 for any character that is not a hex digit, which percentDecoded treats as a broken
// escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// decodeURIComponent: none for a broken escape or bytes that are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it: for "ab%4" (size 4) i is 2 and i + 2 is 4, so decoding
    // fails.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%41" gives hi 4 and lo 1, so the byte 4 * 16 + 1 = 65 is appended.
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two hex digits, and the loop's ++i then moves past the escape.
    i += 2;
  }
  // UTF-8 is checked on the whole decoded text because one character can span several escapes,
  // such as "%C3%A9".
  if (!js::isValidUtf8(out)) return std::nullopt;
  return out;
}

// The cast to unsigned char keeps std::isalpha defined for bytes above 127. "C:/x" and "c:\x" both
// match.
bool isDriveLetterPath(std::string_view text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '/' || text[2] == '\\');
}

std::string openTabsList(const Editor& editor) {
  std::string list;
  for (const Tab& tab : editor.tabs()) {
    if (!list.empty()) list += ", ";
    list += tab.name + " (" + tab.id + ")";
  }
  // A list is "(none)" only when no tab is open.
  return list.empty() ? "(none)" : list;
}

[[noreturn]] void tabNotFound(const Editor& editor, const std::string& reference,
                              const std::string& reason) {
  throw Error("Tab not found: " + reference + " (" + reason +
              "). Open tabs: " + openTabsList(editor));
}

}  // namespace

bool isFileReference(std::string_view reference) {
  // Trimming first lets " /a.vexa" count as a file reference.
  std::string ref = trimmed(reference);
  return startsWith(ref, "file://") || startsWith(ref, "/") || isDriveLetterPath(ref);
}

std::string filePathOf(std::string_view reference) {
  std::string ref = trimmed(reference);
  if (!startsWith(ref, "file://")) return ref;
  std::string rest = ref.substr(7);
  // "file://localhost/…" names the same file as "file:///…".
  if (startsWith(rest, "localhost/")) rest = rest.substr(9);
  std::optional<std::string> path = percentDecoded(rest);
  // A uri that does not decode is returned whole, scheme included.
  if (!path) return ref;
  // "file:///C:/…" is a Windows path with the URL's leading slash.
  if (path->size() > 1 && (*path)[0] == '/' && isDriveLetterPath(std::string_view(*path).substr(1)))
    return path->substr(1);
  return *path;
}

void activateDocument(Editor& editor, std::string_view reference) {
  std::string shown = trimmed(reference);
  // The untrimmed reference is tried first, exactly as it was given.
  if (editor.activateByReference(reference)) return;
  if (!isFileReference(shown)) tabNotFound(editor, shown, "no open tab has that id, name or path");
  std::string path = filePathOf(shown);
  if (path != shown && editor.activateByReference(path)) return;
  // A returned failure means the file was not opened, and its unreadable flag selects which reason
  // is reported.
  if (std::optional<OpenFailure> failure = editor.openFileForTool(path)) {
    if (failure->unreadable)
      tabNotFound(editor, shown, "the file " + path + " does not exist or cannot be read");
    tabNotFound(editor, shown, path + " is not a design file: " + failure->message);
  }
  editor.showToast("Opened " + fileNameOf(path) + " for the agent");
  // The new tab is matched by the same path that was opened.
  if (editor.activateByReference(path)) return;
  tabNotFound(editor, shown, path + " opened but its tab could not be found");
}

void activateDocumentOf(Editor& editor, const Value& params) {
  const Value& tab = params["tab"];
  const Value& uri = params["uri"];
  // A value counts as given only when it is a string that is not blank after trimming. tab is
  // checked before uri, and with neither the active tab stays.
  auto given = [](const Value& v) { return v.isString() && !trimmed(v.asString()).empty(); };
  if (given(tab))
    activateDocument(editor, tab.asString());
  else if (given(uri))
    activateDocument(editor, uri.asString());
}

// ---------------------------------------------------------------------------
// Page switching

std::vector<Value> captureByPage(Editor& editor, const std::vector<std::string>& ids,
                                 const PageCapture& capture, const FrameWait& waitFrames,
                                 const TopLevelOf& topLevelOf) {
  // Read once, before any page switch. shown is the page that ids without a page go to and the
  // page shown again at the end.
  const Value document = editor.active().doc;
  const std::string shown = editor.currentPage();
  auto topLevel = [&](const std::string& id) -> std::optional<std::string> {
    if (topLevelOf) return topLevelOf(id);
    // The default takes the first segment of a uid path, so "card/title" gives "card". An id with
    // no '/' is kept whole, because find returns npos.
    std::string first = id.substr(0, id.find('/'));
    auto found = findNode(document["children"], first);
    if (!found) return std::nullopt;
    return document["children"][found->positions.front()]["uid"].asString();
  };
  auto pageFor = [&](const std::string& id) {
    // "document", ids with no top-level layer and ids whose layer is not found all use the page on
    // show.
    if (id == "document") return shown;
    std::optional<std::string> top = topLevel(id);
    if (!top) return shown;
    auto found = findNode(document["children"], *top);
    if (!found) return shown;
    return pageOf(document, found->node);
  };

  // Groups are kept in a vector searched linearly, so they stay in the order their pages are first
  // met.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const std::string& id : ids) {
    std::string page = pageFor(id);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& group) { return group.first == page; });
    if (it == groups.end())
      groups.push_back({page, {id}});
    else
      it->second.push_back(id);
  }

  // The destructor runs both on return and while an exception from capture unwinds, so the
  // starting page is shown again either way.
  struct ShowAgain {
    Editor& editor;
    std::string page;
    ~ShowAgain() {
      if (editor.currentPage() != page) editor.setPage(page);
    }
  } showAgain{editor, shown};

  std::vector<Value> results;
  for (const auto& [page, group] : groups) {
    // Switching and waiting happen only when the group's page is not already on show.
    if (editor.currentPage() != page) {
      editor.setPage(page);
      if (waitFrames) waitFrames(3);
    }
    std::vector<Value> part = capture(group);
    // Results are joined group by group, so they follow the page grouping rather than the order of
    // ids.
    results.insert(results.end(), part.begin(), part.end());
  }
  return results;
}

}  // namespace vexa::workspace
