// Reading files through the host, and noticing when the active file changed on disk.
#include "document/document.h"
#include "editor/shell/editor_impl.h"
#include "editor/shell/shell_internal.h"
#include "host/host.h"

namespace vexa {

namespace {

// The same key names the host watch registered in rearmDiskWatch and is the only key filesChanged
// reacts to.
constexpr const char* kOpenFileKey = "open-file";
// When the host accepts the watch, polling is only a slow backup to its events, so the timer waits
// 30 seconds. Without the watch, it polls every 1.5 seconds.
constexpr int kWatchedRecheckMs = 30000;
constexpr int kPolledRecheckMs = 1500;

// Returns nothing when the host call fails or its result is not a number. Callers treat that as
// "unknown" and never as a change.
std::optional<double> fileMtime(Dispatcher& commands, const std::string& path) {
  Reply reply = commands.invoke("file_mtime", Value::object({{"path", path}}));
  if (!reply.ok() || !reply.result().isNumber()) return std::nullopt;
  return reply.result().asNumber();
}

std::string cannotReadNotice(const std::string& path) {
  return fileNameOf(path) +
         " cannot be read. It may have moved, or Vexa may not have permission to open it.";
}

}  // namespace

// The bytes of an `OpenedFile`'s content: Base64 for design files, the text
// (as UTF-8) for everything else.
static std::optional<std::string> contentBytes(const std::string& path, const Value& content) {
  // The extension test ignores case, so "Plan.VEXA" is Base64-decoded while "plan.json" is
  // returned as its text.
  if (!content.isString()) return std::nullopt;
  if (shell::endsWithIgnoringCase(path, ".vexa")) return shell::decodeBase64(content.asString());
  return content.asString();
}

std::optional<std::string> Editor::readFileBytes(const std::string& path) {
  Reply reply = services_.commands.invoke("read_file", Value::object({{"path", path}}));
  if (!reply.ok() || !reply.result().isObject()) return std::nullopt;
  return contentBytes(path, reply.result()["content"]);
}

void Editor::rememberDisk(const std::string& path, std::string_view bytes) {
  DiskRecord record;
  record.modifiedMs = fileMtime(services_.commands, path);
  record.signature = fileSignature(bytes);
  // Replaces any earlier record for the path with a fresh one. It holds the current mtime and the
  // signature of exactly the bytes that were opened or reloaded.
  impl_->disk[path] = record;
}

std::optional<DiskBar> Editor::diskBar() const {
  // A bar raised for another file stays stored but is hidden while a different tab is active. It
  // shows again when that file's tab returns.
  if (diskBar_ && active().filePath == diskBar_->path) return diskBar_;
  return std::nullopt;
}

const DiskRecord* Editor::diskRecord(const std::string& path) const {
  auto it = impl_->disk.find(path);
  return it == impl_->disk.end() ? nullptr : &it->second;
}

bool Editor::openBytes(const std::string& path, std::string_view bytes, bool quiet) {
  std::optional<std::string> problem = openDesignBytes(path, bytes);
  // Passing quiet suppresses the error toast, but the caller still learns of the failure through
  // the returned false.
  if (problem && !quiet)
    showToast("Could not open " + fileNameOf(path) + ": " + *problem, Toast::Kind::Error);
  return !problem;
}

std::optional<std::string> Editor::openDesignBytes(const std::string& path,
                                                   std::string_view bytes) {
  OpenRequest request;
  request.path = path;
  if (shell::endsWithIgnoringCase(path, ".vexa")) {
    auto loaded = services_.codec.load(path, bytes);
    // The codec's error text becomes the problem message shown after "Could not open <name>: ".
    if (!loaded) return loaded.error();
    request.doc = loaded->doc;
    request.libraries = loaded->libraries;
  } else if (shell::endsWithIgnoringCase(path, ".json") ||
             shell::endsWithIgnoringCase(path, ".zeph")) {
    // Documents kept as plain JSON open as imports: edited here, saved as .vexa.
    JsonParse parsed = parseJson(bytes);
    // A JSON file counts as a design only if its top level is an object with a "children" array.
    // Anything else is refused before normalizing.
    if (!parsed.ok() || !parsed.value.isObject() || !parsed.value["children"].isArray())
      return std::string("it is not a design document.");
    request.doc = normalizeDocument(parsed.value);
  } else {
    return std::string("Vexa opens .vexa design files.");
  }
  // Reached only after parsing succeeded. A failed open therefore leaves no disk record, and the
  // change checks ignore that path.
  rememberDisk(path, bytes);
  openDocument(std::move(request));
  return std::nullopt;
}

std::optional<OpenFailure> Editor::openFileForTool(const std::string& path) {
  for (const Tab& tab : tabs_)
    if (tab.filePath == path) {
      switchTab(tab.id);
      return std::nullopt;
    }
  Reply reply =
      services_.commands.invoke("read_file", Value::object({{"path", path}, {"remember", true}}));
  std::optional<std::string> bytes;
  if (reply.ok() && reply.result().isObject())
    bytes = contentBytes(path, reply.result()["content"]);
  // A failed read or undecodable content returns the true flag with no message. Content that was
  // read but refused returns false with the reason.
  if (!bytes) return OpenFailure{true, {}};
  if (auto problem = openDesignBytes(path, *bytes)) return OpenFailure{false, *problem};
  return std::nullopt;
}

std::optional<std::string> Editor::chooseSavePath(const std::string& folder,
                                                  const std::string& suggestedName) {
  return services_.dialogs.chooseSavePath(folder, suggestedName);
}

bool Editor::openFile(const std::string& path) {
  for (const Tab& tab : tabs_)
    if (tab.filePath == path) {
      switchTab(tab.id);
      return true;
    }
  Reply reply =
      services_.commands.invoke("read_file", Value::object({{"path", path}, {"remember", true}}));
  // A failed host read or a non-object result ends here with the same "cannot be read" toast that
  // openHandedFile uses.
  if (!reply.ok() || !reply.result().isObject()) {
    showToast(cannotReadNotice(path), Toast::Kind::Error);
    return false;
  }
  return openHandedFile(reply.result());
}

bool Editor::openHandedFile(const Value& openedFile) {
  std::string path = openedFile["path"].asString();
  // Checked again because openHandedFile can also be given a host result directly, not only
  // through openFile.
  for (const Tab& tab : tabs_)
    if (tab.filePath == path) {
      switchTab(tab.id);
      return true;
    }
  auto bytes = contentBytes(path, openedFile["content"]);
  if (!bytes) {
    showToast(cannotReadNotice(path), Toast::Kind::Error);
    return false;
  }
  return openBytes(path, *bytes, false);
}

// ---------------------------------------------------------------------------
// The on-disk change test

bool Editor::changedOnDisk(const std::string& path) {
  auto it = impl_->disk.find(path);
  // Paths that were never opened from disk have no record, so they never count as changed.
  if (it == impl_->disk.end()) return false;
  auto mtime = fileMtime(services_.commands, path);
  // An unknown current mtime, an unknown recorded one, or equal times all mean "not changed". When
  // only the recorded time is missing, the current one becomes the baseline.
  if (!mtime || !it->second.modifiedMs || *mtime == *it->second.modifiedMs) {
    if (mtime && !it->second.modifiedMs) it->second.modifiedMs = mtime;
    return false;
  }
  auto bytes = readFileBytes(path);
  // A newer mtime with identical content is not a change. For example, with a recorded time of
  // 1000 and a current time of 2000 but the same signature, the record moves to 2000 and false is
  // returned.
  if (!bytes || fileSignature(*bytes) == impl_->disk[path].signature) {
    impl_->disk[path].modifiedMs = mtime;
    return false;
  }
  // The same finding arms the person's prompt, unless it is already up.
  const Tab& tab = active();
  // Returns true whenever the content differs. The prompt is raised only for the active, unsaved
  // tab, and only once per showing.
  if (tab.filePath == path && tab.dirty && !(diskBar_ && diskBar_->path == path)) {
    impl_->disk[path].flaggedMs = mtime;
    diskBar_ = DiskBar{
        path, fileNameOf(path) +
                  " changed on disk. Your unsaved edits here are not saved until you choose."};
    changed();
  }
  return true;
}

void Editor::checkDisk() {
  if (impl_->checking) return;
  impl_->checking = true;
  // The guard clears the checking flag on every return path, so an early return cannot block later
  // checks.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{impl_->checking};

  const Tab& tab = active();
  if (!tab.filePath) return;
  std::string path = *tab.filePath;
  auto it = impl_->disk.find(path);
  if (it == impl_->disk.end()) return;
  auto mtime = fileMtime(services_.commands, path);
  DiskRecord& record = it->second;
  // The first check after opening without a known mtime only records a baseline. It never reports
  // a change.
  if (!record.modifiedMs) {
    record.modifiedMs = mtime;
    return;
  }
  // flaggedMs stops the same on-disk version from raising the prompt again after the person has
  // already been told about it.
  if (!mtime || *mtime == *record.modifiedMs || (record.flaggedMs && *mtime == *record.flaggedMs))
    return;
  auto bytes = readFileBytes(path);
  if (!bytes || fileSignature(*bytes) == impl_->disk[path].signature) {
    impl_->disk[path].modifiedMs = mtime;
    return;
  }
  // Read again after the host calls, and the method gives up if the active tab is no longer this
  // file.
  const Tab& now = active();
  if (now.filePath != path) return;
  // Unsaved edits are never overwritten: a dirty tab gets the prompt, while a clean tab reloads
  // silently.
  if (now.dirty) {
    impl_->disk[path].flaggedMs = mtime;
    diskBar_ = DiskBar{
        path, fileNameOf(path) +
                  " changed on disk. Your unsaved edits here are not saved until you choose."};
    changed();
    return;
  }
  // Cleared before reloading, so a check reached from inside the reload is not skipped as already
  // running.
  impl_->checking = false;
  reloadFromDisk();
}

void Editor::windowFocused() {
  checkDisk();
}

void Editor::setWindowVisible(bool visible) {
  // Repeated reports of the same visibility are ignored and do not start extra checks.
  if (visible == impl_->windowVisible) return;
  impl_->windowVisible = visible;
  // What changed while nobody could see the window is looked at as it comes back.
  if (visible) checkDisk();
}

bool Editor::windowVisible() const {
  return impl_->windowVisible;
}

void Editor::filesChanged(std::string_view watchKey) {
  if (watchKey == kOpenFileKey) checkDisk();
}

void Editor::keepMine() {
  if (!diskBar_) return;
  std::string path = diskBar_->path;
  diskBar_.reset();
  // The file as it is now becomes the known version, so the next save replaces it.
  auto bytes = readFileBytes(path);
  auto mtime = fileMtime(services_.commands, path);
  if (bytes) {
    DiskRecord& record = impl_->disk[path];
    record.signature = fileSignature(*bytes);
    record.modifiedMs = mtime;
  }
  changed();
}

void Editor::reloadFromDisk() {
  const Tab& tab = active();
  if (!tab.filePath) return;
  std::string path = *tab.filePath;
  std::string tabId = tab.id;
  // The bar is cleared before reading, so even a failed reload dismisses it.
  if (diskBar_ && diskBar_->path == path) diskBar_.reset();
  auto bytes = readFileBytes(path);
  if (!bytes) {
    showToast(fileNameOf(path) + " is gone or cannot be read", Toast::Kind::Error);
    return;
  }
  auto loaded = services_.codec.load(path, *bytes);
  if (!loaded) {
    showToast("Could not reload " + fileNameOf(path) + ": " + loaded.error(), Toast::Kind::Error);
    return;
  }
  // The edits being replaced are kept as a version first.
  if (services_.history) services_.history->recordVersion(path, tab.doc, tab.libraries.get());
  // A reload is its own undo step, never part of a gesture or group.
  impl_->lastCommit.reset();
  commit(loaded->doc, "Reload from Disk");
  // The tab is found again by the id saved before commit, rather than through the earlier
  // reference.
  if (Tab* reloaded = tabById(tabId)) reloaded->libraries = loaded->libraries;
  rememberDisk(path, *bytes);
  // Marks the tab as saved at this path, so after a successful reload the tab is clean.
  markSaved(tabId, path);
  showToast("Reloaded " + fileNameOf(path) + ": it changed on disk");
}

// ---------------------------------------------------------------------------
// Watching the active file

void Editor::rearmDiskWatch() {
  std::optional<std::string> path = active().filePath;
  // The watch is reset only when the active path differs from the watched one. Switching to an
  // unsaved tab registers an empty path list.
  bool opened = path != impl_->watchedPath;
  if (opened) {
    impl_->watchedPath = path;
    Array paths;
    if (path) paths.push_back(*path);
    Reply reply = services_.commands.invoke(
        "watch_paths",
        Value::object(
            {{"key", kOpenFileKey}, {"paths", Value(std::move(paths))}, {"folder", false}}));
    // Whether the host accepted the watch decides both the timer interval and whether ticks pause
    // while the window is hidden.
    impl_->hostWatches = reply.ok();
  }
  if (!impl_->pollTimer) {
    std::function<void()> tick;
    tick = [this] {
      // Zeroing the handle lets the rearmDiskWatch call below schedule the next tick, which keeps
      // a single repeating timer chain.
      impl_->pollTimer = 0;
      // With the host watching, the timer only backs up its events, and only
      // for a window someone can see; polling without it never pauses.
      if (impl_->windowVisible || !impl_->hostWatches) checkDisk();
      rearmDiskWatch();
    };
    impl_->pollTimer = services_.timers.after(
        impl_->hostWatches ? kWatchedRecheckMs : kPolledRecheckMs, std::move(tick));
  }
  // A newly watched file is checked at once instead of waiting for the first tick.
  if (opened && path) checkDisk();
}

}  // namespace vexa
