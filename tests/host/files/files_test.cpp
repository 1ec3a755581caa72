/*
 * Tests the file commands that files::addCommands adds to a Host, and the free helpers for dropped
 * files, local file serving, watch filtering and watching. FileCommands builds a Host whose
 * folders all lie in a TempDir and invokes commands synchronously. The Watching fixture joins a
 * Watches set to an EventBus and collects "fs-changed" keys while the main loop is pumped;
 * watchPaths reports a change only after a quiet spell following a burst. Small helpers write,
 * read and time-stamp files.
 */
#include "host/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/host.h"
#include "host/host_test_support.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void setModified(const std::string& path, std::int64_t ms) {
  struct timespec times[2];
  // Sets both access and modification time from milliseconds since the epoch: 1700000000123 gives
  // 1700000000 s and 123000000 ns.
  times[0].tv_sec = times[1].tv_sec = ms / 1000;
  times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
  // A flags value of 0 follows symbolic links.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileCommands : public ::testing::Test {
 protected:
  FileCommands() {
    // Points every host folder into the temporary folder.
    HostFolders f;
    f.home = dir / ".vexa";
    f.appData = dir / ".config/dev.vexa.app";
    f.resources = dir.path();
    f.marker = dir / ".vexa";
    host = std::make_unique<Host>(f);
    files::addCommands(*host);
  }
  Reply call(const std::string& name, Value args) {
    // invoke runs the command on this thread and returns its Reply.
    return host->commands().invoke(name, Request(std::move(args)));
  }
  // Declared before host, so host is destroyed first, before the folder is removed.
  TempDir dir;
  std::unique_ptr<Host> host;
};

TEST_F(FileCommands, ReadingNeverFailsLoudlyExceptReadBytes) {
  writeFile(dir / "a.json", "{\"x\":1}");
  // remember true records the file's folder, which last_dir then returns.
  Reply file = call("read_file", Value::object({{"path", dir / "a.json"}, {"remember", true}}));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file.result()["content"].asString(), "{\"x\":1}");
  EXPECT_EQ(call("last_dir", Value::object({})).result().asString(), dir.path());
  // Missing files give a null result from read_file, read_base64 and file_mtime rather than a
  // failure.
  EXPECT_TRUE(call("read_file", Value::object({{"path", dir / "none.json"}})).result().isNull());
  EXPECT_TRUE(call("read_base64", Value::object({{"path", dir / "none.json"}})).result().isNull());
  EXPECT_EQ(call("read_base64", Value::object({{"path", dir / "a.json"}})).result().asString(),
            "eyJ4IjoxfQ==");
  Reply bytes = call("read_bytes", Value::object({{"path", dir / "a.json"}}));
  ASSERT_TRUE(bytes.isBytes());
  EXPECT_EQ(bytes.data(), "{\"x\":1}");
  Reply missing = call("read_bytes", Value::object({{"path", dir / "none.json"}}));
  ASSERT_FALSE(missing.ok());
  // read_bytes alone fails on a missing file, with the system's error text.
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_TRUE(call("file_mtime", Value::object({{"path", dir / "none.json"}})).result().isNull());
  EXPECT_TRUE(call("file_mtime", Value::object({{"path", dir / "a.json"}})).result().isNumber());
  EXPECT_TRUE(call("is_dir", Value::object({{"path", dir.path()}})).result().asBool());
  // The true fallback makes the check fail if the result were not a boolean at all.
  EXPECT_FALSE(call("is_dir", Value::object({{"path", dir / "a.json"}})).result().asBool(true));
}

