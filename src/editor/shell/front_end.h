// The front end's side of start-up: it listens for files and quit requests
// from the host, writes its start line to the host log, learns about the
// installation, brings the last session back and takes the file that arrived
// before it was ready. The editor state it starts is the shell's `Editor`.
// From its construction on it answers the host's bridge requests (MCP among
// them) through its bridge methods.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/shell/shell.h"
#include "editor/tools/tools.h"

namespace vexa::file {
class VexaFiles;
class LayoutSource;
}  // namespace vexa::file

namespace vexa {

class Dispatcher;
class EventBus;
class Editor;
class Dialogs;
class DocumentCodec;
class VersionHistory;

// Where a save finds the laid-out boxes of the document it writes, for the
// file's layout cache; null: the file goes without one.
using LayoutProvider = std::function<std::unique_ptr<file::LayoutSource>(const Value& doc)>;

// The reader's and writer's notes as the editor logs them: "Vexa: <N> notes on
// open" (or "on save") and then the first 20 notes, a line each; nothing for
// no notes.
std::vector<std::string> reportLogLines(std::string_view when,
                                        const std::vector<std::string>& notes);

// Design files through the .vexa module, with its per-path caches.
class VexaFileCodec final : public DocumentCodec {
 public:
  VexaFileCodec();
  ~VexaFileCodec() override;
  Result<LoadedDocument> load(const std::string& path, std::string_view bytes) override;
  Result<EncodedDocument> save(const Value& doc, const Libraries* libraries,
                               const std::string& path, SaveKind kind) override;
  void setLayoutProvider(LayoutProvider provider) { layout_ = std::move(provider); }
  // Where the notes of opening and saving are logged.
  void setReportLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // The file session: its asset store holds the pictures of the open files.
  file::VexaFiles& files() { return *files_; }

 private:
  std::unique_ptr<file::VexaFiles> files_;
  LayoutProvider layout_;
  std::function<void(const std::string&)> log_;
  void logReport(std::string_view when, const std::vector<std::string>& notes) const;
};

class FrontEnd {
 public:
  FrontEnd(Dispatcher& commands, EventBus& events, std::string userAgent);
  ~FrontEnd();

  // The questions to the person (the window's dialogs); without them the
  // front end never discards unsaved work on its own.
  void setDialogs(Dialogs* dialogs);
  // The design-file reader and writer, and the version history, as they come.
  void setCodec(DocumentCodec* codec);
  void setHistory(VersionHistory* history);
  // The .vexa codec used unless another was set.
  VexaFileCodec& designCodec();

  // Runs the start sequence; call once on the main loop.
  void start();

  Editor& editor();

  // What `app_info` answered at start.
  const Value& appInfo() const { return appInfo_; }
  // Files received so far (the pending one first, then "file:opened" events).
  const std::vector<Value>& receivedFiles() const { return received_; }
  // Called for every file that reaches the front end, after it was opened.
  void onFile(std::function<void(const Value& openedFile)> handler) {
    fileHandler_ = std::move(handler);
  }

  // The bridge methods the front end answers; features add theirs here.
  tools::BridgeMethods& bridgeMethods() { return bridgeMethods_; }

 private:
  void receive(const Value& file);
  void answerBridge(const Value& request);

  struct Services;
  Dispatcher& commands_;
  EventBus& events_;
  std::string userAgent_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Editor> editor_;
  Value appInfo_;
  std::vector<Value> received_;
  std::function<void(const Value&)> fileHandler_;
  tools::BridgeMethods bridgeMethods_;
};

}  // namespace vexa
