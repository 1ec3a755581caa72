// Tabs, the undo history, pages, views and theme memory of the editor.
#include <algorithm>

#include "base/files.h"
#include "base/js.h"
#include "document/document.h"
#include "editor/shell/editor_impl.h"
#include "editor/shell/shell_internal.h"
#include "host/host.h"

namespace vexa {

namespace {

// Name given to fresh tabs. openDocument also checks it when deciding whether to replace the
// starting tab.
constexpr const char* kUntitled = "Untitled";

// Strips ASCII whitespace from both ends only; "  a b \n" gives "a b".
std::string trimmed(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  std::size_t start = 0;
  while (start < text.size() && space(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && space(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

void capFront(std::deque<UndoStep>& steps) {
  while (steps.size() > kUndoLimit) steps.pop_front();
}

const Libraries& librariesOf(const std::shared_ptr<const Libraries>& libraries) {
  static const Libraries none;
  // A null pointer maps to one shared empty Libraries, so callers always get a reference.
  return libraries ? *libraries : none;
}

// A selection reference still names something: a uid in the document, or a
// uid path that leads through instances to a layer.
bool referenceExists(const Tab& tab, std::string_view reference) {
  // A plain uid is looked up anywhere in the document. A path is resolved through instances with
  // the tab's libraries, so it must reach an actual layer.
  if (reference.find('/') == std::string_view::npos)
    return locateNode(tab.doc, reference).has_value();
  return findByPath(tab.doc, librariesOf(tab.libraries), reference).has_value();
}

bool hasPage(const Value& document, std::string_view pageId) {
  Value pages = pagesOf(document);
  for (const Value& page : pages.asArray())
    if (page["id"].asString() == pageId) return true;
  return false;
}

bool isEmptyDocument(const Value& document) {
  return document["children"].size() == 0 && document["components"].size() == 0;
}

}  // namespace

Editor::Editor(ShellServices services) : impl_(std::make_unique<Impl>()), services_(services) {
  // The editor always starts with one active Untitled tab whose theme memory is loaded.
  tabs_.push_back(makeTab(kUntitled));
  activeTabId_ = tabs_.back().id;
  loadThemeMemory(tabs_.back());
}

Editor::~Editor() {
  if (impl_->autosaveTimer) services_.timers.cancel(impl_->autosaveTimer);
  if (impl_->pollTimer) services_.timers.cancel(impl_->pollTimer);
}

// ---------------------------------------------------------------------------
// Observers

std::uint64_t Editor::subscribe(std::function<void()> observer) {
  // Ids are increasing and returned for unsubscribe; unsubscribing an unknown id does nothing.
  impl_->observers.emplace_back(++impl_->lastObserver, std::move(observer));
  return impl_->lastObserver;
}

void Editor::unsubscribe(std::uint64_t id) {
  auto& list = impl_->observers;
  list.erase(
      std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o.first == id; }),
      list.end());
}

void Editor::changed() {
  // Observers may call back into the editor; a change they make notifies
  // again, but never recursively.
  if (impl_->notifyDepth > 0) return;
  ++impl_->notifyDepth;
  // The list is copied, so an observer that subscribes or unsubscribes during the loop does not
  // disturb the iteration.
  auto observers = impl_->observers;
  for (auto& [id, observer] : observers) observer();
  --impl_->notifyDepth;
}

void Editor::afterChange() {
  // changed() runs last, so observers see the dirty flag, session, recent list, autosave and disk
  // watch already updated.
  sendDirty();
  writeSession();
  noteRecent();
  scheduleAutosave();
  rearmDiskWatch();
  changed();
}

// ---------------------------------------------------------------------------
// Tabs

const Tab& Editor::active() const {
  for (const Tab& tab : tabs_)
    if (tab.id == activeTabId_) return tab;
  // The constructor, and removeTab when it closes the last tab, keep tabs_ non-empty, so front()
  // is valid.
  return tabs_.front();
}

Tab& Editor::activeTab() {
  // Reuses the const lookup and drops constness, since the tab lives in this non-const editor.
  return const_cast<Tab&>(static_cast<const Editor*>(this)->active());
}

const Tab* Editor::findTab(std::string_view id) const {
  for (const Tab& tab : tabs_)
    if (tab.id == id) return &tab;
  return nullptr;
}

Tab* Editor::tabById(std::string_view id) {
  return const_cast<Tab*>(findTab(id));
}

Tab Editor::makeTab(std::string name) {
  Tab tab;
  // Ids read "tab-1", "tab-2", …; tabSeq_ only grows, so an id is never handed out twice.
  tab.id = "tab-" + std::to_string(++tabSeq_);
  tab.name = uniqueName(name, tab.id);
  tab.doc = vexa::newDocument();
  return tab;
}

std::string Editor::uniqueName(const std::string& wanted, std::string_view exceptId) const {
  auto taken = [&](const std::string& name) {
    for (const Tab& tab : tabs_)
      if (tab.id != exceptId && tab.name == name) return true;
    return false;
  };
  if (!taken(wanted)) return wanted;
  // Appends the first free number from 2. If "Untitled" and "Untitled 2" are taken, the result is
  // "Untitled 3". exceptId lets a tab keep its own name.
  for (int n = 2;; ++n) {
    std::string candidate = wanted + " " + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

void Editor::activate(std::string_view id) {
  Tab* tab = tabById(id);
  if (!tab) return;
  activeTabId_ = tab->id;
  // Marks the tab as having been shown.
  tab->viewed = true;
}

std::string Editor::openDocument(OpenRequest request) {
  // A path that is already open just activates its tab; the request's document is discarded.
  if (request.path) {
    for (const Tab& tab : tabs_)
      if (tab.filePath == request.path) {
        std::string id = tab.id;
        activate(id);
        afterChange();
        return id;
      }
  }
  // A component that contains itself would recurse forever when drawn.
  std::string loopNotice;
  if (request.doc.isObject()) {
    // Component reference loops are broken before the tab exists. If the main document itself was
    // altered, the tab starts dirty.
    LoopRepair repair = breakReferenceLoops(request.doc, librariesOf(request.libraries));
    if (!repair.broken.empty()) {
      request.doc = repair.document;
      request.libraries = std::make_shared<const Libraries>(std::move(repair.libraries));
      if (repair.mainChanged) request.dirty = true;
      loopNotice = referenceLoopNotice(repair);
    }
  }

  Tab tab;
  // The single starting tab is replaced only while it is untouched: no file, not dirty, still
  // named Untitled, and empty. It keeps its id.
  bool replace = tabs_.size() == 1 && !tabs_[0].filePath && !tabs_[0].dirty &&
                 tabs_[0].name == kUntitled && isEmptyDocument(tabs_[0].doc);
  if (replace) {
    tab.id = tabs_[0].id;
  } else {
    tab.id = "tab-" + std::to_string(++tabSeq_);
  }
  // Name priority: the explicit name, then the name derived from the path, then Untitled.
  std::string wanted = request.name   ? *request.name
                       : request.path ? documentNameOf(*request.path)
                                      : std::string(kUntitled);
  tab.filePath = request.path;
  tab.doc = request.doc.isObject() ? request.doc : vexa::newDocument();
  tab.libraries = request.libraries;
  tab.dirty = request.dirty;
  if (replace) {
    // The replaced tab keeps its id, so a remembered commit for that id is dropped. Otherwise the
    // first commit on the new document could be joined to the old one's undo step.
    if (impl_->lastCommit && impl_->lastCommit->tabId == tab.id) impl_->lastCommit.reset();
    tabs_[0] = std::move(tab);
    // Naming happens after the move, with the tab's own id excepted, so a name equal to the tab's
    // own name is kept.
    tabs_[0].name = uniqueName(wanted, tabs_[0].id);
    loadThemeMemory(tabs_[0]);
  } else {
    tabs_.push_back(std::move(tab));
    tabs_.back().name = uniqueName(wanted, tabs_.back().id);
    loadThemeMemory(tabs_.back());
  }
  std::string id = replace ? tabs_[0].id : tabs_.back().id;
  activate(id);
  if (!loopNotice.empty()) showToast(loopNotice, Toast::Kind::Error);
  afterChange();
  return id;
}

void Editor::newDocument() {
  Tab tab = makeTab(kUntitled);
  std::string id = tab.id;
  tabs_.push_back(std::move(tab));
  loadThemeMemory(tabs_.back());
  activate(id);
  afterChange();
}

void Editor::switchTab(std::string_view id) {
  if (!findTab(id) || id == activeTabId_) return;
  activate(id);
  afterChange();
}

void Editor::moveTab(std::string_view id, std::size_t index) {
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const Tab& t) { return t.id == id; });
  if (it == tabs_.end()) return;
  Tab tab = std::move(*it);
  tabs_.erase(it);
  // The index is clamped; moving a tab to index 10 among 3 tabs puts it last.
  index = std::min(index, tabs_.size());
  tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(index), std::move(tab));
  afterChange();
}

void Editor::cycleTab(Direction direction) {
  if (tabs_.size() < 2) return;
  std::size_t at = 0;
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].id == activeTabId_) at = i;
  std::size_t n = tabs_.size();
  // Wraps at both ends. With 3 tabs and the first one active, Previous gives (0 + 3 − 1) % 3 = 2.
  std::size_t next = direction == Direction::Next ? (at + 1) % n : (at + n - 1) % n;
  activate(tabs_[next].id);
  afterChange();
}

