// File watches: a GIO monitor set on a thread of its own per watch, and a
// notifier thread that waits for 300 ms of quiet before emitting "fs-changed".
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "host/files/files.h"
#include "host/host.h"

namespace vexa::files {

namespace fs = std::filesystem;

// Backslashes are turned into slashes first, so Windows-style paths match the same tests.
// "/r/.git/index.lock" is ignored, while "/r/.git/HEAD" counts.
bool folderChangeCounts(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.find("/.git/objects/") != std::string::npos) return false;
  if (path.find("/.git/logs/") != std::string::npos) return false;
  if (path.ends_with(".lock")) return false;
  if (path.ends_with("/.git/FETCH_HEAD")) return false;
  return true;
}

namespace {

// Enough folders for a large code tree; beyond it the system's watch limit
// would fail anyway, and the front end re-checks on focus and on a timer.
constexpr std::size_t kMaxFolders = 20000;

// A watch over one key. The watcher thread runs its own GLib main context, where the GIO monitors
// call changed. changed raises pending_, and the notifier thread waits for quiet and then emits
// "fs-changed" with the key.
class FileWatch final : public Watch {
 public:
  FileWatch(EventBus& events, std::string key, std::vector<std::string> paths, bool folder,
            int quietMs)
      : events_(events),
        key_(std::move(key)),
        paths_(std::move(paths)),
        folder_(folder),
        quietMs_(quietMs) {
    for (const auto& p : paths_) files_.insert(p);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::mutex readyLock;
    std::condition_variable readyCv;
    bool ready = false;
    watcher_ = std::thread([&] {
      // Pushing the context as the thread default makes the monitors created in startMonitors
      // dispatch their signals through this loop, on this thread.
      g_main_context_push_thread_default(context_);
      startMonitors();
      {
        std::lock_guard guard(readyLock);
        ready = true;
      }
      readyCv.notify_one();
      g_main_loop_run(loop_);
      // Monitors are cancelled and released on the thread that made them, once the loop has ended.
      for (GFileMonitor* m : monitors_) {
        g_file_monitor_cancel(m);
        g_object_unref(m);
      }
      monitors_.clear();
      g_main_context_pop_thread_default(context_);
    });
    {
      std::unique_lock guard(readyLock);
      // The constructor returns only after startMonitors has run, so the monitors exist before the
      // watch is handed out.
      readyCv.wait(guard, [&] { return ready; });
    }
    notifier_ = std::thread([this] { notify(); });
  }

  ~FileWatch() override {
    // The watcher is stopped and joined first, so no callback can touch pending_ once the notifier
    // is closed. wakeup makes a loop that is blocked waiting notice the quit.
    g_main_loop_quit(loop_);
    g_main_context_wakeup(context_);
    if (watcher_.joinable()) watcher_.join();
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    changed_.notify_all();
    if (notifier_.joinable()) notifier_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

 private:
  void watchFolder(const std::string& folder) {
    // A folder is watched at most once, and no more than kMaxFolders in all.
    if (watched_.count(folder) || watched_.size() >= kMaxFolders) return;
    GFile* file = g_file_new_for_path(folder.c_str());
    GFileMonitor* monitor =
        g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (!monitor) return;  // a folder that cannot be watched is skipped
    // Limits change events from this monitor to one per 50 ms.
    g_file_monitor_set_rate_limit(monitor, 50);
    g_signal_connect(monitor, "changed", G_CALLBACK(&FileWatch::onChanged), this);
    monitors_.push_back(monitor);
    watched_.insert(folder);
  }

  void watchTree(const std::string& root) {
    watchFolder(root);
    std::error_code ec;
    // Permission errors are skipped, and any other error ends the walk.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code dirEc;
      // Linked folders are not followed.
      if (it->is_directory(dirEc) && !it->is_symlink(dirEc)) watchFolder(it->path().string());
      if (watched_.size() >= kMaxFolders) break;
    }
  }

  void startMonitors() {
    for (const auto& p : paths_) {
      if (folder_) {
        watchTree(p);
      } else {
        fs::path parent = fs::path(p).parent_path();
        // A file is watched through its parent folder; a bare name with no parent is watched
        // itself.
        watchFolder(parent.empty() ? p : parent.string());
      }
    }
  }

  static void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                        gpointer self) {
    static_cast<FileWatch*>(self)->changed(file, other, event);
  }

  void changed(GFile* file, GFile* other, GFileMonitorEvent event) {
    // Attribute-only changes (access times among them) are not changes of content.
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
      return;
    std::vector<std::string> paths;
    // other is set for moves, so both the old and the new name are tested.
    for (GFile* f : {file, other}) {
      if (!f) continue;
      gchar* p = g_file_get_path(f);
      if (p) paths.emplace_back(p);
      g_free(p);
    }
    bool counts = false;
    for (const auto& p : paths) {
      // In file mode a path counts only when it equals one of the given paths exactly.
      if (folder_ ? folderChangeCounts(p) : files_.count(p) > 0) counts = true;
    }
    // New folders inside a watched tree are watched too.
    if (folder_ &&
        (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) &&
        !paths.empty()) {
      std::error_code ec;
      // This runs on the watcher thread, like startMonitors, so monitors_ and watched_ are only
      // touched there.
      if (fs::is_directory(paths[0], ec)) watchTree(paths[0]);
    }
    if (!counts) return;
    {
      std::lock_guard guard(lock_);
      ++pending_;
    }
    changed_.notify_all();
  }

  void notify() {
    std::unique_lock guard(lock_);
    while (true) {
      changed_.wait(guard, [&] { return closed_ || pending_ > 0; });
      if (closed_) return;
      // Wait for a quiet spell: every new change starts the wait again.
      while (true) {
        // With quietMs 300 and changes at 0, 200 and 400 ms, each change restarts the wait, so the
        // event goes out near 700 ms.
        std::uint64_t seen = pending_;
        bool woke = changed_.wait_for(guard, std::chrono::milliseconds(quietMs_),
                                      [&] { return closed_ || pending_ != seen; });
        if (closed_) return;
        if (!woke) break;
      }
      pending_ = 0;
      // The lock is released while emitting so that changed is not held up. Changes during the
      // emit start a new round.
      guard.unlock();
      events_.emit("fs-changed", Value(key_));
      guard.lock();
    }
  }

  EventBus& events_;
  std::string key_;
  std::vector<std::string> paths_;
  std::set<std::string> files_;
  bool folder_;
  int quietMs_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::vector<GFileMonitor*> monitors_;
  std::set<std::string> watched_;
  std::thread watcher_;
  std::thread notifier_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::uint64_t pending_ = 0;
  bool closed_ = false;
};

}  // namespace

std::optional<std::string> watchPaths(Watches& watches, EventBus& events, const std::string& key,
                                      const std::vector<std::string>& paths, bool folder,
                                      int quietMs) {
  std::unique_ptr<Watch> old;
  {
    std::lock_guard guard(watches.lock);
    auto it = watches.byKey.find(key);
    if (it != watches.byKey.end()) {
      old = std::move(it->second);
      watches.byKey.erase(it);
    }
  }
  // An existing watch under the same key is replaced, never kept alongside.
  old.reset();  // stops its watcher and notifier outside the registry lock
  if (paths.empty()) return std::nullopt;
  // The new watch is built outside the lock, because its constructor blocks until the watcher
  // thread is ready.
  auto watch = std::make_unique<FileWatch>(events, key, paths, folder, quietMs);
  std::lock_guard guard(watches.lock);
  watches.byKey[key] = std::move(watch);
  return std::nullopt;
}

}  // namespace vexa::files
