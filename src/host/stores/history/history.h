// The version history store: per document, the files of its history under the
// folder "history" of the app data folder. The host only keeps bytes by name:
// it checks the document id and the file name, writes atomically, copies a
// history to a new id and says how much all histories take. What a version is,
// and when one is made or dropped, is the front end's (document/vexa_file).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vexa {
class Dispatcher;
}

namespace vexa::history {

// "not a document id: <id>" unless 8 to 16 of 0-9 and a-z.
std::optional<std::string> checkDocumentId(std::string_view id);
// "not a history file: <name>" unless log.xml, log.json, view.xml, view.json
// or "blobs/" and 64 of 0-9 and a-f.
std::optional<std::string> checkFileName(std::string_view name);

// The store over one app data folder ("" when it cannot be determined: every
// command but `usage` then fails with the system's text).
class HistoryFolder {
 public:
  explicit HistoryFolder(std::string appDataFolder);

  // The file's path, after checking the id and then the name.
  Result<std::string> pathOf(std::string_view doc, std::string_view name) const;
  // The bytes, or none when the file cannot be read.
  Result<std::optional<std::string>> read(std::string_view doc, std::string_view name) const;
  Status write(std::string_view doc, std::string_view name, std::string_view bytes) const;
  // Removes the files in order; a bad name ends it, the ones before stay removed.
  Status remove(std::string_view doc, const std::vector<std::string>& names) const;
  // The blobs and the log (not the view) of `from` under `to`.
  Status copy(std::string_view from, std::string_view to) const;
  // Bytes of every file below the folder "history".
  double usage() const;

  // "history" in the app data folder.
  std::string root() const;

 private:
  std::string appData_;
};

// The temporary file a write goes through: the target with its extension
// replaced by "tmp" ("log.xml" → "log.tmp"), or ".tmp" added to a name without
// one (a blob).
std::string temporaryFor(const std::string& path);

// Registers history_read, history_write, history_remove, history_copy and
// history_usage.
void addCommands(Dispatcher& commands, const std::string& appDataFolder);

}  // namespace vexa::history
