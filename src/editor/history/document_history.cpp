// The history of the open documents: when versions are recorded, the list the
// person sees, restoring, and the view state kept beside the versions.
#include <cmath>
#include <map>

#include "base/js.h"
#include "document/document.h"
#include "document/vexa_file/version_history.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/history/history.h"
#include "editor/tools/tools.h"
#include "host/host.h"

namespace vexa::versions {

namespace {

// The view is written this long after its last change.
constexpr int kViewDelayMs = 1000;

// An empty id marks a document that has never been saved, and callers skip history for it.
std::string documentIdOf(const Tab& tab) {
  return tab.doc["documentId"].asString();
}

// A tab without a page stores "", and only theme axes with string values are kept.
file::ViewState viewStateOf(const Tab& tab) {
  file::ViewState state;
  state.zoom = tab.view.zoom;
  state.panX = tab.view.pan.x;
  state.panY = tab.view.pan.y;
  state.page = tab.page.value_or("");
  if (tab.theme.isObject())
    for (const auto& [axis, value] : tab.theme.asObject())
      if (value.isString()) state.theme.emplace_back(axis, value.asString());
  return state;
}

}  // namespace

std::string whoMade(const VersionEntry& entry) {
  if (!entry.agent.empty()) return entry.agent;
  if (!entry.by.empty()) return entry.by;
  return "You";
}

// Seconds are floored, while minutes, hours and days are rounded. For example, 59,999 ms gives "59
// s ago", and 90,000 ms gives "2 min ago" because 1.5 rounds up.
std::string ageText(double ms) {
  if (ms < 10000) return "just now";
  if (ms < 60000) return std::to_string(static_cast<long>(std::floor(ms / 1000))) + " s ago";
  if (ms < 3600000) return js::numberToString(js::round(ms / 60000)) + " min ago";
  if (ms < 86400000) return js::numberToString(js::round(ms / 3600000)) + " h ago";
  return js::numberToString(js::round(ms / 86400000)) + " d ago";
}

std::string sizeText(double bytes) {
  // Kilobytes and megabytes are rounded to one decimal, so 1536 bytes gives 1.5 KB. Sizes below
  // 1024 are printed in bytes as given.
  auto oneDecimal = [](double v) { return js::numberToString(js::round(v * 10) / 10); };
  if (bytes < 1024) return js::numberToString(bytes) + " B";
  if (bytes < 1024 * 1024) return oneDecimal(bytes / 1024) + " KB";
  return oneDecimal(bytes / (1024 * 1024)) + " MB";
}

std::string restoreLabel(int n) {
  return "Restore version " + std::to_string(n);
}

// Holds the editor-side state behind DocumentHistory: the store, the version rules built on it,
// the editor subscription and the delayed view writes per document.
struct DocumentHistory::Impl {
  // The initializer reads this->store, which is already set because store is declared above rules.
  // Reordering those two members would hand rules a null store.
  Impl(Editor& editor, Dispatcher& commands, file::VexaFiles& files, Timers& timers,
       std::unique_ptr<file::HistoryStore> store, Clock clock)
      : editor(editor),
        commands(commands),
        files(files),
        timers(timers),
        store(std::move(store)),
        rules(*this->store, std::move(clock)) {}

  Editor& editor;
  Dispatcher& commands;
  file::VexaFiles& files;
  Timers& timers;
  std::unique_ptr<file::HistoryStore> store;
  file::VersionHistory rules;
  // The editor subscription id, released in the destructor.
  std::uint64_t subscription = 0;

  // Per document id: the view last written or read, and the pending write.
  struct Viewed {
    std::optional<file::ViewState> written;
    // The id of the pending delayed write, or 0 when there is none.
    std::uint64_t timer = 0;
  };
  std::map<std::string, Viewed> views;

  void log(const std::string& line) {
    commands.invoke("log_line", Request(Value::object({{"line", line}})));
  }

  // Returns false silently for an unsaved document. It returns false and logs `failure` when the
  // files layer does not record the version.
  bool record(const Tab& tab, const file::VersionRequest& request, const char* failure) {
    if (documentIdOf(tab).empty()) return false;  // nothing saved yet: no history to add to
    const std::string path = tab.filePath.value_or("");
    auto recorded =
        files.recordVersion(tab.doc, tab.libraries ? *tab.libraries : Libraries(), path, request);
    if (!recorded) {
      log(failure);
      return false;
    }
    return true;
  }

  // The view of the active document, written a second after it last changed;
  // a document seen for the first time takes the view it was left with.
  void viewChanged() {
    const Tab& tab = editor.active();
    const std::string id = documentIdOf(tab);
    if (id.empty()) return;
    // try_emplace reports whether the id is new, so the stored view is read once per document for
    // the life of this object.
    auto [it, first] = views.try_emplace(id);
    if (first) {
      it->second.written = rules.view(id);
      // A tab still waiting for its first fit takes the stored view instead of scheduling a write,
      // so a reopened document shows where it was left.
      if (it->second.written && tab.fitPending) {
        apply(*it->second.written);
        return;
      }
    }
    file::ViewState now = viewStateOf(editor.active());
    Viewed& viewed = views[id];
    // An unchanged view schedules nothing.
    if (viewed.written && *viewed.written == now) return;
    // Each change cancels the pending write and restarts the delay, so only the view as it stands
    // a second after the last change is written.
    if (viewed.timer) timers.cancel(viewed.timer);
    viewed.timer = timers.after(kViewDelayMs, [this, id, now] {
      Viewed& v = views[id];
      v.timer = 0;
      // `written` moves only when the write succeeds, so after a failure the next change schedules
      // another write.
      if (rules.writeView(id, now)) v.written = now;
    });
  }

