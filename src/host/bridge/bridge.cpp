/*
 * Matches requests sent to the front end with the replies that come back through the bridge_reply
 * command. Each request gets a random id and a shared PendingBridgeRequest channel, stored in
 * bridge.pending under bridge.lock. The request is emitted as an event, and the caller then blocks
 * on the channel's condition variable. It wakes when deliver fills the outcome, when close marks
 * the channel closed, or when the time-out passes. shutDown empties the table and closes every
 * channel, which wakes all of their waiters.
 */
#include "host/bridge/bridge.h"

#include <chrono>

#include "base/random.h"
#include "host/host.h"

namespace vexa::bridge {

namespace {

// The entry is removed before any outcome is stored, so a second reply for the same id finds
// nothing and each id is answered at most once.
std::shared_ptr<PendingBridgeRequest> take(Bridge& bridge, const std::string& id) {
  std::lock_guard guard(bridge.lock);
  auto it = bridge.pending.find(id);
  if (it == bridge.pending.end()) return nullptr;
  auto channel = std::move(it->second);
  bridge.pending.erase(it);
  return channel;
}

// The flag is set under the channel's lock so a waiter testing its predicate cannot miss it;
// notify_all runs after the lock is released.
void close(PendingBridgeRequest& channel) {
  {
    std::lock_guard guard(channel.lock);
    channel.closed = true;
  }
  channel.answered.notify_all();
}

}  // namespace

Result<Value> request(Bridge& bridge, EventBus& events, const std::string& method, Value params) {
  // With no listener the event would reach nobody, so the caller gets kNotRunning at once instead
  // of waiting out the time-out.
  if (bridge.shutDown.load() || !events.hasListener("bridge:request")) return fail(kNotRunning);

  std::string id = secureRandomHex(8);
  auto channel = std::make_shared<PendingBridgeRequest>();
  std::shared_ptr<PendingBridgeRequest> replaced;
  {
    std::lock_guard guard(bridge.lock);
    // The channel is registered before the event is emitted, so an answer that arrives very
    // quickly already finds it.
    auto& slot = bridge.pending[id];
    replaced = std::exchange(slot, channel);
  }
  // Ids are random, so this happens in theory only; its waiter learns it lost.
  if (replaced) close(*replaced);

  events.emit("bridge:request",
              Value::object({{"id", id}, {"method", method}, {"params", std::move(params)}}));

  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(bridge.timeoutMs.load());
  std::optional<Result<Value>> outcome;
  {
    std::unique_lock guard(channel->lock);
    channel->answered.wait_until(guard, deadline,
                                 [&] { return channel->outcome.has_value() || channel->closed; });
    outcome = std::move(channel->outcome);
  }
  // A filled outcome means deliver has already taken the entry out of the table.
  if (outcome) return std::move(*outcome);

  // Timed out or closed: the entry goes, unless a newer request already holds the id.
  {
    std::lock_guard guard(bridge.lock);
    auto it = bridge.pending.find(id);
    if (it != bridge.pending.end() && it->second == channel) bridge.pending.erase(it);
  }
  // A request ended by shutDown, or by losing its id to a newer one, reports this time-out text as
  // well.
  return fail("Request timed out: " + method);
}

bool deliver(Bridge& bridge, const std::string& id, Result<Value> outcome) {
  std::shared_ptr<PendingBridgeRequest> channel = take(bridge, id);
  if (!channel) return false;
  {
    std::lock_guard guard(channel->lock);
    if (channel->closed || channel->outcome) return false;
    channel->outcome = std::move(outcome);
  }
  channel->answered.notify_all();
  return true;
}

void addCommands(Dispatcher& commands, Bridge& bridge) {
  commands.add(
      {"bridge_reply",
       {{"payload", ArgType::Object}},
       Runs::Main,
       [&bridge](const Request& r) -> Reply {
         const Value& payload = r.args["payload"];
         const Value& id = payload["id"];
         const Value& ok = payload["ok"];
         const Value& error = payload["error"];
         // The same wording as the dispatcher's own argument checks.
         if (!id.isString())
           return Reply::failure(
               id.isUndefined()
                   ? "Command bridge_reply is missing its argument payload.id."
                   : "Command bridge_reply got payload.id of the wrong type: expected a string.");
         if (!ok.isBool())
           return Reply::failure(
               ok.isUndefined()
                   ? "Command bridge_reply is missing its argument payload.ok."
                   : "Command bridge_reply got payload.ok of the wrong type: expected a boolean.");
         if (!error.isNullish() && !error.isString())
           return Reply::failure(
               "Command bridge_reply got payload.error of the wrong type: expected a string.");
         // The reply to the front end is null even when deliver finds no waiting request, so a
         // late or unknown id is dropped without notice. A missing result becomes null.
         if (ok.asBool()) {
           const Value& result = payload["result"];
           deliver(bridge, id.asString(), result.isUndefined() ? Value::null() : result);
         } else {
           deliver(bridge, id.asString(),
                   fail(error.isString() ? error.asString() : "Unknown error"));
         }
         return Value::null();
       }});
}

void shutDown(Bridge& bridge) {
  // The flag is set first so that later requests are refused; the table is swapped out under the
  // lock and its channels are closed outside it.
  bridge.shutDown = true;
  std::map<std::string, std::shared_ptr<PendingBridgeRequest>, std::less<>> waiting;
  {
    std::lock_guard guard(bridge.lock);
    waiting.swap(bridge.pending);
  }
  for (auto& [id, channel] : waiting) close(*channel);
}

std::size_t pendingCount(Bridge& bridge) {
  std::lock_guard guard(bridge.lock);
  return bridge.pending.size();
}

}  // namespace vexa::bridge
