/*
 * Tests the per-document history store under appData/history/<doc>: the exact rules for document
 * ids and file names, how temporaries are named, and the history_* commands that
 * history::addCommands registers on a Dispatcher. The commands take base64 content and check the
 * document id before the file name, and both before touching disk. Writes go through a temporary,
 * so a reader sees only whole files. The HistoryCommands fixture wires the commands to a fresh
 * TempDir and wraps read and write calls, while one test drives HistoryFolder directly from two
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/files.h"
#include "host/host.h"
#include "host/host_test_support.h"
#include "host/stores/history/history.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Two valid blob names, each blobs/ followed by 64 lower-case hex digits; kBlobB ends in 0 so it
// differs from kBlobA.
const std::string kBlobA = "blobs/" + std::string(64, 'a');
const std::string kBlobB = "blobs/" + std::string(63, 'b') + "0";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The constructor body runs after dir and commands exist, so appData() can name dir/app there;
// nothing is created on disk until a write.
class HistoryCommands : public ::testing::Test {
 protected:
  HistoryCommands() { history::addCommands(commands, appData()); }
  std::string appData() const { return dir / "app"; }
  // Where a name lands on disk is appData/history/<doc>/<name>, so a blob name adds a blobs
  // subfolder.
  std::string fileOf(const std::string& doc, const std::string& name) const {
    return appData() + "/history/" + doc + "/" + name;
  }
  Reply call(const std::string& name, Value args = Value::object({})) {
    return commands.invoke(name, Request(std::move(args)));
  }
  Reply write(const std::string& doc, const std::string& name, const std::string& base64) {
    return call("history_write", Value::object({{"doc", doc}, {"name", name}, {"base64", base64}}));
  }
  Reply read(const std::string& doc, const std::string& name) {
    return call("history_read", Value::object({{"doc", doc}, {"name", name}}));
  }
  TempDir dir;
  Dispatcher commands;
};

// Ids are 8 to 16 digits and lower-case letters, any letter and not just hex. Anything else,
// including empty ids or ones with separators, is rejected with the id echoed in the message.
TEST(HistoryNames, IdsAndFileNamesAreCheckedExactly) {
  struct Case {
    std::string id;
    bool ok;
  } ids[] = {
      {"abcdefgh", true},
      {"0123456789abcdef", true},  // 16 of digits and lower-case
                                   // letters
      {"zzzzzzzz", true},
      {"abcdefg", false},            // 7
      {"0123456789abcdefg", false},  // 17
      {"abcdefgH", false},
      {"abcd-efgh", false},
      {"abcd.efgh", false},
      {"../abcdefgh", false},
      {"abcd/efgh", false},
      {"", false},
  };
  for (const Case& c : ids) {
    auto error = history::checkDocumentId(c.id);
    if (c.ok)
      EXPECT_FALSE(error) << c.id;
    else
      EXPECT_EQ(error.value_or(""), "not a document id: " + c.id);
  }
  // Accepted names are log and view with .xml or .json, plus blobs/ with exactly 64 lower-case hex
  // digits. Other case, other extensions, other folders, extra path parts and traversal all fail.
  struct NameCase {
    std::string name;
    bool ok;
  } names[] = {
      {"log.xml", true},
      {"log.json", true},
      {"view.xml", true},
      {"view.json", true},
      {kBlobA, true},
      {"blobs/" + std::string(64, 'f'), true},
      {"blobs/" + std::string(63, 'a'), false},
      {"blobs/" + std::string(65, 'a'), false},
      {"blobs/" + std::string(63, 'a') + "A", false},  // upper-case hex
      {"blobs/" + std::string(63, 'a') + "g", false},
      {"blobs/../" + std::string(61, 'a'), false},
      {"../log.xml", false},
      {"LOG.XML", false},
      {"log.tmp", false},
      {"other/" + std::string(64, 'a'), false},
      {"blobs/" + std::string(64, 'a') + "/x", false},
      {"/etc/passwd", false},
      {"", false},
  };
  for (const NameCase& c : names) {
    auto error = history::checkFileName(c.name);
    if (c.ok)
      EXPECT_FALSE(error) << c.name;
    else
      EXPECT_EQ(error.value_or(""), "not a history file: " + c.name);
  }
}

// The extension is swapped for .tmp; a blob name has none, so .tmp is appended after all 64
// digits.
TEST(HistoryNames, TemporaryFilesReplaceTheExtension) {
  EXPECT_EQ(history::temporaryFor("/h/d/log.xml"), "/h/d/log.tmp");
  EXPECT_EQ(history::temporaryFor("/h/d/view.json"), "/h/d/view.tmp");
  EXPECT_EQ(history::temporaryFor("/h/d/blobs/" + std::string(64, 'a')),
            "/h/d/blobs/" + std::string(64, 'a') + ".tmp");
}

// Each command reports the bad id even when the name is bad too, and checks the name before
// decoding base64; history_copy checks from before to.
TEST_F(HistoryCommands, EveryCommandChecksTheIdFirstThenTheName) {
  for (const char* command : {"history_read", "history_write"}) {
    Value args = Value::object({{"doc", "Bad"}, {"name", "nope"}, {"base64", ""}});
    EXPECT_EQ(call(command, args).error(), "not a document id: Bad") << command;
    EXPECT_EQ(call(command, args.with("doc", "abcdefgh")).error(), "not a history file: nope")
        << command;
  }
  EXPECT_EQ(call("history_copy", Value::object({{"from", "x"}, {"to", "y"}})).error(),
            "not a document id: x");
  EXPECT_EQ(call("history_copy", Value::object({{"from", "abcdefgh"}, {"to", "y"}})).error(),
            "not a document id: y");
  // Decoding fails at the space after "not", at offset 3 with byte value 32, and the failed call
  // leaves no history folder behind.
  EXPECT_EQ(write("abcdefgh", "log.xml", "not base64!!").error(), "Invalid byte 32, offset 3.");
  EXPECT_FALSE(fs::exists(appData() + "/history"));
}

TEST_F(HistoryCommands, WritesAreWholeAndLeaveNoTemporaryFile) {
  EXPECT_TRUE(read("abcdefgh", "log.xml").result().isNull());  // missing: null, not a failure
  ASSERT_TRUE(write("abcdefgh", "log.xml", "PEhpc3RvcnkvPg==").ok());  // "<History/>"
  EXPECT_EQ(slurp(fileOf("abcdefgh", "log.xml")), "<History/>");
  EXPECT_EQ(read("abcdefgh", "log.xml").result().asString(), "PEhpc3RvcnkvPg==");
  ASSERT_TRUE(write("abcdefgh", kBlobA, "AAEC").ok());
  EXPECT_EQ(slurp(fileOf("abcdefgh", kBlobA)), std::string("\0\1\2", 3));
  // Walking the document folder finds only the blobs folder, the blob and log.xml, so no .tmp
  // survives a write.
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(appData() + "/history/abcdefgh"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{std::string(64, 'a'), "blobs", "log.xml"}));

  // A temporary file an interrupted write left is overwritten by the next write.
  std::ofstream(fileOf("abcdefgh", "log.tmp")) << "half a log";
  // An empty base64 string writes an empty file rather than failing.
  ASSERT_TRUE(write("abcdefgh", "log.xml", "").ok());
  EXPECT_EQ(slurp(fileOf("abcdefgh", "log.xml")), "");
  EXPECT_FALSE(fs::exists(fileOf("abcdefgh", "log.tmp")));
}

// The reader thread counts as torn any read that fails, finds no file, or returns neither whole 1
// MiB content; because writes go through a temporary, none should be.
TEST_F(HistoryCommands, AReaderSeesTheOldOrTheNewFileNeverPartOfOne) {
  history::HistoryFolder store(appData());
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  ASSERT_TRUE(store.write("abcdefgh", "log.xml", a).ok());
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!stop) {
      auto got = store.read("abcdefgh", "log.xml");
      // got is checked twice: the outer result for a failed read, the inner value for a missing
      // file.
      if (!got || !*got || (**got != a && **got != b)) ++torn;
      ++reads;
    }
  });
  // Even i writes b and odd i writes a, so every write changes the content the reader sees.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(store.write("abcdefgh", "log.xml", i % 2 ? a : b).ok());
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

// history_remove checks and deletes names in order, so kBlobA is gone before blobs/x fails, and
// kBlobB, which comes after it, is never reached.
TEST_F(HistoryCommands, RemoveStopsAtTheFirstBadNameKeepingWhatWentBefore) {
  ASSERT_TRUE(write("abcdefgh", kBlobA, "AA==").ok());
  ASSERT_TRUE(write("abcdefgh", kBlobB, "AA==").ok());
  Reply removed = call(
      "history_remove",
      Value::object({{"doc", "abcdefgh"}, {"names", Value::array({kBlobA, "blobs/x", kBlobB})}}));
  EXPECT_EQ(removed.error(), "not a history file: blobs/x");
  EXPECT_FALSE(fs::exists(fileOf("abcdefgh", kBlobA)));
  EXPECT_TRUE(fs::exists(fileOf("abcdefgh", kBlobB)));
  // A missing file is no failure.
  EXPECT_TRUE(call("history_remove",
                   Value::object({{"doc", "abcdefgh"}, {"names", Value::array({kBlobA, kBlobB})}}))
                  .ok());
  EXPECT_FALSE(fs::exists(fileOf("abcdefgh", kBlobB)));
  // The id is checked even when there are no names to remove.
  EXPECT_EQ(
      call("history_remove", Value::object({{"doc", "ABCDEFGH"}, {"names", Value::array({})}}))
          .error(),
      "not a document id: ABCDEFGH");
}

// Copy brings over every source blob, overwriting a target blob of the same name and keeping
// target blobs the source lacks. It copies log.xml and log.json but not view.xml.
TEST_F(HistoryCommands, CopyAddsMissingBlobsOverwritesSameNamesAndTakesTheLogNotTheView) {
  ASSERT_TRUE(write("sourceid", kBlobA, "AQ==").ok());      // 0x01
  ASSERT_TRUE(write("sourceid", kBlobB, "Ag==").ok());      // 0x02
  ASSERT_TRUE(write("sourceid", "log.xml", "eA==").ok());   // "x"
  ASSERT_TRUE(write("sourceid", "log.json", "eQ==").ok());  // "y"
  ASSERT_TRUE(write("sourceid", "view.xml", "dg==").ok());
  const std::string kBlobC = "blobs/" + std::string(64, 'c');
  ASSERT_TRUE(write("targetid", kBlobA, "/w==").ok());  // 0xff, overwritten
  ASSERT_TRUE(write("targetid", kBlobC, "Aw==").ok());  // kept
  ASSERT_TRUE(call("history_copy", Value::object({{"from", "sourceid"}, {"to", "targetid"}})).ok());
  EXPECT_EQ(slurp(fileOf("targetid", kBlobA)), "\x01");
  EXPECT_EQ(slurp(fileOf("targetid", kBlobB)), "\x02");
  EXPECT_EQ(slurp(fileOf("targetid", kBlobC)), "\x03");
  EXPECT_EQ(slurp(fileOf("targetid", "log.xml")), "x");
  EXPECT_EQ(slurp(fileOf("targetid", "log.json")), "y");
  EXPECT_FALSE(fs::exists(fileOf("targetid", "view.xml")));

  // No blobs: success, nothing copied (not even a log).
  ASSERT_TRUE(write("lonelyid", "log.xml", "eA==").ok());
  // A source with a log but no blobs copies nothing and creates no target folder; a source that
  // does not exist also succeeds.
  ASSERT_TRUE(call("history_copy", Value::object({{"from", "lonelyid"}, {"to", "newoneid"}})).ok());
  EXPECT_FALSE(fs::exists(appData() + "/history/newoneid"));
  ASSERT_TRUE(call("history_copy", Value::object({{"from", "nowhere1"}, {"to", "newoneid"}})).ok());
}

// Usage sums the sizes of every file under history, including temporaries and files outside any
// document folder: 4 + 3 + 5 + 6 + 2 = 20 bytes.
TEST_F(HistoryCommands, UsageCountsEveryDocumentAndStrayFiles) {
  EXPECT_EQ(call("history_usage").result().asNumber(), 0);
  ASSERT_TRUE(write("firstdoc", kBlobA, "AAECAw==").ok());      // 4 bytes
  ASSERT_TRUE(write("seconddoc", kBlobA, "AAEC").ok());         // 3 bytes
  ASSERT_TRUE(write("seconddoc", "log.xml", "AAECAwQ=").ok());  // 5 bytes
  std::ofstream(fileOf("seconddoc", "log.tmp")) << "123456";    // a temporary that happens to exist
  fs::create_directories(appData() + "/history/junk/deeper");
  std::ofstream(appData() + "/history/junk/deeper/x") << "12";
  EXPECT_EQ(call("history_usage").result().asNumber(), 4 + 3 + 5 + 6 + 2);
}

// With an empty appData, usage reports 0 while reads fail with the system's missing-file message;
// the id check still runs first.
TEST(HistoryWithoutAppData, CommandsFailButUsageIsZero) {
  Dispatcher commands;
  history::addCommands(commands, "");
  EXPECT_EQ(commands.invoke("history_usage").result().asNumber(), 0);
  Reply read = commands.invoke("history_read",
                               Request(Value::object({{"doc", "abcdefgh"}, {"name", "log.xml"}})));
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "No such file or directory");
  Reply bad = commands.invoke("history_read",
                              Request(Value::object({{"doc", "abc"}, {"name", "log.xml"}})));
  EXPECT_EQ(bad.error(), "not a document id: abc");
}

}  // namespace
}  // namespace vexa
