#include <glib.h>

#include <thread>

#include "host/host.h"

namespace vexa {

namespace {
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

gboolean runTask(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

void freeTask(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}
}  // namespace

void claimMainThread() {
  gMainThread = std::this_thread::get_id();
}

bool onMainThread() {
  return gMainThread.load() == std::this_thread::get_id();
}

void postToMain(std::function<void()> task) {
  // Idle sources of one priority run in the order they were added, which keeps
  // replies and events in arrival order.
  g_idle_add_full(G_PRIORITY_DEFAULT, runTask, new std::function<void()>(std::move(task)),
                  freeTask);
}

}  // namespace vexa
