/*
 * Tests the bridge that carries a request from a worker thread to the front end and blocks until
 * it is answered. FakeFrontEnd wires a Dispatcher, an EventBus and a Bridge together: ask runs
 * bridge::request on a thread of its own, which emits "bridge:request" with an id, method and
 * params and then waits. The test thread pumps the main loop so the event reaches the recording
 * listener, then answers through the bridge_reply command, which hands the payload to the waiting
 * request. The cases cover ids, ordering, payload shapes, time-outs, late and repeated answers, a
 * missing front end and shutdown.
 */
#include "host/bridge/bridge.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "../host_test_support.h"
#include "host/host.h"

namespace vexa {
namespace {

using test::pumpUntil;

// A front end that records each "bridge:request" and answers only when told.
struct FakeFrontEnd {
  Dispatcher commands;
  EventBus events;
  Bridge bridge;
  std::vector<Value> requests;
  // Kept so a test can remove the recorder and leave "bridge:request" with no listener, as when no
  // front end runs.
  std::uint64_t listener = 0;

  FakeFrontEnd() {
    bridge::addCommands(commands, bridge);
    // The listener runs only while the main loop is pumped, on the pumping thread, so requests is
    // touched by the test thread alone.
    listener = events.listen("bridge:request", [this](const Value& r) { requests.push_back(r); });
  }
  // Starts a request on a thread of its own, as an MCP connection does.
  std::future<Result<Value>> ask(std::string method, Value params = Value::object({})) {
    // The lambda captures method and params by value because it runs after ask returns;
    // std::launch::async forces a new thread, so the blocking request never stalls the thread that
    // must pump.
    return std::async(std::launch::async, [this, method, params] {
      return bridge::request(bridge, events, method, params);
    });
  }
  // bridge_reply takes the answer nested under "payload"; invoke runs the command at once and
  // returns its Reply.
  Reply reply(Value payload) {
    return commands.invoke("bridge_reply", Value::object({{"payload", std::move(payload)}}));
  }
  bool waitForRequests(std::size_t n) {
    // Pumping, not sleeping, is what lets the queued events reach the recorder; false once
    // pumpUntil's default 5000 ms limit passes.
    return pumpUntil([&] { return requests.size() >= n; });
  }
};

bool ready(std::future<Result<Value>>& f) {
  // A zero wait polls the future without blocking.
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Result<Value> settle(std::future<Result<Value>>& f) {
  // EXPECT rather than ASSERT, so a stuck request is recorded as a failure and get then still
  // waits for it.
  EXPECT_TRUE(pumpUntil([&] { return ready(f); }));
  return f.get();
}

TEST(Bridge, RequestGoesOutAsAnEventWithAFreshId) {
  FakeFrontEnd fe;
  auto a = fe.ask("mcp", Value::object({{"message", 1}}));
  auto b = fe.ask("ping");
  ASSERT_TRUE(fe.waitForRequests(2));
  std::set<std::string> ids;
  for (const Value& r : fe.requests) {
    // Each event carries exactly three members: id, method and params.
    ASSERT_EQ(r.size(), 3u);
    std::string id = r["id"].asString();
    // Ids are 16 lowercase hex characters, and the set below shows two concurrent requests never
    // share one.
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ids.insert(id);
    if (r["method"].asString() == "mcp") {
      EXPECT_EQ(toJson(r["params"]), R"({"message":1})");
    }
  }
  EXPECT_EQ(ids.size(), 2u);
  // Both entries stay pending until answered, and answering removes them, bringing the count back
  // to 0.
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 2u);
  for (const Value& r : fe.requests) fe.reply(Value::object({{"id", r["id"]}, {"ok", true}}));
  settle(a);
  settle(b);
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 0u);
}

TEST(Bridge, AnswersInReverseOrderReachTheirOwnRequests) {
  FakeFrontEnd fe;
  auto first = fe.ask("first");
  // Waiting for the first event before asking again fixes requests[0] as "first" and requests[1]
  // as "second".
  ASSERT_TRUE(fe.waitForRequests(1));
  auto second = fe.ask("second");
  ASSERT_TRUE(fe.waitForRequests(2));
  // Answers go out second then first, each echoing its own method, so a mix-up would show in the
  // results.
  for (int i = 1; i >= 0; --i) {
    const Value& r = fe.requests[std::size_t(i)];
    EXPECT_TRUE(
        fe.reply(Value::object({{"id", r["id"]}, {"ok", true}, {"result", r["method"]}})).ok());
  }
  EXPECT_EQ(settle(first).value().asString(), "first");
  EXPECT_EQ(settle(second).value().asString(), "second");
}

// Each row shows how a reply maps to an outcome: ok with no result or a null result gives null,
// and ok false gives the error text, or "Unknown error" when there is none, even if a result is
// present.
TEST(Bridge, ReplyPayloadsBecomeOutcomes) {
  struct Case {
    const char* name;
    Value payload;  // without its id
    bool ok;
    std::string value;  // the result as JSON, or the message
  } cases[] = {
      {"result", Value::object({{"ok", true}, {"result", Value::object({{"status", 200}})}}), true,
       R"({"status":200})"},
      {"no result is null", Value::object({{"ok", true}}), true, "null"},
      {"explicit null", Value::object({{"ok", true}, {"result", nullptr}}), true, "null"},
      {"error text", Value::object({{"ok", false}, {"error", "Nothing is open."}}), false,
       "Nothing is open."},
      {"no error", Value::object({{"ok", false}}), false, "Unknown error"},
      {"failure ignores result", Value::object({{"ok", false}, {"result", 1}}), false,
       "Unknown error"},
  };
  for (const auto& c : cases) {
    // A fresh front end per case, so requests[0] is always this case's request.
    FakeFrontEnd fe;
    auto f = fe.ask("mcp");
    ASSERT_TRUE(fe.waitForRequests(1));
    Reply r = fe.reply(c.payload.with("id", fe.requests[0]["id"]));
    EXPECT_TRUE(r.ok()) << c.name;
    // bridge_reply itself succeeds with a null result whatever outcome it carries.
    EXPECT_TRUE(r.result().isNull()) << c.name;
    Result<Value> outcome = settle(f);
    ASSERT_EQ(outcome.ok(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? toJson(outcome.value()) : outcome.error(), c.value) << c.name;
  }
}

TEST(Bridge, MalformedPayloadsFailAsArgumentErrorsAndTheRequestWaitsOn) {
  FakeFrontEnd fe;
  // Short enough that the closing settle ends within pumpUntil's 5000 ms limit.
  fe.bridge.timeoutMs = 400;
  auto f = fe.ask("mcp");
  ASSERT_TRUE(fe.waitForRequests(1));
  Value id = fe.requests[0]["id"];
  struct Case {
    Value args;
    const char* error;
  } cases[] = {
      {Value::object({}), "Command bridge_reply is missing its argument payload."},
      {Value::object({{"payload", "x"}}),
       "Command bridge_reply got payload of the wrong type: expected an object."},
      {Value::object({{"payload", Value::object({{"ok", true}})}}),
       "Command bridge_reply is missing its argument payload.id."},
      {Value::object({{"payload", Value::object({{"id", 5}, {"ok", true}})}}),
       "Command bridge_reply got payload.id of the wrong type: expected a string."},
      {Value::object({{"payload", Value::object({{"id", id}})}}),
       "Command bridge_reply is missing its argument payload.ok."},
      {Value::object({{"payload", Value::object({{"id", id}, {"ok", "yes"}})}}),
       "Command bridge_reply got payload.ok of the wrong type: expected a boolean."},
      {Value::object({{"payload", Value::object({{"id", id}, {"ok", false}, {"error", 3}})}}),
       "Command bridge_reply got payload.error of the wrong type: expected a string."},
  };
  // Checks run from the outside in: payload, then its id, then ok, then error, each with its own
  // argument error.
  for (const auto& c : cases) {
    Reply r = fe.commands.invoke("bridge_reply", c.args);
    ASSERT_FALSE(r.ok()) << toJson(c.args);
    EXPECT_EQ(r.error(), c.error);
  }
  // No rejected reply touched the request, so it is still pending and can end only by time-out.
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 1u);
  Result<Value> outcome = settle(f);
  EXPECT_EQ(outcome.error(), "Request timed out: mcp");
}

TEST(Bridge, TimeOutRemovesTheEntryAndLateOrRepeatedAnswersAreDropped) {
  FakeFrontEnd fe;
  fe.bridge.timeoutMs = 150;
  auto start = std::chrono::steady_clock::now();
  auto f = fe.ask("mcp");
  ASSERT_TRUE(fe.waitForRequests(1));
  Result<Value> outcome = settle(f);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.error(), "Request timed out: mcp");
  // The request waits at least the full 150 ms before giving up.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 0u);
  // A late answer changes nothing and does not fail.
  Reply late = fe.reply(Value::object({{"id", fe.requests[0]["id"]}, {"ok", true}}));
  // A reply for an id no longer pending reports success with a null result.
  EXPECT_TRUE(late.ok());
  EXPECT_TRUE(late.result().isNull());

