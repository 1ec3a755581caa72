/*
 * Tests the Dispatcher's argument checks, reply forms and threading, then EventBus delivery. A
 * command is added with a name, typed arguments (a third field marks one optional), where it runs,
 * a handler, and a trailing flag for bytes commands. invoke runs a command and returns its Reply
 * directly; call queues the work and hands the reply to a callback on the main loop, which the
 * tests drive with pumpUntil after claimMainThread. emit, from any thread, queues delivery to the
 * listeners of that name on the main loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/host.h"
#include "host_test_support.h"

namespace vexa {
namespace {

using test::pump;
using test::pumpUntil;

void addSampleCommands(Dispatcher& d) {
  // The true third field makes remember optional; when absent or null the handler reads false
  // (checked below).
  d.add({"read_file",
         {{"path", ArgType::String}, {"remember", ArgType::Boolean, true}},
         Runs::Main,
         [](const Request& r) -> Reply {
           return Value::object(
               {{"path", r.args["path"]}, {"remember", r.args["remember"].asBool()}});
         }});
  d.add(
      {"agent_stop", {{"id", ArgType::UnsignedInteger}}, Runs::Main, [](const Request& r) -> Reply {
         return r.args["id"];
       }});
  // StringList rejects a list holding any non-string.
  d.add({"set_recent_files",
         {{"paths", ArgType::StringList}},
         Runs::Main,
         [](const Request&) -> Reply { return Value::null(); }});
  d.add({"explode", {}, Runs::Main, [](const Request&) -> Reply {
           // The thrown message becomes the text of a failed reply.
           throw std::runtime_error("Write a commit message first.");
         }});
  d.add({"write_bytes",
         {},
         Runs::Main,
         [](const Request& r) -> Reply {
           // A bytes command still receives named-argument requests; with no body it answers with
           // its own failure text.
           if (!r.body) return Reply::failure("write_bytes takes the bytes as the body");
           // Headers are read from the request; a missing path header yields an empty string.
           return Value(r.headers.count("path") ? r.headers.at("path") : "");
         },
         true});
}

TEST(Dispatcher, ChecksArgumentsBeforeRunning) {
  Dispatcher d;
  addSampleCommands(d);
  struct Case {
    const char* name;
    Value args;
    // The rows show that a null argument counts as missing, extra arguments are ignored and
    // command names are case-sensitive.
    const char* error;  // nullptr: the call succeeds
  } cases[] = {
      {"read_file", Value::object({{"path", "/a"}}), nullptr},
      {"read_file", Value::object({{"path", "/a"}, {"remember", nullptr}}), nullptr},
      {"read_file", Value::object({{"path", "/a"}, {"extra", 1}}), nullptr},
      {"read_file", Value::object({}), "Command read_file is missing its argument path."},
      {"read_file", Value::object({{"path", nullptr}}),
       "Command read_file is missing its argument path."},
      {"read_file", Value::object({{"path", 3}}),
       "Command read_file got path of the wrong type: expected a string."},
      {"read_file", Value::object({{"path", "/a"}, {"remember", "yes"}}),
       "Command read_file got remember of the wrong type: expected a boolean."},
      {"read_File", Value::object({{"path", "/a"}}), "Unknown command: read_File"},
      {"agent_stop", Value::object({{"id", 3}}), nullptr},
      {"agent_stop", Value::object({{"id", -1}}),
       "Command agent_stop got id of the wrong type: expected an unsigned integer."},
      {"agent_stop", Value::object({{"id", 1.5}}),
       "Command agent_stop got id of the wrong type: expected an unsigned integer."},
      {"set_recent_files", Value::object({{"paths", Value::array({"a", 2})}}),
       "Command set_recent_files got paths of the wrong type: expected a list of strings."},
  };
  for (const auto& c : cases) {
    Reply r = d.invoke(c.name, Request(c.args));
    if (c.error) {
      EXPECT_FALSE(r.ok()) << c.name << " " << toJson(c.args);
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_TRUE(r.ok()) << c.name << " " << r.error();
    }
  }
}

TEST(Dispatcher, OptionalArgumentDefaultsAndFailuresAsText) {
  Dispatcher d;
  addSampleCommands(d);
  // The optional remember comes back filled in as false.
  EXPECT_EQ(toJson(d.invoke("read_file", Request(Value::object({{"path", "/a"}}))).result()),
            R"({"path":"/a","remember":false})");
  Reply failed = d.invoke("explode");
  EXPECT_FALSE(failed.ok());
  // wire() of a failure is the message as a JSON string.
  EXPECT_EQ(failed.wire(), "\"Write a commit message first.\"");
}

TEST(Dispatcher, BytesBodiesGoOnlyToBytesCommands) {
  Dispatcher d;
  addSampleCommands(d);
  Reply named = d.invoke("read_file", Request::bytes("xyz", {{"path", "/a"}}));
  // A command without the bytes flag refuses a body before its handler runs.
  EXPECT_EQ(named.error(), "Command read_file takes named arguments, not a bytes body.");
  // A bytes command judges its own input, with its own text.
  EXPECT_EQ(d.invoke("write_bytes", Request(Value::object({{"path", "/a"}}))).error(),
            "write_bytes takes the bytes as the body");
  EXPECT_EQ(d.invoke("write_bytes", Request::bytes("xyz", {{"path", "/a"}})).result().asString(),
            "/a");
}

TEST(Dispatcher, MainCommandsRunOneAtATimeInArrivalOrder) {
  // Claims the main thread so onMainThread can tell main-loop work from worker threads.
  claimMainThread();
  Dispatcher d;
  std::vector<int> ran;
  d.add({"step", {{"n", ArgType::Number}}, Runs::Main, [&](const Request& r) -> Reply {
           EXPECT_TRUE(onMainThread());
           ran.push_back(static_cast<int>(r.args["n"].asNumber()));
           return Value::null();
         }});
  std::vector<int> replies;
  for (int i = 0; i < 20; ++i)
    d.call("step", Request(Value::object({{"n", i}})), [&, i](Reply) { replies.push_back(i); });
  // Nothing has run yet, so the order seen below is the loop's, not the calls'.
  EXPECT_TRUE(ran.empty());  // queued on the loop, not run inside the call
  ASSERT_TRUE(pumpUntil([&] { return replies.size() == 20; }));
  for (int i = 0; i < 20; ++i) {
    // Handlers ran in arrival order and their replies reached the callbacks in the same order.
    EXPECT_EQ(ran[i], i);
    EXPECT_EQ(replies[i], i);
  }
}

TEST(Dispatcher, WorkerCommandsRunTogetherOffTheMainThread) {
  claimMainThread();
  Dispatcher d;
  std::atomic<int> inside{0}, most{0};
  d.add({"git_status", {{"root", ArgType::String}}, Runs::Worker, [&](const Request&) -> Reply {
           EXPECT_FALSE(onMainThread());
           // inside counts handlers running at once; the loop below raises most to that count if
           // it is higher.
           int now = ++inside;
           int seen = most.load();
           // compare_exchange_weak reloads seen on failure, so the loop ends once most is at least
           // now.
           while (now > seen && !most.compare_exchange_weak(seen, now)) {
           }
           // Stay until a second call is inside too (or give up after a while).
           for (int i = 0; i < 2000 && most.load() < 2; ++i) g_usleep(1000);
           --inside;
           return Value("clean");
         }});
  int answered = 0;
  for (int i = 0; i < 2; ++i)
    d.call("git_status", Request(Value::object({{"root", "/r"}})), [&](Reply r) {
      EXPECT_TRUE(onMainThread());
      EXPECT_EQ(r.result().asString(), "clean");
      ++answered;
    });
  ASSERT_TRUE(pumpUntil([&] { return answered == 2; }));
  // A maximum of 2 proves the two worker calls overlapped.
  EXPECT_EQ(most.load(), 2);
}

TEST(Dispatcher, FailedChecksStillAnswerOnTheMainLoop) {
  claimMainThread();
  Dispatcher d;
  addSampleCommands(d);
  std::optional<Reply> got;
  // Even an unknown command answers through the callback, delivered while the loop is pumped.
  d.call("nope", Request(), [&](Reply r) { got = r; });
  ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
  EXPECT_EQ(got->error(), "Unknown command: nope");
}

TEST(EventBus, DeliversOnTheMainLoopInOrderToEveryListener) {
  claimMainThread();
  EventBus bus;
  std::vector<std::string> seen;
  auto a = bus.listen("fs-changed", [&](const Value& v) { seen.push_back("a:" + v.asString()); });
  bus.listen("fs-changed", [&](const Value& v) { seen.push_back("b:" + v.asString()); });
  bus.listen("other", [&](const Value&) { seen.push_back("other"); });
  // Joining the thread makes k1 emitted before k2, fixing the expected order.
  std::thread([&] { bus.emit("fs-changed", "k1"); }).join();
  bus.emit("fs-changed", "k2");
  // Neither emit delivered anything yet; delivery waits for the main loop.
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));
  // Listeners hear each event in the order they were added, and events arrive in emit order.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:k1", "b:k1", "a:k2", "b:k2"}));
  bus.unlisten(a);
  bus.emit("fs-changed", "k3");
  pump();
  // After unlisten(a) only b hears k3, and the "other" listener never heard fs-changed.
  EXPECT_EQ(seen.back(), "b:k3");
  EXPECT_EQ(seen.size(), 5u);
}

}  // namespace
}  // namespace vexa
