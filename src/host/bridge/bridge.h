// The bridge between the host and the front end: a request goes out as the
// event "bridge:request" and its answer comes back through the command
// `bridge_reply`. Any number of requests may wait at once, each on its own
// channel with its own time-out; answers are matched to them by id alone.
#pragma once

#include <string>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

class Dispatcher;
class EventBus;
struct Bridge;

namespace bridge {

// The outcome when there is no front end to ask.
inline constexpr const char* kNotRunning = "Vexa is not running. Launch the app first, then retry.";

// Asks the front end to run `method` with `params` and waits for the answer:
// its result, or a message (its failure, "Vexa is not running…" at once when no
// front end listens, "Request timed out: <method>" after the bridge's time-out).
// Blocks the calling thread, so it must not be the main loop's: the answer
// arrives there.
Result<Value> request(Bridge& bridge, EventBus& events, const std::string& method, Value params);

// Hands an outcome to the request `id` waits for. False when no such request
// waits (it timed out, was answered already, or was never issued).
bool deliver(Bridge& bridge, const std::string& id, Result<Value> outcome);

// Adds the command `bridge_reply` (argument `payload`: `id`, `ok`, `result`,
// `error`) to the dispatcher.
void addCommands(Dispatcher& commands, Bridge& bridge);

// At exit: refuses new requests and ends every waiting one as timed out, so
// that no connection outlives the front end.
void shutDown(Bridge& bridge);

// Number of requests waiting now.
std::size_t pendingCount(Bridge& bridge);

}  // namespace bridge
}  // namespace vexa