  // The same id answered twice: only the first counts.
  fe.bridge.timeoutMs = 180000;
  // The long time-out set above means this request can end only through an answer.
  auto g = fe.ask("mcp");
  ASSERT_TRUE(fe.waitForRequests(2));
  Value id = fe.requests[1]["id"];
  // deliver returns true only for the first answer to a pending id; the second, and the
  // bridge_reply with 3, change nothing, so the request settles with 1.
  EXPECT_TRUE(bridge::deliver(fe.bridge, id.asString(), Value(1)));
  EXPECT_FALSE(bridge::deliver(fe.bridge, id.asString(), Value(2)));
  EXPECT_TRUE(fe.reply(Value::object({{"id", id}, {"ok", true}, {"result", 3}})).ok());
  EXPECT_EQ(settle(g).value().asNumber(), 1);
}

TEST(Bridge, NeverIssuedIdChangesNothing) {
  FakeFrontEnd fe;
  auto f = fe.ask("mcp");
  ASSERT_TRUE(fe.waitForRequests(1));
  // A well-formed id that was never issued is accepted without error and leaves the real request
  // pending.
  Reply r = fe.reply(Value::object({{"id", "0123456789abcdef"}, {"ok", true}}));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 1u);
  fe.reply(Value::object({{"id", fe.requests[0]["id"]}, {"ok", true}, {"result", "mine"}}));
  EXPECT_EQ(settle(f).value().asString(), "mine");
}

