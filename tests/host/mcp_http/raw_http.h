// A raw loopback HTTP client for tests: bytes out, bytes back, nothing hidden.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

// Returns -1 when nothing accepts on the port. Tests use this to show a listener has stopped.
inline int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool sendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // Loops over partial sends. MSG_NOSIGNAL makes a send to a closed peer fail with an error
    // instead of raising SIGPIPE.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    // Returns false on error or when send reports zero bytes, leaving the rest unsent.
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Reads until the peer closes or an error occurs. This depends on the server closing the
// connection after each reply, as with "Connection: close".
inline std::string readToEnd(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, std::size_t(n));
  return out;
}

// Sends `request` (then ends the sending side when `endStream`), reads the whole reply.
inline std::string exchange(int port, const std::string& request, bool endStream = false) {
  int fd = connectTo(port);
  // Returns a text that no expected reply equals, so a failed connection shows up as a mismatch.
  if (fd < 0) return "<no connection>";
  sendAll(fd, request);
  // Closes only the writing side, so the server sees end of stream while its reply can still be
  // read.
  if (endStream) ::shutdown(fd, SHUT_WR);
  std::string reply = readToEnd(fd);
  ::close(fd);
  return reply;
}

struct HttpReply {
  int status = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;
  std::optional<std::string> header(const std::string& name) const {
    for (auto& [n, v] : headers)
      if (n == name) return v;
    return std::nullopt;
  }
};

// Input without a blank line after the head gives a default HttpReply: status 0 and everything
// empty.
inline HttpReply parseReply(const std::string& raw) {
  HttpReply r;
  std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return r;
  std::string head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  std::size_t pos = 0;
  bool first = true;
  // Using <= also takes the last head line, which has no trailing CRLF. pos then moves past
  // head.size() and the loop ends.
  while (pos <= head.size()) {
    std::size_t eol = head.find("\r\n", pos);
    if (eol == std::string::npos) eol = head.size();
    std::string line = head.substr(pos, eol - pos);
    if (first) {
      r.statusLine = line;
      // Skips the nine characters of "HTTP/1.1 ". atoi gives 0 when no digits follow.
      r.status = std::atoi(line.c_str() + 9);
      first = false;
    } else {
      std::size_t colon = line.find(": ");
      r.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    pos = eol + 2;
  }
  return r;
}

// A POST to /mcp with the given extra header lines and body.
inline std::string post(const std::string& body, const std::string& headerLines,
                        const std::string& path = "/mcp") {
  // Adds a Host line and a Content-Length computed from the body. The caller's header lines must
  // each end in CRLF.
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headerLines +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `count` consecutive loopback ports that can be bound now.
inline int freePortRange(int count) {
  // Kept across calls, so each call and each retry starts from a different base.
  static int calls = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Gives a base from 20000 to 49999, spread by process id so parallel test processes tend to
    // pick different ranges.
    int base = 20000 + (::getpid() * 7919 + (calls++) * 131) % 30000;
    bool ok = true;
    // Probes each port by binding and then closing it. The ports are only known to be free at that
    // moment.
    for (int p = base; p < base + count && ok; ++p) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(p));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
    }
    if (ok) return base;
  }
  // Returns -1 after 200 bases in a row had a taken port.
  return -1;
}

}  // namespace vexa::test
