/*
 * Runs the loopback HTTP listener for MCP. start() moves the options in and spawns a thread that
 * tries each port of the range in turn. That thread publishes the bound port through onBound,
 * stdout, the "mcp-port" file and port_, then accepts connections until stopping_ is set. Each
 * accepted socket is recorded in open_ and counted in active_ before a detached thread serves it;
 * serve() removes and closes it and signals changed_. stop() shuts the listening socket to wake
 * accept, joins the accept thread, shuts down every open client and waits for active_ to reach
 * zero.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "host/mcp_http/connection.h"
#include "host/mcp_http/mcp_http.h"

namespace vexa::mcp_http {

namespace {

constexpr int kBacklog = 128;

int bindLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Bound to the loopback address, so only this computer can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return ntohs(addr.sin_port);
}

// Failures that pass: a connection that died in the queue, or a momentary
// shortage of descriptors or memory. Ending the endpoint for the rest of the
// run over one of these would leave every agent without it.
bool transientAcceptError(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EPERM:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case ENONET:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

}  // namespace

Listener::~Listener() {
  stop();
}

void Listener::start(ListenerOptions options) {
  options_ = std::move(options);
  thread_ = std::thread([this] { run(); });
}

void Listener::run() {
  int fd = -1;
  // Stops at the first port that binds; e.g. with 47821 taken and 47822 free, fd comes from 47822
  // and the loop ends on fd >= 0. A stop() during the scan ends it early.
  for (int port = options_.firstPort; port <= options_.lastPort && fd < 0 && !stopping_; ++port)
    fd = bindLoopback(port);
  if (fd < 0) {
    std::fprintf(stderr, "[vexa] MCP HTTP endpoint: no free port in %d..=%d\n", options_.firstPort,
                 options_.lastPort);
    // settled_ is set even on failure, so waitForPort returns at once with no port instead of
    // sitting out its timeout.
    std::lock_guard guard(lock_);
    settled_ = true;
    changed_.notify_all();
    return;
  }
  // Stored before stopping_ is checked, so a concurrent stop() either sees this descriptor and
  // shuts it down, or this thread sees stopping_ and does so itself.
  listenFd_ = fd;
  if (stopping_) ::shutdown(fd, SHUT_RDWR);  // stop() came while binding
  int port = boundPort(fd);
  if (options_.onBound) options_.onBound(port);
  std::printf("[vexa] MCP endpoint at http://127.0.0.1:%d/mcp\n", port);
  std::fflush(stdout);
  // The port file is written only into an existing folder, and a failed write does not stop the
  // endpoint.
  if (!options_.storeFolder.empty() && std::filesystem::is_directory(options_.storeFolder))
    (void)files::writeAtomically(
        (std::filesystem::path(options_.storeFolder) / "mcp-port").string(), std::to_string(port));
  {
    // port_ and settled_ change together under the lock, so a waiter woken by settled_ always
    // finds the port.
    std::lock_guard guard(lock_);
    port_ = port;
    settled_ = true;
  }
  changed_.notify_all();

  while (!stopping_) {
    int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      int error = errno;
      // The shutdown from stop() makes accept fail, and stopping_ is checked first so that failure
      // ends the loop whatever errno it carries; any error outside the transient list ends
      // accepting for good.
      if (stopping_ || !transientAcceptError(error)) break;
      // With descriptors or memory exhausted, accept would fail again at once; the short pause
      // keeps the loop from spinning.
      if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    {
      // Counted before the thread exists, so stop() can shut this socket down and wait for it even
      // if its thread has not started yet.
      std::lock_guard guard(lock_);
      open_.insert(client);
      ++active_;
    }
    try {
      std::thread([this, client] { serve(client); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: this one connection is dropped, the endpoint goes on.
      std::lock_guard guard(lock_);
      open_.erase(client);
      --active_;
      ::close(client);
    }
  }
}

void Listener::serve(int fd) {
  serveConnection(fd, options_.token, options_.bridge);
  std::lock_guard guard(lock_);
  // Erased and closed under the lock that stop() holds while shutting down open_, so stop() never
  // touches a descriptor number already closed and perhaps reused.
  open_.erase(fd);
  ::close(fd);
  --active_;
  changed_.notify_all();
}

void Listener::stop() {
  // Does nothing when start() never ran or an earlier stop() already joined, so the destructor
  // after an explicit stop() is harmless.
  if (!thread_.joinable()) return;
  stopping_ = true;
  int fd = listenFd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);  // wakes accept()
  thread_.join();
  // Exchanged to -1 so the listening socket is closed exactly once.
  fd = listenFd_.exchange(-1);
  if (fd >= 0) ::close(fd);
  std::unique_lock guard(lock_);
  // Shutting each client down wakes its serving thread; the wait ends when every serve() has
  // decremented active_.
  for (int client : open_) ::shutdown(client, SHUT_RDWR);
  changed_.wait(guard, [this] { return active_ == 0; });
}

// Gives nothing when the timeout passes before settling or when no port in the range could be
// bound.
std::optional<int> Listener::waitForPort(int timeoutMs) {
  std::unique_lock guard(lock_);
  changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return settled_; });
  return port_;
}

int Listener::activeConnections() const {
  std::lock_guard guard(lock_);
  return active_;
}

}  // namespace vexa::mcp_http