TEST_F(FileCommands, WritersCreateFoldersAndReplaceWhole) {
  std::string nested = dir / "new/deeper/file.txt";
  Reply text = call("write_text",
                    Value::object({{"path", nested}, {"content", "héllo"}, {"remember", true}}));
  ASSERT_TRUE(text.ok()) << text.error();
  // write_text answers with the written path after creating the missing folders.
  EXPECT_EQ(text.result().asString(), nested);
  EXPECT_EQ(readFile(nested), "héllo");
  // remember records the new file's own folder, not the top of the test folder.
  EXPECT_EQ(call("last_dir", Value::object({})).result().asString(), dir / "new/deeper");
  ASSERT_TRUE(call("write_text", Value::object({{"path", nested}, {"content", "x"}})).ok());
  EXPECT_EQ(readFile(nested), "x");

  ASSERT_TRUE(
      call("write_base64", Value::object({{"path", dir / "b.bin"}, {"base64", "AAEC"}})).ok());
  EXPECT_EQ(readFile(dir / "b.bin"), std::string("\0\1\2", 3));
  Reply bad = call("write_base64", Value::object({{"path", dir / "c.bin"}, {"base64", "AA*C"}}));
  ASSERT_FALSE(bad.ok());
  // '*' is byte 42 at offset 2; the failed decode leaves no file behind.
  EXPECT_EQ(bad.error(), "Invalid byte 42, offset 2.");
  EXPECT_FALSE(fs::exists(dir / "c.bin"));
  // Three characters are refused as a bad length before any write.
  EXPECT_EQ(
      call("write_base64", Value::object({{"path", dir / "c.bin"}, {"base64", "AAE"}})).error(),
      "Invalid input length");
  // No temporary file is left beside the written ones.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(FileCommands, WriteBytesTakesAPercentEncodedPathHeader) {
  std::string target = dir / "a folder/é.png";
  std::string header;
  // Percent-encodes spaces and bytes of 0x80 and above as uppercase %XX, so a space becomes %20
  // and each UTF-8 byte of é is encoded alone.
  for (unsigned char c : target) {
    if (c == ' ' || c >= 0x80) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      header += buf;
    } else {
      header.push_back(static_cast<char>(c));
    }
  }
  Reply r = host->commands().invoke("write_bytes", Request::bytes("PNGDATA", {{"path", header}}));
  ASSERT_TRUE(r.ok()) << r.error();
  // write_bytes decodes the header back to the real path and answers with it.
  EXPECT_EQ(r.result().asString(), target);
  EXPECT_EQ(readFile(target), "PNGDATA");
  EXPECT_EQ(host->commands().invoke("write_bytes", Request::bytes("x", {})).error(),
            "write_bytes needs a path header");
  // A header holding a newline is refused with the same text as a missing one.
  EXPECT_EQ(host->commands().invoke("write_bytes", Request::bytes("x", {{"path", "a\nb"}})).error(),
            "write_bytes needs a path header");
  EXPECT_EQ(
      host->commands()
          .invoke("write_bytes", Request::bytes("x", {{"path", dir / "%FF.bin"}}))
          .error(),
      "invalid utf-8 sequence of 1 bytes from index " + std::to_string(dir.path().size() + 1));
}

TEST_F(FileCommands, RenameRefusesToReplaceAnotherFile) {
  writeFile(dir / "a.vexa", "a");
  writeFile(dir / "b.vexa", "b");
  Reply clash =
      call("rename_file", Value::object({{"from", dir / "a.vexa"}, {"to", dir / "b.vexa"}}));
  ASSERT_FALSE(clash.ok());
  // Renaming onto a different existing file is refused and both files stay.
  EXPECT_EQ(clash.error(), "a file named b.vexa is already in that folder");
  ASSERT_TRUE(
      call("rename_file", Value::object({{"from", dir / "a.vexa"}, {"to", dir / "c.vexa"}})).ok());
  EXPECT_EQ(readFile(dir / "c.vexa"), "a");
  // The same file under its own name goes ahead.
  EXPECT_TRUE(
      call("rename_file", Value::object({{"from", dir / "c.vexa"}, {"to", dir / "c.vexa"}})).ok());
  EXPECT_EQ(call("rename_file", Value::object({{"from", dir / "none"}, {"to", dir / "d"}})).error(),
            "No such file or directory");
}

// Uses call, so the answer arrives through the main loop and is awaited by pumping.
TEST_F(FileCommands, ChooseFolderIsUnsupported) {
  std::optional<Reply> reply;
  host->commands().call("choose_folder", Request(Value::object({{"title", "Pick"}})),
                        [&](Reply r) { reply = std::move(r); });
  ASSERT_TRUE(test::pumpUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->error(), "UNSUPPORTED");
}

TEST(FindDropped, LooksBesideRecentFilesThenInFoldersAndOneLevelDown) {
  TempDir dir;
  fs::create_directories(dir / "docs/sub");
  fs::create_directories(dir / "recent");
  writeFile(dir / "docs/sub/design.vexa", "12345");
  setModified(dir / "docs/sub/design.vexa", 1700000000000);
  // Fields in order: name, size, modified time in ms, and recently used files whose folders are
  // searched first.
  files::DroppedFile dropped{"design.vexa", 5, 1700000001999, {dir / "recent/other.vexa"}};
  // The match lies in docs/sub, one level below the given folder; 1999 ms apart still counts as
  // the same time.
  EXPECT_EQ(files::findDropped(dropped, {dir / "docs"}), dir / "docs/sub/design.vexa");
  dropped.modifiedMs = 1700000002000;  // 2000 ms apart: not the same file
  EXPECT_FALSE(files::findDropped(dropped, {dir / "docs"}));
  dropped.modifiedMs = 1700000000000;
  dropped.size = 6;
  EXPECT_FALSE(files::findDropped(dropped, {dir / "docs"}));
  dropped.size = 5;
  dropped.name = "sub/design.vexa";
  // A name with a folder part is not matched against the nested file.
  EXPECT_FALSE(files::findDropped(dropped, {dir / "docs"}));
  // Beside a recent file first.
  writeFile(dir / "recent/design.vexa", "12345");
  setModified(dir / "recent/design.vexa", 1700000000000);
  dropped.name = "design.vexa";
  // With a match beside the recent file, that one wins over the one in docs.
  EXPECT_EQ(files::findDropped(dropped, {dir / "docs"}), dir / "recent/design.vexa");
}

