// edit_design through the whole MCP path (HTTP endpoint, bridge, front end on
// the main loop, the runner, the reply) for a script that changes one layer of
// a 60-layer screen, against a script that does nothing, in the same run; the
// runner's own time for the same scripts; and the editor's memory over 1,000
// such edits, against what the first 100 (the undo history filling up) took.
#include <glib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "editor/script/script.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell.h"
#include "host/bridge/bridge.h"
#include "host/host.h"
#include "host/mcp_http/mcp_http.h"

namespace {

using Clock = std::chrono::steady_clock;
using vexa::Value;

// Binds to port 0, since the zero-initialised address leaves sin_port at 0, so the kernel picks a
// free loopback port. It then reads that port back and closes the socket, leaving the port for the
// listener.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Sends the request in a loop, because send may take only part of it. MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE. The reply is then read until the server closes the connection. A
// failed connect returns "".
std::string roundTrip(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::size_t done = 0;
    while (done < request.size()) {
      ssize_t n = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    char buf[16384];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, std::size_t(n));
  }
  ::close(fd);
  return reply;
}

// A screen of 60 layers: 20 rows of a label, a value and a divider.
Value sixtyLayerScreen() {
  // The rows' ids give the paths the scripts use. For example, 'screen/value-10' is row 10's value
  // text.
  vexa::Array rows;
  for (int i = 0; i < 20; ++i) {
    std::string n = std::to_string(i);
    // Each uid is two letters plus the number, zero-padded to 14 digits. For example, n "7" gives
    // "ta" + thirteen zeros + "7", 16 characters in all.
    rows.push_back(Value::object({{"type", "text"},
                                  {"id", "label-" + n},
                                  {"name", "Label " + n},
                                  {"uid", "ta" + std::string(14 - n.size(), '0') + n},
                                  {"content", "Label"},
                                  {"fill", "#111111"},
                                  {"fontSize", 14}}));
    rows.push_back(Value::object({{"type", "text"},
                                  {"id", "value-" + n},
                                  {"name", "Value " + n},
                                  {"uid", "va" + std::string(14 - n.size(), '0') + n},
                                  {"content", "42"},
                                  {"fill", "#333333"},
                                  {"fontSize", 14}}));
    rows.push_back(Value::object({{"type", "rectangle"},
                                  {"id", "rule-" + n},
                                  {"name", "Rule " + n},
                                  {"uid", "re" + std::string(14 - n.size(), '0') + n},
                                  {"width", "fill"},
                                  {"height", 1},
                                  {"fill", "#dddddd"}}));
  }
  // The screen's uid has the same 16-character length as the rows' uids.
  Value screen = Value::object({{"uid", "screen0000000000"},
                                {"id", "screen"},
                                {"type", "frame"},
                                {"name", "Screen"},
                                {"x", 0},
                                {"y", 0},
                                {"width", 390},
                                {"height", 844},
                                {"layout", "vertical"},
                                {"gap", 8},
                                {"padding", 16},
                                {"fill", "#ffffff"},
                                {"children", Value(rows)}});
  // A single screen forms the whole document. Its "Bench" name is given when it is opened.
  return Value::object({{"version", "3.0"}, {"children", Value::array({screen})}});
}