TEST(Bridge, WithoutAFrontEndARequestFailsAtOnce) {
  FakeFrontEnd fe;
  fe.events.unlisten(fe.listener);
  auto start = std::chrono::steady_clock::now();
  // Called on the test thread: with no listener the request returns the not-running error at once,
  // never waiting on the loop.
  Result<Value> outcome = bridge::request(fe.bridge, fe.events, "mcp", Value::object({}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(outcome.error(), "Vexa is not running. Launch the app first, then retry.");
  EXPECT_EQ(bridge::pendingCount(fe.bridge), 0u);
  // Drains anything queued so the emptiness check sees every delivered event.
  test::pump();
  EXPECT_TRUE(fe.requests.empty());
}

TEST(Bridge, ShutDownEndsWaitersAndRefusesNewRequests) {
  FakeFrontEnd fe;
  auto a = fe.ask("mcp");
  auto b = fe.ask("ping");
  ASSERT_TRUE(fe.waitForRequests(2));
  bridge::shutDown(fe.bridge);
  // get without pumping: shutDown itself wakes each waiter with the time-out text.
  EXPECT_EQ(a.get().error(), "Request timed out: mcp");
  EXPECT_EQ(b.get().error(), "Request timed out: ping");
  // After shutDown new requests are refused as if no front end ran.
  EXPECT_EQ(bridge::request(fe.bridge, fe.events, "mcp", Value()).error(),
            "Vexa is not running. Launch the app first, then retry.");
}

TEST(Bridge, ManyConcurrentRequestsEachGetTheirAnswer) {
  FakeFrontEnd fe;
  // The front end answers each request with its own params, on the main loop.
  fe.events.listen("bridge:request", [&](const Value& r) {
    // This second listener answers from inside the event on the main loop, echoing params back as
    // the result.
    fe.reply(Value::object({{"id", r["id"]}, {"ok", true}, {"result", r["params"]}}));
  });
  std::vector<std::future<Result<Value>>> futures;
  for (int i = 0; i < 100; ++i) futures.push_back(fe.ask("mcp", Value(i)));
  // Each of the 100 requests sent its index as params, so each future must settle with its own
  // index.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(settle(futures[std::size_t(i)]).value().asNumber(), i);
}

}  // namespace
}  // namespace vexa