TEST(LocalScheme, ServesFilesWithTheirTypes) {
  TempDir dir;
  writeFile(dir / "Photo.PNG", "png");
  auto ok = files::answerLocalFile(dir / "Photo.PNG");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "png");
  std::vector<std::pair<std::string, std::string>> headers{{"Access-Control-Allow-Origin", "*"},
                                                           {"Content-Type", "image/png"}};
  // Type comes from the extension regardless of case, after the CORS header.
  EXPECT_EQ(ok.headers, headers);
  writeFile(dir / "a b.woff2", "font");
  // %20 in the path is decoded to the space in the real name.
  auto encoded = files::answerLocalFile(dir / "a%20b.woff2");
  EXPECT_EQ(encoded.status, 200);
  EXPECT_EQ(encoded.headers[1].second, "font/woff2");
  auto missing = files::answerLocalFile(dir / "none.png");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.headers.empty());
  // Content type works on a drive-style path too; no extension gives application/octet-stream.
  EXPECT_EQ(files::localFileContentType("/C:/x/y.JPEG"), "image/jpeg");
  EXPECT_EQ(files::localFileContentType("/x/readme"), "application/octet-stream");
}

TEST(WatchFilter, GitInternalsAndLocksDoNotCount) {
  // Git objects, logs, lock files and FETCH_HEAD do not count, with either slash; .git/HEAD and
  // ordinary files do.
  EXPECT_FALSE(files::folderChangeCounts("/repo/.git/objects/ab/cdef"));
  EXPECT_FALSE(files::folderChangeCounts("C:\\repo\\.git\\logs\\HEAD"));
  EXPECT_FALSE(files::folderChangeCounts("/repo/.git/index.lock"));
  EXPECT_FALSE(files::folderChangeCounts("/repo/.git/FETCH_HEAD"));
  EXPECT_TRUE(files::folderChangeCounts("/repo/.git/HEAD"));
  EXPECT_TRUE(files::folderChangeCounts("/repo/src/app.tsx"));
  EXPECT_TRUE(files::folderChangeCounts(".lck"));
}

class Watching : public ::testing::Test {
 protected:
  Watching() {
    bus.listen("fs-changed", [this](const Value& key) { keys.push_back(key.asString()); });
  }
  ~Watching() override {
    // The destructor body runs before any member is destroyed, so the watches end under their lock
    // while the bus and folder still exist.
    std::lock_guard guard(watches.lock);
    watches.byKey.clear();
  }
  TempDir dir;
  EventBus bus;
  Watches watches;
  std::vector<std::string> keys;
};

TEST_F(Watching, ABurstOfSavesGivesOneEventAfterTheQuiet) {
  fs::create_directories(dir / "code/src");
  // The true flag watches the folder tree; a false result means the watch started.
  ASSERT_FALSE(files::watchPaths(watches, bus, "code-folder", {dir / "code"}, true));
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) {
    writeFile(dir / "code/src/app.ts", "v" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  auto lastSave = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::pumpUntil([&] { return !keys.empty(); }, 5000));
  auto gap = std::chrono::steady_clock::now() - lastSave;
  // The single event comes at least 250 ms after the last save, yet the whole burst ends within 4
  // s.
  EXPECT_GE(gap, std::chrono::milliseconds(250));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
  // A never-true condition simply pumps for 700 ms, letting any further event arrive.
  test::pumpUntil([] { return false; }, 700);
  EXPECT_EQ(keys, std::vector<std::string>{"code-folder"});

  // Git internals under the tree are not changes.
  keys.clear();
  fs::create_directories(dir / "code/.git/objects/ab");
  test::pumpUntil([] { return false; }, 700);  // the new folders themselves count once
  keys.clear();
  writeFile(dir / "code/.git/objects/ab/cd", "blob");
  test::pumpUntil([] { return false; }, 800);
  // Writes under .git/objects raise no event.
  EXPECT_TRUE(keys.empty());
}

TEST_F(Watching, FileModeCountsOnlyTheWatchedFilesAndEndsOnEmptyList) {
  writeFile(dir / "doc.vexa", "1");
  writeFile(dir / "other.txt", "1");
  // The false flag watches only the listed files.
  ASSERT_FALSE(files::watchPaths(watches, bus, "open-file", {dir / "doc.vexa"}, false));
  writeFile(dir / "other.txt", "2");
  test::pumpUntil([] { return false; }, 700);
  // A change to a neighbour in the same folder is ignored.
  EXPECT_TRUE(keys.empty());
  writeFile(dir / "doc.vexa", "2");
  ASSERT_TRUE(test::pumpUntil([&] { return !keys.empty(); }, 3000));
  EXPECT_EQ(keys[0], "open-file");
  // An atomic save (a rename over the file) counts too.
  keys.clear();
  writeFile(dir / ".doc.vexa.tmp", "3");
  fs::rename(dir / ".doc.vexa.tmp", dir / "doc.vexa");
  ASSERT_TRUE(test::pumpUntil([&] { return !keys.empty(); }, 3000));
  // An empty list ends the watch.
  ASSERT_FALSE(files::watchPaths(watches, bus, "open-file", {}, false));
  // Passing no paths removes the key from byKey entirely.
  EXPECT_TRUE(watches.byKey.empty());
  keys.clear();
  writeFile(dir / "doc.vexa", "4");
  test::pumpUntil([] { return false; }, 700);
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace vexa
