// Requests per second and latency of `tools/list` through the whole MCP path
// (HTTP endpoint, bridge, front end on the main loop, reply), one request per
// connection, with 1 and 8 concurrent clients; beside it, in the same run, the
// simplest loopback HTTP responder that answers the same bytes.
#include <glib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/shell/front_end.h"
#include "host/bridge/bridge.h"
#include "host/host.h"
#include "host/mcp_http/mcp_http.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each client stops at 400 requests or at the 20-second deadline, whichever comes first.
constexpr int kRequestsPerClient = 400;
constexpr auto kTimeLimit = std::chrono::seconds(20);

// The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname then
// reads back. The listening socket is returned open, with the port stored in `port`.
int listenLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, 128);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// The port number is learned by opening and closing a listener. The endpoint is then told to use
// exactly that port.
int freePort() {
  int port = 0;
  ::close(listenLoopback(port));
  return port;
}

// send may write only part of the data, so this loops. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE, and a return of 0 or below gives false.
bool sendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// One request on a new connection; the whole reply, read to its end.
std::string roundTrip(int port, const std::string& request) {
  // The reply is read until the server closes, which depends on the request's "Connection: close".
  // If the connect or send fails, an empty reply is returned, and measure counts it as failed.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && sendAll(fd, request)) {
    char buf[16384];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, std::size_t(n));
  }
  ::close(fd);
  return reply;
}

// The baseline: one thread that accepts, reads the head and the body, writes
// a fixed reply and closes. Nothing else.
class SimplestResponder {
 public:
  // The listener exists before the thread starts, so port() is valid as soon as construction
  // returns.
  explicit SimplestResponder(std::string reply) : reply_(std::move(reply)) {
    fd_ = listenLoopback(port_);
    thread_ = std::thread([this] { run(); });
  }
  // Shutting down the listening socket makes the blocked accept fail, which ends run() so the join
  // can finish.
  ~SimplestResponder() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  void run() {
    char buf[16384];
    while (true) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      std::size_t want = std::string::npos;
      // `want` stays npos until the blank line ending the head arrives. Then it becomes the head
      // length plus Content-Length. For example, if the blank line starts at index 100 and
      // Content-Length is 46, then want = 100 + 4 + 46 = 150.
      while (in.size() < want) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, std::size_t(n));
        std::size_t end = in.find("\r\n\r\n");
        if (want == std::string::npos && end != std::string::npos) {
          std::size_t cl = in.find("Content-Length: ");
          // The offset 16 is the length of "Content-Length: ". The match counts only if it lies
          // inside the head, and otherwise the body is taken as empty.
          want = end + 4 + (cl < end ? std::stoul(in.substr(cl + 16)) : 0);
        }
      }
      // The same reply goes out whatever was asked. SHUT_WR then signals end of data, so the
      // client's recv loop stops.
      sendAll(c, reply_);
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct Figures {
  double perSecond = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  int failed = 0;
};

// Each client thread writes only its own latency vector, and only the failure count is shared.
// Throughput is completed requests over the wall time of all threads. The p99 index is size × 99 /
// 100, for example 396 of 400, and min keeps it in range for small counts.
Figures measure(int port, const std::string& request, const std::string& expected, int clients) {
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::atomic<int> failed{0};
  auto deadline = Clock::now() + kTimeLimit;
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      for (int i = 0; i < kRequestsPerClient && Clock::now() < deadline; ++i) {
        auto t0 = Clock::now();
        std::string reply = roundTrip(port, request);
        latencies[std::size_t(c)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // A reply counts as failed unless it matches the first reply byte for byte.
        if (reply != expected) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Figures f;
  f.perSecond = double(all.size()) / seconds;
  f.p50Ms = all[all.size() / 2];
  f.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  f.failed = failed;
  return f;
}

}  // namespace

int main() {
  using namespace vexa;
  // Both host folders live inside this fresh temporary directory, which is removed at the end.
  char tmpl[] = "/tmp/vexa-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  HostFolders folders;
  folders.home = dir + "/.vexa";
  folders.appData = dir + "/app";
  // Called on this thread, which later runs the GLib main loop.
  claimMainThread();
  Host host(folders);
  bridge::addCommands(host.commands(), host.bridge());
  FrontEnd frontEnd(host.commands(), host.events(), "bench");

  const std::string token = mcp_http::generateToken();
  mcp_http::Listener listener;
  mcp_http::ListenerOptions options;
  // With the first and last port equal, the endpoint has only the port freePort found.
  options.firstPort = options.lastPort = freePort();
  options.token = token;
  // Each MCP request's params go through the host bridge under the name "mcp".
  options.bridge = [&host](const Value& params) {
    return bridge::request(host.bridge(), host.events(), "mcp", params);
  };
  // The figures are written to stderr through `out`, since stdout now points at /dev/null.
  std::fclose(stdout);  // the endpoint's console line is not part of the figures
  stdout = std::fopen("/dev/null", "w");
  listener.start(options);
  int port = listener.waitForPort().value_or(-1);
  FILE* out = stderr;
  if (port < 0) {
    std::fputs("no port for the endpoint\n", out);
    return 1;
  }

  // The request says "Connection: close" and gives the body's exact length, matching what
  // roundTrip and the baseline responder read.
  std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
  std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                        "\r\nContent-Type: application/json\r\nMCP-Protocol-Version: 2025-11-25\r\n"
                        "Content-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

  // The clients run on a separate thread because the MCP replies need this thread's loop to be
  // running.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread bench([&] {
    // The first reply is what every later one must be, and what the baseline sends.
    std::string expected = roundTrip(port, request);
    // The baseline lives until the thread's work ends. Its destructor stops and joins its own
    // thread before the quit below is posted.
    SimplestResponder baseline(expected);
    std::fprintf(
        out,
        "tools/list, one request per connection, reply %zu bytes, up to %d requests per client\n",
        expected.size(), kRequestsPerClient);
    std::fprintf(out, "%-8s %-10s %10s %9s %9s %7s\n", "clients", "server", "req/s", "p50 ms",
                 "p99 ms", "failed");
    // For each client count, the simple responder is measured first and then the MCP endpoint,
    // with the same request and expected reply.
    for (int clients : {1, 8}) {
      Figures base = measure(baseline.port(), request, expected, clients);
      Figures mcp = measure(port, request, expected, clients);
      std::fprintf(out, "%-8d %-10s %10.0f %9.3f %9.3f %7d\n", clients, "simplest", base.perSecond,
                   base.p50Ms, base.p99Ms, base.failed);
      std::fprintf(out, "%-8d %-10s %10.0f %9.3f %9.3f %7d\n", clients, "vexa", mcp.perSecond,
                   mcp.p50Ms, mcp.p99Ms, mcp.failed);
      std::fprintf(out, "%-8d ratio vexa/simplest: throughput %.2f, p50 %.2fx, p99 %.2fx\n",
                   clients, mcp.perSecond / base.perSecond, mcp.p50Ms / base.p50Ms,
                   mcp.p99Ms / base.p99Ms);
    }
    // Quitting through the main thread returns g_main_loop_run, after which this thread is joined.
    postToMain([loop] { g_main_loop_quit(loop); });
  });
  // The front end answers on this thread's main loop while the clients run.
  g_main_loop_run(loop);
  bench.join();
  g_main_loop_unref(loop);
  // The bridge is shut down first, then the endpoint is stopped, then the temporary folders are
  // deleted.
  bridge::shutDown(host.bridge());
  listener.stop();
  std::filesystem::remove_all(dir);
  return 0;
}
