/*
 * Tests the MCP HTTP endpoint over a real Host and its bridge. startEndpoint opens a listener,
 * writes a 64-character token and the chosen port into the home folder, and app_info then reports
 * the URL and token. A POST with the bearer token becomes an "mcp" bridge request, and the front
 * end's result status and body become the HTTP reply. With no front end the request is refused at
 * once, and with a silent one it fails once the bridge time-out passes, both as 503 with JSON-RPC
 * error -32603.
 */
#include <gtest/gtest.h>

#include <future>

#include "../host_test_support.h"
#include "base/files.h"
#include "host/bridge/bridge.h"
#include "host/host.h"
#include "host/mcp_http/mcp_http.h"
#include "raw_http.h"

namespace vexa {
namespace {

HostFolders foldersIn(const test::TempDir& dir) {
  HostFolders f;
  f.home = dir / ".vexa";
  f.appData = dir / ".config/dev.vexa.app";
  f.resources = dir.path();
  f.marker = dir / ".vexa";
  // The exe path also lies inside the temporary folder.
  f.exe = dir / "vexa";
  return f;
}

// The endpoint as start-up makes it, over the host's real bridge.
TEST(McpEndpoint, StartUpFillsTheStateAndAsksTheFrontEnd) {
  test::TempDir dir;
  Host host(foldersIn(dir));
  bridge::addCommands(host.commands(), host.bridge());
  // Before the endpoint starts, app_info reports mcp as null.
  EXPECT_TRUE(host.commands().invoke("app_info").result()["mcp"].isNull());

  auto listener = mcp_http::startEndpoint(host);
  // Empty when every port in the MCP range is taken.
  std::optional<int> port = listener->waitForPort();
  ASSERT_TRUE(port) << "no free port in the MCP range on this machine";
  std::string token = *files::read(dir / ".vexa/mcp-token");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(*files::read(dir / ".vexa/mcp-port"), std::to_string(*port));
  std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/mcp";
  EXPECT_EQ(toJson(host.commands().invoke("app_info").result()["mcp"]),
            toJson(Value::object({{"url", url}, {"token", token}})));

  std::string request = test::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                                   "Authorization: Bearer " + token + "\r\n");
  // No front end listens yet: refused at once.
  auto start = std::chrono::steady_clock::now();
  // Runs on the test thread unpumped: the refusal needs no main loop.
  std::string refused = test::exchange(*port, request);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(test::parseReply(refused).status, 503);
  EXPECT_EQ(
      test::parseReply(refused).body,
      R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Vexa is not running. Launch the app first, then retry."}})");

  // A front end answers on the main loop through bridge_reply.
  Value seen;
  host.events().listen("bridge:request", [&](const Value& r) {
    seen = r;
    host.commands().invoke(
        "bridge_reply",
        Value::object(
            {{"payload",
              Value::object({{"id", r["id"]},
                             {"ok", true},
                             {"result", Value::object({{"status", 200},
                                                       {"body", r["params"]["message"]}})}})}}));
  });
  // exchange blocks until the front end answers, which needs this thread to pump, so it runs on
  // another thread.
  auto reply = std::async(std::launch::async, [&] { return test::exchange(*port, request); });
  ASSERT_TRUE(test::pumpUntil(
      [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  test::HttpReply r = test::parseReply(reply.get());
  EXPECT_EQ(r.status, 200);
  // The front end echoed params.message, and the reply body equals the request text sent.
  EXPECT_EQ(r.body, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(seen["method"].asString(), "mcp");
  // params.headers is empty although the request carried an Authorization header.
  EXPECT_EQ(toJson(seen["params"]["headers"]), "{}");

  // At exit the bridge shuts and the listener stops.
  bridge::shutDown(host.bridge());
  listener->stop();
  // After stop nothing accepts connections on the port.
  EXPECT_EQ(test::connectTo(*port), -1);
}

// A front end that hears the request but never answers: the connection gets
// the time-out as a 503 once the bridge gives up.
TEST(McpEndpoint, AnUnansweredRequestTimesOut) {
  test::TempDir dir;
  Host host(foldersIn(dir));
  bridge::addCommands(host.commands(), host.bridge());
  host.bridge().timeoutMs = 300;
  int heard = 0;
  host.events().listen("bridge:request", [&](const Value&) { ++heard; });
  // firstPort and lastPort both set to this one port leave the listener no other choice.
  int base = test::freePortRange(1);
  mcp_http::Listener listener;
  mcp_http::ListenerOptions o;
  o.firstPort = o.lastPort = base;
  o.token = std::string(64, 'a');
  // The listener hands each request's params to this function, here the host's own bridge.
  o.bridge = [&host](const Value& params) {
    return bridge::request(host.bridge(), host.events(), "mcp", params);
  };
  listener.start(o);
  ASSERT_TRUE(listener.waitForPort());
  auto reply = std::async(std::launch::async, [&] {
    return test::exchange(base,
                          test::post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                                     "Authorization: Bearer " + std::string(64, 'a') + "\r\n"));
  });
  ASSERT_TRUE(test::pumpUntil(
      [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  std::string raw = reply.get();
  // The front end heard the request exactly once yet never answered.
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(test::parseReply(raw).body,
            R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Request timed out: mcp"}})");
  // The timed-out entry is gone from the bridge.
  EXPECT_EQ(bridge::pendingCount(host.bridge()), 0u);
}

}  // namespace
}  // namespace vexa
