/*
 * Keeps the host log and the remembered last folder on disk. HostLog::line appends one
 * timestamped, single-line entry, first renaming vexa.log to vexa.log.old once it passes the size
 * limit, so the log spans at most two files. read joins the two files in that order and keeps only
 * the tail. Prefs rewrites prefs.json whole on each remember, carrying other members forward, and
 * lastDir falls back to the Documents folder. Both writers hold their object's lock around the
 * file work.
 */
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/files.h"
#include "base/js.h"
#include "host/host.h"
#include "host/platform/platform.h"

namespace vexa {

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t kRotateAbove = 1000000;
constexpr std::size_t kLineCharacters = 2000;
constexpr std::size_t kReadLines = 300;
}  // namespace

void HostLog::line(std::string_view text) {
  if (folder_.empty()) return;
  std::lock_guard guard(lock_);
  std::error_code ec;
  fs::create_directories(folder_, ec);
  fs::path log = fs::path(folder_) / "vexa.log";
  // file_size reports an error as the largest uintmax_t, which would pass the limit, so the
  // trailing !ec keeps a failed size query from rotating; renaming onto vexa.log.old replaces the
  // previous old file.
  if (fs::exists(log, ec) && fs::file_size(log, ec) > kRotateAbove && !ec)
    fs::rename(log, fs::path(folder_) / "vexa.log.old", ec);

  std::time_t now = std::time(nullptr);
  // A negative time, including the -1 std::time gives on failure, is written as 0.
  long long seconds = now < 0 ? 0 : static_cast<long long>(now);
  std::string flat = js::sanitizeUtf8(text);
  // Newlines become spaces so each entry stays one line, which read relies on when counting lines.
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  flat = js::cutScalars(flat, kLineCharacters);

  std::ofstream out(log, std::ios::app | std::ios::binary);
  if (out) out << seconds << ' ' << flat << '\n';
}

std::string HostLog::read() const {
  if (folder_.empty()) return "";
  std::string text;
  for (const char* name : {"vexa.log.old", "vexa.log"}) {
    auto content = files::read((fs::path(folder_) / name).string());
    if (content) text += js::sanitizeUtf8(*content);
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t first = lines.size() > kReadLines ? lines.size() - kReadLines : 0;
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

void Prefs::rememberFolderOf(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent folder, so nothing is remembered for it.
  if (parent.empty() || folder_.empty()) return;
  std::lock_guard guard(lock_);
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return;
  std::string file = (fs::path(folder_) / "prefs.json").string();
  Value prefs = Value::object({});
  if (auto text = files::read(file)) {
    JsonParse parsed = parseJson(*text);
    // Only an object can carry other members forward; anything else starts afresh.
    if (parsed.ok() && parsed.value.isObject()) prefs = parsed.value;
  }
  // Only lastDir changes; the write's outcome is discarded.
  prefs = prefs.with("lastDir", parent.string());
  (void)files::writeAtomically(file, toJson(prefs));
}

std::string Prefs::lastDir() const {
  if (!folder_.empty()) {
    if (auto text = files::read((fs::path(folder_) / "prefs.json").string())) {
      JsonParse parsed = parseJson(*text);
      const Value& dir = parsed.value["lastDir"];
      std::error_code ec;
      // A saved folder that no longer exists, a missing file or a value that is not a string all
      // fall through to the Documents folder.
      if (dir.isString() && fs::is_directory(dir.asString(), ec)) return dir.asString();
    }
  }
  return platform::documentsFolder();
}

}  // namespace vexa
