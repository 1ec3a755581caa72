/*
 * Serves one connection of the local MCP HTTP endpoint: reads a single request, checks it,
 * forwards its JSON-RPC message through the bridge call and writes one reply. readRequest gathers
 * the head up to the blank line, parses the request line and headers, and for POST reads exactly
 * Content-Length bytes. It refuses chunked bodies and oversized heads or bodies. answer then
 * checks path, method, Origin and bearer token in that order, each refusal becoming a JSON-RPC
 * error with a matching HTTP status. render frames every reply with Content-Length and Connection:
 * close, and drain gives the client time to read it.
 */
#include "host/mcp_http/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>

#include "base/js.h"

namespace vexa::mcp_http {

namespace {

constexpr std::size_t kChunk = 8192;
constexpr std::size_t kInitialBuffer = 4096;

// A body left undefined renders as no body and no Content-Type; extraName adds at most one extra
// header.
struct Answer {
  int status = 200;
  Value body;  // undefined: no body
  std::string extraName, extraValue;
};

Answer jsonRpcError(int status, int code, const std::string& message) {
  Answer a;
  a.status = status;
  a.body = Value::object(
      {{"jsonrpc", "2.0"}, {"error", Value::object({{"code", code}, {"message", message}})}});
  return a;
}

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;
  std::string body;
};

std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Reads one chunk into `buffer`; false when the peer ended the stream or the read failed.
bool readChunk(int fd, std::string& buffer) {
  // The buffer grows by a full chunk before recv and shrinks back to what arrived, so after end of
  // stream or an error it has its old size again; EINTR retries the read.
  std::size_t old = buffer.size();
  buffer.resize(old + kChunk);
  while (true) {
    ssize_t n = ::recv(fd, buffer.data() + old, kChunk, 0);
    if (n < 0 && errno == EINTR) continue;
    buffer.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    return n > 0;
  }
}

// "+123" or "123" (decimal digits only) as a number; nothing when invalid or too large.
std::optional<std::uint64_t> contentLength(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Before each digit n must be at most (UINT64_MAX - 9) / 10, so n * 10 + digit cannot wrap;
    // any 21-digit value is refused, as are a sign other than "+", spaces and an empty string.
    if (n > (UINT64_MAX - 9) / 10) return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

// The first line yields method and path as its first two whitespace-separated words; later lines
// split at their first colon, with the name trimmed and lower-cased so lookups match any case.
// Lines without a colon are skipped, and a repeated header keeps its last value.
void parseHead(std::string_view raw, Request& request) {
  std::string head = js::sanitizeUtf8(raw);
  std::size_t start = 0;
  bool first = true;
  // Using <= lets a last line without CRLF be parsed; start = end + 2 then passes the size and
  // ends the loop.
  while (start <= head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    std::string_view line(head.data() + start, end - start);
    if (first) {
      std::vector<std::string> words;
      std::size_t i = 0;
      while (i < line.size() && words.size() < 2) {
        while (i < line.size() && isSpace(line[i])) ++i;
        std::size_t j = i;
        while (j < line.size() && !isSpace(line[j])) ++j;
        if (j > i) words.emplace_back(line.substr(i, j - i));
        i = j;
      }
      if (words.size() > 0) request.method = words[0];
      if (words.size() > 1) request.path = words[1];
      first = false;
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      request.headers[asciiLower(js::trim(line.substr(0, colon)))] =
          js::trim(line.substr(colon + 1));
    }
    start = end + 2;
  }
}

// Reads and checks the request up to routing; an answer when it must stop there.
std::optional<Answer> readRequest(int fd, Request& request) {
  std::string buffer;
  buffer.reserve(kInitialBuffer);
  std::size_t headEnd;
  std::size_t searched = 0;
  while (true) {
    // The peer closing or failing before the blank line arrives gives 400.
    if (!readChunk(fd, buffer)) return jsonRpcError(400, -32600, "Incomplete request");
    headEnd = buffer.find("\r\n\r\n", searched);
    if (headEnd != std::string::npos) break;
    // The limit is tested only after a chunk brings no terminator, so a head whose terminator
    // arrives in the chunk that crosses the limit is still accepted.
    if (buffer.size() > kHeadLimit) return jsonRpcError(431, -32600, "Request headers too large");
    // Searching resumes three bytes before the old end, so a "\r\n\r\n" split across two chunks is
    // still found.
    searched = buffer.size() >= 3 ? buffer.size() - 3 : 0;
  }
  parseHead(std::string_view(buffer).substr(0, headEnd), request);

  // Other methods keep an empty body and are refused in answer.
  if (request.method == "POST") {
    auto te = request.headers.find("transfer-encoding");
    if (te != request.headers.end() && asciiLower(te->second).find("chunked") != std::string::npos)
      return jsonRpcError(411, -32600, "Send a Content-Length body");
    auto cl = request.headers.find("content-length");
    std::optional<std::uint64_t> length =
        cl == request.headers.end() ? std::nullopt : contentLength(cl->second);
    if (!length) return jsonRpcError(411, -32600, "Content-Length required");
    if (*length > kBodyLimit) return jsonRpcError(413, -32600, "Request body too large");
    // Drops the head and its blank line, leaving only the body bytes already received; for
    // Content-Length 10 with 15 such bytes, the last 5 go.
    buffer.erase(0, headEnd + 4);
    while (buffer.size() < *length)
      if (!readChunk(fd, buffer)) return jsonRpcError(400, -32600, "Incomplete body");
    buffer.resize(*length);  // anything after the body is dropped
    request.body = std::move(buffer);
  }
  return std::nullopt;
}

Answer answer(int fd, const std::string& token, const BridgeCall& bridge) {
  Request request;
  if (auto refused = readRequest(fd, request)) return *refused;

  std::string_view path = request.path;
  // The query string is ignored, so "/mcp?x=1" routes like "/mcp".
  path = path.substr(0, path.find('?'));
  if (path != "/mcp") return jsonRpcError(404, -32601, "Not found: the MCP endpoint is /mcp");
  // Any method other than POST on /mcp gets 405 with Allow: POST and no body.
  if (request.method != "POST") {
    Answer refused;
    refused.status = 405;
    refused.extraName = "Allow";
    refused.extraValue = "POST";
    return refused;
  }

  // A request without Origin passes; one with it must name a loopback host.
  auto origin = request.headers.find("origin");
  if (origin != request.headers.end() && !originAllowed(origin->second))
    return jsonRpcError(403, -32600, "Origin not allowed");

  auto authorization = request.headers.find("authorization");
  if (authorization == request.headers.end() || !bearerMatches(authorization->second, token)) {
    Answer refused = jsonRpcError(401, -32600, "Missing or wrong bearer token (see Vexa → MCP)");
    refused.extraName = "WWW-Authenticate";
    refused.extraValue = "Bearer realm=\"Vexa\"";
    return refused;
  }

  // The token is checked before parsing, so an unauthenticated body is never parsed.
  JsonParse message = parseJson(request.body);
  if (!message.ok()) return jsonRpcError(400, -32700, "Parse error");

  Object headers;
  // Only these three MCP headers reach the bridge, beside the parsed message.
  for (const char* name : {"mcp-protocol-version", "mcp-method", "mcp-name"}) {
    auto it = request.headers.find(name);
    if (it != request.headers.end()) headers.set(name, it->second);
  }
  Result<Value> outcome = bridge(Value::object(
      {{"message", std::move(message.value)}, {"headers", Value(std::move(headers))}}));
  if (!outcome) return jsonRpcError(503, -32603, outcome.error());

  const Value& result = outcome.value();
  const Value& status = result["status"];
  double n = status.asNumber(-1);
  Answer reply;
  // The bridge's status must be a finite, non-negative whole number, else 500; it is taken modulo
  // 65536, so 70000 becomes 4464.
  reply.status = status.isNumber() && n >= 0 && std::floor(n) == n && std::isfinite(n)
                     ? static_cast<int>(std::fmod(n, 65536.0))
                     : 500;
  // A null or undefined body from the bridge leaves the reply bodiless.
  if (!result["body"].isNullish()) reply.body = result["body"];
  return reply;
}

bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE; a send of zero
    // bytes also counts as failure.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string render(const Answer& a) {
  std::string body = a.body.isUndefined() ? "" : toJson(a.body);
  std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reasonPhrase(a.status) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nConnection: close\r\n";
  if (!a.body.isUndefined()) out += "Content-Type: application/json\r\n";
  if (!a.extraName.empty()) out += a.extraName + ": " + a.extraValue + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

// Reads what the client still sends, briefly, so that closing with unread
// bytes does not reset the connection before the client has read the reply.
void drain(int fd) {
  // Draining stops at 1 MiB or one second, whichever comes first; the time left is recomputed each
  // turn, so interrupted polls do not extend the deadline.
  constexpr std::size_t kLimit = 1 << 20;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t total = 0;
  char sink[8192];
  while (total < kLimit) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       end - std::chrono::steady_clock::now())
                       .count());
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    total += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool originAllowed(std::string_view origin) {
  std::string_view rest;
  if (origin.substr(0, 7) == "http://") {
    rest = origin.substr(7);
  } else if (origin.substr(0, 8) == "https://") {
    rest = origin.substr(8);
  } else {
    return false;
  }
  std::string_view host;
  if (!rest.empty() && rest[0] == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(0, close + 1);
  } else {
    host = rest.substr(0, rest.find_first_of(":/"));
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// A length mismatch fails at once; otherwise every byte is compared and the differences are ORed
// into a volatile, so the loop's time does not depend on where the first mismatch lies. "Bearer "
// must match with exact case.
bool bearerMatches(std::string_view authorization, std::string_view token) {
  std::string expected = "Bearer ";
  expected += token;
  if (authorization.size() != expected.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference = difference | (static_cast<unsigned char>(authorization[i]) ^
                               static_cast<unsigned char>(expected[i]));
  return difference == 0;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 202:
      return "Accepted";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Service Unavailable";
  }
}

// A failed send returns without shutdown; otherwise closing the write side tells the client the
// reply is complete before the unread input is drained.
void serveConnection(int fd, const std::string& token, const BridgeCall& bridge) {
  Answer reply = answer(fd, token, bridge);
  if (!sendAll(fd, render(reply))) return;
  ::shutdown(fd, SHUT_WR);
  drain(fd);
}

}  // namespace vexa::mcp_http
