// The history travelling inside a package, and the history and the design file
// surviving a writer killed at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "base/files.h"
#include "document/document.h"
#include "document/vexa_file/version_history.h"
#include "document/vexa_file/vexa_file.h"
#include "document/vexa_file/zip.h"
#include "history_test_support.h"

namespace vexa::file {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    char tmpl[] = "/tmp/vexa-history-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

Value design(const std::string& id, const std::string& name) {
  Array screens;
  screens.push_back(Value::object({{"uid", "scr0000000000001"},
                                   {"type", "frame"},
                                   {"name", name},
                                   {"width", 390.0},
                                   {"height", 844.0}}));
  return Value::object(
      {{"version", "3.0"}, {"documentId", id}, {"children", Value(std::move(screens))}});
}

std::vector<std::string> entryNames(const std::string& bytes) {
  std::vector<std::string> names;
  auto entries = readZip(bytes);
  if (entries)
    for (const auto& e : *entries) names.push_back(e.name);
  return names;
}

TEST(HistoryInPackages, ACopyWithItsHistoryCarriesEveryVersionToAnotherMachine) {
  Folder here, there;
  test::FolderHistoryStore store(here.path + "/app");
  double clock = 1'700'000'000'000;
  VersionHistory history(store, [&] { return clock; });
  VexaFiles files;
  files.setHistory(&history);
  const Libraries none;
  const std::string path = here.path + "/a.vexa";
  ASSERT_TRUE(files.saveFile(design("d0c0000000000001", "One"), none, path, SaveReason::Save));
  clock += 1000;
  ASSERT_TRUE(files.saveFile(design("d0c0000000000001", "Two"), none, path, SaveReason::Save));
  ASSERT_EQ(history.log("d0c0000000000001").versions.size(), 2u);

  auto copy = files.saveCopyWithHistory(design("d0c0000000000001", "Three"), none,
                                        here.path + "/copy.vexa");
  ASSERT_TRUE(copy) << copy.error();
  std::vector<std::string> names = entryNames(copy->bytes);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "mimetype");
  EXPECT_NE(std::find(names.begin(), names.end(), "history/log.xml"), names.end());
  std::size_t blobs = 0;
  for (const auto& n : names) blobs += n.starts_with("history/blobs/");
  EXPECT_GE(blobs, 3u);  // three states of document.xml at least
  // The copy is a document of its own.
  EXPECT_NE(copy->documentId, "d0c0000000000001");

  // Opened elsewhere, with an empty history store.
  test::FolderHistoryStore otherStore(there.path + "/app");
  VersionHistory otherHistory(otherStore, [&] { return clock; });
  VexaFiles other;
  other.setHistory(&otherHistory);
  auto opened = other.openDocument(there.path + "/copy.vexa", copy->bytes);
  ASSERT_TRUE(opened) << opened.error();
  const std::string id = opened->doc["documentId"].asString();
  VersionLog log = otherHistory.log(id);
  ASSERT_EQ(log.versions.size(), 3u);
  EXPECT_TRUE(log.path.empty());  // the log travels without the first machine's path
  auto first = other.openVersion(id, log.versions[0].n, there.path + "/copy.vexa");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->doc["children"][0]["name"].asString(), "One");
  // Nothing of the history is carried as an unknown entry.
  for (const auto& line : opened->report)
    EXPECT_EQ(line.find("package entries"), std::string::npos) << line;
  ASSERT_TRUE(other.saveFile(opened->doc, none, there.path + "/copy.vexa", SaveReason::Save));
  auto saved = files::read(there.path + "/copy.vexa");
  ASSERT_TRUE(saved);
  for (const auto& n : entryNames(*saved)) EXPECT_FALSE(n.starts_with("history/")) << n;
}

TEST(HistoryInPackages, AHistoryAlreadyHereIsNotReplacedByThePackages) {
  Folder here;
  test::MemoryHistoryStore store;
  double clock = 1'700'000'000'000;
  VersionHistory history(store, [&] { return clock; });
  VexaFiles files;
  files.setHistory(&history);
  const Libraries none;
  ASSERT_TRUE(files.saveFile(design("d0c0000000000002", "Mine"), none, here.path + "/b.vexa",
                             SaveReason::Save));
  const std::string before = store.files["d0c0000000000002"]["log.xml"];
  std::vector<PackageEntry> foreign{
      {"history/log.xml",
       "<History>\n  <Version n=\"9\" time=\"2020-01-01T00:00:00Z\"/>\n</History>\n",
       Compression::Deflated}};
  auto taken = history.importEntries("d0c0000000000002", foreign);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(*taken);
  EXPECT_EQ(store.files["d0c0000000000002"]["log.xml"], before);
}

// A child saves the design file and records a version in a loop, telling the
// parent through a pipe each version number it finished; the parent kills it
// with SIGKILL at a random moment. Afterwards the design file must open, the
// history must read, and every version the child reported must be there
// with its contents.
TEST(HistoryInPackages, AWriterKilledAtAnyMomentLeavesTheFileAndTheHistoryWhole) {
  Folder folder;
  const std::string path = folder.path + "/design.vexa";
  const std::string app = folder.path + "/app";
  const std::string id = "kkkk000000000001";
  std::mt19937 random(20261215);
  int reportedTotal = 0;
  for (int round = 0; round < 200; ++round) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe[0]);
      test::FolderHistoryStore store(app);
      VersionHistory history(store);
      VexaFiles files;
      files.setHistory(&history);
      const Libraries none;
      for (int i = 0;; ++i) {
        std::string name = "Round " + std::to_string(round) + " save " + std::to_string(i);
        auto saved = files.saveFile(design(id, name), none, path, SaveReason::Save);
        if (!saved) ::_exit(3);
        int n = history.log(id).versions.back().n;
        if (::write(pipe[1], &n, sizeof n) != sizeof n) ::_exit(4);
      }
    }
    ::close(pipe[1]);
    ::usleep(std::uniform_int_distribution<int>(0, 150000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " ended on its own: " << status;
    std::vector<int> reported;
    int n = 0;
    while (::read(pipe[0], &n, sizeof n) == sizeof n) reported.push_back(n);
    ::close(pipe[0]);
    reportedTotal += static_cast<int>(reported.size());

    test::FolderHistoryStore store(app);
    VersionHistory history(store);
    VexaFiles files;
    files.setHistory(&history);
    if (fs::exists(path)) {
      auto opened = files.openFile(path);
      ASSERT_TRUE(opened) << "round " << round << ": " << opened.error();
    }
    VersionLog log = history.log(id);
    for (int wanted : reported) {
      bool found = false;
      for (const Version& v : log.versions) found = found || v.n == wanted;
      // Thinning keeps recent versions, so every reported one is still listed.
      ASSERT_TRUE(found) << "round " << round << ": version " << wanted << " is lost";
      auto contents = history.contents(id, wanted);
      ASSERT_TRUE(contents) << "round " << round << ": " << contents.error();
    }
  }
  // The child had time to write in some rounds at least (the machine may be busy).
  EXPECT_GT(reportedTotal, 0);
}

}  // namespace
}  // namespace vexa::file
