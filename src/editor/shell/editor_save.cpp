// Saving (by the person, by autosave, for agents), closing tabs and quitting.
#include <algorithm>
#include <cmath>

#include "editor/shell/editor_impl.h"
#include "editor/shell/shell_internal.h"
#include "host/host.h"

namespace vexa {

namespace {

// Saves the active tab in three ways: an explicit save or save-as, a delayed autosave, and the
// save asked for when a tab closes or the app quits. Every path encodes through the codec and
// writes through writeTab, which sends the bytes base64-encoded to the host's write_base64
// command, remembers them with rememberDisk and adopts the document id the codec reports.
// markSaved runs only after a successful write. Autosave keeps its state in Impl: a key describing
// the active document, a timer, and a generation counter that makes stale ticks return early.
// Agent activity recorded by noteAgentActivity postpones the write.
constexpr int kAutosaveDelayMs = 1400;
// Autosave waits while an agent was active within the last 5000 ms, checking again every 1000 ms,
// but never longer than 30000 ms after the change that scheduled it; all are compared against
// differences of timers.now().
constexpr int kAgentRecheckMs = 1000;
constexpr double kAgentQuietMs = 5000;
constexpr double kAgentWaitLimitMs = 30000;

// Shown once per path, tracked in importedTold, when autosave skips a file that is not .vexa.
constexpr const char* kImportedNotice =
    "This file was imported: changes are not autosaved. Press ⌘S to save a .vexa file.";
constexpr const char* kChangedOnDiskNotice =
    "Not saved: the file changed on disk. Reload it or keep your version first.";

bool isVexaPath(std::string_view path) {
  return shell::endsWithIgnoringCase(path, ".vexa");
}

// The name the save dialog suggests for an imported file.
std::string vexaNameFor(const std::string& path) {
  std::string name = fileNameOf(path);
  // Only a .zeph extension is stripped before .vexa is added: "scene.zeph" becomes "scene.vexa",
  // while "notes.txt" becomes "notes.txt.vexa".
  if (shell::endsWithIgnoringCase(name, ".zeph")) name.resize(name.size() - 5);
  if (!isVexaPath(name)) name += ".vexa";
  return name;
}

std::string unsavedQuestion(const std::string& name) {
  return "Do you want to save the changes you made to “" + name + "”?";
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

Status Editor::writeTab(std::string_view tabId, const std::string& path, SaveKind kind) {
  Tab* tab = tabById(tabId);
  if (!tab) return fail("The document is no longer open.");
  // When the codec cannot encode, nothing is written and its error text becomes the Status.
  auto encoded = services_.codec.save(tab->doc, tab->libraries.get(), path, kind);
  if (!encoded) return fail(encoded.error());
  Reply reply = services_.commands.invoke(
      "write_base64",
      Value::object({{"path", path}, {"base64", shell::encodeBase64(encoded->bytes)}}));
  if (!reply.ok()) return fail(reply.error());
  // The bytes are remembered for this path only after the host reports that the write succeeded.
  rememberDisk(path, encoded->bytes);
  // The file was written with this id; the document takes it without an undo step.
  tab = tabById(tabId);
  // The tab is looked up again instead of reusing the pointer from before the host call; if it has
  // gone, only the id update is skipped and the save still counts as done.
  if (tab && !encoded->documentId.empty() &&
      tab->doc["documentId"].asString() != encoded->documentId)
    tab->doc = tab->doc.with("documentId", encoded->documentId);
  return done();
}

// Returns Cancelled when a dialog is dismissed, Failed after showing an error toast, and Saved
// after markSaved has run.
SaveOutcome Editor::save(SaveMode mode) {
  Tab& tab = activeTab();
  std::string tabId = tab.id;
  // Imported files become .vexa files beside them; the original is kept.
  if (tab.filePath && !isVexaPath(*tab.filePath)) {
    auto target = services_.dialogs.chooseSavePath(shell::folderOf(*tab.filePath),
                                                   vexaNameFor(*tab.filePath));
    if (!target) return SaveOutcome::Cancelled;
    // A name chosen without .vexa gets it appended: "a/b" is saved as "a/b.vexa".
    std::string path = isVexaPath(*target) ? *target : *target + ".vexa";
    if (Status written = writeTab(tabId, path, SaveKind::Save); !written) {
      showToast("Not saved: " + written.error(), Toast::Kind::Error);
      return SaveOutcome::Failed;
    }
    markSaved(tabId, path);
    showToast("Saved as .vexa", Toast::Kind::Success);
    return SaveOutcome::Saved;
  }
  // Only a plain Save over an existing file refuses when that file changed on disk; SaveAs takes a
  // path from the dialog and is not checked.
  if (mode == SaveMode::Save && tab.filePath && changedOnDisk(*tab.filePath)) {
    showToast(kChangedOnDiskNotice, Toast::Kind::Error);
    return SaveOutcome::Failed;
  }
  std::string path;
  Tab* current = tabById(tabId);
  // A tab that has gone by now ends in Failed without a toast.
  if (!current) return SaveOutcome::Failed;
  if (mode == SaveMode::SaveAs || !current->filePath) {
    std::string folder = current->filePath ? shell::folderOf(*current->filePath) : std::string();
    // With no folder from the tab's path, the host's last_dir answer is used; if that command
    // fails, the dialog opens with an empty folder.
    if (folder.empty()) {
      Reply last = services_.commands.invoke("last_dir");
      if (last.ok()) folder = last.result().asString();
    }
    auto target = services_.dialogs.chooseSavePath(folder, current->name + ".vexa");
    if (!target) return SaveOutcome::Cancelled;
    path = isVexaPath(*target) ? *target : *target + ".vexa";
  } else {
    path = *current->filePath;
  }
  if (Status written = writeTab(tabId, path, SaveKind::Save); !written) {
    showToast("Not saved: " + written.error(), Toast::Kind::Error);
    return SaveOutcome::Failed;
  }
  markSaved(tabId, path);
  showToast("Saved", Toast::Kind::Success);
  return SaveOutcome::Saved;
}

// ---------------------------------------------------------------------------
// Autosave

void Editor::noteAgentActivity() {
  impl_->agentActiveAt = services_.timers.now();
}

void Editor::scheduleAutosave() {
  const Tab& tab = active();
  Impl::AutosaveKey key{tab.id, tab.version, tab.dirty, tab.filePath};
  // An unchanged id, version, dirty flag and path keep the running timer, so repeated calls after
  // one edit do not push the save back; any difference restarts the 1400 ms delay.
  if (impl_->autosaveKey == key) return;
  impl_->autosaveKey = key;
  if (impl_->autosaveTimer) services_.timers.cancel(impl_->autosaveTimer);
  // Bumping the generation makes any tick already queued under an older one return at once, even
  // if cancel did not stop it.
  std::uint64_t generation = ++impl_->autosaveGeneration;
  double changedAt = services_.timers.now();
  impl_->autosaveTimer = services_.timers.after(
      kAutosaveDelayMs, [this, generation, changedAt] { autosaveTick(generation, changedAt); });
}

void Editor::autosaveTick(std::uint64_t generation, double changedAt) {
  impl_->autosaveTimer = 0;
  if (generation != impl_->autosaveGeneration) return;
  double now = services_.timers.now();
  // Example: a change at t=0 and an agent active at t=1200; the tick at 1400 is 200 ms after that
  // activity and 1400 ms after the change, so it waits min(1000, 28600) = 1000 ms and checks again
  // at 2400.
  if (impl_->agentActiveAt && now - *impl_->agentActiveAt < kAgentQuietMs &&
      now - changedAt < kAgentWaitLimitMs) {
    // Checked again each second, and once more when the 30 seconds are up.
    double wait = std::min<double>(kAgentRecheckMs, kAgentWaitLimitMs - (now - changedAt));
    impl_->autosaveTimer = services_.timers.after(
        static_cast<int>(std::ceil(wait)),
        [this, generation, changedAt] { autosaveTick(generation, changedAt); });
    return;
  }
  const Tab& tab = active();
  // Clean tabs and tabs without a file are left alone; the key is kept, so only a later change
  // schedules again.
  if (!tab.dirty || !tab.filePath) return;
  std::string path = *tab.filePath;
  if (!isVexaPath(path)) {
    // insert reports true only the first time a path is added, so the notice appears once per
    // imported path.
    if (impl_->importedTold.insert(path).second) showToast(kImportedNotice);
    return;
  }
  // A file that changed on disk is skipped silently, leaving the decision to an explicit save.
  if (changedOnDisk(path)) return;
  std::string tabId = active().id;
  std::uint64_t version = active().version;
  if (!writeTab(tabId, path, SaveKind::Autosave)) return;  // errors are left for the next save
  // Edits made while the file was written are not in it.
  const Tab& after = active();
  if (after.id == tabId && after.version == version && after.filePath == path)
    markSaved(tabId, path);
}

// ---------------------------------------------------------------------------
// Closing and quitting

bool Editor::askAndSave(Tab& tab) {
  // Returns true when closing may go ahead: after DontSave, when the tab vanished while the dialog
  // was open, or when saving left it clean. Returns false after Cancel or when it is still dirty
  // because the save failed or was cancelled.
  std::string tabId = tab.id;
  UnsavedAnswer answer = services_.dialogs.askUnsaved(unsavedQuestion(tab.name));
  if (answer == UnsavedAnswer::Cancel) return false;
  if (answer == UnsavedAnswer::DontSave) return true;
  if (!findTab(tabId)) return true;
  // save only works on the active tab, so the asked-about tab is activated and afterChange is
  // called first.
  if (tabId != activeTabId_) {
    activate(tabId);
    afterChange();
  }
  save(SaveMode::Save);
  const Tab* after = findTab(tabId);
  return after && !after->dirty;
}

bool Editor::closeTab(std::string_view id) {
  Tab* tab = tabById(id);
  if (!tab) return false;
  std::string tabId = tab->id;
  // Clean tabs close without a question.
  if (tab->dirty && !askAndSave(*tab)) return false;
  removeTab(tabId);
  return true;
}

void Editor::quitRequested() {
  // The flag ignores a second quit request while the dialogs of the first are open; it is cleared
  // on cancel and before quit_confirmed.
  if (impl_->quitting) return;
  impl_->quitting = true;
  // The ids are copied and each tab is looked up again, so a tab that disappears during an earlier
  // dialog is skipped rather than visited.
  std::vector<std::string> ids;
  for (const Tab& tab : tabs_) ids.push_back(tab.id);
  for (const std::string& id : ids) {
    Tab* tab = tabById(id);
    if (!tab || !tab->dirty) continue;
    if (!askAndSave(*tab)) {
      impl_->quitting = false;
      return;
    }
  }
  // The tabs stay as they are, so the session names them at the next start.
  impl_->quitting = false;
  services_.commands.invoke("quit_confirmed");
}

}  // namespace vexa
