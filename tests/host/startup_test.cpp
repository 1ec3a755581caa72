/*
 * Tests the host's start-up and shutdown paths inside a throwaway folder. It covers reading a file
 * the app was asked to open, picking one from the command line, handing it to the front end,
 * remembering its folder in prefs, the quit flow driven by the dirty flag, the rotating log, and
 * the error-report switch together with app_info. Each test makes its own TempDir, and each Host
 * is built from foldersIn so every path it touches stays inside that folder. Where events may be
 * delivered later, pump is called before they are counted.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "host/host.h"
#include "host_test_support.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::pump;
using test::TempDir;

// Writes the bytes as given; the stream closes at the end of the statement, so the file is
// complete before the next line reads it.
void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Points every host folder into dir; home and marker share the same .vexa folder and resources is
// dir itself, so the marker file written in the error-report test lands under dir/.vexa.
HostFolders foldersIn(const TempDir& dir) {
  HostFolders f;
  f.home = dir / ".vexa";
  f.appData = dir / ".config/dev.vexa.app";
  f.resources = dir.path();
  f.marker = dir / ".vexa";
  f.exe = dir / "vexa";
  return f;
}

// A .vexa design, with its extension matched without case, comes back base64 encoded ("hi" in
// b.VEXA becomes "aGk="), and JSON comes back as is. Text that is not UTF-8, a folder or a missing
// path gives no file at all.
TEST(OpenedFile, ContentDependsOnTheExtensionWithoutCase) {
  TempDir dir;
  writeFile(dir / "a.vexa", std::string("PK\x03\x04\xff", 5));
  writeFile(dir / "b.VEXA", "hi");
  writeFile(dir / "c.fig", "binary\xff");
  writeFile(dir / "d.json", "{\"x\":1}");
  writeFile(dir / "e.txt", "bad \xff utf8");
  fs::create_directory(dir / "f.fig");

  struct Case {
    std::string path;
    std::optional<std::string> content;
  } cases[] = {
      {dir / "a.vexa", "UEsDBP8="},         {dir / "b.VEXA", "aGk="},      {dir / "c.fig", ""},
      {dir / "d.json", "{\"x\":1}"},        {dir / "e.txt", std::nullopt},  // not UTF-8
      {dir / "f.fig", std::nullopt},                                        // not a regular file
      {dir / "missing.vexa", std::nullopt},
  };
  for (const auto& c : cases) {
    auto file = readOpenedFile(c.path);
    ASSERT_EQ(file.has_value(), c.content.has_value()) << c.path;
    if (file) {
      EXPECT_EQ(file->content, *c.content) << c.path;
      // toValue carries exactly the path and the same content string; the two are compared through
      // their JSON form.
      EXPECT_EQ(toJson(file->toValue()),
                toJson(Value::object({{"path", c.path}, {"content", *c.content}})));
    }
  }
}

// Forking a child that exits at once and reaping it with waitpid yields a process id that no
// longer runs, so temporary files named with it look like writes whose process was killed.
TEST(OpenedFile, OpeningADesignRemovesWhatItsKilledWritesLeft) {
  TempDir dir;
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  writeFile(dir / "a.vexa", "bytes");
  writeFile(dir / (".a.vexa.tmp-" + gone + "-7"), "half");
  writeFile(dir / (".other.vexa.tmp-" + gone + "-7"), "half");
  // Opening a.vexa removes only the temporaries whose name is built from a.vexa itself.
  ASSERT_TRUE(readOpenedFile(dir / "a.vexa"));
  EXPECT_FALSE(std::filesystem::exists(dir / (".a.vexa.tmp-" + gone + "-7")));
  // Another file's leftovers wait for a write into the folder.
  EXPECT_TRUE(std::filesystem::exists(dir / (".other.vexa.tmp-" + gone + "-7")));
}

// Only lower-case .fig and .vexa count: x.VEXA is passed over and the first match, a.fig, wins
// even though b.vexa follows; no match or no arguments gives nullopt.
TEST(OpenedFile, CommandLinePicksTheFirstDesignArgumentWithExactCase) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(fileArgument(Args{"--flag", "x.VEXA", "a.fig", "b.vexa"}), "a.fig");
  EXPECT_EQ(fileArgument(Args{"x.VEXA", "y.Fig"}), std::nullopt);
  EXPECT_EQ(fileArgument(Args{}), std::nullopt);
}

// Until the front end has taken a file, openFile keeps a single pending file instead of sending
// file:opened; a later readable file replaces it and an unreadable one leaves it unchanged.
TEST(HostStart, PendingFileIsHandedOverExactlyOnce) {
  claimMainThread();
  TempDir dir;
  writeFile(dir / "one.vexa", "1");
  writeFile(dir / "two.vexa", "2");
  Host host(foldersIn(dir));
  int events = 0;
  host.events().listen("file:opened", [&](const Value&) { ++events; });

  host.openFile(dir / "one.vexa");
  host.openFile(dir / "two.vexa");   // replaces the first
  host.openFile(dir / "gone.vexa");  // unreadable: nothing happens
  pump();
  EXPECT_EQ(events, 0);
  // take_pending_file returns the pending file as path plus base64 content ("2" becomes "Mg=="),
  // then empties it, so a second call gives null.
  Reply first = host.commands().invoke("take_pending_file");
  EXPECT_EQ(first.result()["path"].asString(), dir / "two.vexa");
  EXPECT_EQ(first.result()["content"].asString(), "Mg==");
  EXPECT_TRUE(host.commands().invoke("take_pending_file").result().isNull());

  // Once the front end is ready, files arrive as events.
  host.openFile(dir / "one.vexa");
  // Once take_pending_file has been called, openFile emits file:opened instead of storing a
  // pending file, so nothing is left waiting to be taken.
  pump();
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(host.commands().invoke("take_pending_file").result().isNull());
}

// openFile writes the opened file's parent folder as lastDir, replacing the old value while other
// keys such as theme keep their place and order.
TEST(HostStart, OpeningRemembersTheFolderInPrefs) {
  claimMainThread();
  TempDir dir;
  fs::create_directories(dir / "designs");
  writeFile(dir / "designs/a.vexa", "1");
  HostFolders folders = foldersIn(dir);
  fs::create_directories(folders.appData);
  writeFile(folders.appData + "/prefs.json", R"({"theme":"dark","lastDir":"/old"})");
  Host host(folders);
  host.openFile(dir / "designs/a.vexa");
  auto prefs = files::read(folders.appData + "/prefs.json");
  ASSERT_TRUE(prefs.ok());
  EXPECT_EQ(*prefs, "{\"theme\":\"dark\",\"lastDir\":\"" + (dir / "designs") + "\"}");
  EXPECT_EQ(host.prefs().lastDir(), dir / "designs");
}

// Prefs content that is null, an array, a string or not JSON at all is dropped, so
// rememberFolderOf writes an object holding only lastDir, here dir itself as the parent of x.vexa.
TEST(HostStart, PrefsThatAreNotAnObjectStartAfresh) {
  TempDir dir;
  HostFolders folders = foldersIn(dir);
  for (const char* content : {"null", "[1,2]", "not json", "\"text\""}) {
    fs::create_directories(folders.appData);
    writeFile(folders.appData + "/prefs.json", content);
    Prefs prefs(folders.appData);
    prefs.rememberFolderOf(dir / "x.vexa");
    EXPECT_EQ(*files::read(folders.appData + "/prefs.json"), "{\"lastDir\":\"" + dir.path() + "\"}")
        << content;
  }
}

// Each row gives the headless flag, the dirty flag, how many stop signals arrive, and the expected
// exits and quit questions. When clean, the first signal exits; when dirty, it asks instead.
TEST(QuitFlow, StopSignals) {
  claimMainThread();
  struct Case {
    bool headless;
    bool dirty;
    int signals;
    int exits;
    int questions;
  };
  const Case cases[] = {
      {false, false, 1, 1, 0},
      {true, false, 1, 1, 0},
      {false, true, 1, 0, 1},
      {true, true, 1, 0, 1},
      // With a window the question stays the person's however often the system asks.
      {false, true, 3, 0, 3},
      // Headless, a second stop ends the process without saving.
      {true, true, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "headless " << c.headless << " dirty " << c.dirty << " signals " << c.signals);
    TempDir dir;
    Host host(foldersIn(dir));
    int exits = 0, questions = 0;
    host.setExitHandler([&](int code, bool restart) {
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(restart);
      ++exits;
    });
    host.events().listen("app:quit-requested", [&](const Value&) { ++questions; });
    host.commands().invoke("set_dirty", Request(Value::object({{"dirty", c.dirty}})));
    // The loop stops once the exit handler has run, so the headless dirty row sends its second
    // signal only after the first asked, and that second one exits.
    for (int i = 0; i < c.signals && exits == 0; ++i) host.stopSignal(c.headless);
    pump();
    EXPECT_EQ(exits, c.exits);
    EXPECT_EQ(questions, c.questions);
  }
}

// When clean, none of the three close paths is held back, and only one exit reaches the handler.
// When dirty, window close, plain exit and the quit menu each emit app:quit-requested with a null
// payload instead of exiting.
TEST(QuitFlow, FollowsTheDirtyFlag) {
  claimMainThread();
  TempDir dir;
  Host host(foldersIn(dir));
  std::vector<int> exits;
  host.setExitHandler([&](int code, bool) { exits.push_back(code); });
  int requests = 0;
  host.events().listen("app:quit-requested", [&](const Value& v) {
    EXPECT_TRUE(v.isNull());
    ++requests;
  });

  EXPECT_TRUE(host.requestWindowClose());
  EXPECT_TRUE(host.requestExit(false));
  host.quitMenuItem();
  EXPECT_EQ(exits, std::vector<int>{0});

  host.commands().invoke("set_dirty", Request(Value::object({{"dirty", true}})));
  EXPECT_FALSE(host.requestWindowClose());
  EXPECT_FALSE(host.requestWindowClose());
  EXPECT_FALSE(host.requestExit(false));
  EXPECT_TRUE(host.requestExit(true));  // a restart is never held back
  host.quitMenuItem();
  pump();
  // The two window closes, requestExit(false) and quitMenuItem make four; requestExit(true) asks
  // nothing.
  EXPECT_EQ(requests, 4);  // once per attempt
  EXPECT_EQ(exits.size(), 1u);

  // quit_confirmed answers the question: it exits with code 0 and clears the dirty flag.
  host.commands().invoke("quit_confirmed");
  EXPECT_EQ(exits, (std::vector<int>{0, 0}));
  EXPECT_FALSE(host.state().dirty.get());

  // A restart goes ahead even with unsaved changes, and says it is a restart.
  bool restarted = false;
  host.setExitHandler([&](int code, bool restart) { restarted = restart && code == 0; });
  host.commands().invoke("set_dirty", Request(Value::object({{"dirty", true}})));
  // restart_app calls the exit handler with restart true and code 0 even while dirty.
  host.commands().invoke("restart_app");
  EXPECT_TRUE(restarted);
}

// The limit is strict. A log of exactly 1000000 bytes keeps growing, while one of 1000001 bytes is
// moved whole to vexa.log.old and the new line starts a fresh vexa.log.
TEST(HostLog, RotatesAboveOneMillionBytes) {
  TempDir dir;
  HostLog log(dir.path());
  for (std::uintmax_t size : {std::uintmax_t{1000000}, std::uintmax_t{1000001}}) {
    // Removing the old file each round means exists() reports only this round's rotation.
    fs::remove(dir / "vexa.log.old");
    writeFile(dir / "vexa.log", std::string(size, 'x'));
    log.line("next");
    bool rotated = fs::exists(dir / "vexa.log.old");
    EXPECT_EQ(rotated, size > 1000000) << size;
    if (rotated) {
      EXPECT_EQ(fs::file_size(dir / "vexa.log.old"), size);
      EXPECT_LT(fs::file_size(dir / "vexa.log"), 100u);
    }
  }
}

// Each written line is a leading number, a space and the text, with newlines turned into spaces
// and the text cut by characters, not bytes.
TEST(HostLog, LinesAreFlatAndCutAt2000Characters) {
  TempDir dir;
  HostLog log(dir / "home");  // created on first use
  std::string longLine;
  // 5000 two-byte characters make 10000 bytes, so a cut counted in bytes would give a different
  // size than the one checked below.
  for (int i = 0; i < 5000; ++i) longLine += "é";
  log.line(longLine);
  log.line("one\ntwo\nthree");
  std::string text = *files::read(dir / "home/vexa.log");
  std::size_t firstEnd = text.find('\n');
  std::string first = text.substr(0, firstEnd);
  std::string second = text.substr(firstEnd + 1);
  std::string body = first.substr(first.find(' ') + 1);
  EXPECT_EQ(body.size(), 4000u);  // 2000 two-byte characters
  EXPECT_EQ(second.substr(second.find(' ') + 1), "one two three\n");
  // The leading field parses as an integer above a fixed bound, showing it is numeric and filled
  // in.
  EXPECT_GT(std::stoll(first.substr(0, first.find(' '))), 1700000000);
}

// read joins vexa.log.old before vexa.log and keeps the last 300 lines. Of 400 lines the first 100
// old ones drop, so the text opens at old 100 and ends at new 199.
TEST(HostLog, ReadKeepsTheLast300LinesOfOldThenNew) {
  TempDir dir;
  std::string old, now;
  for (int i = 0; i < 200; ++i) old += "old " + std::to_string(i) + "\n";
  for (int i = 0; i < 200; ++i) now += "new " + std::to_string(i) + "\n";
  writeFile(dir / "vexa.log.old", old);
  writeFile(dir / "vexa.log", now);
  std::string text = HostLog(dir.path()).read();
  EXPECT_EQ(text.substr(0, text.find('\n')), "old 100");
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "new 199");
  // 299 newlines for 300 lines means the result has no trailing newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 299);
  // A folder holding neither file reads as the empty string.
  EXPECT_EQ(HostLog(dir / "nothing").read(), "");
}

// set_error_reports off creates error-reports-off in the marker folder, which switchedOff and any
// ErrorReports built afterwards see; switching back on deletes it.
TEST(HostCommands, ErrorReportsMarkerAndAppInfo) {
  TempDir dir;
  HostFolders folders = foldersIn(dir);
  Host host(folders);
  EXPECT_FALSE(ErrorReports::switchedOff(folders.marker));
  host.commands().invoke("set_error_reports", Request(Value::object({{"on", false}})));
  EXPECT_TRUE(fs::exists(folders.marker + "/error-reports-off"));
  EXPECT_TRUE(ErrorReports::switchedOff(folders.marker));
  EXPECT_FALSE(ErrorReports(folders).enabled());
  host.commands().invoke("set_error_reports", Request(Value::object({{"on", true}})));
  EXPECT_FALSE(fs::exists(folders.marker + "/error-reports-off"));
  ErrorReports reports(folders);
  EXPECT_EQ(reports.release(), "vexa@0.0.23");
  // capture writes a report file and returns its path, which lies under an error-reports folder
  // and records the production environment.
  std::string report = reports.capture("error", "boom");
  EXPECT_NE(report.find("error-reports"), std::string::npos);
  EXPECT_NE(files::read(report)->find("\"environment\": \"production\""), std::string::npos);

  Value info = host.commands().invoke("app_info").result();
  std::vector<std::string> keys;
  // Keys are compared in the order the object keeps them, so app_info's field order is part of
  // what is checked.
  for (const auto& [k, v] : info.asObject()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"version", "platform", "appData", "appPath", "mcp", "exe"}));
  EXPECT_EQ(info["version"].asString(), "0.0.23");
  EXPECT_EQ(info["platform"].asString(), "linux");
  // mcp stays null until the MCP address is set, and then carries its url and token.
  EXPECT_TRUE(info["mcp"].isNull());
  host.mcp().address.set(McpAddress{"http://127.0.0.1:47821/mcp", "tok"});
  info = host.commands().invoke("app_info").result();
  EXPECT_EQ(toJson(info["mcp"]), R"({"url":"http://127.0.0.1:47821/mcp","token":"tok"})");
}

}  // namespace
}  // namespace vexa
