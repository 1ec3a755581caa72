// The editor's private state, shared by its source files.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/shell/shell.h"

namespace vexa {

struct Editor::Impl {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> observers;
  std::uint64_t lastObserver = 0;
  int notifyDepth = 0;

  // Undo grouping: a commit joins the previous step when both happen inside
  // the same pointer gesture or the same explicit group, on the same tab, with
  // nothing in between.
  bool inGesture = false;
  std::uint64_t gestureSerial = 0;
  int groupDepth = 0;
  std::uint64_t groupSerial = 0;
  struct LastCommit {
    std::string tabId;
    std::uint64_t version = 0;
    std::uint64_t gesture = 0;  // 0: outside a gesture
    std::uint64_t group = 0;    // 0: outside a group
  };
  std::optional<LastCommit> lastCommit;

  // On-disk records per path, and what the open bar is about.
  std::map<std::string, DiskRecord> disk;
  bool checking = false;
  std::optional<std::string> watchedPath;
  bool hostWatches = true;
  std::uint64_t pollTimer = 0;
  bool windowVisible = true;

  // The dirty tabs last reported with set_dirty.
  std::set<std::string> dirtySent;

  // Autosave: what the active document was when the timer was set.
  struct AutosaveKey {
    std::string tabId;
    std::uint64_t version = 0;
    bool dirty = false;
    std::optional<std::string> path;
    friend bool operator==(const AutosaveKey&, const AutosaveKey&) = default;
  };
  std::optional<AutosaveKey> autosaveKey;
  std::uint64_t autosaveTimer = 0;
  std::uint64_t autosaveGeneration = 0;
  std::optional<double> agentActiveAt;
  std::set<std::string> importedTold;

  bool quitting = false;

  // Session memory starts after the last session was restored, so that the
  // empty first tab never overwrites it.
  bool sessionReady = false;
  std::optional<std::string> sessionWritten;
  std::optional<std::string> lastActivePath;

  std::uint64_t toastSerial = 0;
};

}  // namespace vexa
