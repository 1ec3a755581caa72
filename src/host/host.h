// The host: Vexa's native half. It owns the long-lived state, the command
// surface through which the front end reaches the outside world, the events it
// sends back, the log and the quit flow. Features add their commands through
// `Dispatcher::add`; the front end calls them by name with a JSON argument
// object and gets one JSON value or one failure sentence back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

// ---------------------------------------------------------------------------
// Identity and folders

inline constexpr const char* kAppName = "Vexa";
inline constexpr const char* kAppIdentifier = "dev.vexa.app";
inline constexpr const char* kAppVersion = "0.0.23";

struct HostFolders {
  std::string home;       // home store folder: profile + "/.vexa" ("" when unknown)
  std::string appData;    // app data folder: roaming app data + "/dev.vexa.app" ("" when unknown)
  std::string resources;  // the executable's folder ("" when unknown)
  std::string marker;     // folder of `error-reports-off`: $HOME (else $USERPROFILE) + "/.vexa"
  std::string exe;        // the running executable ("" when unknown)

  // The folders of this user on this machine.
  static HostFolders detect();
};

// ---------------------------------------------------------------------------
// Main loop

// Runs `task` on the main loop, after what is already queued there. Safe from
// any thread.
void postToMain(std::function<void()> task);
// True on the thread that runs the main loop.
bool onMainThread();
// Marks the calling thread as the main-loop thread (done once at start).
void claimMainThread();

// ---------------------------------------------------------------------------
// Commands

// One call's input: the argument object, or a raw bytes body with headers.
struct Request {
  Value args = Value::object({});
  std::optional<std::string> body;             // raw bytes (write_bytes)
  std::map<std::string, std::string> headers;  // header name (lower case) -> value

  Request() = default;
  Request(Value arguments) : args(std::move(arguments)) {}
  static Request bytes(std::string body, std::map<std::string, std::string> headers);
};

// One call's outcome: a JSON value, raw bytes (read_bytes), or a failure sentence.
class Reply {
 public:
  static Reply value(Value v);
  static Reply bytes(std::string data);
  static Reply failure(std::string message);
  Reply(Value v) : Reply(value(std::move(v))) {}

  bool ok() const { return kind_ != Kind::Failure; }
  bool isBytes() const { return kind_ == Kind::Bytes; }
  const Value& result() const { return value_; }
  const std::string& data() const { return text_; }   // the bytes of a bytes reply
  const std::string& error() const { return text_; }  // the sentence of a failure
  // As it travels: the JSON of the value, or the JSON string of the failure.
  std::string wire() const;

 private:
  enum class Kind { Value, Bytes, Failure };
  Reply() = default;
  Kind kind_ = Kind::Value;
  Value value_;
  std::string text_;
};

enum class Runs { Main, Worker };

enum class ArgType { String, Boolean, Number, UnsignedInteger, StringList, Object, Any };

struct ArgSpec {
  std::string name;
  ArgType type;
  bool optional = false;  // may be absent or null
};

using CommandHandler = std::function<Reply(const Request&)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  Runs runs = Runs::Main;
  CommandHandler handler;
  bool takesBody = false;  // the call carries raw bytes instead of an argument object
};

// The table of commands by exact name. Main-thread commands run one at a time
// on the main loop in arrival order; worker commands run on threads of their
// own, many at once, and their replies come back on the main loop.
class Dispatcher {
 public:
  void add(Command command);
  bool has(std::string_view name) const;

  // Asynchronous call from any thread; `done` runs on the main loop.
  void call(const std::string& name, Request request, std::function<void(Reply)> done);
  // Synchronous call of a main-thread command, from the main thread.
  Reply invoke(const std::string& name, Request request = {});
  // Checks a call against its command without running it; the failure text if any.
  std::optional<std::string> check(const std::string& name, const Request& request) const;

 private:
  std::shared_ptr<const Command> find(std::string_view name) const;
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<const Command>, std::less<>> commands_;
};

