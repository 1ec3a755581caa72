// `vexa export` run as a person runs it: the real executable on a document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = 0;
  std::string out, err;
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ExportTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vexa-export-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two themes on a mode axis, and bg is white unless mode is dark. Page p1 holds two frames
    // both named Home; page p2 holds Other and a 10000 × 8000 frame used to hit the size limit.
    std::ofstream(dir / "doc.json") << R"({"themes":{"mode":["light","dark"]},
      "variables":{"bg":{"type":"color","value":[{"value":"#ffffff"},{"value":"#000000","theme":{"mode":"dark"}}]}},
      "pages":[{"id":"p1","name":"One"},{"id":"p2","name":"Two"}],
      "children":[
        {"uid":"s0000001","id":"home","page":"p1","type":"frame","name":"Home","width":40,"height":30,"fill":"$bg",
         "layout":"none","children":[{"uid":"b0000001","id":"button","type":"rectangle","name":"Button","x":5,"y":5,"width":10,"height":10,"fill":"#f00"}]},
        {"uid":"s0000002","id":"home-2","page":"p1","type":"frame","name":"Home","x":100,"width":20,"height":20,"fill":"#0f0"},
        {"uid":"s0000003","id":"other","page":"p2","type":"frame","name":"Other","width":20,"height":20,"fill":"#00f"},
        {"uid":"s0000004","id":"huge","page":"p2","type":"frame","name":"Huge","width":10000,"height":8000}]})";
  }
  void TearDown() override { fs::remove_all(dir); }

  ToolRun run(const std::string& args) {
    // VEXA_BINARY_DIR comes from the build. The shell runs the real executable from inside the
    // test folder, so relative paths resolve there, and its output and errors are kept in files.
    std::string exe = std::string(VEXA_BINARY_DIR) + "/vexa";
    std::string cmd =
        "cd '" + dir.string() + "' && '" + exe + "' export " + args + " > out.txt 2> err.txt";
    ToolRun r;
    int status = std::system(cmd.c_str());
    // A run ended by a signal counts as -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readAll(dir / "out.txt");
    r.err = readAll(dir / "err.txt");
    return r;
  }
  fs::path dir;
};

TEST_F(ExportTool, DefaultsToEveryScreenOfTheFirstPageWithUniqueNames) {
  ToolRun r = run("doc.json -o shots");
  ASSERT_EQ(r.code, 0) << r.err;
  // By default only the first page is exported, and the second Home gets " 2" so the two file
  // names do not clash.
  EXPECT_EQ(r.out, "shots/Home.png\nshots/Home 2.png\n");
  EXPECT_TRUE(fs::exists(dir / "shots" / "Home.png"));
  EXPECT_TRUE(fs::exists(dir / "shots" / "Home 2.png"));
}

TEST_F(ExportTool, IdsByUidReadableIdAndPath) {
  ToolRun r = run("doc.json --ids s0000003,home/button,home --format webp --scale 2");
  ASSERT_EQ(r.code, 0) << r.err;
  // Files follow the order given in --ids, are named after the layers, and go to the current
  // folder when -o is absent. A WebP file starts with RIFF.
  EXPECT_EQ(r.out, "./Other.webp\n./Button.webp\n./Home.webp\n");
  std::string webp = readAll(dir / "Button.webp");
  EXPECT_EQ(webp.substr(0, 4), "RIFF");
}

TEST_F(ExportTool, RefusesTheHugeLayerWithTheExactSentenceAndWritesNothing) {
  ToolRun r = run("doc.json --ids home,huge --scale 2");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  // At scale 2, 10000 × 8000 becomes 20000 × 16000 = 320 MP. The suggested 0.89 agrees with the
  // area limit: 10000 × 8000 × s² ≤ 64 000 000 gives s ≤ 0.894.
  EXPECT_EQ(r.err,
            "Export at scale 2 would be 20000×16000 px (320 MP); the limit is 16384 px a side and "
            "64 MP. Use scale "
            "0.89 or less.\n");
  // The valid home layer is not written either, because the whole run is refused.
  EXPECT_FALSE(fs::exists(dir / "Home.png"));
}

TEST_F(ExportTool, PdfHoldsEveryIdInOneFile) {
  ToolRun r = run("doc.json --ids home,other --format pdf -o out");
  ASSERT_EQ(r.code, 0) << r.err;
  // Several ids in PDF form one file named after the document, while one id gives a file named
  // after its layer. qpdf must be on the path.
  EXPECT_EQ(r.out, "out/doc.pdf\n");
  EXPECT_EQ(std::system(
                ("qpdf --check '" + (dir / "out" / "doc.pdf").string() + "' > /dev/null").c_str()),
            0);
  ToolRun one = run("doc.json --ids home --format pdf");
  EXPECT_EQ(one.out, "./Home.pdf\n");
}

TEST_F(ExportTool, SvgRendersAndThemesApply) {
  ToolRun r = run("doc.json --ids home --format svg --theme mode=dark");
  ASSERT_EQ(r.code, 0) << r.err;
  std::string svg = readAll(dir / "Home.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  // rsvg-convert must be able to render the file, which checks that the SVG parses.
  EXPECT_EQ(std::system(("rsvg-convert '" + (dir / "Home.svg").string() + "' -o '" +
                         (dir / "h.png").string() + "'")
                            .c_str()),
            0);
  ToolRun bad = run("doc.json --theme mode=dusk");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "Theme axis \"mode\" has no value \"dusk\" (it has light, dark).\n");
}

TEST_F(ExportTool, BadCommandLinesAndMissingLayers) {
  // An empty command line or an unknown format is a usage error (2); a missing layer, scale 0 or a
  // missing file is a refusal (1).
  EXPECT_EQ(run("").code, 2);
  EXPECT_EQ(run("doc.json --format gif").code, 2);
  ToolRun missing = run("doc.json --ids nope");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "No layer \"nope\" in doc.json.\n");
  ToolRun scale = run("doc.json --scale 0");
  EXPECT_EQ(scale.code, 1);
  EXPECT_EQ(scale.err, "Export scale 0 must be a number above 0 (1 = design size, 2 = retina).\n");
  ToolRun notFound = run("missing.vexa");
  EXPECT_EQ(notFound.code, 1);
  EXPECT_FALSE(notFound.err.empty());
}

}  // namespace
