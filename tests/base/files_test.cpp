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
  EXPECT_EQ(cleanFileName("...", "layer"), "layer");
  EXPECT_EQ(cleanFileName("", "Untitled"), "Untitled");
  EXPECT_EQ(cleanFileName("Name", "layer"), "Name");
  EXPECT_EQ(cleanFileName(std::string(300, 'x')).size(), 120u);
  // A cut that would end in a space does not leave it there.
  std::string cutAtSpace = std::string(119, 'y') + " tail";
  EXPECT_EQ(cleanFileName(cutAtSpace), std::string(119, 'y'));
}

}  // namespace
}  // namespace vexa