// ---------------------------------------------------------------------------
// Events

// Host-to-front-end events by name. `emit` is safe from any thread; listeners
// are called on the main loop, in emission order.
class EventBus {
 public:
  using Listener = std::function<void(const Value& payload)>;
  std::uint64_t listen(std::string name, Listener listener);
  void unlisten(std::uint64_t id);
  void emit(std::string name, Value payload);
  // Whether anyone listens for `name` now (the front end is there to answer).
  bool hasListener(std::string_view name) const;

 private:
  struct Table;  // shared with queued deliveries, which may outlive the bus
  std::shared_ptr<Table> table_;

 public:
  EventBus();
};

// ---------------------------------------------------------------------------
// State

// A value behind its own lock, held only for one read or one write.
template <class T>
class Guarded {
 public:
  explicit Guarded(T initial = T()) : value_(std::move(initial)) {}
  T get() const {
    std::lock_guard guard(lock_);
    return value_;
  }
  void set(T v) {
    std::lock_guard guard(lock_);
    value_ = std::move(v);
  }
  T exchange(T v) {
    std::lock_guard guard(lock_);
    std::swap(value_, v);
    return v;
  }

 private:
  mutable std::mutex lock_;
  T value_;
};

// A file handed to the front end: `content` is Base64 for .vexa, empty for
// .fig, the text otherwise.
struct OpenedFile {
  std::string path;
  std::string content;
  Value toValue() const;
};

// Produces the record for `path`, or nothing when the file cannot be read (or
// is not UTF-8 where text is required). Extensions compare without case.
std::optional<OpenedFile> readOpenedFile(const std::string& path);

struct AppState {
  Guarded<std::vector<std::string>> recentFiles;
  Guarded<std::string> menuLayout;
  Guarded<std::optional<OpenedFile>> pendingFile;
  Guarded<bool> dirty{false};
  Guarded<bool> frontEndReady{false};
};

// The local MCP endpoint once it listens.
struct McpAddress {
  std::string url;
  std::string token;
};
struct McpHttp {
  Guarded<std::optional<McpAddress>> address;
};

// A running file watch; destroying it stops the watcher and its notifier.
class Watch {
 public:
  virtual ~Watch() = default;
};
struct Watches {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<Watch>> byKey;
};

// A request handed to the front end, waiting for its reply: a single-use
// channel. `outcome` is the front end's result or its failure message;
// `closed` says the channel ended without one (replaced, or the bridge shut).
struct PendingBridgeRequest {
  std::mutex lock;
  std::condition_variable answered;
  std::optional<Result<Value>> outcome;
  bool closed = false;
};
// The requests forwarded to the front end, by request id (16 hexadecimal
// digits). The table's lock is held only to insert or remove one entry, never
// while waiting or emitting; host/bridge/bridge.h holds the operations.
struct Bridge {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<PendingBridgeRequest>, std::less<>> pending;
  std::atomic<std::int64_t> timeoutMs{180000};  // how long a request waits
  std::atomic<bool> shutDown{false};            // set once at exit: no new requests
};

// A running agent program.
class AgentProcess {
 public:
  virtual ~AgentProcess() = default;
};
struct Agents {
  std::mutex lock;
  std::map<std::uint64_t, std::unique_ptr<AgentProcess>> running;
  std::atomic<std::uint64_t> nextId{1};
};

// ---------------------------------------------------------------------------
// Log, preferences, error reports

// `vexa.log` in the home store folder: one line per call, rotated above
// 1,000,000 bytes. Never fails.
class HostLog {
 public:
  explicit HostLog(std::string homeFolder) : folder_(std::move(homeFolder)) {}
  void line(std::string_view text);
  // The last 300 lines of vexa.log.old followed by vexa.log; "" when unreadable.
  std::string read() const;

 private:
  std::string folder_;
  std::mutex lock_;
};

