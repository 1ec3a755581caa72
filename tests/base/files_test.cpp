/*
 * Tests the file helpers against a fresh temporary folder per test: atomic writes and the
 * permission bits they leave, file-name cleaning, recognition and sweeping of leftover temporaries
 * named after a process id, and writes through a caller-named temporary. Folder makes the
 * directory on construction and deletes its whole tree on destruction, so each test's files vanish
 * when it returns. deadPid, the parent's id and the test's own id give temporaries whose writer
 * has ended or is still running, and the sweep tests depend on that difference.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/files.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

struct Folder {
  std::string path;
  Folder() {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array
    // rather than a string literal.
    char tmpl[] = "/tmp/vexa-files-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  // remove_all deletes recursively, so it also removes subfolders such as sub/ that a write
  // creates.
  ~Folder() { fs::remove_all(path); }
};

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Masking with 0777 keeps only the permission bits, e.g. a regular file whose st_mode is 0100600
  // gives 0600, so the file type does not disturb the comparisons.
  return st.st_mode & 0777;
}

TEST(WriteAtomically, OwnerOnlyFilesAreNeverReadableByOthers) {
  Folder dir;
  // The sub folder does not exist yet, so the write must create it before it places the file.
  std::string target = dir.path + "/sub/secret";
  ASSERT_TRUE(files::writeAtomically(target, "abc", files::Permissions::OwnerOnly).ok());
  // 0600 means owner read and write, with nothing for group or others.
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(*files::read(target), "abc");

  // Replacing a world-readable file tightens it rather than keeping its mode.
  std::string open = dir.path + "/open";
  // The temporary ofstream flushes and closes at the end of the statement, so the file exists with
  // its content before chmod runs.
  std::ofstream(open) << "old";
  ::chmod(open.c_str(), 0644);
  ASSERT_TRUE(files::writeAtomically(open, "new", files::Permissions::OwnerOnly).ok());
  EXPECT_EQ(modeOf(open), 0600u);
  EXPECT_EQ(*files::read(open), "new");
}

TEST(WriteAtomically, UsualWritesKeepTheReplacedFilesMode) {
  Folder dir;
  std::string target = dir.path + "/doc";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(files::writeAtomically(target, "new").ok());
  EXPECT_EQ(modeOf(target), 0640u);
  // Nothing is left beside the target.
  int entries = 0;
  // The loop counts every entry, hidden ones included, so a temporary left beside doc would make
  // the count 2.
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(CleanFileName, MakesANameFitForAFile) {
  using files::cleanFileName;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Home screen", "Home screen"},
      {"Home / Screen", "Home - Screen"},
      {"a/b\\c:d", "a-b-c-d"},
      {"a:b*c?d\"e<f>g|h\\i", "a-b-c-d-e-f-g-h-i"},
      {"a//b", "a-b"},
      {"what?*<>|\"", "what"},
      {"  spaced   out\t\tname  ", "spaced out-name"},
      {"tab\there  and\n\nlines", "tab-here and-lines"},
      {"a \t b", "a - b"},
      {"...dots and dashes---", "dots and dashes"},
      {"  ..--Name--..  ", "Name"},
      {"-.- x -.-", "x"},
      {"", ""},
      {"///", ""},
      {"a\x01\x02"
       "b",
       "a-b"},
      {"del\x7f", "del"},
      {"non\u00a0breaking", "non breaking"},
      {"ideographic\u3000space", "ideographic space"},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanFileName(c.in), c.out) << c.in;
  // The second argument is used only when cleaning leaves nothing, as with three dots; a name that
  // survives ignores it.
  EXPECT_EQ(cleanFileName("...", "layer"), "layer");
  EXPECT_EQ(cleanFileName("", "Untitled"), "Untitled");
  EXPECT_EQ(cleanFileName("Name", "layer"), "Name");
  // A 300-character name is cut to 120 characters.
  EXPECT_EQ(cleanFileName(std::string(300, 'x')).size(), 120u);
  // A cut that would end in a space does not leave it there.
  std::string cutAtSpace = std::string(119, 'y') + " tail";
  // A cut at 120 would end on the space after 119 y characters, so that space is dropped and 119
  // remain.
  EXPECT_EQ(cleanFileName(cutAtSpace), std::string(119, 'y'));
}

// The id of a process that has ended. A machine short of processes may
// refuse a fork for a moment: it is tried again rather than taken as -1.
long deadPid() {
  // Up to 50 attempts, 20 ms apart, which is about a second in all.
  for (int attempt = 0; attempt < 50; ++attempt) {
    pid_t child = ::fork();
    // The child leaves through _exit, so it skips the atexit handlers and stdio buffers that it
    // copied from the test process.
    if (child == 0) ::_exit(0);
    if (child < 0) {
      ::usleep(20000);
      continue;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }
  ADD_FAILURE() << "no process could be started";
  return 1;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  // The names are sorted because the directory listing yields entries in no fixed order.
  for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StaleTemporaries, OnlyOurNamingIsRecognised) {
  struct Case {
    const char* name;
    // With a target, the parser must split at the last .tmp- marker, e.g.
    // .with.tmp-in.name.vexa.tmp-77-9 gives target with.tmp-in.name.vexa and pid 77.
    const char* target;  // null: not one of ours
    long pid;
  } cases[] = {
      {".design.vexa.tmp-123-456", "design.vexa", 123},
      {".a.tmp-1-0", "a", 1},
      {".with.tmp-in.name.vexa.tmp-77-9", "with.tmp-in.name.vexa", 77},
      {"design.vexa.tmp-123-456", nullptr, 0},  // not hidden
      {".design.vexa.tmp-123", nullptr, 0},     // no number after the pid
      {".design.vexa.tmp-x-456", nullptr, 0},
      {".design.vexa.tmp--456", nullptr, 0},
      {".design.vexa.tmp-123-", nullptr, 0},
      {".tmp-123-456", nullptr, 0},  // no target
      {".design.vexa.tmp-1234567890-1", nullptr, 0},
      {"log.tmp", nullptr, 0},
      {".gitignore", nullptr, 0},
  };
  for (const Case& c : cases) {
    auto parsed = files::parseTemporaryName(c.name);
    if (!c.target) {
      EXPECT_FALSE(parsed) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->target, c.target) << c.name;
    EXPECT_EQ(parsed->pid, c.pid) << c.name;
  }
}

TEST(StaleTemporaries, TheNextWriteRemovesThoseOfEndedProcessesOnly) {
  Folder dir;
  long gone = deadPid();
  std::string alive = std::to_string(::getppid());  // runs as long as we do
  std::string mine = std::to_string(::getpid());    // a write of ours may be in progress
  for (std::string name :
       {".a.vexa.tmp-" + std::to_string(gone) + "-1", ".b.json.tmp-" + std::to_string(gone) + "-22",
        ".a.vexa.tmp-" + alive + "-3", ".a.vexa.tmp-" + mine + "-4",
        "a.vexa.tmp-" + std::to_string(gone) + "-5", std::string("notes.txt")})
    std::ofstream(dir.path + "/" + name) << "partial";
  // A folder of that name is not a file we wrote.
  fs::create_directory(dir.path + "/.c.tmp-" + std::to_string(gone) + "-6");

  // Writing an unrelated file in the same folder runs the sweep. Only the two hidden temporaries
  // of the ended process go, while the parent's, this process's, the unhidden name, the directory
  // and notes.txt stay.
  ASSERT_TRUE(files::writeAtomically(dir.path + "/other", "x").ok());
  // Sorted as the listing is: the two process ids may sort either way.
  std::vector<std::string> kept{".a.vexa.tmp-" + alive + "-3",
                                ".a.vexa.tmp-" + mine + "-4",
                                ".c.tmp-" + std::to_string(gone) + "-6",
                                "a.vexa.tmp-" + std::to_string(gone) + "-5",
                                "notes.txt",
                                "other"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(namesIn(dir.path), kept);
}

TEST(StaleTemporaries, OpeningAFileSweepsOnlyItsOwn) {
  Folder dir;
  std::string gone = std::to_string(deadPid());
  std::ofstream(dir.path + "/.a.vexa.tmp-" + gone + "-1") << "partial";
  std::ofstream(dir.path + "/.b.vexa.tmp-" + gone + "-1") << "partial";
  // Only temporaries whose target is a.vexa are removed, and the call returns how many files it
  // removed.
  EXPECT_EQ(files::removeStaleTemporariesOf(dir.path + "/a.vexa"), 1u);
  EXPECT_EQ(namesIn(dir.path), (std::vector<std::string>{".b.vexa.tmp-" + gone + "-1"}));
  // The sweep of the whole folder takes the one that remains.
  EXPECT_EQ(files::removeStaleTemporaries(dir.path), 1u);
  EXPECT_TRUE(namesIn(dir.path).empty());
  // A folder that does not exist yields a count of zero.
  EXPECT_EQ(files::removeStaleTemporaries(dir.path + "/missing"), 0u);
}

TEST(WriteVia, ANamedTemporaryIsReplacedAndNeverFollowed) {
  Folder dir;
  std::string target = dir.path + "/h/log.xml", temp = dir.path + "/h/log.tmp";
  fs::create_directories(dir.path + "/h");
  // Left by an interrupted write, and a link planted where the temporary goes.
  std::ofstream(dir.path + "/elsewhere") << "keep";
  fs::create_symlink(dir.path + "/elsewhere", temp);
  // The link at the temporary's path is replaced and not written through, so elsewhere keeps its
  // text and nothing is left at the temporary's path.
  ASSERT_TRUE(files::writeVia(target, temp, "new log").ok());
  EXPECT_EQ(*files::read(target), "new log");
  EXPECT_EQ(*files::read(dir.path + "/elsewhere"), "keep");
  EXPECT_FALSE(fs::exists(temp));
  // Missing folders are made.
  ASSERT_TRUE(files::writeVia(dir.path + "/x/y/z", dir.path + "/x/y/z.tmp", "deep").ok());
  EXPECT_EQ(*files::read(dir.path + "/x/y/z"), "deep");
}

}  // namespace
}  // namespace vexa
