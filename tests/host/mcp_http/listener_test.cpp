/*
 * Drives the MCP HTTP listener over raw loopback sockets and compares whole reply bytes with what
 * each case expects. Each test builds an Endpoint, which starts a Listener on three free
 * consecutive ports with one bearer token. Its bridge records every params value it receives, then
 * hands it to a front-end function that tests can replace. Requests go out through exchange or
 * post, and replies come back as raw text or through parseReply. expectedReply rebuilds the exact
 * header block the listener is expected to write. Later tests cover port choice, the port file,
 * stopping, and how stored tokens are accepted, loaded or replaced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "../host_test_support.h"
#include "base/files.h"
#include "host/mcp_http/mcp_http.h"
#include "raw_http.h"

namespace vexa {
namespace {

using namespace mcp_http;
using test::exchange;
using test::parseReply;
using test::post;

// Given to every Endpoint. Requests carry it through kAuth, so in each case only the part under
// test decides whether authorization passes.
const std::string kToken = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// A complete header line with its CRLF, so it can be concatenated straight into other header
// lines.
const std::string kAuth = "Authorization: Bearer " + kToken + "\r\n";

// A listener on free ports whose front end is a function.
struct Endpoint {
  Listener listener;
  int port = -1;
  // Taken by the bridge while it appends to seen, because the bridge is called from the listener's
  // connection handling rather than from the test thread.
  std::mutex lock;
  std::vector<Value> seen;  // params the bridge received
  // The default echoes params["message"] back under "echo" with status 200. Tests may assign a new
  // function after start, because the bridge looks frontEnd up on every call.
  std::function<Result<Value>(const Value&)> frontEnd = [](const Value& params) -> Result<Value> {
    return Value::object({{"status", 200}, {"body", Value::object({{"echo", params["message"]}})}});
  };

  explicit Endpoint(std::string storeFolder = "") {
    // Asks for three consecutive ports that can be bound now and gives the listener the whole
    // range.
    int base = test::freePortRange(3);
    ListenerOptions o;
    o.firstPort = base;
    o.lastPort = base + 2;
    o.token = kToken;
    o.storeFolder = std::move(storeFolder);
    // Captures this, so an Endpoint must stay where it was built while the listener runs. The
    // inner scope releases lock before frontEnd runs, so a slow front end does not hold back the
    // others. The concurrency test counts more than 50 calls in progress at once, and that count
    // could not happen if the lock were held.
    o.bridge = [this](const Value& params) {
      {
        std::lock_guard guard(lock);
        seen.push_back(params);
      }
      return frontEnd(params);
    };
    listener.start(std::move(o));
    // Becomes -1 when waitForPort yields no port; tests check for this with ASSERT_GT(e.port, 0).
    port = listener.waitForPort().value_or(-1);
  }
  std::string send(const std::string& request, bool endStream = false) {
    return exchange(port, request, endStream);
  }
};

// A serialized JSON-RPC error envelope with no id. For example, errorBody(-32700, "Parse error")
// is the body expected for unparsable request bodies.
std::string errorBody(int code, const std::string& message) {
  return toJson(Value::object(
      {{"jsonrpc", "2.0"}, {"error", Value::object({{"code", code}, {"message", message}})}}));
}

// Fixes the exact reply layout the listener must produce: the status line, then Content-Length,
// Cache-Control and Connection, then Content-Type only when the body is non-empty, then any extra
// lines, a blank line and the body. For example, a 202 with an empty body gets "Content-Length: 0"
// and no Content-Type.
std::string expectedReply(int status, const char* reason, const std::string& body,
                          const std::string& extra = "") {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" +
                    "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                    "Cache-Control: no-store\r\nConnection: close\r\n";
  if (!body.empty()) out += "Content-Type: application/json\r\n";
  out += extra;
  return out + "\r\n" + body;
}

// Several cases carry no Authorization header and still get 411, 404 or 400 instead of 401, so
// framing and routing are judged before the token. endStream closes the sending side so the
// listener sees end of stream. The over-64-KiB head is never ended and never terminated, so the
// 431 must come from size alone. Limits: 33554432 (32 MiB) is accepted as a length and then fails
// as "Incomplete body", while 33554433 gets 413. A length that overflows counts as missing (411),
// not as too large.
TEST(McpHttp, FramingFailures) {
  Endpoint e;
  ASSERT_GT(e.port, 0);
  struct Case {
    const char* name;
    std::string request;
    bool endStream;
    int status;
    const char* reason;
    std::string body;
  } cases[] = {
      {"stream ends in the head", "POST /mcp HTTP/1.1\r\nHost: x\r\n", true, 400, "Bad Request",
       errorBody(-32600, "Incomplete request")},
      {"nothing sent", "", true, 400, "Bad Request", errorBody(-32600, "Incomplete request")},
      {"head over 64 KiB", "POST /mcp HTTP/1.1\r\nX: " + std::string(70000, 'a'), false, 431,
       "Request Header Fields Too Large", errorBody(-32600, "Request headers too large")},
      {"chunked", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}",
       false, 411, "Length Required", errorBody(-32600, "Send a Content-Length body")},
      {"chunked among codings", "POST /mcp HTTP/1.1\r\ntransfer-encoding: gzip, CHUNKED\r\n\r\n",
       false, 411, "Length Required", errorBody(-32600, "Send a Content-Length body")},
      {"no length", "POST /mcp HTTP/1.1\r\n" + kAuth + "\r\n{}", false, 411, "Length Required",
       errorBody(-32600, "Content-Length required")},
      {"empty length", "POST /mcp HTTP/1.1\r\nContent-Length:\r\n\r\n", false, 411,
       "Length Required", errorBody(-32600, "Content-Length required")},
      {"negative length", "POST /mcp HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, 411,
       "Length Required", errorBody(-32600, "Content-Length required")},
      {"exponent", "POST /mcp HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", false, 411,
       "Length Required", errorBody(-32600, "Content-Length required")},
      {"two numbers", "POST /mcp HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n", false, 411,
       "Length Required", errorBody(-32600, "Content-Length required")},
      {"overflowing", "POST /mcp HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       false, 411, "Length Required", errorBody(-32600, "Content-Length required")},
      {"too large", "POST /mcp HTTP/1.1\r\nContent-Length: 33554433\r\n\r\n", false, 413,
       "Payload Too Large", errorBody(-32600, "Request body too large")},
      {"body cut short", "POST /mcp HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\"", true, 400,
       "Bad Request", errorBody(-32600, "Incomplete body")},
      {"largest body cut short", "POST /mcp HTTP/1.1\r\nContent-Length: 33554432\r\n\r\n{}", true,
       400, "Bad Request", errorBody(-32600, "Incomplete body")},
      // A POST to another path is measured before it is routed.
      {"other path without length", "POST /api HTTP/1.1\r\n\r\n", false, 411, "Length Required",
       errorBody(-32600, "Content-Length required")},
      {"other path", post("{}", kAuth, "/api"), false, 404, "Not Found",
       errorBody(-32601, "Not found: the MCP endpoint is /mcp")},
      {"get other path", "GET / HTTP/1.1\r\n\r\n", false, 404, "Not Found",
       errorBody(-32601, "Not found: the MCP endpoint is /mcp")},
      {"path with a query before /mcp", post("{}", kAuth, "/mc?p"), false, 404, "Not Found",
       errorBody(-32601, "Not found: the MCP endpoint is /mcp")},
      {"empty request line", "\r\n\r\n", false, 404, "Not Found",
       errorBody(-32601, "Not found: the MCP endpoint is /mcp")},
      {"body not JSON", post("{bad", kAuth), false, 400, "Bad Request",
       errorBody(-32700, "Parse error")},
      {"empty body", post("", kAuth), false, 400, "Bad Request", errorBody(-32700, "Parse error")},
  };
  // Every case uses the same Endpoint, one connection per case. The case name is printed when a
  // reply differs.
  for (const auto& c : cases) {
    EXPECT_EQ(e.send(c.request, c.endStream), expectedReply(c.status, c.reason, c.body)) << c.name;
  }
  // All replies have already arrived when this runs, so no bridge call can still be adding to
  // seen.
  EXPECT_TRUE(e.seen.empty());  // none of these reached the front end
}

// Any method other than POST on /mcp gets 405 with "Allow: POST" and an empty body. The method
// match is case-sensitive, so "post" is refused as well.
TEST(McpHttp, OtherMethodsOnMcpAreRefusedWithoutABody) {
  Endpoint e;
  for (const char* method : {"GET", "DELETE", "OPTIONS", "post", "PUT"}) {
    // Each request carries a valid token, so the refusal can only come from the method.
    std::string request = std::string(method) + " /mcp HTTP/1.1\r\n" + kAuth + "\r\n";
    EXPECT_EQ(e.send(request), expectedReply(405, "Method Not Allowed", "", "Allow: POST\r\n"))
        << method;
  }
  // No body is read for them: the reply comes although the declared body never does.
  EXPECT_EQ(e.send("post /mcp HTTP/1.1\r\nContent-Length: 500\r\n\r\n"),
            expectedReply(405, "Method Not Allowed", "", "Allow: POST\r\n"));
}

TEST(McpHttp, OriginCheck) {
  struct Case {
    const char* origin;  // nullptr: no Origin header
    bool allowed;
  } cases[] = {
      {nullptr, true},
      {"http://localhost", true},
      {"http://localhost:5173", true},
      {"http://127.0.0.1:8080/", true},
      {"https://127.0.0.1", true},
      {"http://[::1]", true},
      {"http://[::1]:3000", true},
      {"null", false},
      {"http://", false},
      {"file://localhost", false},
      {"http://evil.com", false},
      {"http://localhost.evil.com", false},
      {"http://127.0.0.1.evil.com", false},
      {"http://LOCALHOST", false},
      {"ws://localhost", false},
      {"http://[::2]", false},
      {"http://[::1", false},
      {"https:/localhost", false},
  };
  Endpoint e;
  for (const auto& c : cases) {
    // nullptr leaves the Origin header out entirely, which differs from sending an empty value.
    std::string origin = c.origin ? std::string("Origin: ") + c.origin + "\r\n" : "";
    // The body has an id, so an allowed request reaches the default front end and gets 200.
    test::HttpReply r = parseReply(e.send(post(R"({"id":1})", origin + kAuth)));
    if (c.allowed) {
      EXPECT_EQ(r.status, 200) << (c.origin ? c.origin : "none");
    } else {
      EXPECT_EQ(r.status, 403) << c.origin;
      EXPECT_EQ(r.statusLine, "HTTP/1.1 403 Forbidden");
      EXPECT_EQ(r.body, errorBody(-32600, "Origin not allowed"));
    }
    // Checks the exported originAllowed against the same table, but only for cases that send a
    // header value.
    if (c.origin) {
      EXPECT_EQ(originAllowed(c.origin), c.allowed) << c.origin;
    }
  }
  // The Origin is judged before the token.
  EXPECT_EQ(parseReply(e.send(post("{}", "Origin: http://evil.com\r\n"))).status, 403);
}

// Header names match in any case and trailing spaces are trimmed. The scheme must be exactly
// "Bearer" followed by one space, and the token must match byte for byte, with no extra, missing
// or upper-cased characters.
TEST(McpHttp, BearerTokenCheck) {
  std::string changed = kToken;
  // Swaps the character at index 40 between 'a' and 'b'. Whatever it was, the result differs from
  // kToken in exactly one position.
  changed[40] = changed[40] == 'a' ? 'b' : 'a';
  std::string upper = kToken;
  // Upper-cases the whole token. The refusal of this case shows the comparison is case-sensitive.
  for (char& ch : upper) ch = char(std::toupper(ch));
  struct Case {
    std::string headers;
    bool allowed;
  } cases[] = {
      {kAuth, true},
      {"authorization: Bearer " + kToken + "  \r\n", true},  // values are trimmed
      {"", false},
      {"Authorization: bearer " + kToken + "\r\n", false},
      {"Authorization: Bearer " + changed + "\r\n", false},
      {"Authorization: Bearer " + kToken + "0\r\n", false},
      {"Authorization: Bearer " + kToken.substr(1) + "\r\n", false},
      {"Authorization: Bearer  " + kToken + "\r\n", false},
      {"Authorization: Bearer " + upper + "\r\n", false},
      {"Authorization: " + kToken + "\r\n", false},
      // A later line replaces an earlier one.
      {kAuth + "Authorization: Bearer wrong\r\n", false},
      {"Authorization: Bearer wrong\r\n" + kAuth, true},
  };
  // One Endpoint serves every case. Cases that are allowed get the default echo reply.
  Endpoint e;
  for (const auto& c : cases) {
    std::string raw = e.send(post(R"({"id":1})", c.headers));
    if (c.allowed) {
      EXPECT_EQ(parseReply(raw).status, 200) << c.headers;
    } else {
      // A refusal is checked byte for byte, including the WWW-Authenticate challenge line.
      EXPECT_EQ(raw,
                expectedReply(401, "Unauthorized",
                              errorBody(-32600, "Missing or wrong bearer token (see Vexa → MCP)"),
                              "WWW-Authenticate: Bearer realm=\"Vexa\"\r\n"))
          << c.headers;
    }
  }
  // bearerMatches takes the raw header value and the expected token.
  EXPECT_TRUE(bearerMatches("Bearer abc", "abc"));
  EXPECT_FALSE(bearerMatches("Bearer abd", "abc"));
  EXPECT_FALSE(bearerMatches("Bearer ab", "abc"));
  // Two empty strings do not match, so an empty expected token never authorizes.
  EXPECT_FALSE(bearerMatches("", ""));
}

// The front end returns an object with "status" and "body". A status that is not a non-negative
// whole number, or a result that is not an object, becomes 500, written with the reason text
// "Service Unavailable". A status is taken modulo 65536: 65736 − 65536 = 200, giving OK. A null or
// missing body gives an empty reply with no Content-Type. A string body is sent as a JSON string
// with escapes. A failed Result becomes 503 with code -32603 and the failure text.
TEST(McpHttp, FrontEndAnswersBecomeReplies) {
  struct Case {
    const char* name;
    Result<Value> outcome;
    std::string reply;
  } cases[] = {
      {"result",
       Value::object({{"status", 200},
                      {"body", Value::object({{"jsonrpc", "2.0"},
                                              {"id", 1},
                                              {"result", Value::object({{"a", "é → b"}})}})}}),
       expectedReply(200, "OK", R"({"jsonrpc":"2.0","id":1,"result":{"a":"é → b"}})")},
      {"notification", Value::object({{"status", 202}, {"body", nullptr}}),
       expectedReply(202, "Accepted", "")},
      {"no body member", Value::object({{"status", 202}}), expectedReply(202, "Accepted", "")},
      {"front end chose 500", Value::object({{"status", 500}, {"body", Value::object({{"x", 1}})}}),
       expectedReply(500, "Service Unavailable", R"({"x":1})")},
      {"404 in new mode", Value::object({{"status", 404}, {"body", Value::object({})}}),
       expectedReply(404, "Not Found", "{}")},
      {"no status", Value::object({{"body", Value::object({{"x", 1}})}}),
       expectedReply(500, "Service Unavailable", R"({"x":1})")},
      {"status as text", Value::object({{"status", "200"}}),
       expectedReply(500, "Service Unavailable", "")},
      {"negative status", Value::object({{"status", -1}}),
       expectedReply(500, "Service Unavailable", "")},
      {"fractional status", Value::object({{"status", 200.5}}),
       expectedReply(500, "Service Unavailable", "")},
      {"status modulo 65536", Value::object({{"status", 65736}}), expectedReply(200, "OK", "")},
      {"result not an object", Value(7), expectedReply(500, "Service Unavailable", "")},
      {"body string", Value::object({{"status", 200}, {"body", "x\ny"}}),
       expectedReply(200, "OK", R"("x\ny")")},
      {"no front end", fail("Vexa is not running. Launch the app first, then retry."),
       expectedReply(503, "Service Unavailable",
                     errorBody(-32603, "Vexa is not running. Launch the app first, then retry."))},
      {"front end failed", fail("Unknown bridge method: mcp"),
       expectedReply(503, "Service Unavailable", errorBody(-32603, "Unknown bridge method: mcp"))},
      {"timed out", fail("Request timed out: mcp"),
       expectedReply(503, "Service Unavailable", errorBody(-32603, "Request timed out: mcp"))},
  };
  // Each case gets a new Endpoint. frontEnd captures c by reference, and e is destroyed at the end
  // of the iteration, before c goes out of scope.
  for (const auto& c : cases) {
    Endpoint e;
    e.frontEnd = [&](const Value&) { return c.outcome; };
    EXPECT_EQ(e.send(post(R"({"jsonrpc":"2.0","id":1,"method":"x"})", kAuth)), c.reply) << c.name;
  }
}

// The bridge receives {"message": parsed body, "headers": …}. Only the MCP-Protocol-Version,
// Mcp-Method and Mcp-Name headers are forwarded, with names lower-cased and values trimmed. Of the
// two Mcp-Name lines, the later one wins. Mcp-Session-Id, Content-Type and the line with no colon
// are not forwarded. The request also shows that a query on /mcp, a "+" before the Content-Length
// and bytes past the declared length ("TRAILING") are accepted, with the extra bytes left out of
// message.
TEST(McpHttp, TheFrontEndGetsTheMessageAndTheMcpHeaders) {
  Endpoint e;
  std::string body =
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_code"}})";
  std::string request = "POST /mcp?session=1 HTTP/1.1\r\n" + kAuth +
                        "MCP-Protocol-Version: 2026-07-28\r\nmcp-method:   tools/call  \r\n"
                        "Mcp-Name: first\r\nMCP-NAME: get_code\r\nMcp-Session-Id: s1\r\n"
                        "Content-Type: application/json\r\nNo colon line\r\n"
                        "Content-Length: +" +
                        std::to_string(body.size()) + "\r\n\r\n" + body + "TRAILING";
  test::HttpReply r = parseReply(e.send(request));
  EXPECT_EQ(r.status, 200);
  // seen is read only after the reply has come back, so the bridge call for this request has
  // finished.
  ASSERT_EQ(e.seen.size(), 1u);
  EXPECT_EQ(
      toJson(e.seen[0]),
      std::string(R"({"message":)") + body +
          R"(,"headers":{"mcp-protocol-version":"2026-07-28","mcp-method":"tools/call","mcp-name":"get_code"}})");
  // Without MCP headers, `headers` is an empty object.
  e.send(post(R"({"id":1})", kAuth));
  EXPECT_EQ(toJson(e.seen[1]), R"({"message":{"id":1},"headers":{}})");
  // A body sent in many small pieces is put together.
  int fd = test::connectTo(e.port);
  std::string whole = post(R"({"jsonrpc":"2.0","id":"slow"})", kAuth);
  for (char ch : whole) {
    test::sendAll(fd, std::string(1, ch));
  }
  test::HttpReply slow = parseReply(test::readToEnd(fd));
  ::close(fd);
  EXPECT_EQ(slow.body, R"({"echo":{"jsonrpc":"2.0","id":"slow"}})");
}

// Checks that heads and bodies below the limits tested in FramingFailures are read in full.
TEST(McpHttp, LargeHeadsAndBodiesWithinTheLimits) {
  Endpoint e;
  // A complete head longer than 64 KiB in one piece is read whole.
  std::string bigHeader = "X-Pad: " + std::string(60000, 'p') + "\r\n";
  EXPECT_EQ(parseReply(e.send(post(R"({"id":1})", bigHeader + kAuth))).status, 200);
  // A body of several megabytes arrives whole.
  std::string text(5 << 20, 'x');
  std::string body = R"({"jsonrpc":"2.0","id":1,"params":")" + text + R"("})";
  test::HttpReply r = parseReply(e.send(post(body, kAuth)));
  EXPECT_EQ(r.status, 200);
  // Compares only the length, so a multi-megabyte string is not printed if it differs.
  EXPECT_EQ(e.seen.back()["message"]["params"].asString().size(), text.size());
}

// 200 clients each hold the front end for 200 ms. Served one at a time, that would take 40 s. The
// peak count of calls in progress shows whether the listener served them in parallel.
TEST(McpHttp, TwoHundredConcurrentConnectionsAreAllAnswered) {
  Endpoint e;
  std::atomic<int> inFlight{0}, most{0};
  e.frontEnd = [&](const Value& params) -> Result<Value> {
    // inFlight counts calls now inside the front end. The loop raises most to that count unless
    // another thread has already raised it higher.
    int now = ++inFlight;
    int seenMost = most.load();
    // On failure, compare_exchange_weak reloads seenMost, so the loop ends once most is at least
    // now. A spurious failure just retries.
    while (now > seenMost && !most.compare_exchange_weak(seenMost, now)) {
    }
    // Keeps every call open long enough for overlapping calls to be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    --inFlight;
    return Value::object(
        {{"status", 200}, {"body", Value::object({{"id", params["message"]["id"]}})}});
  };
  constexpr int kClients = 200;
  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < kClients; ++i) {
    // i is captured by value, so each client posts its own id.
    replies.push_back(std::async(std::launch::async, [&, i] {
      return e.send(post("{\"id\":" + std::to_string(i) + "}", kAuth));
    }));
  }
  int right = 0;
  for (int i = 0; i < kClients; ++i) {
    test::HttpReply r = parseReply(replies[std::size_t(i)].get());
    // Each reply must carry its own request's id, which shows replies were not crossed between
    // connections.
    right += r.status == 200 && r.body == "{\"id\":" + std::to_string(i) + "}";
  }
  EXPECT_EQ(right, kClients);
  // They were served side by side, not one after another.
  EXPECT_GT(most.load(), 50);
}

// A plain socket holds the first port so the listener must fall back to the next one. The second
// half then fills the whole range.
TEST(McpHttp, PortRangeAndPortFile) {
  test::TempDir store;
  int base = test::freePortRange(3);
  // The first port is taken: the second is used and written down.
  int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(base));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding and listening on base makes that port unavailable for as long as blocker stays open.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);
  {
    // l lives only in this scope. Destroying it frees base + 1, which Listener a binds below.
    Listener l;
    int bound = 0;
    ListenerOptions o;
    o.firstPort = base;
    o.lastPort = base + 2;
    o.token = kToken;
    o.storeFolder = store.path();
    o.bridge = [](const Value&) -> Result<Value> { return Value::object({{"status", 202}}); };
    o.onBound = [&](int port) { bound = port; };
    l.start(o);
    EXPECT_EQ(l.waitForPort(), base + 1);
    EXPECT_EQ(bound, base + 1);
    // The port file "mcp-port" in the store folder holds the bound port as plain decimal text.
    EXPECT_EQ(*files::read(store / "mcp-port"), std::to_string(base + 1));
  }
  // Every port taken: no endpoint, no port file, onBound never called.
  test::TempDir other;
  // Seeds a port file whose content must survive a listener that fails to bind.
  files::writeAtomically(other / "mcp-port", "12345");
  // blocker still holds base, a takes base + 1 and c takes base + 2, so b finds every port in
  // base…base + 2 taken.
  Listener a, c, b;
  ListenerOptions o;
  o.firstPort = o.lastPort = base + 1;
  o.token = kToken;
  a.start(o);
  ASSERT_EQ(a.waitForPort(), base + 1);
  o.firstPort = o.lastPort = base + 2;
  c.start(o);
  ASSERT_EQ(c.waitForPort(), base + 2);
  bool called = false;
  o.firstPort = base;
  o.storeFolder = other.path();
  o.onBound = [&](int) { called = true; };
  b.start(o);
  EXPECT_EQ(b.waitForPort(), std::nullopt);
  EXPECT_FALSE(called);
  // A listener that never binds leaves an existing port file unchanged.
  EXPECT_EQ(*files::read(other / "mcp-port"), "12345");
  ::close(blocker);
}

// The listener still binds, but it does not create the store folder just to write the port file.
TEST(McpHttp, PortFileIsNotWrittenIntoAMissingFolder) {
  test::TempDir dir;
  int base = test::freePortRange(1);
  Listener l;
  ListenerOptions o;
  o.firstPort = o.lastPort = base;
  o.token = kToken;
  o.storeFolder = dir / "missing";
  l.start(o);
  ASSERT_TRUE(l.waitForPort());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A connection that has sent only part of a request head must not keep stop waiting. stop closes
// it within 3 s and the listening socket is closed too.
TEST(McpHttp, StopEndsConnectionsThatAreStillReading) {
  Endpoint e;
  int idle = test::connectTo(e.port);
  test::sendAll(idle, "POST /mcp HTTP/1.1\r\n");
  // Waits until the listener has taken the connection in, so stop has a live reading connection to
  // end.
  ASSERT_TRUE(test::pumpUntil([&] { return e.listener.activeConnections() == 1; }));
  auto start = std::chrono::steady_clock::now();
  e.listener.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(e.listener.activeConnections(), 0);
  ::close(idle);
  // A refused connection shows as -1 from connectTo.
  EXPECT_EQ(test::connectTo(e.port), -1);  // no longer listening
}

// ---------------------------------------------------------------------------

TEST(McpToken, StoredTokensAreAcceptedOrNot) {
  // Accepted tokens are hex digits in either case, at least 32 long in the cases shown, with
  // surrounding spaces, tabs and line ends trimmed. 31 characters, a non-hex character, an inner
  // space, an empty string or a non-ASCII byte gives nullopt.
  struct Case {
    std::string stored;
    std::optional<std::string> accepted;
  } cases[] = {
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(40, 'b') + "\n", std::string(40, 'b')},
      {"  \t" + std::string(32, 'F') + "\r\n", std::string(32, 'F')},
      {"0123456789ABCDEFabcdef0123456789", "0123456789ABCDEFabcdef0123456789"},
      {std::string(31, 'c'), std::nullopt},
      {std::string(40, 'c') + "g", std::nullopt},
      {std::string(20, 'c') + " " + std::string(20, 'c'), std::nullopt},
      {"", std::nullopt},
      {std::string(40, 'c') + "é", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptStoredToken(c.stored), c.accepted) << c.stored;
}

// Returns only the permission bits. If stat fails, st stays zeroed and the result is 0.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// A generated token is exactly 64 lowercase hex digits. A stored token may be shorter or
// upper-case and is still accepted, so this test is only for tokens the code made.
bool isNewToken(const std::string& t) {
  return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// loadOrCreateToken takes the store folder. It returns the stored token when acceptable, otherwise
// it generates, stores and returns a new one.
TEST(McpToken, LoadedCreatedOrReplaced) {
  test::TempDir home;
  std::string store = home / ".vexa";
  std::string file = store + "/mcp-token";

  // No file: a new token, stored without a line end, readable only by the user.
  std::string first = loadOrCreateToken(store);
  // A first call with no file creates the token file as 0600, with no line end.
  EXPECT_TRUE(isNewToken(first)) << first;
  EXPECT_EQ(*files::read(file), first);
  EXPECT_EQ(modeOf(file), 0600u);
  // It stays the same across runs.
  EXPECT_EQ(loadOrCreateToken(store), first);

  // An acceptable token is used as it is, trimmed, case kept; a readable file is closed.
  std::string mixed = "ABCDEF0123456789abcdef0123456789ABCDEF01";
  // The file is made 0644 with a trailing newline. Loading returns the trimmed mixed-case token,
  // leaves the file's bytes unchanged and narrows the mode back to 0600.
  files::writeAtomically(file, mixed + "\n");
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(loadOrCreateToken(store), mixed);
  EXPECT_EQ(*files::read(file), mixed + "\n");
  EXPECT_EQ(modeOf(file), 0600u);

  // Each unacceptable content is replaced by a new token, written without a line end.
  for (std::string bad : {std::string(31, 'a'), std::string(40, 'a') + "z", std::string("")}) {
    files::writeAtomically(file, bad);
    std::string token = loadOrCreateToken(store);
    EXPECT_TRUE(isNewToken(token)) << bad;
    EXPECT_EQ(*files::read(file), token);
  }
  // Two new tokens differ.
  files::writeAtomically(file, "x");
  std::string a = loadOrCreateToken(store);
  files::writeAtomically(file, "x");
  // Two regenerations in a row give different tokens.
  EXPECT_NE(loadOrCreateToken(store), a);

  // No home: held in memory only. An unwritable folder: used all the same.
  EXPECT_TRUE(isNewToken(loadOrCreateToken("")));
  // A regular file is placed where a folder would be needed, so the store under it cannot be
  // created. A token is still returned.
  std::string blocked = home / "file-not-folder";
  files::writeAtomically(blocked, "");
  EXPECT_TRUE(isNewToken(loadOrCreateToken(blocked + "/.vexa")));
}

}  // namespace
}  // namespace vexa
