/*
 * Lets only one process run per home folder and passes later launches' arguments to it. The
 * constructor tries an exclusive, non-blocking flock on "instance.lock"; when another process
 * holds it, `first_` becomes false. A later process then calls `handOver`, which sends its
 * arguments as one JSON line over the Unix socket "instance.sock" and waits for "ok". The lock
 * holder calls `listen`, which binds that socket and starts a thread that accepts connections. For
 * each same-user peer, the thread reads one array, replies "ok" and posts `onLaunch` to the main
 * thread. The destructor stops and joins that thread before closing and unlinking the socket.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "host/host.h"

namespace vexa {

namespace fs = std::filesystem;

namespace {

// The limit for each wait for data while reading a line, on both sides; a peer that keeps sending
// slowly can stretch the total wait.
constexpr int kHandOverTimeoutMs = 2000;

// Fails when the path and its terminating NUL do not fit in sun_path, so an over-long home folder
// turns off both handOver and listen instead of truncating the path.
bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Loops over partial sends and EINTR. MSG_NOSIGNAL turns a closed peer into an error return
// instead of SIGPIPE; any other error or a zero-byte send gives false.
bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until a line feed, end of stream or the time-out.
std::string readLine(int fd, int timeoutMs) {
  std::string out;
  char buf[4096];
  // The result may hold bytes past the first line feed, or none at all when it stops on time-out,
  // end of stream, an error or the size cap; callers cut at the first '\n' themselves.
  while (out.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > (1u << 20)) break;  // an argument list is never this long
  }
  return out;
}

}  // namespace

// With an empty folder no paths are set and no lock is taken.
SingleInstance::SingleInstance(std::string homeFolder) {
  if (homeFolder.empty()) return;
  std::error_code ec;
  fs::create_directories(homeFolder, ec);
  socketPath_ = (fs::path(homeFolder) / "instance.sock").string();
  std::string lockPath = (fs::path(homeFolder) / "instance.lock").string();
  // The flock belongs to this open descriptor, so it is held for as long as lockFd_ stays open,
  // and it ends when the destructor closes it or the process exits.
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return;
  // LOCK_NB makes a lock held elsewhere fail at once; this process is then not first, and its
  // descriptor is closed because it holds nothing.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    first_ = false;
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

// Order matters: stopping_ ends the loop, shutdown wakes the blocked accept4, and join waits
// before the descriptor the thread uses is closed. The socket file is unlinked only by the object
// that bound it.
SingleInstance::~SingleInstance() {
  stopping_ = true;
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::handOver(const std::vector<std::string>& args) {
  sockaddr_un addr;
  if (!fillAddress(socketPath_, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  Array list;
  for (const auto& a : args) list.emplace_back(a);
  // The && chain short-circuits, so nothing is written without a connection and nothing is read
  // after a failed write.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            writeAll(fd, toJson(Value(std::move(list))) + "\n") &&
            readLine(fd, kHandOverTimeoutMs).rfind("ok", 0) == 0;
  ::close(fd);
  return ok;
}

void SingleInstance::listen(std::function<void(std::vector<std::string>)> onLaunch) {
  sockaddr_un addr;
  // Only the lock holder listens, so unlinking a leftover socket file below cannot remove one a
  // running instance is bound to.
  if (!first_ || lockFd_ < 0 || !fillAddress(socketPath_, addr)) return;
  ::unlink(socketPath_.c_str());  // left by a process that ended without cleaning up
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  ::chmod(socketPath_.c_str(), 0600);
  // The thread captures this, so the destructor must join it before the members it reads go away.
  thread_ = std::thread([this, onLaunch = std::move(onLaunch)] {
    while (!stopping_) {
      int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR) continue;
        break;  // the socket was shut down
      }
      // Only this user may hand over arguments.
      ucred peer{};
      socklen_t len = sizeof peer;
      bool sameUser =
          ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
      std::string line = sameUser ? readLine(client, kHandOverTimeoutMs) : "";
      JsonParse parsed = parseJson(line.substr(0, line.find('\n')));
      if (sameUser && parsed.ok() && parsed.value.isArray()) {
        std::vector<std::string> args;
        for (const Value& a : parsed.value.asArray()) args.push_back(a.asString());
        // "ok" goes out before onLaunch runs, so handOver succeeds once the arguments are
        // accepted, not once they are handled.
        writeAll(client, "ok\n");
        // The listener thread never calls onLaunch itself; it runs through postToMain with its own
        // copy of the arguments.
        postToMain([onLaunch, args = std::move(args)] { onLaunch(args); });
      }
      ::close(client);
    }
  });
}

}  // namespace vexa
