/*
 * Lets parts of the host subscribe to named events and delivers emitted events on the main loop.
 * Listeners live in a shared Table, keyed by ids that count up from 1. emit captures the table's
 * shared pointer in the posted task, so the table stays alive until delivery even if the bus goes
 * first.
 */
#include "host/host.h"

namespace vexa {

struct EventBus::Table {
  std::mutex lock;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Listener>>> listeners;

  void deliver(const std::string& name, const Value& payload) {
    // Listeners may listen or unlisten while being called: call a snapshot.
    std::vector<std::shared_ptr<Listener>> targets;
    {
      std::lock_guard guard(lock);
      for (auto& [id, entry] : listeners)
        if (entry.first == name) targets.push_back(entry.second);
    }
    for (auto& listener : targets) (*listener)(payload);
  }
};

EventBus::EventBus() : table_(std::make_shared<Table>()) {}

std::uint64_t EventBus::listen(std::string name, Listener listener) {
  std::lock_guard guard(table_->lock);
  std::uint64_t id = table_->nextId++;
  table_->listeners[id] = {std::move(name), std::make_shared<Listener>(std::move(listener))};
  return id;
}

void EventBus::unlisten(std::uint64_t id) {
  std::lock_guard guard(table_->lock);
  table_->listeners.erase(id);
}

bool EventBus::hasListener(std::string_view name) const {
  std::lock_guard guard(table_->lock);
  for (const auto& [id, entry] : table_->listeners)
    if (entry.first == name) return true;
  return false;
}

// Delivery reads the listeners when the posted task runs. A listener removed before then is not
// called, and one added before then is.
void EventBus::emit(std::string name, Value payload) {
  postToMain([table = table_, name = std::move(name), payload = std::move(payload)] {
    table->deliver(name, payload);
  });
}

}  // namespace vexa
