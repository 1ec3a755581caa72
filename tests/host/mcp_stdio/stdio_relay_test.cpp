/*
 * Runs runStdioRelay over in-memory input and output streams against a scripted local HTTP server,
 * checking the exact bytes of each POST it sends and each line it writes. FakeEndpoint accepts one
 * connection at a time on its own thread. It records a request once the head and any
 * Content-Length body have arrived, and answers with the next queued raw reply, or with nothing
 * when the queue is empty. RelayHome writes the token and port files under a temporary HOME and
 * clears VEXA_TOKEN, so the environment must be set before relay is called. The tests cover line
 * handling, the version header, token and port lookup, broken answers and output failure.
 */
#include "host/mcp_stdio/stdio_relay.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "../host_test_support.h"
#include "../mcp_http/raw_http.h"
#include "base/files.h"

namespace vexa {
namespace {

// A stand-in for the editor's endpoint: records each request's bytes and
// answers each with the next scripted reply (raw bytes, sent, then closed).
class FakeEndpoint {
 public:
  // Port 0 lets the system choose, and getsockname reads the choice back. bound_ is false when a
  // requested port is taken, which the fallback test checks before using it. The thread starts
  // last, once the socket is ready.
  explicit FakeEndpoint(int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ =
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // shutdown makes the blocked accept fail, so run returns and join can finish.
  ~FakeEndpoint() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  bool bound() const { return bound_; }
  int port() const { return port_; }
  // Replies are used in the order connections arrive, one per connection.
  void reply(std::string raw) {
    std::lock_guard g(lock_);
    script_.push_back(std::move(raw));
  }
  // The reason phrase is always "X", so the relay must not depend on reason text.
  void replyJson(int status, const std::string& body) {
    reply("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }
  // Returns a copy taken under the lock, since run appends from its own thread.
  std::vector<std::string> requests() {
    std::lock_guard g(lock_);
    return requests_;
  }

 private:
  void run() {
    while (true) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      std::size_t want = std::string::npos;
      while (true) {
        std::size_t end = in.find("\r\n\r\n");
        // Once the head is complete, works out the total size expected. For example, a head ending
        // at offset 120 with "Content-Length: 40" gives 120 + 4 + 40 = 164. Only that exact header
        // spelling is found, and without it the body length is taken as 0.
        if (end != std::string::npos && want == std::string::npos) {
          std::size_t cl = in.find("Content-Length: ");
          want = end + 4 + (cl < end ? std::stoul(in.substr(cl + 16)) : 0);
        }
        if (want != std::string::npos && in.size() >= want) break;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // The peer closing or an error also ends the read, and whatever has arrived is recorded.
        if (n <= 0) break;
        in.append(buf, std::size_t(n));
      }
      std::string answer;
      {
        std::lock_guard g(lock_);
        requests_.push_back(in);
        // An empty script leaves answer empty, so the connection is closed with no reply bytes.
        if (!script_.empty()) {
          answer = script_.front();
          script_.pop_front();
        }
      }
      test::sendAll(c, answer);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  bool bound_ = false;
  std::thread thread_;
  std::mutex lock_;
  std::deque<std::string> script_;
  std::vector<std::string> requests_;
};

// The token written into each home's token file. Tests look for it in the Authorization line.
const std::string kToken = "abcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcdefabcd";

// A home folder with the token and port files, set as HOME for the test.
struct RelayHome {
  test::TempDir dir;
  // Writes the token with a trailing newline, which the relay must trim. Passing nullopt writes no
  // token file. HOME is set for the whole process, and VEXA_TOKEN is cleared so an environment
  // token cannot take priority over the file.
  explicit RelayHome(int port, std::optional<std::string> token = kToken) {
    if (token) files::writeAtomically(dir / ".vexa/mcp-token", *token + "\n");
    files::writeAtomically(dir / ".vexa/mcp-port", std::to_string(port));
    ::setenv("HOME", dir.path().c_str(), 1);
    ::unsetenv("VEXA_TOKEN");
  }
  // Rewrites the port file with any text, including text that cannot be used as a port.
  void port(const std::string& text) { files::writeAtomically(dir / ".vexa/mcp-port", text); }
};

// Runs the relay over `input` and gives what it wrote.
std::string relay(const std::string& input) {
  // Reads straight from the input string's bytes.
  std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  // Empty input is swapped for /dev/null, which gives a readable stream that ends at once.
  if (input.empty()) in = std::fopen("/dev/null", "r");
  char* buffer = nullptr;
  std::size_t size = 0;
  // open_memstream grows buffer as the relay writes. buffer and size are final after fclose and
  // must be released with free.
  std::FILE* out = ::open_memstream(&buffer, &size);
  // The relay is expected to end with 0 even when the endpoint is down or answers badly.
  EXPECT_EQ(runStdioRelay(in, out), 0);
  std::fclose(in);
  std::fclose(out);
  std::string written(buffer, size);
  std::free(buffer);
  return written;
}

// id is raw JSON text, so string ids are passed with their quotes, as in notRunning("\"x\"").
std::string notRunning(const std::string& id) {
  return R"({"jsonrpc":"2.0","id":)" + id +
         R"(,"error":{"code":-32000,"message":"Vexa is not running. Open the Vexa app, then try again."}})"
         "\n";
}

// The line is trimmed of spaces and CRLF before sending. The request uses a Host with the port,
// the bearer token, JSON content type, an Accept for JSON or event stream, and the trimmed length.
TEST(StdioRelay, SendsEachLineAsOneRequest) {
  FakeEndpoint e;
  RelayHome home(e.port());
  e.replyJson(200, R"({"jsonrpc":"2.0","id":1,"result":{}})");
  std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  EXPECT_EQ(relay("  " + line + " \r\n"), R"({"jsonrpc":"2.0","id":1,"result":{}})"
                                          "\n");
  ASSERT_EQ(e.requests().size(), 1u);
  EXPECT_EQ(
      e.requests()[0],
      "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(e.port()) +
          "\r\nAuthorization: Bearer " + kToken +
          "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n"
          "Content-Length: " +
          std::to_string(line.size()) + "\r\nConnection: close\r\n\r\n" + line);
}

// A protocolVersion in an initialize result is sent as MCP-Protocol-Version on later requests, the
// second initialize included. That initialize's result has no protocolVersion, so the header is
// gone from request 4.
TEST(StdioRelay, NegotiatedVersionTravelsInAHeader) {
  FakeEndpoint e;
  RelayHome home(e.port());
  e.replyJson(200, R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18"}})");
  e.replyJson(200, R"({"jsonrpc":"2.0","id":2,"result":{}})");
  e.replyJson(200, R"({"jsonrpc":"2.0","id":3,"result":{"serverInfo":{}}})");
  e.replyJson(200, R"({"jsonrpc":"2.0","id":4,"result":{}})");
  std::string out = relay(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":3,"method":"initialize"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})"
                          "\n");
  auto requests = e.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The first initialize has no version to send yet.
  EXPECT_EQ(requests[0].find("MCP-Protocol-Version"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nMCP-Protocol-Version: 2025-06-18\r\nContent-Length: "),
            std::string::npos);
  EXPECT_NE(requests[2].find("MCP-Protocol-Version: 2025-06-18"), std::string::npos);
  EXPECT_EQ(requests[3].find("MCP-Protocol-Version"), std::string::npos);  // forgotten
  // Answers come out in the order of the requests.
  EXPECT_EQ(out, R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18"}})"
                 "\n"
                 R"({"jsonrpc":"2.0","id":2,"result":{}})"
                 "\n"
                 R"({"jsonrpc":"2.0","id":3,"result":{"serverInfo":{}}})"
                 "\n"
                 R"({"jsonrpc":"2.0","id":4,"result":{}})"
                 "\n");
}

// Blank and whitespace-only lines produce no request. A notification answered 202 with no body
// writes nothing. A line that is not JSON is still forwarded, and the endpoint's error body is
// written out.
TEST(StdioRelay, BlankLinesNotificationsAndLinesThatAreNotJson) {
  FakeEndpoint e;
  RelayHome home(e.port());
  e.reply("HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n");
  e.replyJson(400, R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})");
  std::string out = relay(
      "\n   \n\r\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\nnot json\n\n");
  EXPECT_EQ(out, R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})"
                 "\n");
  auto requests = e.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The last eight bytes are the raw line, forwarded unchanged.
  EXPECT_EQ(requests[1].substr(requests[1].size() - 8), "not json");
  // A last line without a line end is relayed too; empty input ends at once.
  e.replyJson(200, R"({"id":9})");
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"), "{\"id\":9}\n");
  EXPECT_EQ(relay(""), "");
}

// When nothing listens on the port, each request that has an id gets the not-running error with
// its own id. The notification and the non-JSON line get nothing. All of this must finish within 3
// s.
TEST(StdioRelay, EndpointDownOrNoToken) {
  int closedPort = test::freePortRange(1);
  RelayHome home(closedPort);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
                  "\n"
                  R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                  "\n"
                  R"({"jsonrpc":"2.0","id":"x","method":"ping"})"
                  "\n"
                  "not json\n"),
            notRunning("7") + notRunning("\"x\""));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  // No token anywhere: the endpoint is not even asked.
  FakeEndpoint e;
  // With no token file and no VEXA_TOKEN, no connection is made at all.
  RelayHome bare(e.port(), std::nullopt);
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), notRunning("1"));
  EXPECT_TRUE(e.requests().empty());
  // No home folder at all.
  ::unsetenv("HOME");
  ::unsetenv("USERPROFILE");
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), notRunning("1"));
}

