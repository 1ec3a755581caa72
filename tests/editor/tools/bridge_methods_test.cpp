/*
 * Tests the bridge method table and the timer that records a document version after an agent stops
 * editing. runNow calls a method, catches the answer that arrives through a callback, and returns
 * it as a plain Result. FakeTimers replaces the schedule function so that tests can fire timers by
 * hand. The last test instead uses the real GLib main loop.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include "base/error.h"
#include "editor/tools/tools.h"

namespace vexa::tools {
namespace {

// This only works for methods that answer before run returns. If the answer is deferred, out stays
// empty, the expectation fails, and the caller still gets a "no answer" error Result.
Result<Value> runNow(BridgeMethods& methods, const std::string& name, const Value& params) {
  std::optional<Result<Value>> out;
  methods.run(name, params, [&](Result<Value> r) { out = std::move(r); });
  EXPECT_TRUE(out.has_value()) << name;
  return out ? std::move(*out) : Result<Value>(fail("no answer"));
}

TEST(BridgeMethods, BuiltInsAndUnknownNames) {
  BridgeMethods methods;
  EXPECT_EQ(toJson(runNow(methods, "ping", Value()).value()), R"({"ok":true})");
  EXPECT_EQ(runNow(methods, "draw", Value()).error(), "Unknown bridge method: draw");
  // Name lookup is case-sensitive, so "Ping" is unknown even though "ping" is built in.
  EXPECT_EQ(runNow(methods, "Ping", Value()).error(), "Unknown bridge method: Ping");

  // An mcp call wraps one JSON-RPC message and its headers. The reply pairs an HTTP-style status
  // with the JSON-RPC body, and a request with an id gets 200.
  Result<Value> r = runNow(
      methods, "mcp",
      Value::object({{"message", parseJson(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").value},
                     {"headers", Value::object({})}}));
  EXPECT_EQ(toJson(r.value()), R"({"status":200,"body":{"jsonrpc":"2.0","id":1,"result":{}}})");
  r = runNow(methods, "mcp",
             Value::object({{"message", parseJson(R"({"jsonrpc":"2.0","method":"x"})").value}}));
  // A message with no id is a notification, so the reply is 202 with a null body.
  EXPECT_EQ(toJson(r.value()), R"({"status":202,"body":null})");
  r = runNow(methods, "mcp", Value());
  // With no message at all the status is 400.
  EXPECT_EQ(r.value()["status"].asNumber(), 400);
}

TEST(BridgeMethods, LaterRegistrationsAreFoundByName) {
  BridgeMethods methods;
  EXPECT_FALSE(methods.has("get_workspace"));
  methods.addImmediate("get_workspace", [](const Value& p) {
    return Value::object({{"asked", p}});
  });
  EXPECT_TRUE(methods.has("get_workspace"));
  EXPECT_EQ(toJson(runNow(methods, "get_workspace", Value(1)).value()), R"({"asked":1})");
  // Registering an existing name replaces its handler. An exception thrown by the handler becomes
  // the Result's error text.
  methods.addImmediate("get_workspace",
                       [](const Value&) -> Value { throw std::runtime_error("replaced"); });
  EXPECT_EQ(runNow(methods, "get_workspace", Value()).error(), "replaced");
}

// A clock the test moves by hand.
struct FakeTimers {
  // Cancelling only sets a flag. fireAll then skips the entry and live no longer counts it.
  struct Entry {
    int ms;
    std::function<void()> task;
    bool cancelled = false;
  };
  // Entries are shared_ptrs so each cancel closure still reaches its entry after fireAll clears
  // the vector.
  std::vector<std::shared_ptr<Entry>> entries;
  AgentVersionTimer::Schedule schedule() {
    return [this](int ms, std::function<void()> task) {
      auto e = std::make_shared<Entry>(Entry{ms, std::move(task)});
      entries.push_back(e);
      return std::function<void()>([e] { e->cancelled = true; });
    };
  }
  // Fires every live timer.
  void fireAll() {
    // The list is copied and cleared before firing, so a task that schedules a new timer adds it
    // to the fresh list and it is not fired in this pass.
    auto live = entries;
    entries.clear();
    for (auto& e : live)
      if (!e->cancelled) e->task();
  }
  int live() const {
    int n = 0;
    for (auto& e : entries) n += !e->cancelled;
    return n;
  }
};

TEST(AgentVersionTimer, RecordsAfterThePauseAndFlushesOnAnotherDocument) {
  FakeTimers timers;
  AgentVersionTimer timer(timers.schedule());
  std::vector<std::string> recorded;
  timer.setRecorder([&](const std::string& doc, const std::string& agent) {
    recorded.push_back(doc + " by " + agent);
  });
  timer.executed("file:///a.vexa");
  timer.executed("file:///a.vexa");  // restarts: one live timer
  EXPECT_EQ(timers.live(), 1);
  // The quiet pause before recording is 30000 ms.
  EXPECT_EQ(timers.entries.back()->ms, 30000);
  EXPECT_TRUE(recorded.empty());
  // Moving to another document records the pending one at once, cancels its timer and starts one
  // for the new document.
  timer.executed("file:///b.vexa");  // a's version is recorded at once
  EXPECT_EQ(recorded, (std::vector<std::string>{"file:///a.vexa by MCP agent"}));
  EXPECT_EQ(timers.live(), 1);
  timers.fireAll();
  EXPECT_EQ(recorded, (std::vector<std::string>{"file:///a.vexa by MCP agent",
                                                "file:///b.vexa by MCP agent"}));
  EXPECT_FALSE(timer.pending());
  timers.fireAll();  // nothing more
  EXPECT_EQ(recorded.size(), 2u);
}

TEST(AgentVersionTimer, ExecuteRestartsItForTheEditedDocument) {
  BridgeMethods methods;
  methods.addImmediate("execute", [](const Value& p) {
    if (p["fail"].asBool()) throw Error("No document is open.");
    return Value::object({{"ok", true}, {"message", "done"}});
  });
  // The pending key comes from uri when present.
  runNow(methods, "execute", Value::object({{"uri", "file:///x.vexa"}}));
  EXPECT_EQ(methods.agentVersions().pending(), std::optional<std::string>("file:///x.vexa"));
  // With no uri, the tab value becomes the key.
  runNow(methods, "execute", Value::object({{"tab", "2"}}));
  EXPECT_EQ(methods.agentVersions().pending(), std::optional<std::string>("2"));
  // An execute that throws does not restart the timer, so the key from the last successful call
  // stays pending.
  runNow(methods, "execute", Value::object({{"uri", "file:///y.vexa"}, {"fail", true}}));
  EXPECT_EQ(methods.agentVersions().pending(), std::optional<std::string>("2"));  // nothing edited
}

TEST(AgentVersionTimer, MainLoopTimersFireOnceAndCancel) {
  std::vector<std::string> recorded;
  {
    // A null schedule makes the timer use main-loop timers. The short pause lets the two-second
    // wait below succeed.
    AgentVersionTimer timer(nullptr, 30);
    timer.setRecorder([&](const std::string& d, const std::string&) { recorded.push_back(d); });
    timer.executed("a");
    timer.executed("a");  // the first timer is cancelled, not fired
    // g_get_monotonic_time counts microseconds, so this spins the default context for at most two
    // seconds or until something is recorded.
    gint64 end = g_get_monotonic_time() + 2000000;
    while (recorded.empty() && g_get_monotonic_time() < end)
      g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(recorded, (std::vector<std::string>{"a"}));
    timer.executed("b");  // pending when the timer is destroyed: cancelled with it
  }
  // Spinning 100 ms more shows that the timer for b died with its owner and never fires.
  gint64 end = g_get_monotonic_time() + 100000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(recorded, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace vexa::tools
