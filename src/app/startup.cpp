#include "app/startup.h"

#include <glib-unix.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "base/number_text.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/history/history.h"
#include "editor/review/review.h"
#include "editor/script/script.h"
#include "editor/shell/front_end.h"
#include "editor/workspace/workspace.h"
#include "host/bridge/bridge.h"
#include "host/files/files.h"
#include "host/host.h"
#include "host/mcp_http/mcp_http.h"
#include "host/platform/platform.h"
#include "host/stores/guide/guide.h"
#include "host/stores/history/history.h"
#include "ui/ui.h"

namespace vexa {

namespace {

constexpr std::size_t kContextStack = 8u << 20;

// What the application knows about itself before anything runs: its identity
// and where its files are.
struct AppContext {
  HostFolders folders;
};

void* buildContext(void* out) {
  static_cast<AppContext*>(out)->folders = HostFolders::detect();
  return nullptr;
}

// The context is built on a thread with a large stack, as the start of the
// program has always done; failing to make one ends the start.
bool buildContextOnLargeStack(AppContext& context) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool ok = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
            pthread_create(&thread, &attr, buildContext, &context) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

std::string userAgent() {
  return std::string("Vexa/") + kAppVersion + " (" + platform::name() + ")";
}

void console(const std::string& line) {
  std::fprintf(stderr, "[vexa] %s\n", line.c_str());
}

struct ExitRequest {
  int code = 0;
  bool restart = false;
};

[[noreturn]] void restartProcess(const std::string& exe, const char* argv0,
                                 const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(argv0));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(exe.empty() ? argv0 : exe.c_str(), argv.data());
  std::perror("[vexa] restart failed");
  std::_Exit(1);
}

}  // namespace

int runEditor(EditorMode mode, const char* argv0, const std::vector<std::string>& fileArgs,
              const std::vector<std::string>& allArgs) {
  // Error reports come first so that they cover the rest of the start.
  HostFolders early = HostFolders::detect();
  std::optional<ErrorReports> reports;
  if (!ErrorReports::switchedOff(early.marker)) reports.emplace(early);

  AppContext context;
  if (!buildContextOnLargeStack(context)) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return 1;
  }

  if (mode == EditorMode::Window && !displayAvailable()) {
    console("no display found; running without a window");
    mode = EditorMode::Headless;
  }

  // One editor per user: a later launch hands its arguments over and ends.
  SingleInstance instance(context.folders.home);
  if (!instance.isFirst()) {
    std::vector<std::string> handed{argv0};
    handed.insert(handed.end(), allArgs.begin(), allArgs.end());
    if (instance.handOver(handed)) return 0;
    console("another Vexa is running but did not answer");
    return 1;
  }

  std::unique_ptr<Host> host;
  try {
    claimMainThread();
    host = std::make_unique<Host>(context.folders);
  } catch (const std::exception&) {
    std::fputs("error while building Vexa\n", stderr);
    return 1;
  }
  bridge::addCommands(host->commands(), host->bridge());
  files::addCommands(*host);
  guide::addCommands(host->commands(), context.folders.resources);
  history::addCommands(host->commands(), context.folders.appData);
  FrontEnd frontEnd(host->commands(), host->events(), userAgent());
  // The workspace tools answer from the first bridge request on.
  workspace::WorkspaceTools workspaceTools(frontEnd.editor(), host->commands());
  workspaceTools.setPlatform(platform::name());
  workspaceTools.registerWith(frontEnd.bridgeMethods());
  // Versions of every save, reload and agent's edits, in the host's store.
  versions::DocumentHistory documentHistory(frontEnd.editor(), host->commands(),
                                            frontEnd.designCodec().files(), mainLoopTimers(),
                                            versions::commandStore(host->commands()));
  frontEnd.setHistory(&documentHistory);
  documentHistory.followAgents(frontEnd.bridgeMethods().agentVersions());
  // edit_design: agents' scripts, one at a time, against the open documents.
  script::RunnerOptions runnerOptions;
  runnerOptions.assets = &frontEnd.designCodec().files().assets();
  // Every committed run is kept for the person to review.
  review::AgentReview agentReview(frontEnd.editor());
  runnerOptions.recorder = &agentReview;
  auto designFiles = script::hostDesignFiles(host->commands(), frontEnd.designCodec());
  runnerOptions.designFiles = designFiles.get();
  if (const char* limit = std::getenv("VEXA_SCRIPT_TIME_LIMIT")) {
    std::optional<double> seconds = numberFromText(limit);
    if (seconds && *seconds > 0) runnerOptions.timeLimitSeconds = *seconds;
  }
  script::ScriptRunner scripts(frontEnd.editor(), runnerOptions);
  scripts.registerWith(frontEnd.bridgeMethods());

  ExitRequest exit;
  WindowHooks window;
  host->setExitHandler([&](int code, bool restart) {
    exit = {code, restart};
    if (window.stopLoop) window.stopLoop();
  });
  // The run loop is asked to exit by the system (SIGTERM, SIGINT): held back
  // while there are unsaved changes, like every other way of quitting.
  struct StopSignals {
    Host* host;
    bool headless;
  } stops{host.get(), mode != EditorMode::Window};
  auto onSignal = +[](gpointer data) -> gboolean {
    auto* stop = static_cast<StopSignals*>(data);
    stop->host->stopSignal(stop->headless);
    return G_SOURCE_CONTINUE;
  };
  guint term = g_unix_signal_add(SIGTERM, onSignal, &stops);
  guint intr = g_unix_signal_add(SIGINT, onSignal, &stops);

  // Setup, before the loop runs.
  std::thread(platform::warmProgramSearchPath).detach();
  std::unique_ptr<mcp_http::Listener> mcp = mcp_http::startEndpoint(*host);
  if (const char* open = std::getenv("VEXA_OPEN")) {
    host->openFile(open);
  } else if (auto file = fileArgument(fileArgs)) {
    host->openFile(*file);
  }
  instance.listen([&host, &window](std::vector<std::string> args) {
    if (window.raise) window.raise();
    if (!args.empty()) args.erase(args.begin());  // the program name
    if (auto file = fileArgument(args)) host->openFile(*file);
  });

  if (mode == EditorMode::Window) {
    runWindow(
        *host, frontEnd, [&] { frontEnd.start(); }, window, &documentHistory, &agentReview);
  } else {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    window.stopLoop = [loop] { g_main_loop_quit(loop); };
    postToMain([&] { frontEnd.start(); });
    console("running without a window");
    g_main_loop_run(loop);
    window.stopLoop = nullptr;
    g_main_loop_unref(loop);
  }

  g_source_remove(term);
  g_source_remove(intr);
  // Waiting MCP requests end now rather than at their time-out, and no
  // connection outlives the host it asks.
  bridge::shutDown(host->bridge());
  mcp->stop();
  if (exit.restart) {
    // The lock's descriptor closes on exec, so the new process can take it.
    restartProcess(host->folders().exe, argv0, allArgs);
  }
  // The front end goes before the host it calls, the host before the instance lock.
  return exit.code;
}

}  // namespace vexa
