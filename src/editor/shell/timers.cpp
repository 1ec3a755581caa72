// Timers on the GLib main loop, for the running editor.
#include <glib.h>

#include <map>

#include "editor/shell/shell.h"

namespace vexa {

namespace {

class MainLoopTimers final : public Timers {
 public:
  double now() const override { return static_cast<double>(g_get_monotonic_time()) / 1000.0; }

  std::uint64_t after(int ms, std::function<void()> task) override {
    std::uint64_t id = ++last_;
    auto* pending = new Pending{this, id, std::move(task)};
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max(ms, 0)),
                                      &MainLoopTimers::fire, pending, &MainLoopTimers::release);
    sources_[id] = source;
    return id;
  }

  void cancel(std::uint64_t id) override {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    guint source = it->second;
    sources_.erase(it);
    g_source_remove(source);
  }

 private:
  struct Pending {
    MainLoopTimers* owner;
    std::uint64_t id;
    std::function<void()> task;
  };

  static gboolean fire(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->owner->sources_.erase(pending->id);
    // The task may set new timers or cancel others; it runs after the entry is gone.
    auto task = std::move(pending->task);
    task();
    return G_SOURCE_REMOVE;
  }
  static void release(gpointer data) { delete static_cast<Pending*>(data); }

  std::uint64_t last_ = 0;
  std::map<std::uint64_t, guint> sources_;
};

}  // namespace

Timers& mainLoopTimers() {
  static MainLoopTimers timers;
  return timers;
}

}  // namespace vexa
