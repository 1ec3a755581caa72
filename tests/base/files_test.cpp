#include <gtest/gtest.h>
#include <sys/stat.h>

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
    char tmpl[] = "/tmp/vexa-files-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Folder() { fs::remove_all(path); }
};

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(WriteAtomically, OwnerOnlyFilesAreNeverReadableByOthers) {
  Folder dir;
  std::string target = dir.path + "/sub/secret";
  ASSERT_TRUE(files::writeAtomically(target, "abc", files::Permissions::OwnerOnly).ok());
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(*files::read(target), "abc");

  // Replacing a world-readable file tightens it rather than keeping its mode.
  std::string open = dir.path + "/open";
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
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace vexa
