// Writing exported pages: one file, a folder with its pictures, or a site of
// one page per screen; the folder and file names; cancelling; failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/document.h"
#include "editor/codegen/codegen.h"

namespace vexa::codegen {
namespace {

namespace fs = std::filesystem;

// A parse error is reported through EXPECT, but the value is still normalized and returned so the
// test can carry on.
Value parse(const std::string& json) {
  JsonParse p = parseJson(json);
  EXPECT_TRUE(p.ok()) << p.error;
  return normalizeDocument(p.value);
}

// With empty libraries and an empty theme, the exported output depends on the document alone.
Context contextFor(const Value& doc) {
  Context c;
  c.document = doc;
  c.libraries = std::make_shared<Libraries>();
  c.theme = Value::object({});
  return c;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExportFiles : public ::testing::Test {
 protected:
  // Each test gets a fresh directory of its own, which TearDown removes.
  void SetUp() override {
    char tmpl[] = "/tmp/vexa-export-files-XXXXXX";
    work_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(work_); }

  // An io that chooses `work_` and records what it was asked.
  ExportIo io() {
    ExportIo io;
    // The folder prompt and the suggested file name are both recorded in prompts_, so tests can
    // check what the user would have been asked.
    io.chooseFolder = [this](const std::string& prompt) {
      prompts_.push_back(prompt);
      return std::optional<std::string>(work_.string());
    };
    io.chooseFile = [this](const std::string& name) {
      prompts_.push_back(name);
      return std::optional<std::string>((work_ / name).string());
    };
    // Any raster whose href contains "broken" fails, so tests can watch a failed picture being
    // reported; every other raster's content names its uid.
    io.drawRaster = [](const RasterEntry& r) -> Result<std::string> {
      if (r.href.find("broken") != std::string::npos) return fail("no picture");
      return "PNG of " + r.uid;
    };
    return io;
  }
  fs::path work_;
  std::vector<std::string> prompts_;
};

constexpr const char* kPlain = R"({"children": [{"uid": "hhhhhhhh00000001", "type": "frame",
    "name": "Plain", "width": 200, "height": 100, "fill": "#ffffff"}]})";

constexpr const char* kPictures = R"({"children": [{"uid": "iiiiiiii00000001", "type": "frame",
    "name": "Shots", "width": 300, "height": 200, "layout": "none", "children": [
  {"uid": "iiiiiiii00000002", "type": "rectangle", "name": "Wave", "width": 40, "height": 40,
   "fill": {"type": "shader", "url": "wave.frag"}},
  {"uid": "iiiiiiii00000003", "type": "rectangle", "name": "Broken", "x": 50, "width": 40, "height": 40,
   "fill": {"type": "shader", "url": "other.frag"}}]}]})";

// A design with no pictures is written as a single file chosen through chooseFile. The title keeps
// its raw text inside <title>.
TEST_F(ExportFiles, APageWithoutFilesOfItsOwnIsOneHtmlFile) {
  Value doc = parse(kPlain);
  auto out = exportPage(contextFor(doc), {"hhhhhhhh00000001"}, "Plain: v2?", {}, io());
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_FALSE(out->cancelled);
  // In the suggested name, ':' and '?' each become '-' while the space is kept, giving "Plain-
  // v2-.html".
  ASSERT_EQ(prompts_, std::vector<std::string>{"Plain- v2-.html"});
  ASSERT_EQ(out->written.size(), 1u);
  std::string page = readText(out->written[0]);
  EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
  EXPECT_NE(page.find("<title>Plain: v2?</title>"), std::string::npos);
}

// The two shader fills are drawn as rasters: Wave succeeds and Broken fails. The folder name comes
// from the title, where '/' and each '"' become '-', so Shots/"final" becomes Shots--final-.
TEST_F(ExportFiles, PicturesGoIntoAFolderNamedAfterTheTitleAndFailuresAreListed) {
  Value doc = parse(kPictures);
  auto out = exportPage(contextFor(doc), {"iiiiiiii00000001"}, "Shots/\"final\"", {}, io());
  ASSERT_TRUE(out.ok()) << out.error();
  ASSERT_EQ(prompts_,
            std::vector<std::string>{"Choose where to put the \"Shots/\"final\"\" folder"});
  fs::path folder = work_ / "Shots--final-";
  EXPECT_EQ(out->path, folder.string());
  std::string page = readText(folder / "index.html");
  EXPECT_NE(page.find("src=\"assets/wave.png\""), std::string::npos) << page;
  EXPECT_EQ(readText(folder / "assets" / "wave.png"), "PNG of iiiiiiii00000002");
  // A picture that failed is not written, but the page export still succeeds. It is listed as its
  // asset path followed by drawRaster's message.
  EXPECT_FALSE(fs::exists(folder / "assets" / "broken.png"));
  EXPECT_EQ(out->missing, std::vector<std::string>{"assets/broken.png: no picture"});
}