void Editor::removeTab(std::string_view id) {
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const Tab& t) { return t.id == id; });
  if (it == tabs_.end()) return;
  std::size_t index = static_cast<std::size_t>(it - tabs_.begin());
  bool wasActive = it->id == activeTabId_;
  // Only tabs with a file, unsaved edits or content are remembered. The newest goes in front, and
  // at most kClosedTabsKept are kept.
  if (it->filePath || it->dirty || !isEmptyDocument(it->doc)) {
    Tab closed = *it;
    // A saved file is read again on reopening; unsaved edits come back as they were.
    closed.reload = closed.filePath.has_value() && !closed.dirty;
    closedTabs_.push_front(std::move(closed));
    while (closedTabs_.size() > kClosedTabsKept) closedTabs_.pop_back();
  }
  if (impl_->lastCommit && impl_->lastCommit->tabId == id) impl_->lastCommit.reset();
  tabs_.erase(it);
  // Closing the last tab leaves a fresh Untitled tab in its place.
  if (tabs_.empty()) {
    tabs_.push_back(makeTab(kUntitled));
    loadThemeMemory(tabs_.back());
    activate(tabs_.back().id);
  } else if (wasActive) {
    // The tab that slid into the closed one's position becomes active, or the last tab if the
    // closed one was last.
    activate(tabs_[std::min(index, tabs_.size() - 1)].id);
  }
  afterChange();
}