// 50 screens side by side, each of 100 layers: 33 rows of a label, a value
// and a divider, and a footer.
Value fiveThousandLayers() {
  // The uid lambda counts from 1 and pads to 16 characters after "b". Each screen uses 101 uids:
  // 99 row layers, the footer and the screen itself.
  int serial = 0;
  auto uid = [&serial] {
    std::string n = std::to_string(++serial);
    return "b" + std::string(15 - n.size(), '0') + n;
  };
  vexa::Array screens;
  for (int s = 0; s < 50; ++s) {
    vexa::Array rows;
    for (int i = 0; i < 33; ++i) {
      rows.push_back(Value::object({{"uid", uid()},
                                    {"type", "text"},
                                    {"name", "Label"},
                                    {"content", "Label"},
                                    {"fill", "#111111"},
                                    {"fontSize", 14}}));
      rows.push_back(Value::object({{"uid", uid()},
                                    {"type", "text"},
                                    {"name", "Value"},
                                    {"content", "42"},
                                    {"fill", "#333333"},
                                    {"fontSize", 14}}));
      rows.push_back(Value::object({{"uid", uid()},
                                    {"type", "rectangle"},
                                    {"name", "Rule"},
                                    {"width", "fill"},
                                    {"height", 1},
                                    {"fill", "#dddddd"}}));
    }
    rows.push_back(
        Value::object({{"uid", uid()}, {"type", "text"}, {"name", "Footer"}, {"content", "End"}}));
    // The screens stand 470 px apart: 390 px wide with an 80 px gap between them.
    screens.push_back(Value::object({{"uid", uid()},
                                     {"type", "frame"},
                                     {"name", "Screen " + std::to_string(s)},
                                     {"x", s * 470},
                                     {"y", 0},
                                     {"width", 390},
                                     {"height", 2400},
                                     {"layout", "vertical"},
                                     {"gap", 8},
                                     {"padding", 16},
                                     {"fill", "#ffffff"},
                                     {"children", Value(rows)}}));
  }
  return Value::object({{"version", "3.0"}, {"children", Value(std::move(screens))}});
}

// The uri "Bench" names the document opened in main(). "Connection: close" makes the server close
// the socket after replying, which is how roundTrip knows the reply is complete. Content-Length
// counts the bytes of the JSON text.
std::string editRequest(const std::string& token, const std::string& script) {
  Value body = Value::object(
      {{"jsonrpc", "2.0"},
       {"id", 1},
       {"method", "tools/call"},
       {"params",
        Value::object({{"name", "edit_design"},
                       {"arguments", Value::object({{"uri", "Bench"}, {"input", script}})}})}});
  std::string text = vexa::toJson(body);
  return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nMCP-Protocol-Version: 2025-11-25\r\n"
         "Content-Length: " +
         std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

struct Percentiles {
  double p50 = 0, p99 = 0;
};
// The vector is taken by value, so sorting leaves the caller's copy alone, and it must not be
// empty. The p99 index is size * 99 / 100, clamped to the last index. 200 samples give 198, while
// 20 samples give 19 and 10 samples give 9, the maximum in both cases.
Percentiles percentiles(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// The second field of /proc/self/statm is the number of resident pages, multiplied here by the
// page size. A missing or unreadable file gives 0.
double residentMb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Memory {
  double heapMb;
  double residentMb;
};

// malloc_trim first hands free pages back to the system. Heap in use is then the allocated arena
// bytes (uordblks) plus the mmapped blocks (hblkhd).
Memory memoryNow() {
  malloc_trim(0);
  struct mallinfo2 info = mallinfo2();
  return {double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0), residentMb()};
}

}  // namespace

