// The version history as the editor uses it: the host's history store behind
// the versions of every open document. A version is recorded on every save
// (automatic saves at most every 5 minutes), before a reload replaces the
// document, and 30 seconds after an agent's last edit; the person lists the
// versions of the active document and restores one as one undo step. The view
// of each document (zoom, pan, page, theme) is kept beside its versions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "document/vexa_file/version_history.h"
#include "editor/shell/shell.h"

namespace vexa {
class Dispatcher;
namespace file {
class VexaFiles;
}  // namespace file
namespace tools {
class AgentVersionTimer;
}
}  // namespace vexa

namespace vexa::versions {

// One version as the history list shows it.
struct VersionEntry {
  int n = 0;
  double time = 0;      // milliseconds since 1970
  std::string agent;    // the agent's label, for an agent's version
  std::string by;       // the author, when known
  std::string message;  // the name the person gave it
  double bytes = 0;     // what its stored contents take, compressed
};

// Who made a version: the agent's label, else the author, else "You".
std::string whoMade(const VersionEntry& entry);
// "just now", "N s ago", "N min ago", "N h ago", then "N d ago".
std::string ageText(double ms);
// "512 B", "1.5 KB", "2.3 MB".
std::string sizeText(double bytes);

// The host's history commands (history_read, …) as a store for the rules.
std::unique_ptr<file::HistoryStore> commandStore(Dispatcher& commands);

class DocumentHistory final : public VersionHistory {
 public:
  using Clock = std::function<double()>;  // milliseconds since 1970
  // Puts the history behind `files` (every save records a version) and logs
  // failures and notices through the host's `log_line`.
  DocumentHistory(Editor& editor, Dispatcher& commands, file::VexaFiles& files, Timers& timers,
                  std::unique_ptr<file::HistoryStore> store, Clock clock = {});
  ~DocumentHistory() override;
  DocumentHistory(const DocumentHistory&) = delete;
  DocumentHistory& operator=(const DocumentHistory&) = delete;

  // The shell's: before a reload replaces the document.
  void recordVersion(const std::string& path, const Value& doc,
                     const Libraries* libraries) override;
  // Versions after agents' edits, labelled as the timer says.
  void followAgents(tools::AgentVersionTimer& timer);
  // A version of the document `reference` names (a uri; "" for the active
  // tab) by the agent `agent`. False when nothing was recorded.
  bool recordAgentVersion(const std::string& reference, const std::string& agent);
  // A version of the active document with a name; its number.
  Result<int> recordNamed(const std::string& message);

  // The versions of a tab's document, newest first (none for a document that
  // has no id yet).
  std::vector<VersionEntry> versions(const Tab& tab);
  // A version read back as a document (for a thumbnail).
  Result<Value> versionDocument(const Tab& tab, int n);
  // Restores a version of the active document as one undo step.
  Status restore(int n);
  // Writes the active document to `path` with its whole history inside, and
  // says so: "Saved a copy with its history" or "Could not save the copy".
  bool saveCopyWithHistory(const std::string& path);

  file::VersionHistory& rules();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The undo label of a restore: "Restore version N".
std::string restoreLabel(int n);

}  // namespace vexa::versions
