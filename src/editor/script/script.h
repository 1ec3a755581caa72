// The script runner behind `edit_design`: an agent's JavaScript runs against a
// working copy of one open document with the library of design functions, and
// lands as one undo step or changes nothing. Runs are queued, one at a time for
// every caller; a failed script is kept under a repair handle (`editId`) so
// that it can be fixed with find/replace edits instead of being sent again.
// After the commit the runner reports and tidies what the design checks find,
// takes the screenshots and exports the script asked for, and answers with one
// text in a fixed shape.
//
// The script engine is JavaScriptCore, a fresh context per run, with a time and
// a memory limit. The functions are one table (`functionNames()`), each a pure
// function of the working copy, its arguments and the run's record.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"

namespace vexa {
class Dispatcher;
class DocumentCodec;
class Editor;
class Libraries;
namespace file {
class AssetStore;
}
namespace tools {
class BridgeMethods;
}
}  // namespace vexa

namespace vexa::script {

// ---------------------------------------------------------------------------
// What the runner is given

// The design checks the after-run step reports and tidies with. Issues are
// records {key, screen, name, kind, message, level?, fix?: {label, patch},
// themes?}. Until the checks module is wired, `noDesignChecks()` stands in
// and reports nothing.
class DesignChecks {
 public:
  virtual ~DesignChecks() = default;
  // The issues of `screens` (top-level uids) with the laid-out boxes `bounds`
  // (layer key -> {x, y, width, height}).
  virtual Value check(const Value& document, const Libraries& libraries, const Value& bounds,
                      const std::vector<std::string>& screens) = 0;
  struct Fixed {
    Value doc;
    std::size_t count = 0;
  };
  // The fixes of the issues in the auto-fix set, applied in order.
  virtual Fixed applyFixes(const Value& document, const Value& issues) = 0;
};
std::unique_ptr<DesignChecks> noDesignChecks();
// The editor's design checks (the checks module), which the runner uses
// unless told otherwise.
std::unique_ptr<DesignChecks> editorDesignChecks();

// What an agent's run changed, for the version history and the review of
// agent edits. Called after each commit that changed something.
struct ChangeSet {
  std::string tabId;
  std::string uri;  // the document's uri
  std::string label;
  double time = 0;  // milliseconds since the epoch
  Value before;
  Value after;
};
// What the person sees while agents work: what a run read and changed.
struct Activity {
  std::vector<std::string> read;
  std::vector<std::string> changed;
  std::string label;
  std::size_t created = 0, changes = 0, deleted = 0;
};
class EditRecorder {
 public:
  virtual ~EditRecorder() = default;
  virtual void changeSet(const ChangeSet& change) = 0;
  virtual void activity(const Activity&) {}
};

// Where export files go: writes the bytes at `path` (a file), or inside the
// folder `path` under a free name made from `name`; the written path, or a
// failure with the host's text.
using WriteExport = std::function<Result<std::string>(
    const std::string& path, const std::string& name, const std::string& bytes)>;
// Files written through the atomic writer, next to nothing else.
WriteExport writeExportFiles();

// Design files written beside the document (MoveDesignSystemToFile's
// library), through the host's save: encoded as the editor saves, written by
// the host's file commands.
class DesignFiles {
 public:
  virtual ~DesignFiles() = default;
  virtual bool exists(const std::string& path) = 0;
  // Writes `document` with its `libraries` as a design file at `path`; the
  // path the host wrote, or the host's failure text.
  virtual Result<std::string> write(const Value& document, const Libraries& libraries,
                                    const std::string& path) = 0;
};
// Through the host's commands (`file_mtime`, `write_base64`) and the editor's
// design-file codec.
std::unique_ptr<DesignFiles> hostDesignFiles(Dispatcher& commands, DocumentCodec& codec);

struct RunnerOptions {
  double timeLimitSeconds = 10;
  std::size_t memoryLimitBytes = std::size_t{1} << 30;
  DesignChecks* checks = nullptr;    // null: nothing is reported
  EditRecorder* recorder = nullptr;  // null: nobody is told
  // Pictures inside open .vexa files; assets a script makes (SetLottie) are
  // added when its run commits.
  file::AssetStore* assets = nullptr;
  // Null: this build cannot write design files (MoveDesignSystemToFile fails).
  DesignFiles* designFiles = nullptr;
  WriteExport writeExport;  // empty: writeExportFiles()
  // Between captures the runner yields to the event loop; tests may run the
  // captures at once.
  bool yieldBetweenCaptures = true;
  std::function<void(const std::string& line)> log;
};

// ---------------------------------------------------------------------------
// The runner

class ScriptRunner {
 public:
  ScriptRunner(Editor& editor, RunnerOptions options = {});
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Queues one run request (the arguments of edit_design); `done` gets the
  // run record once, on the main loop: {ok: true, message, created, printed,
  // warnings, screenshots, exports} or {ok: false, message, error, editId?,
  // warnings?, printed?}.
  void execute(const Value& request, std::function<void(Value record)> done);
  // Registers the bridge method `execute`.
  void registerWith(tools::BridgeMethods& methods);

  // Runs waiting behind the one in progress.
  std::size_t waiting() const;
  bool running() const;
  // The monotonic time (ms) of the last start or end of a run; none before
  // the first.
  std::optional<double> lastAgentActivity() const;
  // The stored scripts of failed runs (repair handle -> script), oldest first.
  const std::vector<std::pair<std::string, std::string>>& storedScripts() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The 41 library functions, in the order Help lists them.
const std::vector<std::string>& functionNames();

// ---------------------------------------------------------------------------
// Pieces with rules of their own (exposed for tests)

// The reply's warnings condensed: warnings with the same pattern (quoted
// parts, bracketed parts and numbers blanked) show their first 3 and a count;
// past 40 lines, a count of the rest.
std::vector<std::string> condenseWarnings(const std::vector<std::string>& warnings);

}  // namespace vexa::script
