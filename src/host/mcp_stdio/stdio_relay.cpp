#include "host/mcp_stdio/stdio_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/files.h"
#include "base/js.h"
#include "base/value.h"

namespace vexa {

namespace {

constexpr int kDefaultPort = 47821;
constexpr int kConnectTimeoutMs = 2000;
// Set as the socket's receive timeout, so it bounds each single wait in readAnswer, which then
// fails with the system's error text.
constexpr int kReadTimeoutSeconds = 300;
constexpr std::size_t kMaxAnswerBytes = 256u << 20;
constexpr const char* kNotRunning = "Vexa is not running. Open the Vexa app, then try again.";

// Strips ASCII whitespace from both ends; e.g. " 47822\n" gives "47822".
std::string trim(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  std::size_t a = 0, b = s.size();
  while (a < b && space(s[a])) ++a;
  while (b > a && space(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // USERPROFILE is the fallback when HOME is unset or empty; with neither, "" makes every store
  // file lookup give up.
  if (!home || !*home) home = std::getenv("USERPROFILE");
  return home ? home : "";
}

std::string storeFile(const char* name) {
  std::string home = homeFolder();
  if (home.empty()) return "";
  return (std::filesystem::path(home) / ".vexa" / name).string();
}

std::optional<std::string> findToken() {
  // A nonblank VEXA_TOKEN wins over the stored file, and its form is not checked here.
  if (const char* env = std::getenv("VEXA_TOKEN")) {
    std::string t = trim(env);
    if (!t.empty()) return t;
  }
  std::string path = storeFile("mcp-token");
  if (path.empty()) return std::nullopt;
  auto content = files::read(path);
  if (!content) return std::nullopt;
  std::string t = trim(*content);
  if (t.empty()) return std::nullopt;
  return t;
}

int findPort() {
  std::string path = storeFile("mcp-port");
  if (path.empty()) return kDefaultPort;
  auto content = files::read(path);
  if (!content) return kDefaultPort;
  std::string t = trim(*content);
  // One leading '+' is allowed; e.g. "+47822\n" gives 47822, while "47a22" or "70000" fall back to
  // the default port.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return kDefaultPort;
  int port = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return kDefaultPort;
    port = port * 10 + (c - '0');
    if (port > 65535) return kDefaultPort;  // also stops long runs of digits
  }
  return port;
}

// Connects to 127.0.0.1:port within the limit; -1 when refused or too slow.
int connectLocal(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket is non-blocking, so EINPROGRESS means the connect is under way: poll waits for
  // writability up to the limit, then SO_ERROR tells whether it succeeded. An immediate refusal
  // leaves rc nonzero.
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    if (::poll(&p, 1, kConnectTimeoutMs) == 1 &&
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
      rc = 0;
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  // Back to blocking for the plain send and recv loops below.
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  timeval tv{kReadTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

struct Answer {
  int status = 500;
  std::string body;
  std::string error;  // set when sending or reading failed
};

bool sendAll(int fd, const std::string& data, std::string& error) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal; partial sends loop
    // until all bytes are out.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = files::systemError(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the answer: head line by line to the empty line, then the body.
Answer readAnswer(int fd) {
  Answer answer;
  std::string buffer;
  // Appends one recv's worth to buffer; false, with answer.error set, on a system error or a close
  // before the answer is complete.
  auto fill = [&]() -> bool {
    char chunk[16384];
    while (true) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        answer.error = files::systemError(errno);
        return false;
      }
      if (n == 0) {
        answer.error = "The connection closed before the whole answer arrived.";
        return false;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
  };
  std::size_t length = 0;
  while (true) {
    std::size_t eol;
    while ((eol = buffer.find('\n')) == std::string::npos)
      if (!fill()) return answer;
    std::string line = buffer.substr(0, eol);
    buffer.erase(0, eol + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    // The status must be the whole second word; e.g. "HTTP/1.1 202 Accepted" gives 202, while
    // "HTTP/1.1 2x2" or a missing word gives 500.
    if (line.rfind("HTTP/", 0) == 0) {
      std::size_t a = line.find(' ');
      std::string word =
          a == std::string::npos ? "" : line.substr(a + 1, line.find(' ', a + 1) - a - 1);
      char* end = nullptr;
      long status = word.empty() ? -1 : std::strtol(word.c_str(), &end, 10);
      answer.status = (end && *end == 0 && status >= 0 && status <= 65535) ? int(status) : 500;
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Header names match without regard to case; with no Content-Length, length stays 0 and the
    // body is empty.
    if (js::lower(trim(line.substr(0, colon))) == "content-length")
      length = std::strtoull(trim(line.substr(colon + 1)).c_str(), nullptr, 10);
  }
  // Checked against the announced length before reading, so an oversized answer is refused without
  // buffering it.
  if (length > kMaxAnswerBytes) {
    answer.error = "The answer from Vexa is too large.";
    return answer;
  }
  // Reading stops once length bytes are in; anything past them is ignored.
  while (buffer.size() < length)
    if (!fill()) return answer;
  // Cut to the announced length, made valid UTF-8 and trimmed, so no trailing newline adds a blank
  // output line.
  answer.body = trim(js::sanitizeUtf8(std::string_view(buffer).substr(0, length)));
  return answer;
}

// A JSON-RPC error with code -32000 that answers the request's own id.
Value relayError(const Value& id, const std::string& message) {
  return Value::object({{"jsonrpc", "2.0"},
                        {"id", id},
                        {"error", Value::object({{"code", -32000}, {"message", message}})}});
}

}  // namespace

int runStdioRelay() {
  // A client that goes away closes our output: the write then fails and the
  // relay ends, instead of the process dying of SIGPIPE mid-message.
  ::signal(SIGPIPE, SIG_IGN);
  return runStdioRelay(stdin, stdout);
}

int runStdioRelay(std::FILE* in, std::FILE* out) {
  std::optional<std::string> version;  // negotiated protocol version
  char* raw = nullptr;
  std::size_t capacity = 0;
  ssize_t got;
  // getline reuses and grows raw across lines; it is freed once after the loop.
  while ((got = ::getline(&raw, &capacity, in)) >= 0) {
    std::string line = trim(std::string_view(raw, static_cast<std::size_t>(got)));
    if (line.empty()) continue;
    JsonParse message = parseJson(line);
    Value id = message.value["id"];
    // hasId needs a parsed object with an "id" key, so notifications and unparsable lines never
    // get an error line.
    bool hasId = message.ok() && message.value.isObject() && message.value.has("id");
    std::string method = message.value["method"].asString();

    std::optional<std::string> output;
    auto fail = [&](const std::string& text) {
      if (hasId) output = toJson(relayError(id, text));
    };
    std::optional<std::string> token = findToken();
    int port = findPort();
    // Without a token no connection is tried, and the client gets the same not-running message.
    int fd = token ? connectLocal(port) : -1;
    if (fd < 0) {
      fail(kNotRunning);
    } else {
      std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nAuthorization: Bearer " + *token +
                         "\r\nContent-Type: application/json"
                         "\r\nAccept: application/json, text/event-stream\r\n";
      // Present only after an initialize answer carried a string protocolVersion.
      if (version) head += "MCP-Protocol-Version: " + *version + "\r\n";
      head += "Content-Length: " + std::to_string(line.size()) + "\r\nConnection: close\r\n\r\n";
      // One write for head and body: two small ones wait on each other's
      // acknowledgement (Nagle's rule against delayed ACKs), some 40 ms a message.
      std::string error;
      if (!sendAll(fd, head + line, error)) {
        fail(error);
      } else {
        Answer answer = readAnswer(fd);
        if (!answer.error.empty()) {
          fail(answer.error);
        } else if (!answer.body.empty()) {
          if (method == "initialize") {
            // An answer without a string protocolVersion clears the remembered version.
            const Value& v = parseJson(answer.body).value["result"]["protocolVersion"];
            version = v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
          }
          output = answer.body;
        } else if (answer.status >= 400) {
          fail("Vexa answered HTTP " + std::to_string(answer.status) + ".");
        }
      }
      ::close(fd);
    }
    // A failed write or flush ends the loop; the exit code is 0 either way.
    if (output) {
      if (std::fputs(output->c_str(), out) < 0 || std::fputc('\n', out) < 0 ||
          std::fflush(out) != 0)
        break;
    }
  }
  std::free(raw);
  return 0;
}

}  // namespace vexa
