// The host's guide pages: which paths read which page, and which read nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/host.h"
#include "host/stores/guide/guide.h"

namespace vexa::guide {
namespace {

namespace fs = std::filesystem;

// Builds a temporary resources folder with a skill subfolder holding pages, a nested page, and a
// link.md that points to a file outside skill; the destructor deletes the whole tree.
struct GuideFolder {
  fs::path resources;
  fs::path folder;
  GuideFolder() {
    char name[] = "/tmp/vexa-guide-XXXXXX";
    resources = mkdtemp(name);
    folder = resources / "skill";
    fs::create_directories(folder / "more");
    write(folder / "SKILL.md", "overview");
    write(folder / "execute.md", "functions");
    write(folder / "more" / "deep.md", "deep");
    write(resources / "secret.txt", "outside");
    fs::create_symlink(resources / "secret.txt", folder / "link.md");
  }
  ~GuideFolder() { fs::remove_all(resources); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST(Guide, PathsReadPagesInsideTheFolderOnly) {
  GuideFolder g;
  // guideFolder gives the skill folder inside resources, the folder the pages below are read from.
  std::string folder = guideFolder(g.resources.string());
  struct Case {
    std::string path;
    std::optional<std::string> page;
  } cases[] = {
      {"", "overview"},
      {"/", "overview"},
      {"SKILL.md", "overview"},
      {"execute.md", "functions"},
      {"///execute.md", "functions"},
      {"../../execute.md", "functions"},  // parent references are dropped
      {"more/deep.md", "deep"},
      {"more/../execute.md", std::nullopt},  // "more//execute.md" is no page
      {"../secret.txt", std::nullopt},
      {"nope.md", std::nullopt},
      {"more", std::nullopt},     // a folder
      {"link.md", std::nullopt},  // a link that leads out
      {"C:\\Windows\\win.ini", std::nullopt},
      {"\\execute.md", std::nullopt},
  };
  // Empty and slash-only paths read SKILL.md, and leading slashes are stripped. Backslashes and
  // drive letters are not taken as separators, so those paths match no page.
  for (const Case& c : cases) EXPECT_EQ(readPage(folder, c.path), c.page) << c.path;
  // With an empty folder nothing is read, even for SKILL.md.
  EXPECT_EQ(readPage("", "SKILL.md"), std::nullopt);
}

// read_guide returns the page text, SKILL.md when path is absent, and null for a page that does
// not exist.
TEST(Guide, TheCommandAnswersTextOrNull) {
  GuideFolder g;
  Dispatcher commands;
  addCommands(commands, g.resources.string());
  EXPECT_EQ(commands.invoke("read_guide", Value::object({{"path", "execute.md"}})).result(),
            Value("functions"));
  EXPECT_EQ(commands.invoke("read_guide", Value::object({})).result(), Value("overview"));
  EXPECT_TRUE(commands.invoke("read_guide", Value::object({{"path", "x.md"}})).result().isNull());
}

// The pages that ship: the build copies guide/ to "skill" beside the executable.
TEST(Guide, ShippedPagesAreReadable) {
  // The shipped pages are read from the source tree named by VEXA_SOURCE_DIR, so the test fails
  // rather than skips when it is unset.
  const char* source = std::getenv("VEXA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::path shipped = fs::path(source) / "guide";
  for (const char* page : {"SKILL.md", "schema.md", "execute.md", "components.md", "prototype.md",
                           "3d-and-effects.md", "code-to-design.md", "design-to-code.md"}) {
    auto text = readPage(shipped.string(), page);
    ASSERT_TRUE(text) << page;
    // rfind at position 0 matches only at the start, so this checks each page begins with "# ".
    EXPECT_EQ(text->rfind("# ", 0), 0u) << page << " starts with its title";
  }
}

}  // namespace
}  // namespace vexa::guide
