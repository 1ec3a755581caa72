/*
 * Routes named bridge calls to handlers that answer through a `done` callback, and turns
 * successful agent `execute` runs into recorded versions after a quiet spell. `run` wraps each
 * `done` so it fires at most once, and answers unknown names and thrown exceptions as failures.
 * After a successful `execute` it passes the edited document to the AgentVersionTimer. That timer
 * keeps one pending document and one scheduled firing; each run restarts the delay, and the firing
 * hands the document to `record_`.
 */
#include <glib.h>

#include <memory>

#include "editor/tools/tools.h"

namespace vexa::tools {

namespace {

// Which document an `execute` edited: the run's uri, else the one asked for,
// else "" (the active tab).
std::string editedDocument(const Value& params, const Value& run) {
  // A uri reported by the run wins over the caller's `uri`, which wins over the older `tab`; empty
  // strings count as absent.
  for (const Value* v : {&run["uri"], &params["uri"], &params["tab"]})
    if (v->isString() && !v->asString().empty()) return v->asString();
  return "";
}

// Makes sure a method's `done` runs once even if the method misbehaves.
Done once(Done done) {
  // The flag lives in a shared_ptr so every copy of the returned std::function shares it; a second
  // call, even through a copy, is dropped.
  auto called = std::make_shared<bool>(false);
  return [called, done = std::move(done)](Result<Value> outcome) {
    if (*called) return;
    *called = true;
    done(std::move(outcome));
  };
}

}  // namespace

BridgeMethods::BridgeMethods(Schedule agentVersions)
    : agentVersions_(std::make_unique<AgentVersionTimer>(std::move(agentVersions))) {
  addImmediate("ping", [](const Value&) { return Value::object({{"ok", true}}); });
  add("mcp", [this](const Value& params, Done done) {
    answerMcp(*this, params["message"], params["headers"],
              [done](McpReply reply) { done(reply.toValue()); });
  });
}

BridgeMethods::~BridgeMethods() = default;

void BridgeMethods::add(std::string name, BridgeMethod method) {
  methods_[std::move(name)] = std::move(method);
}

void BridgeMethods::addImmediate(std::string name, ImmediateMethod method) {
  add(std::move(name),
      [method = std::move(method)](const Value& params, Done done) { done(method(params)); });
}

bool BridgeMethods::has(const std::string& name) const {
  return methods_.count(name) > 0;
}

void BridgeMethods::run(const std::string& method, const Value& params, Done done) {
  done = once(std::move(done));
  auto it = methods_.find(method);
  if (it == methods_.end()) {
    done(fail("Unknown bridge method: " + method));
    return;
  }
  if (method == "execute") {
    // Only a successful outcome restarts the version timer; a failed script leaves any pending
    // version as it was.
    done = [this, params, done = std::move(done)](Result<Value> outcome) {
      if (outcome) agentVersions_->executed(editedDocument(params, outcome.value()));
      done(std::move(outcome));
    };
  }
  // A copy: the method may add or replace methods while it runs.
  BridgeMethod body = it->second;
  // A throw after the method already answered reaches `once`, which drops the failure.
  try {
    body(params, done);
  } catch (const std::exception& e) {
    done(fail(e.what()));
  }
}

// ---------------------------------------------------------------------------

namespace {

struct Timer {
  std::function<void()> task;
  std::shared_ptr<bool> over;
};

gboolean fireTimer(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  *timer->over = true;
  timer->task();
  return G_SOURCE_REMOVE;
}

void freeTimer(gpointer data) {
  delete static_cast<Timer*>(data);
}

}  // namespace

Schedule mainLoopSchedule() {
  return [](int ms, std::function<void()> task) -> std::function<void()> {
    auto over = std::make_shared<bool>(false);
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), fireTimer,
                                      new Timer{std::move(task), over}, freeTimer);
    // The shared flag turns the cancel into a no-op once the timer fired or was cancelled, so
    // g_source_remove never gets a finished source.
    return [source, over] {
      if (*over) return;
      *over = true;
      g_source_remove(source);
    };
  };
}

AgentVersionTimer::AgentVersionTimer(Schedule schedule, int delayMs)
    : schedule_(schedule ? std::move(schedule) : mainLoopSchedule()), delayMs_(delayMs) {}

// Cancels the pending firing, whose task captures `this`.
AgentVersionTimer::~AgentVersionTimer() {
  if (cancel_) cancel_();
}

// Example: execute on A, then on B within the delay, records A at once and leaves B pending. Two
// executes on A record A once, a delay after the second.
void AgentVersionTimer::executed(const std::string& document) {
  if (cancel_) {
    cancel_();
    cancel_ = nullptr;
  }
  // Another document's pending version is not left waiting behind this one.
  if (pending_ && *pending_ != document && record_) record_(*pending_, kAgentLabel);
  pending_ = document;
  cancel_ = schedule_(delayMs_, [this] { fire(); });
}

void AgentVersionTimer::fire() {
  cancel_ = nullptr;
  if (!pending_) return;
  std::string document = *pending_;
  pending_.reset();
  if (record_) record_(document, kAgentLabel);
}

}  // namespace vexa::tools
