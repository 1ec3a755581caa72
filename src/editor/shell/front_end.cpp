/*
 * Connects the editor to the host. FrontEnd owns forwarding services that the Editor holds by
 * reference from construction, so dialogs, codec and history can be replaced later through
 * setDialogs, setCodec and setHistory without rebuilding the editor. With no target set, dialogs
 * fall back to HeadlessDialogs, the codec to the built-in VexaFileCodec, and history to doing
 * nothing. Storage starts in memory and moves to a file once start learns the app data folder.
 * start registers the host listeners, logs a line, reads app_info, restores the session and takes
 * any pending file; every received file is recorded, opened in the editor and passed to the
 * handler.
 */
#include "editor/shell/front_end.h"

#include <algorithm>

#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/shell/shell.h"
#include "host/host.h"

namespace vexa {

namespace {

// Stands in for the person where there is no window: never throws work away.
// Asked about unsaved changes it saves; a document without a file then stays
// open and the quit is held back.
class HeadlessDialogs final : public Dialogs {
 public:
  UnsavedAnswer askUnsaved(const std::string&) override { return UnsavedAnswer::Save; }
  // No path is ever chosen, so saving a tab without a file returns Cancelled, and askAndSave then
  // finds it still dirty and stops the close or quit.
  std::optional<std::string> chooseSavePath(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

class ForwardingDialogs final : public Dialogs {
 public:
  // Null until setDialogs; it is read on every call, so a new target takes effect at once.
  Dialogs* target = nullptr;
  UnsavedAnswer askUnsaved(const std::string& question) override {
    return target ? target->askUnsaved(question) : headless.askUnsaved(question);
  }
  std::optional<std::string> chooseSavePath(const std::string& folder,
                                            const std::string& name) override {
    return target ? target->chooseSavePath(folder, name) : headless.chooseSavePath(folder, name);
  }
  HeadlessDialogs headless;
};

class ForwardingCodec final : public DocumentCodec {
 public:
  DocumentCodec* target = nullptr;
  Result<LoadedDocument> load(const std::string& path, std::string_view bytes) override {
    // The built-in design codec answers whenever no other codec is set.
    return (target ? *target : design).load(path, bytes);
  }
  Result<EncodedDocument> save(const Value& doc, const Libraries* libraries,
                               const std::string& path, SaveKind kind) override {
    return (target ? *target : design).save(doc, libraries, path, kind);
  }
  VexaFileCodec design;
};

class ForwardingHistory final : public VersionHistory {
 public:
  VersionHistory* target = nullptr;
  void recordVersion(const std::string& path, const Value& doc,
                     const Libraries* libraries) override {
    // Without a target, recording a version does nothing.
    if (target) target->recordVersion(path, doc, libraries);
  }
};

// Memory until the app data folder is known, then the file there (its
// current contents win over what was set before).
class StartingStorage final : public LocalStorage {
 public:
  std::optional<std::string> get(const std::string& key) const override {
    // Once useFolder has set the file, every call goes there; values set in memory before that are
    // not copied over, which is why the file's contents win.
    return file ? file->get(key) : memory.get(key);
  }
  void set(const std::string& key, const std::string& value) override {
    file ? file->set(key, value) : memory.set(key, value);
  }
  void remove(const std::string& key) override { file ? file->remove(key) : memory.remove(key); }
  void useFolder(const std::string& folder) {
    // An empty folder keeps the storage in memory.
    if (folder.empty()) return;
    file = std::make_unique<FileStorage>(folder + "/local-storage.json");
  }
  MemoryStorage memory;
  std::unique_ptr<FileStorage> file;
};

}  // namespace

std::vector<std::string> reportLogLines(std::string_view when,
                                        const std::vector<std::string>& notes) {
  if (notes.empty()) return {};
  constexpr std::size_t kNotesShown = 20;
  std::vector<std::string> lines{"Vexa: " + std::to_string(notes.size()) + " notes on " +
                                 std::string(when)};
  // With 25 notes, the header says "25 notes" and only the first 20 notes follow.
  lines.insert(lines.end(), notes.begin(), notes.begin() + std::min(notes.size(), kNotesShown));
  return lines;
}

VexaFileCodec::VexaFileCodec() : files_(std::make_unique<file::VexaFiles>()) {}
VexaFileCodec::~VexaFileCodec() = default;

Result<LoadedDocument> VexaFileCodec::load(const std::string& path, std::string_view bytes) {
  auto opened = files_->openDocument(path, bytes);
  // A failed open logs nothing and passes the module's error on.
  if (!opened) return fail(opened.error());
  logReport("open", opened->report);
  return LoadedDocument{opened->doc, opened->libraries, opened->report};
}

Result<EncodedDocument> VexaFileCodec::save(const Value& doc, const Libraries* libraries,
                                            const std::string& path, SaveKind kind) {
  static const Libraries none;
  // Without a layout provider a null source is passed, and the file is saved without a layout
  // cache.
  std::unique_ptr<file::LayoutSource> layout = layout_ ? layout_(doc) : nullptr;
  auto saved = files_->saveDocument(
      doc, libraries ? *libraries : none, path,
      kind == SaveKind::Save ? file::SaveReason::Save : file::SaveReason::Autosave, layout.get());
  if (!saved) return fail(saved.error());
  logReport("save", saved->report);
  return EncodedDocument{std::move(saved->bytes), saved->documentId};
}

void VexaFileCodec::logReport(std::string_view when, const std::vector<std::string>& notes) const {
  // With no log set, the notes are dropped.
  if (!log_) return;
  for (const std::string& line : reportLogLines(when, notes)) log_(line);
}

struct FrontEnd::Services {
  ForwardingDialogs dialogs;
  ForwardingCodec codec;
  ForwardingHistory history;
  StartingStorage storage;
};

FrontEnd::FrontEnd(Dispatcher& commands, EventBus& events, std::string userAgent)
    : commands_(commands),
      events_(events),
      userAgent_(std::move(userAgent)),
      services_(std::make_unique<Services>()) {
  // The editor keeps references into services_, so services_ is built first; it is also declared
  // before editor_, so the editor is destroyed before the services it uses.
  editor_ = std::make_unique<Editor>(ShellServices{commands_, mainLoopTimers(), services_->dialogs,
                                                   services_->codec, services_->storage,
                                                   &services_->history});
  // The codec's notes go to the host log through log_line.
  services_->codec.design.setReportLog([this](const std::string& line) {
    commands_.invoke("log_line", Value::object({{"line", line}}));
  });
  // Bridge requests need nothing of the start sequence, so they are answered
  // from the first turn of the main loop on.
  events_.listen("bridge:request", [this](const Value& request) { answerBridge(request); });
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::setDialogs(Dialogs* dialogs) {
  services_->dialogs.target = dialogs;
}
void FrontEnd::setCodec(DocumentCodec* codec) {
  services_->codec.target = codec;
}
void FrontEnd::setHistory(VersionHistory* history) {
  services_->history.target = history;
}
VexaFileCodec& FrontEnd::designCodec() {
  return services_->codec.design;
}

Editor& FrontEnd::editor() {
  return *editor_;
}

void FrontEnd::start() {
  // Listen first, so that a file arriving from now on is not lost between the
  // listener and the hand-over below.
  events_.listen("file:opened", [this](const Value& file) { receive(file); });
  events_.listen("app:quit-requested", [this](const Value&) { editor_->quitRequested(); });
  events_.listen("fs-changed", [this](const Value& key) { editor_->filesChanged(key.asString()); });
  commands_.invoke("log_line", Value::object({{"line", "start " + userAgent_}}));
  appInfo_ = commands_.invoke("app_info").result();
  // The storage moves to the app data file before restoreSession runs.
  services_->storage.useFolder(appInfo_["appData"].asString());
  editor_->restoreSession();
  // A file handed over before start is received only after the session has been restored.
  Reply pending = commands_.invoke("take_pending_file");
  if (pending.ok() && pending.result().isObject()) {
    receive(pending.result());
    // Asked once more after receiving one, which also settles the ready flag.
    commands_.invoke("take_pending_file");
  }
}

void FrontEnd::answerBridge(const Value& request) {
  Value id = request["id"];
  bridgeMethods_.run(
      request["method"].asString(), request["params"], [this, id](Result<Value> outcome) {
        Value payload =
            outcome ? Value::object({{"id", id}, {"ok", true}, {"result", outcome.value()}})
                    : Value::object({{"id", id}, {"ok", false}, {"error", outcome.error()}});
        commands_.invoke("bridge_reply", Value::object({{"payload", payload}}));
      });
}

void FrontEnd::receive(const Value& file) {
  // Files are recorded in arrival order before the editor opens them; the handler runs last.
  received_.push_back(file);
  editor_->openHandedFile(file);
  if (fileHandler_) fileHandler_(file);
}

}  // namespace vexa
