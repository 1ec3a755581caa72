/*
 * Finds the user's folders, builds the host around them and registers the commands the front end
 * needs from the start: app facts, the pending-file hand-off, the dirty flag, the log,
 * error-report switching, recent files and menu layout. The quit flow rests on the shared dirty
 * flag. Window close, exit, the quit menu item and the stop signal go ahead only when it is false.
 * Otherwise they emit "app:quit-requested" and leave the answer to the front end, whose
 * quit_confirmed clears the flag and ends the process. Every exit goes through exitProcess, so a
 * handler set by the running mode can take the place of std::exit.
 */
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/platform/platform.h"

namespace vexa {

namespace fs = std::filesystem;

// Each folder stays empty when the platform cannot report its base; an empty home or appData then
// turns the log and the preferences into no-ops, since both check for an empty folder.
HostFolders HostFolders::detect() {
  HostFolders f;
  std::string profile = platform::profileFolder();
  if (!profile.empty()) f.home = (fs::path(profile) / ".vexa").string();
  std::string roaming = platform::roamingAppDataFolder();
  if (!roaming.empty()) f.appData = (fs::path(roaming) / kAppIdentifier).string();
  f.resources = platform::executableFolder();
  f.exe = platform::executablePath();
  // The error-report marker is looked up from the environment, not the profile.
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to USERPROFILE; when both are missing or empty, marker stays
  // empty.
  if (!home || !*home) home = std::getenv("USERPROFILE");
  if (home && *home) f.marker = (fs::path(home) / ".vexa").string();
  return f;
}

// Members are initialised in declaration order, so folders_ is filled before log_ and prefs_ read
// from it; the commands are added last, once every member their lambdas reach through this exists.
Host::Host(HostFolders folders)
    : folders_(std::move(folders)), log_(folders_.home), prefs_(folders_.appData) {
  addStartupCommands();
}

Host::~Host() = default;

// A file that cannot be read is dropped quietly: its folder is not remembered and nothing is
// emitted or stored.
void Host::openFile(const std::string& path) {
  std::optional<OpenedFile> file = readOpenedFile(path);
  if (!file) return;
  prefs_.rememberFolderOf(path);
  // Ready flag and pending file are read one after the other, never together.
  if (state_.frontEndReady.get()) {
    events_.emit("file:opened", file->toValue());
  } else {
    // Waits here until take_pending_file collects it; a later open before then replaces it.
    state_.pendingFile.set(std::move(file));
  }
}

bool Host::requestWindowClose() {
  if (!state_.dirty.get()) return true;
  events_.emit("app:quit-requested", Value::null());
  return false;
}

// A restart is never held back by unsaved changes; only a plain exit with the dirty flag set is
// refused.
bool Host::requestExit(bool restart) {
  if (restart || !state_.dirty.get()) return true;
  events_.emit("app:quit-requested", Value::null());
  return false;
}

// Unlike requestExit, this ends the process itself when nothing is unsaved instead of returning to
// the caller.
void Host::quitMenuItem() {
  if (state_.dirty.get()) {
    events_.emit("app:quit-requested", Value::null());
    return;
  }
  exitProcess(0);
}

// With a window, every stop repeats the question while the flag stays dirty; headless, the first
// held-back stop sets stopHeldBack_ and the next one exits regardless.
void Host::stopSignal(bool headless) {
  if (headless && stopHeldBack_) {
    std::fputs("[vexa] stopped again while unsaved changes wait; quitting without saving them\n",
               stderr);
    exitProcess(0);
    return;
  }
  if (requestExit(false)) {
    exitProcess(0);
  } else {
    stopHeldBack_ = true;
  }
}

void Host::setExitHandler(std::function<void(int, bool)> handler) {
  std::lock_guard guard(exitLock_);
  exitHandler_ = std::move(handler);
}

// The handler is copied under the lock and called after it is released, so a handler that calls
// setExitHandler does not block on the non-recursive exitLock_.
void Host::exitProcess(int code, bool restart) {
  std::function<void(int, bool)> handler;
  {
    std::lock_guard guard(exitLock_);
    handler = exitHandler_;
  }
  if (handler) {
    handler(code, restart);
  } else {
    std::exit(code);
  }
}

void Host::addStartupCommands() {
  Dispatcher& c = commands_;
  c.add({"app_info", {}, Runs::Main, [this](const Request&) -> Reply {
           // "mcp" is null until the MCP endpoint has stored its address.
           std::optional<McpAddress> mcp = mcp_.address.get();
           Value mcpValue =
               mcp ? Value::object({{"url", mcp->url}, {"token", mcp->token}}) : Value::null();
           return Value::object({{"version", kAppVersion},
                                 {"platform", platform::name()},
                                 {"appData", folders_.appData},
                                 {"appPath", folders_.resources},
                                 {"mcp", mcpValue},
                                 {"exe", folders_.exe}});
         }});
  c.add({"take_pending_file", {}, Runs::Main, [this](const Request&) -> Reply {
           // From now on openFile emits "file:opened" instead of storing; the exchange hands out a
           // waiting file once and leaves nothing behind.
           state_.frontEndReady.set(true);
           std::optional<OpenedFile> file = state_.pendingFile.exchange(std::nullopt);
           return file ? file->toValue() : Value::null();
         }});
  c.add({"set_dirty", {{"dirty", ArgType::Boolean}}, Runs::Main, [this](const Request& r) -> Reply {
           state_.dirty.set(r.args["dirty"].asBool());
           return Value::null();
         }});
  c.add({"quit_confirmed", {}, Runs::Main, [this](const Request&) -> Reply {
           // Clearing the flag first means any close or exit request arriving during shutdown goes
           // ahead instead of emitting "app:quit-requested" again.
           state_.dirty.set(false);
           exitProcess(0);
           return Value::null();
         }});
  c.add({"restart_app", {}, Runs::Main, [this](const Request&) -> Reply {
           exitProcess(0, true);
           return Value::null();
         }});
  c.add({"log_line", {{"line", ArgType::String}}, Runs::Main, [this](const Request& r) -> Reply {
           log_.line(r.args["line"].asString());
           return Value::null();
         }});
  c.add(
      {"read_log", {}, Runs::Main, [this](const Request&) -> Reply { return Value(log_.read()); }});
  c.add({"set_error_reports",
         {{"on", ArgType::Boolean}},
         Runs::Main,
         [this](const Request& r) -> Reply {
           ErrorReports::setEnabled(folders_.marker, r.args["on"].asBool());
           return Value::null();
         }});
  c.add({"set_recent_files",
         {{"paths", ArgType::StringList}},
         Runs::Main,
         [this](const Request& r) -> Reply {
           std::vector<std::string> paths;
           // Each entry goes through asString, and the new list replaces the previous one whole.
           for (const Value& p : r.args["paths"].asArray()) paths.push_back(p.asString());
           state_.recentFiles.set(std::move(paths));
           return Value::null();
         }});
  c.add({"set_menu_layout",
         {{"layout", ArgType::String}},
         Runs::Main,
         [this](const Request& r) -> Reply {
           state_.menuLayout.set(r.args["layout"].asString());
           return Value::null();
         }});
}

}  // namespace vexa