  void apply(const file::ViewState& state) {
    if (!state.page.empty()) editor.setPage(state.page);
    if (!state.theme.empty()) {
      Object theme;
      for (const auto& [axis, value] : state.theme) theme.set(axis, value);
      editor.setTheme(Value(std::move(theme)));
    }
    // Zoom is clamped because the stored value is applied as it was read.
    editor.setView(View{clampZoom(state.zoom), Point{state.panX, state.panY}});
  }
};

DocumentHistory::DocumentHistory(Editor& editor, Dispatcher& commands, file::VexaFiles& files,
                                 Timers& timers, std::unique_ptr<file::HistoryStore> store,
                                 Clock clock)
    : impl_(std::make_unique<Impl>(editor, commands, files, timers, std::move(store),
                                   std::move(clock))) {
  // Makes these rules the files' history so that saves record versions. The following lines route
  // log lines and notices, and follow editor changes for the view.
  files.setHistory(&impl_->rules);
  files.setHistoryLog([this](const std::string& line) { impl_->log(line); });
  impl_->rules.onNotice(
      [this](const std::string& text) { impl_->editor.showToast(text, Toast::Kind::Info); });
  impl_->subscription = editor.subscribe([this] { impl_->viewChanged(); });
}

DocumentHistory::~DocumentHistory() {
  impl_->editor.unsubscribe(impl_->subscription);
  // Pending view writes are cancelled because their callbacks capture this object.
  for (auto& [id, viewed] : impl_->views)
    if (viewed.timer) impl_->timers.cancel(viewed.timer);
  // Unhooks only while the files still point at these rules, so a history installed later stays in
  // place.
  if (impl_->files.history() == &impl_->rules) impl_->files.setHistory(nullptr);
}

file::VersionHistory& DocumentHistory::rules() {
  return impl_->rules;
}

void DocumentHistory::recordVersion(const std::string& path, const Value& doc,
                                    const Libraries* libraries) {
  // A document without an id has no history and is skipped without logging.
  if (doc["documentId"].asString().empty()) return;
  file::VersionRequest request;
  request.path = path;
  if (!impl_->files.recordVersion(doc, libraries ? *libraries : Libraries(), path, request))
    impl_->log("History: could not record a version");
}

void DocumentHistory::followAgents(tools::AgentVersionTimer& timer) {
  timer.setRecorder([this](const std::string& document, const std::string& agent) {
    recordAgentVersion(document, agent);
  });
}

bool DocumentHistory::recordAgentVersion(const std::string& reference, const std::string& agent) {
  const Tab* tab =
      reference.empty() ? &impl_->editor.active() : impl_->editor.findByReference(reference);
  if (!tab) return false;
  file::VersionRequest request;
  // An empty agent name falls back to the timer's label.
  request.agent = agent.empty() ? tools::AgentVersionTimer::kAgentLabel : agent;
  return impl_->record(*tab, request, "History: agent version failed");
}

Result<int> DocumentHistory::recordNamed(const std::string& message) {
  const Tab& tab = impl_->editor.active();
  if (documentIdOf(tab).empty()) return fail("Save the document first to keep versions of it.");
  file::VersionRequest request;
  request.message = message;
  if (!impl_->record(tab, request, "History: could not record a version"))
    return fail("Could not record a version.");
  // The number is read from the log's last version, which is the one just recorded.
  return impl_->rules.log(documentIdOf(impl_->editor.active())).versions.back().n;
}

std::vector<VersionEntry> DocumentHistory::versions(const Tab& tab) {
  std::vector<VersionEntry> out;
  const std::string id = documentIdOf(tab);
  if (id.empty()) return out;
  file::VersionLog log = impl_->rules.log(id);
  // The log is read from its end so that the list comes out newest first.
  for (auto it = log.versions.rbegin(); it != log.versions.rend(); ++it)
    out.push_back(VersionEntry{it->n, it->time, it->agent, it->by, it->message,
                               file::versionSize(*it, log.sizes)});
  return out;
}

Result<Value> DocumentHistory::versionDocument(const Tab& tab, int n) {
  const std::string id = documentIdOf(tab);
  if (id.empty()) return fail("This document has no versions yet.");
  auto opened = impl_->files.openVersion(id, n, tab.filePath.value_or(""));
  if (!opened) return fail(opened.error());
  return opened->doc;
}

Status DocumentHistory::restore(int n) {
  const Tab& tab = impl_->editor.active();
  auto doc = versionDocument(tab, n);
  if (!doc) return fail(doc.error());
  // The restored state stays this document: same id, same history.
  Value restored = doc->with("documentId", tab.doc["documentId"]);
  impl_->editor.commit(std::move(restored), restoreLabel(n));
  return done();
}

bool DocumentHistory::saveCopyWithHistory(const std::string& path) {
  const Tab& tab = impl_->editor.active();
  auto saved =
      impl_->files.saveCopyWithHistory(tab.doc, tab.libraries ? *tab.libraries : Libraries(), path);
  // Success needs both the built copy and the host's write_base64 accepting it. Either failure is
  // logged and shown as an error toast.
  bool written = false;
  if (saved) {
    Reply reply = impl_->commands.invoke(
        "write_base64", Request(Value::object({{"path", path}, {"base64", saved->base64()}})));
    written = reply.ok();
    if (!written) impl_->log("History: " + reply.error());
  } else {
    impl_->log("History: " + saved.error());
  }
  if (written)
    impl_->editor.showToast("Saved a copy with its history", Toast::Kind::Success);
  else
    impl_->editor.showToast("Could not save the copy", Toast::Kind::Error);
  return written;
}

}  // namespace vexa::versions
