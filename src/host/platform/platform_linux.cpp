/*
 * Answers the platform questions for Linux from GLib and the environment. Folder lookups prefer
 * the user directories GLib reports and fall back to named folders under the home folder. The
 * program search path joins this process's PATH, the PATH a login shell prints and a fixed list of
 * per-user bin folders, then drops empties and repeats. The login shell's PATH is cached after the
 * first lookup, and warmProgramSearchPath only fills that cache early.
 */
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include "host/platform/platform.h"

namespace vexa::platform {

namespace fs = std::filesystem;

const char* name() {
  return "linux";
}

namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // An empty value counts as unset.
  return (v && *v) ? std::string(v) : fallback;
}

// Every colon splits, so empty fields survive: "a::b" gives {"a", "", "b"} and "" gives {""};
// programSearchPath drops the empties.
std::vector<std::string> splitPath(const std::string& value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    out.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The PATH a login shell sets up (profile files add user folders that a program
// started from the desktop does not inherit). Empty when it cannot be learned.
std::string loginShellPath() {
  std::string shell = envOr("SHELL", "/bin/sh");
  gchar* out = nullptr;
  gint status = 0;
  // The shell prints its PATH with no trailing newline, so the captured output is the value as it
  // stands.
  const gchar* argv[] = {shell.c_str(), "-lc", "printf %s \"$PATH\"", nullptr};
  // A login shell that reads the terminal could hang; stdin is /dev/null and the
  // child is detached from our controlling terminal by GLib.
  gboolean ok = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                             static_cast<GSpawnFlags>(G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                             &out, nullptr, &status, nullptr);
  // A failed spawn, no output or a nonzero exit gives "" rather than a partial value.
  std::string path = (ok && out && g_spawn_check_wait_status(status, nullptr)) ? out : "";
  g_free(out);
  return path;
}

std::mutex gShellPathLock;
std::optional<std::string> gShellPath;

// The lock is not held while the shell runs; two first callers may both run it, the first to store
// wins, and every caller returns the stored value.
std::string cachedLoginShellPath() {
  {
    std::lock_guard lock(gShellPathLock);
    if (gShellPath) return *gShellPath;
  }
  std::string path = loginShellPath();
  std::lock_guard lock(gShellPathLock);
  if (!gShellPath) gShellPath = path;
  return *gShellPath;
}

}  // namespace

std::string profileFolder() {
  const char* home = g_get_home_dir();
  return home ? std::string(home) : "";
}

std::string roamingAppDataFolder() {
  std::string home = profileFolder();
  // XDG_CONFIG_HOME wins when set and non-empty; otherwise ~/.config, or "" with no home folder.
  return envOr("XDG_CONFIG_HOME", home.empty() ? "" : (fs::path(home) / ".config").string());
}

std::string documentsFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (dir && *dir) return dir;
  std::string home = profileFolder();
  if (home.empty()) return "";
  fs::path docs = fs::path(home) / "Documents";
  std::error_code ec;
  // Unlike Desktop and Downloads, Documents falls back to the home folder itself when ~/Documents
  // is missing.
  return fs::is_directory(docs, ec) ? docs.string() : home;
}

std::string desktopFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  if (dir && *dir) return dir;
  std::string home = profileFolder();
  if (home.empty()) return "";
  std::error_code ec;
  fs::path desktop = fs::path(home) / "Desktop";
  return fs::is_directory(desktop, ec) ? desktop.string() : "";
}

std::string downloadsFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir && *dir) return dir;
  std::string home = profileFolder();
  if (home.empty()) return "";
  std::error_code ec;
  fs::path downloads = fs::path(home) / "Downloads";
  return fs::is_directory(downloads, ec) ? downloads.string() : "";
}

std::string executablePath() {
  std::error_code ec;
  // /proc/self/exe links to the running executable; any error reading it gives "".
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "" : p.string();
}

std::string executableFolder() {
  std::string exe = executablePath();
  return exe.empty() ? "" : fs::path(exe).parent_path().string();
}

std::vector<std::string> programSearchPath() {
  std::vector<std::string> folders = splitPath(envOr("PATH", ""));
  for (auto& f : splitPath(cachedLoginShellPath())) folders.push_back(f);
  // HOME is read from the environment, not from GLib, so with HOME unset or empty no per-user
  // folders are added.
  std::string home = envOr("HOME", "");
  if (!home.empty()) {
    for (const char* sub : {".local/bin", ".npm-global/bin", ".bun/bin", ".volta/bin",
                            ".claude/local", ".opencode/bin"})
      folders.push_back((fs::path(home) / sub).string());
  }
  std::vector<std::string> out;
  std::set<std::string> seen;
  // Order is kept: earlier sources are searched first, and each folder stays at its first place.
  for (auto& f : folders)
    if (!f.empty() && seen.insert(f).second) out.push_back(f);
  return out;
}

void warmProgramSearchPath() {
  cachedLoginShellPath();
}

}  // namespace vexa::platform
