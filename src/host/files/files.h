// Local files for the front end: reading and writing documents and exports,
// finding a dropped file's real place, the last folder used, watching files
// for changes ("fs-changed"), and the `vexafile` scheme that serves local
// files to the web view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {
class Host;
class Dispatcher;
class EventBus;
struct Watches;
class Prefs;
}  // namespace vexa

namespace vexa::files {

// Registers read_file, read_bytes, read_base64, write_text, write_base64,
// write_bytes, rename_file, file_mtime, is_dir, last_dir, find_dropped,
// choose_folder and watch_paths.
void addCommands(Host& host);

// The pieces behind the commands, for the host's other parts and for tests.

// Writes the whole file through a temporary file beside it, creating the
// folders above it first; the system's error text on failure.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes);
// Standard Base64 with padding required; the decoder's error text on failure.
struct Decoded {
  std::string bytes;
  std::string error;
};
Decoded decodeBase64Strict(std::string_view text);
// Modification time in whole milliseconds since 1970, following links.
std::optional<std::int64_t> modifiedMs(const std::string& path);

struct DroppedFile {
  std::string name;
  double size = 0;
  double modifiedMs = 0;
  std::vector<std::string> near;  // recently opened files and open tabs
};
// The path of a dropped file, searched beside `near`, then in `folders` (the
// last folder, Desktop, Documents, Downloads) and their direct sub-folders.
std::optional<std::string> findDropped(const DroppedFile& dropped,
                                       const std::vector<std::string>& folders);

// Whether a change under a watched folder counts (".git" internals and lock
// files do not).
bool folderChangeCounts(std::string path);

// The `vexafile` scheme.
struct SchemeAnswer {
  int status = 404;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};
SchemeAnswer answerLocalFile(std::string_view addressPath);
std::string localFileContentType(std::string_view path);

// Starts (or, with no paths, ends) the watch under `key`; the watcher's error
// text when none can be made. Counted changes are debounced for `quietMs` and
// emitted as "fs-changed" with the key.
std::optional<std::string> watchPaths(Watches& watches, EventBus& events, const std::string& key,
                                      const std::vector<std::string>& paths, bool folder,
                                      int quietMs = 300);

}  // namespace vexa::files