// A non-blank VEXA_TOKEN is trimmed and wins over the file. A whitespace-only one falls back to
// the file. With HOME unset, USERPROFILE is used to find the home folder.
TEST(StdioRelay, TokenFromTheEnvironmentFirst) {
  FakeEndpoint e;
  RelayHome home(e.port());
  e.replyJson(200, "{}");
  e.replyJson(200, "{}");
  e.replyJson(200, "{}");
  ::setenv("VEXA_TOKEN", " fromenv ", 1);
  relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  ::setenv("VEXA_TOKEN", "   ", 1);
  relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  ::unsetenv("VEXA_TOKEN");
  ::unsetenv("HOME");
  ::setenv("USERPROFILE", home.dir.path().c_str(), 1);  // the other home variable
  relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  ::unsetenv("USERPROFILE");
  auto requests = e.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].find("Authorization: Bearer fromenv\r\n"), std::string::npos);
  EXPECT_NE(requests[1].find("Authorization: Bearer " + kToken + "\r\n"), std::string::npos);
  EXPECT_NE(requests[2].find("Authorization: Bearer " + kToken + "\r\n"), std::string::npos);
}

// Port text with a leading "+", leading spaces, a leading zero or a trailing newline still reads
// as the port.
TEST(StdioRelay, PortFile) {
  FakeEndpoint e;
  RelayHome home(e.port());
  for (std::string text :
       {"+" + std::to_string(e.port()), " 0" + std::to_string(e.port()) + "\n"}) {
    home.port(text);
    e.replyJson(200, R"({"ok":1})");
    EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), "{\"ok\":1}\n") << text;
  }
  // Anything unusable means the default port.
  FakeEndpoint fallback(47821);
  if (!fallback.bound()) GTEST_SKIP() << "port 47821 is in use on this machine";
  // Out of range, not a number, empty, negative, and digits split by a space each fall back to the
  // default.
  for (const char* text : {"70000", "abc", "", "-5", "4782 1"}) {
    home.port(text);
    fallback.replyJson(200, R"({"default":1})");
    EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), "{\"default\":1}\n") << text;
  }
  ::unlink((home.dir / ".vexa/mcp-port").c_str());
  fallback.replyJson(200, R"({"default":2})");
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), "{\"default\":2}\n");
}