int main() {
  using namespace vexa;
  // mkdtemp fills in the template in place. The directory holds the host's home and app data and
  // is removed at the end.
  char tmpl[] = "/tmp/vexa-bench-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  HostFolders folders;
  folders.home = dir + "/.vexa";
  folders.appData = dir + "/app";
  claimMainThread();
  Host host(folders);
  bridge::addCommands(host.commands(), host.bridge());
  FrontEnd frontEnd(host.commands(), host.events(), "bench");
  script::RunnerOptions runnerOptions;
  // Registering the runner on the front end's bridge methods is what lets the edit_design requests
  // that arrive over HTTP reach it.
  script::ScriptRunner runner(frontEnd.editor(), runnerOptions);
  runner.registerWith(frontEnd.bridgeMethods());
  frontEnd.editor().openDocument({sixtyLayerScreen(), std::nullopt, nullptr, false, "Bench"});

  const std::string token = mcp_http::generateToken();
  mcp_http::Listener listener;
  mcp_http::ListenerOptions options;
  // Setting the first and last ports to the same value limits the listener to the port found
  // above.
  options.firstPort = options.lastPort = freePort();
  options.token = token;
  // Each MCP call is forwarded to the host bridge under the name "mcp".
  options.bridge = [&host](const Value& params) {
    return bridge::request(host.bridge(), host.events(), "mcp", params);
  };
  // Standard output is discarded from here on. All results are written to stderr through out.
  std::fclose(stdout);
  stdout = std::fopen("/dev/null", "w");
  listener.start(options);
  // An empty optional becomes -1, which ends the run below.
  int port = listener.waitForPort().value_or(-1);
  FILE* out = stderr;
  if (port < 0) {
    std::fputs("no port for the endpoint\n", out);
    return 1;
  }
  int exitCode = 0;

  // The loop runs on the main thread. The bench thread sends the requests and runs editor work
  // through postToMain, which this loop carries out.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread bench([&] {
    int serial = 0;
    // Every edit changes the text, cycling through 100 values: a never-seen text
    // each time would measure the text layout cache (4,096 laid-out texts, by
    // design) filling up rather than what the edits keep.
    auto changeScript = [&] {
      // serial % 100 cycles through 'v1' to 'v99' and then 'v0'. The 100th edit, for example,
      // writes 'v0'.
      return "Change('screen/value-10', { content: 'v" + std::to_string(++serial % 100) + "' })";
    };
    const std::string empty = "// nothing to do";
    // Times the full HTTP round trip. A reply without "isError":false is printed and sets the exit
    // code, but its time is still kept. exitCode is read only after the thread is joined.
    auto over = [&](const std::string& script) {
      auto t0 = Clock::now();
      std::string reply = roundTrip(port, editRequest(token, script));
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (reply.find("\"isError\":false") == std::string::npos) {
        std::fprintf(out, "failed: %s\n", reply.c_str());
        exitCode = 1;
      }
      return ms;
    };
    // The runner alone, on the main loop, without HTTP and the bridge.
    auto direct = [&](const std::string& script) {
      std::promise<double> took;
      postToMain([&] {
        auto t0 = Clock::now();
        runner.execute(Value::object({{"input", script}}), [](Value) {});
        took.set_value(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      });
      return took.get_future().get();
    };
    // Ten pairs of untimed edits come first, before any figure is recorded.
    for (int i = 0; i < 10; ++i) over(changeScript()), over(empty);  // warm-up
    std::vector<double> change, nothing, changeDirect, nothingDirect;
    // The four kinds of run are interleaved within each iteration, so any drift during the run
    // affects them alike.
    for (int i = 0; i < 200; ++i) {
      change.push_back(over(changeScript()));
      nothing.push_back(over(empty));
      changeDirect.push_back(direct(changeScript()));
      nothingDirect.push_back(direct(empty));
    }
    Percentiles c = percentiles(change), e = percentiles(nothing);
    Percentiles cd = percentiles(changeDirect), ed = percentiles(nothingDirect);
    std::fprintf(out, "edit_design over HTTP, 200 runs each, one layer of a 60-layer screen\n");
    std::fprintf(out, "%-28s %9s %9s\n", "", "p50 ms", "p99 ms");
    std::fprintf(out, "%-28s %9.2f %9.2f\n", "round trip, change one", c.p50, c.p99);
    std::fprintf(out, "%-28s %9.2f %9.2f\n", "round trip, empty script", e.p50, e.p99);
    std::fprintf(out, "%-28s %9.2f %9.2f\n", "runner alone, change one", cd.p50, cd.p99);
    std::fprintf(out, "%-28s %9.2f %9.2f\n", "runner alone, empty script", ed.p50, ed.p99);
    std::fprintf(out,
                 "ratio change/empty round trip: p50 %.2fx, p99 %.2fx; goal p50 <= 25 ms: %s\n",
                 c.p50 / e.p50, c.p99 / e.p99, c.p50 <= 25 ? "met" : "missed");

    // Memory: the undo history fills in 100 edits and then stays at 100 steps.
    // The heap in use is the figure that tells a leak or an unbounded cache;
    // the resident size is read after handing free pages back, since the
    // allocator keeps freed memory for reuse.
    Memory start = memoryNow();
    // The first 100 edits fill the history. The next 900 show whether memory keeps growing beyond
    // that.
    for (int i = 0; i < 100; ++i) over(changeScript());
    Memory filled = memoryNow();
    for (int i = 0; i < 900; ++i) over(changeScript());
    Memory end = memoryNow();
    std::fprintf(out,
                 "memory: heap in use %.1f MB before, %.1f MB after 100 edits (history full), "
                 "%.1f MB after 1,000 (resident %.1f, %.1f, %.1f MB)\n",
                 start.heapMb, filled.heapMb, end.heapMb, start.residentMb, filled.residentMb,
                 end.residentMb);
    // Growth is allowed up to the history's own size, or 1 MB when that is smaller. With a history
    // of 0.4 MB, for example, up to 1.0 MB of growth still passes.
    double grew = end.heapMb - filled.heapMb, history = filled.heapMb - start.heapMb;
    std::fprintf(
        out, "heap growth after the history was full: %.1f MB (the history's own: %.1f MB): %s\n",
        grew, history, grew <= std::max(1.0, history) ? "ok" : "GREW");

    // Reading and placing on a large document, against the empty script there.
    postToMain([&] {
      // Opening the document is posted to the main loop, like all other editor work in this
      // thread.
      frontEnd.editor().openDocument({fiveThousandLayers(), std::nullopt, nullptr, false, "Large"});
    });
    direct(empty);  // the open has run once this returns
    const std::string outline = "Print(Outline(document, 99).length)";
    const std::string space = "Print(FindEmptySpace({ width: 390, height: 844, padding: 80 }).x)";
    const std::string add200 =
        "const s = Add(document, { type: 'frame', name: 'More', x: 0, y: 3000, width: 390, "
        "layout: 'vertical' });\n"
        "for (let i = 0; i < 200; i++) Add(s, { type: 'text', name: 'Row ' + i, content: 'Row' })";
    // Three untimed rounds of each read-only script come first, before the timed runs.
    for (int i = 0; i < 3; ++i) direct(empty), direct(outline), direct(space);  // warm-up
    std::vector<double> largeEmpty, outlines, spaces, adds;
    for (int i = 0; i < 20; ++i) {
      largeEmpty.push_back(direct(empty));
      outlines.push_back(direct(outline));
      spaces.push_back(direct(space));
    }
    // Each Add run adds 201 layers to the document and keeps them, so the document is 2,010 layers
    // larger after the ten runs.
    for (int i = 0; i < 10; ++i) adds.push_back(direct(add200));
    Percentiles le = percentiles(largeEmpty), lo = percentiles(outlines);
    Percentiles ls = percentiles(spaces), la = percentiles(adds);
    std::fprintf(out, "runner alone on 5,000 layers (50 screens), 20 runs (Add: 10)\n");
    std::fprintf(out, "%-28s %9s %9s %9s\n", "", "p50 ms", "p99 ms", "x empty");
    // The empty script is the base that the other rows are divided by, so its own ratio is 1 by
    // definition.
    std::fprintf(out, "%-28s %9.2f %9.2f %9.2f\n", "empty script", le.p50, le.p99, 1.0);
    std::fprintf(out, "%-28s %9.2f %9.2f %9.2f\n", "Outline of everything", lo.p50, lo.p99,
                 lo.p50 / le.p50);
    std::fprintf(out, "%-28s %9.2f %9.2f %9.2f\n", "FindEmptySpace", ls.p50, ls.p99,
                 ls.p50 / le.p50);
    std::fprintf(out, "%-28s %9.2f %9.2f %9.2f\n", "Add of 200 layers", la.p50, la.p99,
                 la.p50 / le.p50);

    // The quit is posted so that it runs on the loop's own thread. After it, g_main_loop_run
    // returns and main() joins the bench thread.
    postToMain([loop] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  bench.join();
  g_main_loop_unref(loop);
  // Tears down after the loop has stopped: first the bridge, then the listener, then the temporary
  // folders.
  bridge::shutDown(host.bridge());
  listener.stop();
  std::filesystem::remove_all(dir);
  return exitCode;
}