bool Editor::reopenClosedTab() {
  if (closedTabs_.empty()) return false;
  Tab tab = std::move(closedTabs_.front());
  closedTabs_.pop_front();
  // The popped entry is consumed either way. If its file is open again, that tab is simply
  // activated.
  if (tab.filePath) {
    for (const Tab& open : tabs_)
      if (open.filePath == tab.filePath) {
        activate(open.id);
        afterChange();
        return true;
      }
  }
  if (tab.reload && tab.filePath) {
    // A reload reads the file from disk. If that fails, the entry is lost and a toast says so.
    auto bytes = readFileBytes(*tab.filePath);
    if (!bytes) {
      showToast(tab.name + " is gone or cannot be read", Toast::Kind::Error);
      afterChange();
      return false;
    }
    return openBytes(*tab.filePath, *bytes, false);
  }
  // Unsaved content returns as a new tab with a fresh id and a name made unique again.
  tab.id = "tab-" + std::to_string(++tabSeq_);
  tab.name = uniqueName(tab.name, tab.id);
  tab.reload = false;
  std::string id = tab.id;
  tabs_.push_back(std::move(tab));
  activate(id);
  afterChange();
  return true;
}

const Tab* Editor::findByReference(std::string_view reference) const {
  std::string ref = trimmed(reference);
  if (ref.rfind("vexa://tab/", 0) == 0) {
    std::string rest = ref.substr(11);
    ref = shell::decodeUriComponent(rest).value_or(rest);
  } else if (ref.rfind("file://", 0) == 0) {
    if (auto path = shell::decodeUriComponent(ref.substr(7))) ref = *path;
  }
  // Lookup order: tab id, exact file path, tab name, then the file name compared
  // case-insensitively.
  for (const Tab& tab : tabs_)
    if (tab.id == ref) return &tab;
  for (const Tab& tab : tabs_)
    if (tab.filePath && *tab.filePath == ref) return &tab;
  for (const Tab& tab : tabs_)
    if (tab.name == ref) return &tab;
  std::string wanted = js::lower(ref);
  for (const Tab& tab : tabs_)
    if (tab.filePath && js::lower(fileNameOf(*tab.filePath)) == wanted) return &tab;
  return nullptr;
}