// Seven scripted answers are used in order for ids 1 to 7. A non-2xx status with no body becomes
// an error line naming the status. A 200 with no body writes nothing. A 401 that has a body passes
// that body through, even with an odd-cased "content-LENGTH :" header. A body cut short and an
// empty answer become errors whose message is not checked.
TEST(StdioRelay, AnswersWithoutABodyAndBrokenAnswers) {
  FakeEndpoint e;
  RelayHome home(e.port());
  e.reply("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nAllow: POST\r\n\r\n");
  e.reply("HTTP/1.1 503 Service Unavailable\r\n\r\n");
  e.reply("HTTP/1.1 200 OK\r\n\r\n");
  e.reply("HTTP/1.1 401 Unauthorized\r\ncontent-LENGTH : 13\r\n\r\n{\"error\":401}");
  e.reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"cut");
  e.reply("HTTP/1.1 abc\r\n\r\n");
  e.reply("");
  std::string out = relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":4,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":5,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":6,"method":"ping"})"
                          "\n"
                          R"({"jsonrpc":"2.0","id":7,"method":"ping"})"
                          "\n");
  std::vector<std::string> lines;
  for (std::size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1)
    lines.push_back(out.substr(a, b - a));
  // Six lines, because the empty 200 for id 3 writes nothing.
  ASSERT_EQ(lines.size(), 6u) << out;
  EXPECT_EQ(
      lines[0],
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"Vexa answered HTTP 405."}})");
  EXPECT_EQ(
      lines[1],
      R"({"jsonrpc":"2.0","id":2,"error":{"code":-32000,"message":"Vexa answered HTTP 503."}})");
  // id 3: 200 without a body says nothing.
  EXPECT_EQ(lines[2], R"({"error":401})");
  // Compares only the first 46 characters, which hold the id and the error code.
  EXPECT_EQ(lines[3].substr(0, 46), R"({"jsonrpc":"2.0","id":5,"error":{"code":-32000)");
  // A status that is not a number counts as 500.
  EXPECT_EQ(
      lines[4],
      R"({"jsonrpc":"2.0","id":6,"error":{"code":-32000,"message":"Vexa answered HTTP 500."}})");
  EXPECT_EQ(lines[5].substr(0, 46), R"({"jsonrpc":"2.0","id":7,"error":{"code":-32000)");
}