// `prefs.json` in the app data folder: the host's one member "lastDir".
class Prefs {
 public:
  explicit Prefs(std::string appDataFolder) : folder_(std::move(appDataFolder)) {}
  // Remembers the folder of `path` as "lastDir"; failures ignored.
  void rememberFolderOf(const std::string& path);
  // "lastDir" when it names an existing folder, else the Documents folder, else "".
  std::string lastDir() const;

 private:
  std::string folder_;
  std::mutex lock_;
};

// Error reports in their least form: on unless the marker file exists, kept on
// disk in the home store folder, never sent anywhere.
class ErrorReports {
 public:
  explicit ErrorReports(const HostFolders& folders);
  // Whether the marker `error-reports-off` exists (then no client is made).
  static bool switchedOff(const std::string& markerFolder);
  bool enabled() const { return enabled_; }
  const std::string& release() const { return release_; }
  const char* environment() const { return "production"; }
  void breadcrumb(std::string message);
  // Writes one report file; returns its path, or "" when disabled or unwritable.
  std::string capture(std::string_view kind, std::string_view message);
  // `set_error_reports`: on deletes the marker, off writes it; effective next start.
  static void setEnabled(const std::string& markerFolder, bool on);

 private:
  bool enabled_ = false;
  std::string release_;
  std::string folder_;
  std::mutex lock_;
  std::vector<std::string> breadcrumbs_;
};

// ---------------------------------------------------------------------------
// The host

class Host {
 public:
  explicit Host(HostFolders folders);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const HostFolders& folders() const { return folders_; }
  AppState& state() { return state_; }
  McpHttp& mcp() { return mcp_; }
  Watches& watches() { return watches_; }
  Bridge& bridge() { return bridge_; }
  Agents& agents() { return agents_; }
  Dispatcher& commands() { return commands_; }
  EventBus& events() { return events_; }
  HostLog& log() { return log_; }
  Prefs& prefs() { return prefs_; }

  // The open-file procedure: read the record, remember its folder, then hand it
  // to the front end as "file:opened" or keep it as the pending file.
  void openFile(const std::string& path);

  // Quit flow. Each returns true when the close or exit may go ahead; when
  // unsaved changes hold it back, "app:quit-requested" is emitted instead.
  bool requestWindowClose();
  bool requestExit(bool restart);
  void quitMenuItem();
  // The system asked the process to stop (SIGTERM, SIGINT): an exit request,
  // except that without a window, where nobody can answer the question, a
  // second stop while the first is held back ends the process anyway.
  void stopSignal(bool headless);
  // Ends the process the way the running mode does (window or headless).
  void setExitHandler(std::function<void(int code, bool restart)> handler);
  void exitProcess(int code, bool restart = false);

 private:
  void addStartupCommands();

  HostFolders folders_;
  AppState state_;
  McpHttp mcp_;
  Watches watches_;
  Bridge bridge_;
  Agents agents_;
  Dispatcher commands_;
  EventBus events_;
  HostLog log_;
  Prefs prefs_;
  std::mutex exitLock_;
  std::function<void(int, bool)> exitHandler_;
  bool stopHeldBack_ = false;
};

// One editor per user. The first process holds a lock in the home store folder
// and listens on a local socket beside it; a later launch hands its argument
// list over and exits. Needs no session bus.
class SingleInstance {
 public:
  // Becomes the running instance, or learns that another one runs. A folder
  // that cannot be used gives a lone instance that is always first.
  explicit SingleInstance(std::string homeFolder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isFirst() const { return first_; }
  // In a later launch: gives the arguments to the running instance; false when
  // it could not be reached.
  bool handOver(const std::vector<std::string>& args);
  // In the first instance: each later launch's arguments reach `onLaunch` on
  // the main loop.
  void listen(std::function<void(std::vector<std::string>)> onLaunch);

 private:
  std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  bool first_ = true;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Picks the file to open from an argument list (after the program name): the
// first ending in ".vexa" or ".fig", compared exactly.
std::optional<std::string> fileArgument(const std::vector<std::string>& args);

}  // namespace vexa