bool Editor::activateByReference(std::string_view reference) {
  const Tab* tab = findByReference(reference);
  if (!tab) return false;
  std::string id = tab->id;
  // Activating the tab that is already active notifies nobody but still returns true.
  if (id != activeTabId_) {
    activate(id);
    afterChange();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Changes and the undo history

void Editor::commit(Value doc, std::string label,
                    std::optional<std::vector<std::string>> selection) {
  Tab& tab = activeTab();
  const auto& last = impl_->lastCommit;
  // A commit joins the previous undo step only on the same tab with no change since (same
  // version), and while in the same gesture or the same outer group. Joined commits push no step,
  // so one undo returns to the state before the run's first commit.
  bool sameRun = last && last->tabId == tab.id && last->version == tab.version;
  bool join = sameRun && ((impl_->inGesture && last->gesture == impl_->gestureSerial) ||
                          (impl_->groupDepth > 0 && last->group == impl_->groupSerial));
  if (!join) {
    tab.past.push_back({tab.doc, tab.selection, std::move(label)});
    capFront(tab.past);
  }
  // Any new commit discards the redo history, joined or not.
  tab.future.clear();
  // New top-level layers without a valid page land on the page being viewed.
  tab.doc = settlePages(doc, currentPage());
  if (tab.fixList) tab.doc = reopenUndone(*tab.fixList, tab.doc);
  tab.dirty = true;
  ++tab.version;
  std::vector<std::string> kept;
  // Uses the given selection, or keeps the current one. References that no longer resolve are
  // dropped, and duplicates keep their first position.
  for (const std::string& ref : selection ? *selection : tab.selection)
    if (referenceExists(tab, ref) && std::find(kept.begin(), kept.end(), ref) == kept.end())
      kept.push_back(ref);
  tab.selection = std::move(kept);
  // Records the gesture or group serial only while one is open, and 0 otherwise. The next commit's
  // join test compares against these serials.
  impl_->lastCommit =
      Impl::LastCommit{tab.id, tab.version, impl_->inGesture ? impl_->gestureSerial : 0,
                       impl_->groupDepth > 0 ? impl_->groupSerial : 0};
  afterChange();
}

void Editor::beginGesture() {
  // Each gesture gets a new serial, so two drags in a row make two undo steps.
  ++impl_->gestureSerial;
  impl_->inGesture = true;
}

void Editor::endGesture() {
  impl_->inGesture = false;
}

void Editor::beginGroup() {
  // Groups nest by depth. Only the outermost begin takes a new serial, so commits in inner groups
  // join the outer group's step.
  if (impl_->groupDepth++ == 0) ++impl_->groupSerial;
}

void Editor::endGroup() {
  // An end without a matching begin is ignored, so the depth never goes below zero.
  if (impl_->groupDepth > 0) --impl_->groupDepth;
}

namespace {

// Reviews are never undone: the restored document carries the current ones.
Value keepReviews(const Value& restored, const Value& current) {
  // Takes the current reviews unless both documents already hold the same value or neither has
  // one.
  if (restored["reviews"].sameAs(current["reviews"]) ||
      (restored["reviews"].isUndefined() && current["reviews"].isUndefined()))
    return restored;
  return restored.with("reviews", current["reviews"]);
}

}  // namespace

// The member pointers pick the direction: undo moves from past to future, redo the reverse. Before
// the popped state is restored, the present state goes onto the other stack.
bool Editor::travel(std::deque<UndoStep> Tab::*from, std::deque<UndoStep> Tab::*to) {
  Tab& tab = activeTab();
  std::deque<UndoStep>& source = tab.*from;
  if (source.empty()) return false;
  UndoStep step = std::move(source.back());
  source.pop_back();
  // The step keeps its label on the other stack: redoing it does the same change.
  (tab.*to).push_back({tab.doc, tab.selection, step.label});
  capFront(tab.*to);
  tab.doc = keepReviews(step.doc, tab.doc);
  // Reviews survive an undo, but a finding marked fixed whose change was
  // taken back is open again.
  if (tab.fixList) tab.doc = reopenUndone(*tab.fixList, tab.doc);
  tab.selection = std::move(step.selection);
  tab.dirty = true;
  ++tab.version;
  // Clearing the last commit keeps the next edit from joining a step that undo or redo moved.
  impl_->lastCommit.reset();
  afterChange();
  return true;
}

void Editor::setFixList(std::string_view tabId, std::optional<FixList> list) {
  if (Tab* tab = tabById(tabId)) tab->fixList = std::move(list);
}

void Editor::setLibraries(std::string_view tabId, std::shared_ptr<const Libraries> libraries) {
  if (Tab* tab = tabById(tabId)) tab->libraries = std::move(libraries);
}

bool Editor::undo() {
  return travel(&Tab::past, &Tab::future);
}

bool Editor::redo() {
  return travel(&Tab::future, &Tab::past);
}

std::string Editor::undoLabel() const {
  return active().past.empty() ? std::string() : active().past.back().label;
}

std::string Editor::redoLabel() const {
  return active().future.empty() ? std::string() : active().future.back().label;
}

void Editor::select(std::vector<std::string> references) {
  Tab& tab = activeTab();
  std::vector<std::string> kept;
  // Selection follows the same rules as commit: only references that still resolve, no duplicates.
  for (auto& ref : references)
    if (referenceExists(tab, ref) && std::find(kept.begin(), kept.end(), ref) == kept.end())
      kept.push_back(std::move(ref));
  if (kept == tab.selection) return;
  tab.selection = std::move(kept);
  // A selection change only notifies observers; it neither marks the tab dirty nor touches the
  // session.
  changed();
}

// ---------------------------------------------------------------------------
// Pages and views

std::string Editor::currentPage() const {
  const Tab& tab = active();
  // A remembered page that no longer exists falls back to the document's first page.
  if (tab.page && hasPage(tab.doc, *tab.page)) return *tab.page;
  return pagesOf(tab.doc)[0]["id"].asString();
}

void Editor::setPage(std::string_view pageId) {
  Tab& tab = activeTab();
  if (!hasPage(tab.doc, pageId)) return;
  std::string leaving = currentPage();
  if (leaving == pageId) return;
  // Each page remembers the view it was left with. Arriving restores the remembered view, or asks
  // for a fit on a page seen for the first time.
  tab.pageViews[leaving] = tab.view;
  tab.page = std::string(pageId);
  tab.selection.clear();
  auto remembered = tab.pageViews.find(std::string(pageId));
  if (remembered != tab.pageViews.end()) {
    tab.view = remembered->second;
    tab.fitPending = false;
  } else {
    tab.fitPending = true;
  }
  changed();
}

void Editor::setView(View view) {
  Tab& tab = activeTab();
  // The zoom is clamped before comparing. A pending fit is cancelled even when the view does not
  // change.
  view.zoom = clampZoom(view.zoom);
  tab.fitPending = false;
  if (view == tab.view) return;
  tab.view = view;
  changed();
}

void Editor::zoomAt(double zoom, Point anchor) {
  const View& now = active().view;
  View next;
  next.zoom = clampZoom(zoom);
  // The canvas point under the anchor stays under it.
  double worldX = (anchor.x - now.pan.x) / now.zoom;
  double worldY = (anchor.y - now.pan.y) / now.zoom;
  next.pan = {anchor.x - worldX * next.zoom, anchor.y - worldY * next.zoom};
  setView(next);
}

void Editor::setExpanded(std::string_view uid, bool expanded) {
  Tab& tab = activeTab();
  // Expanding an expanded uid, or collapsing a collapsed one, notifies nobody.
  bool had = tab.expanded.count(std::string(uid)) > 0;
  if (had == expanded) return;
  if (expanded)
    tab.expanded.insert(std::string(uid));
  else
    tab.expanded.erase(std::string(uid));
  changed();
}

// ---------------------------------------------------------------------------
// Theme memory

std::string Editor::themeKey(const std::optional<std::string>& path) {
  // Memory is keyed by file path, and all untitled tabs share one key.
  return std::string("vexa.theme.") + (path ? *path : "__untitled__");
}

void Editor::loadThemeMemory(Tab& tab) {
  tab.theme = Value::object({});
  tab.forceTheme = false;
  std::string key = themeKey(tab.filePath);
  if (auto text = services_.storage.get(key)) {
    JsonParse parsed = parseJson(*text);
    // Stored text that is not valid JSON, or not an object, leaves the theme empty.
    if (parsed.ok() && parsed.value.isObject()) tab.theme = parsed.value;
  }
  // The force flag is true only for the stored string "1".
  if (auto force = services_.storage.get(key + ":force")) tab.forceTheme = *force == "1";
}

void Editor::storeThemeMemory(const Tab& tab) {
  std::string key = themeKey(tab.filePath);
  services_.storage.set(key, toJson(tab.theme));
  services_.storage.set(key + ":force", tab.forceTheme ? "1" : "0");
}

void Editor::setTheme(const Value& values) {
  Tab& tab = activeTab();
  Value theme = tab.theme.isObject() ? tab.theme : Value::object({});
  // Given axes are merged over the current theme; axes not named in values keep their values.
  for (const auto& [axis, value] : values.asObject()) theme = theme.with(axis, value);
  tab.theme = theme;
  storeThemeMemory(tab);
  changed();
}

void Editor::replaceTheme(const Value& values) {
  Tab& tab = activeTab();
  tab.theme = values.isObject() ? values : Value::object({});
  // An empty replacement also switches force-theme off.
  if (tab.theme.size() == 0) tab.forceTheme = false;
  storeThemeMemory(tab);
  changed();
}

// ---------------------------------------------------------------------------
// Names and paths

void Editor::markSaved(std::string_view tabId, const std::string& path) {
  Tab* tab = tabById(tabId);
  if (!tab) return;
  std::optional<std::string> oldPath = tab->filePath;
  tab->filePath = path;
  tab->name = uniqueName(documentNameOf(path), tab->id);
  tab->dirty = false;
  // When the path changes, the theme memory moves to the new path's key. A first save of an
  // untitled tab thus carries the untitled theme over to the file.
  if (oldPath != tab->filePath) {
    std::string from = themeKey(oldPath);
    std::string to = themeKey(tab->filePath);
    if (auto theme = services_.storage.get(from)) {
      services_.storage.set(to, *theme);
      services_.storage.remove(from);
    }
    if (auto force = services_.storage.get(from + ":force")) {
      services_.storage.set(to + ":force", *force);
      services_.storage.remove(from + ":force");
    }
  }
  afterChange();
}

bool Editor::renameDocument(const std::string& wanted) {
  Tab& tab = activeTab();
  std::string tabId = tab.id;
  if (!tab.filePath) {
    std::string name = trimmed(wanted);
    // An untitled tab only renames itself. A blank name or the current name changes nothing and
    // returns false.
    if (name.empty() || name == tab.name) return false;
    tab.name = uniqueName(name, tab.id);
    afterChange();
    return true;
  }
  std::string cleaned = files::cleanFileName(wanted);
  std::string oldPath = *tab.filePath;
  std::string oldName = fileNameOf(oldPath);
  std::size_t dot = oldName.find_last_of('.');
  // The old extension is kept, and a leading dot is not treated as an extension. For
  // "/docs/Card.vexa" renamed "Hero", the new path is "/docs/Hero.vexa"; a file in "/" becomes
  // "/Hero.vexa".
  std::string extension = dot == std::string::npos || dot == 0 ? "" : oldName.substr(dot);
  std::string stem = oldName.substr(0, oldName.size() - extension.size());
  if (cleaned.empty() || cleaned == stem) return false;
  std::string folder = shell::folderOf(oldPath);
  std::string newPath =
      (folder.empty() ? "" : (folder == "/" ? folder : folder + "/")) + cleaned + extension;
  Reply reply =
      services_.commands.invoke("rename_file", Value::object({{"from", oldPath}, {"to", newPath}}));
  if (!reply.ok()) {
    showToast("Could not rename: " + reply.error(), Toast::Kind::Error);
    return false;
  }
  // The tab is looked up again by id after the host command. If it no longer exists, the rename
  // still counts as done.
  Tab* renamed = tabById(tabId);
  if (!renamed) return true;
  // The record kept for the old path moves to the new one.
  if (auto it = impl_->disk.find(oldPath); it != impl_->disk.end()) {
    impl_->disk[newPath] = it->second;
    impl_->disk.erase(oldPath);
  }
  // markSaved clears the dirty flag, so it is read first and restored afterwards.
  bool dirty = renamed->dirty;
  markSaved(tabId, newPath);
  // A rename moves the file; it does not save the edits made since.
  if (Tab* again = tabById(tabId); again && dirty) {
    again->dirty = true;
    afterChange();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Notices, title, dirty flag, session and recent files

void Editor::showToast(std::string text, Toast::Kind kind) {
  // Each toast gets a new serial, so the same text shown twice counts as a new notice.
  toast_ = Toast{std::move(text), kind, ++impl_->toastSerial};
  changed();
}

std::string Editor::title() const {
  return windowTitle(active().name, active().dirty);
}

bool Editor::anyDirty() const {
  return std::any_of(tabs_.begin(), tabs_.end(), [](const Tab& t) { return t.dirty; });
}

void Editor::sendDirty() {
  std::set<std::string> dirty;
  for (const Tab& tab : tabs_)
    if (tab.dirty) dirty.insert(tab.id);
  // The host gets only one boolean, but it is sent whenever the set of dirty tab ids changes,
  // including when dirtiness moves from one tab to another.
  if (dirty == impl_->dirtySent) return;
  impl_->dirtySent = dirty;
  services_.commands.invoke("set_dirty", Value::object({{"dirty", !dirty.empty()}}));
}

void Editor::writeSession() {
  // Nothing is written until restoreSession has run, so the starting tab does not overwrite the
  // stored session. Unchanged text is not stored again.
  if (!impl_->sessionReady) return;
  Array files;
  for (const Tab& tab : tabs_)
    if (tab.filePath) files.push_back(*tab.filePath);
  const Tab& current = active();
  Value session =
      Value::object({{"files", Value(std::move(files))},
                     {"active", current.filePath ? Value(*current.filePath) : Value::null()}});
  std::string text = toJson(session);
  if (impl_->sessionWritten == text) return;
  impl_->sessionWritten = text;
  services_.storage.set(kSessionKey, text);
}

std::vector<std::string> Editor::recentFiles() const {
  std::vector<std::string> paths;
  if (auto text = services_.storage.get(kRecentKey)) {
    // Missing or unparsable text gives an empty list, and non-string entries are skipped.
    JsonParse parsed = parseJson(*text);
    for (const Value& v : parsed.value.asArray())
      if (v.isString()) paths.push_back(v.asString());
  }
  return paths;
}

void Editor::noteRecent() {
  if (!impl_->sessionReady) return;
  std::optional<std::string> path = active().filePath;
  // Acts only when the active tab's path changes. That path moves to the front, appears once, and
  // the list is cut to kRecentFilesKept.
  if (path == impl_->lastActivePath) return;
  impl_->lastActivePath = path;
  if (!path) return;
  std::vector<std::string> paths = recentFiles();
  paths.erase(std::remove(paths.begin(), paths.end(), *path), paths.end());
  paths.insert(paths.begin(), *path);
  if (paths.size() > kRecentFilesKept) paths.resize(kRecentFilesKept);
  Array list(paths.begin(), paths.end());
  Value value(std::move(list));
  services_.storage.set(kRecentKey, toJson(value));
  services_.commands.invoke("set_recent_files", Value::object({{"paths", value}}));
}

void Editor::restoreSession() {
  std::vector<std::string> files;
  std::optional<std::string> activePath;
  if (auto text = services_.storage.get(kSessionKey)) {
    JsonParse parsed = parseJson(*text);
    for (const Value& v : parsed.value["files"].asArray())
      if (v.isString()) files.push_back(v.asString());
    if (parsed.value["active"].isString()) activePath = parsed.value["active"].asString();
  }
  for (const std::string& path : files) {
    // Files that cannot be read are skipped without notice.
    auto bytes = readFileBytes(path);
    if (bytes) openBytes(path, *bytes, true);
  }
  if (activePath)
    for (const Tab& tab : tabs_)
      if (tab.filePath == activePath) {
        activate(tab.id);
        break;
      }
  // Session writes and recent-file updates start from here on; the afterChange below writes the
  // restored session.
  impl_->sessionReady = true;
  // The host's Open Recent menu starts from the list kept here.
  std::vector<std::string> recent = recentFiles();
  Array list(recent.begin(), recent.end());
  services_.commands.invoke("set_recent_files", Value::object({{"paths", Value(std::move(list))}}));
  afterChange();
}

}  // namespace vexa