TEST(StdioRelay, LargeAnswersArriveWhole) {
  FakeEndpoint e;
  RelayHome home(e.port());
  // 3 << 20 gives a 3 MiB string, so the answer spans many reads.
  std::string body = R"({"data":")" + std::string(3 << 20, 'z') + R"("})";
  e.replyJson(200, "  " + body + "\n");
  // Spaces and the newline around the body are trimmed before the relay adds its own single
  // newline.
  EXPECT_EQ(relay(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), body + "\n");
}

TEST(StdioRelay, EndsWhenOutputFails) {
  FakeEndpoint e;
  RelayHome home(e.port());
  for (int i = 0; i < 3; ++i) e.replyJson(200, "{}");
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::FILE* out = ::fdopen(fds[1], "w");
  std::string input = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                      "\n"
                      R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                      "\n"
                      R"({"jsonrpc":"2.0","id":3,"method":"ping"})"
                      "\n";
  std::FILE* in = ::fmemopen(input.data(), input.size(), "r");
  EXPECT_EQ(runStdioRelay(in, out), 0);
  std::fclose(in);
  std::fclose(out);
  // The relay is expected to stop reading input once writing an answer fails, so it makes only one
  // request.
  EXPECT_EQ(e.requests().size(), 1u);  // it stopped after the first answer could not be written
}

}  // namespace
}  // namespace vexa