// The second distinct URL that shares a base name gets a -2 suffix. A URL seen before reuses its
// first file, so A and C share photo.png and no photo-3 exists.
TEST_F(ExportFiles, ImagesOfOneFileNameFromTwoFoldersKeepTheirOwnFiles) {
  Value doc = parse(R"({"children": [{"uid": "kkkkkkkk00000001", "type": "frame", "name": "Photos",
      "width": 300, "height": 100, "layout": "horizontal", "children": [
    {"uid": "kkkkkkkk00000002", "type": "rectangle", "name": "A", "width": 50, "height": 50,
     "fill": {"type": "image", "url": "trip/photo.png"}},
    {"uid": "kkkkkkkk00000003", "type": "rectangle", "name": "B", "width": 50, "height": 50,
     "fill": {"type": "image", "url": "home/photo.png"}},
    {"uid": "kkkkkkkk00000004", "type": "rectangle", "name": "C", "width": 50, "height": 50,
     "fill": {"type": "image", "url": "trip/photo.png"}}]}]})");
  ExportIo files = io();
  // Each fetched file's bytes are its URL, so the content shows which source ended up in which
  // file.
  files.fetchImage = [](const ImageEntry& e) { return std::optional<std::string>(e.url); };
  auto out = exportPage(contextFor(doc), {"kkkkkkkk00000001"}, "Photos", {}, files);
  ASSERT_TRUE(out.ok()) << out.error();
  fs::path assets = work_ / "Photos" / "assets";
  EXPECT_EQ(readText(assets / "photo.png"), "trip/photo.png");
  EXPECT_EQ(readText(assets / "photo-2.png"), "home/photo.png");
  EXPECT_FALSE(fs::exists(assets / "photo-3.png"));
  EXPECT_TRUE(out->missing.empty());
}

// When no folder is chosen, the result is still ok but marked cancelled, and neither files nor
// folders are created.
TEST_F(ExportFiles, CancellingWritesNothing) {
  Value doc = parse(kPictures);
  ExportIo cancel = io();
  cancel.chooseFolder = [](const std::string&) { return std::optional<std::string>(); };
  auto out = exportPage(contextFor(doc), {"iiiiiiii00000001"}, "Shots", {}, cancel);
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(out->cancelled);
  EXPECT_TRUE(out->written.empty());
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_F(ExportFiles, NamesOfFoldersFilesAndSitePages) {
  struct Case {
    std::string in, folder, file;
  } cases[] = {{"My Site", "My Site", "My-Site"},
               {"a\\b/c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j", "a-b-c-d-e-f-g-h-i-j"},
               {"", "design", ""},
               {"  ", "design", "-"},
               {"photo (1).PNG", "photo (1).PNG", "photo-1-.PNG"}};
  for (const Case& c : cases) {
    EXPECT_EQ(folderName(c.in), c.folder) << c.in;
    EXPECT_EQ(cleanFileName(c.in), c.file) << c.in;
  }
  // The first screen always becomes index.html. The rest are lower-cased and cleaned, and a
  // collision adds -2: "about us" after "About Us", and "Index" against the first page. An empty
  // name becomes "screen", and in "Café!" the é and ! form one dash.
  EXPECT_EQ(siteFileNames({"Home", "About Us", "about us", "Index", "", "Café!"}),
            (std::vector<std::string>{"index.html", "about-us.html", "about-us-2.html",
                                      "index-2.html", "screen.html", "caf-.html"}));
}

// The start screen, About Us, is written as index.html and titled with the site name. The other
// screen is named after itself, and each navigate link becomes an href to its target's file.
TEST_F(ExportFiles, ASiteHasAPagePerScreenSharingOneStyleSheet) {
  Value doc = parse(R"({"children": [
    {"uid": "jjjjjjjj00000001", "type": "frame", "name": "Home", "width": 200, "height": 100, "layout": "vertical", "children": [
      {"uid": "jjjjjjjj00000002", "type": "frame", "name": "To About", "width": 80, "height": 30, "fill": "#111111",
       "metadata": {"prototype": {"links": [{"trigger": "click", "action": "navigate", "target": "jjjjjjjj00000010"}]}}}]},
    {"uid": "jjjjjjjj00000010", "type": "frame", "name": "About Us", "width": 200, "height": 100, "layout": "vertical", "children": [
      {"uid": "jjjjjjjj00000011", "type": "frame", "name": "Back Home", "width": 80, "height": 30, "fill": "#222222",
       "metadata": {"prototype": {"links": [{"trigger": "click", "action": "navigate", "target": "jjjjjjjj00000001"}]}}}]}]})");
  // The start screen comes first whatever the order given.
  auto out = exportSite(contextFor(doc), "jjjjjjjj00000010",
                        {"jjjjjjjj00000001", "jjjjjjjj00000010"}, "Acme", {}, io());
  ASSERT_TRUE(out.ok()) << out.error();
  ASSERT_EQ(prompts_, std::vector<std::string>{"Choose where to put the \"Acme\" site folder"});
  fs::path folder = work_ / "Acme";
  std::string index = readText(folder / "index.html");
  std::string home = readText(folder / "home.html");
  std::string css = readText(folder / "styles.css");
  EXPECT_NE(index.find("<title>Acme</title>"), std::string::npos);
  EXPECT_NE(index.find("class=\"back-home\" href=\"home.html\""), std::string::npos) << index;
  EXPECT_NE(home.find("<title>Home</title>"), std::string::npos);
  EXPECT_NE(home.find("class=\"to-about\" href=\"index.html\""), std::string::npos) << home;
  // Each page holds its own screen only, and both link the one style sheet.
  EXPECT_EQ(index.find("to-about"), std::string::npos);
  for (const std::string& page : {index, home}) {
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"styles.css\">"), std::string::npos);
    EXPECT_EQ(page.find("<style>"), std::string::npos);
  }
  EXPECT_NE(css.find(".to-about {"), std::string::npos);
  EXPECT_NE(css.find(".back-home {"), std::string::npos);
  EXPECT_TRUE(out->missing.empty());
  // Three files: two pages and styles.css.
  EXPECT_EQ(out->written.size(), 3u);
}

}  // namespace
}  // namespace vexa::codegen
