// The browser corpus: each design's page, as Chromium laid it out and drew it
// (recorded by tools/code-corpus/record.mjs), against our own layout and our
// own picture of the same screen. Chromium is not needed here.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/code/code_tool.h"
#include "app/convert/convert_tool.h"
#include "app/export/export_tool.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "render/renderer.h"
#include "render/scene/scene.h"
#include "tool_support.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

// A pixel differs when a channel is further apart than this (of 255).
constexpr int kTolerance = 32;
constexpr double kBoxTolerance = 0.5;

// Resolves the corpus under the VEXA_SOURCE_DIR root, or under the current directory when that
// variable is unset.
fs::path corpusFolder() {
  const char* source = std::getenv("VEXA_SOURCE_DIR");
  return fs::path(source ? source : ".") / "tests" / "editor" / "codegen" / "corpus";
}

using tool_tests::quietly;
using tool_tests::readText;

// Pixels are packed three bytes each, row after row with no padding, so pixel (x, y) starts at (y
// * width + x) * 3.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // laid on white
};

// Returns nullopt when GdkPixbuf cannot load the file. Otherwise it flattens any alpha onto white
// so that two pictures compare as opaque colours. For example, a channel of 0 at alpha 128 becomes
// round(255 * (1 - 128/255)) = 127.
std::optional<Picture> readPng(const fs::path& p) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(p.c_str(), &error);
  if (!pixbuf) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  Picture pic;
  pic.width = gdk_pixbuf_get_width(pixbuf);
  pic.height = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  pic.rgb.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      // Rows are addressed through the rowstride rather than width * channels, because pixbuf rows
      // may carry padding at their ends.
      const guchar* px = data + y * stride + x * channels;
      // An image without a fourth channel is treated as fully opaque.
      double a = channels == 4 ? px[3] / 255.0 : 1;
      for (int c = 0; c < 3; ++c)
        pic.rgb[(static_cast<std::size_t>(y) * pic.width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::lround(px[c] * a + 255 * (1 - a)));
    }
  g_object_unref(pixbuf);
  return pic;
}

// One case's summary line. differing starts at 1, meaning every pixel differs, and stays there
// when the two pictures share no area.
struct CaseResult {
  std::string name;
  std::size_t boxes = 0;
  double worstBox = 0;
  std::string worstKey;
  double differing = 1;  // share of pixels
};

class Corpus : public ::testing::Test {
 protected:
  static std::vector<CaseResult>& results() {
    static std::vector<CaseResult> r;
    return r;
  }
};

// Each design is a .json file, excluding the .boxes.json recordings. The name is the file name
// without its five-character ".json", and the size check skips a file called only ".json". Names
// are sorted because directory iteration order is unspecified.
std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(corpusFolder())) {
    std::string file = entry.path().filename().string();
    if (file.size() > 5 && file.ends_with(".json") && !file.ends_with(".boxes.json"))
      names.push_back(file.substr(0, file.size() - 5));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// For each case, the design is converted to .vexa and its page is generated. The page must match
// the recorded one, every recorded box must match our layout, and the exported screen is compared
// with Chromium's PNG. Only the median pixel share across all cases decides the final check.
TEST(CodeCorpus, EveryElementSitsWhereOurLayoutPutsItAndTheMedianPictureAgrees) {
  std::vector<std::string> names = caseNames();
  // Needs at least 40 cases, so a missing or misplaced corpus folder fails here instead of passing
  // with nothing checked.
  ASSERT_GE(names.size(), 40u);
  // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array rather than a
  // literal.
  char tmpl[] = "/tmp/vexa-code-corpus-XXXXXX";
  fs::path work = mkdtemp(tmpl);
  std::vector<CaseResult> results;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::path design = corpusFolder() / (name + ".json");
    fs::path vexa = work / (name + ".vexa");
    fs::path out = work / name;
    ASSERT_EQ(quietly(runConvertTool, {design.string(), vexa.string()}), 0);
    ASSERT_EQ(quietly(runCodeTool, {vexa.string(), "--fixed", "--layer-ids", "-o", out.string()}),
              0);
    // The recording is of this very page; an exporter change needs a new one.
    ASSERT_EQ(readText(out / "index.html"), readText(corpusFolder() / (name + ".page.html")))
        << "the page differs from the recorded one: run node tools/code-corpus/record.mjs " << name;

    // Boxes: Chromium's against our layout, relative to the screen.
    file::VexaFiles files;
    auto opened = files.openDesignFile(vexa.string());
    ASSERT_TRUE(opened.ok());
    scene::SceneInput input;
    input.document = opened->doc;
    input.libraries = *opened->libraries;
    input.tokens = scene::documentTokens(opened->doc, *opened->libraries,
                                         defaultTheme(opened->doc, *opened->libraries));
    std::vector<Value> roots;
    for (const auto& r : scene::buildScene(input)) roots.push_back(r.node);
    render::Renderer renderer;
    ASSERT_TRUE(renderer.setScene(roots).ok());
    std::map<std::string, geometry::Rect> ours;
    for (const auto& [key, rect] : renderer.allBounds()) ours.emplace(key, rect);
    // The design's first top-level child is taken as the screen. Its origin is subtracted below so
    // that our boxes are relative to the screen, as the recorded ones are.
    std::string screenUid = opened->doc["children"][0]["uid"].asString();
    geometry::Rect screen = ours.at(screenUid);
    JsonParse recorded = parseJson(readText(corpusFolder() / (name + ".boxes.json")));
    ASSERT_TRUE(recorded.ok());
    CaseResult result{name};
    // Only keys that Chromium recorded are checked; layers that exist in our layout alone are
    // ignored.
    for (const auto& [key, box] : recorded.value.asObject()) {
      auto it = ours.find(key);
      if (it == ours.end()) {
        ADD_FAILURE() << key << " has no box in our layout";
        continue;
      }
      // Laid out in the order x, y, width, height, matching the four numbers of each recorded box.
      double mine[4] = {it->second.x - screen.x, it->second.y - screen.y, it->second.width,
                        it->second.height};
      for (int i = 0; i < 4; ++i) {
        double d = std::fabs(mine[i] - box[i].asNumber());
        // Tracks the largest single-coordinate difference across all boxes of the case, and the
        // layer it came from, for the summary table.
        if (d > result.worstBox) {
          result.worstBox = d;
          result.worstKey = key;
        }
        EXPECT_LE(d, kBoxTolerance)
            << key << " [" << i << "]: ours " << mine[i] << ", Chromium " << box[i].asNumber();
      }
      ++result.boxes;
    }

    // The picture: vexa export of the screen at scale 1 against Chromium's.
    fs::path exported = work / (name + "-export");
    ASSERT_EQ(quietly(runExportTool, {vexa.string(), "--ids", screenUid, "-o", exported.string()}),
              0);
    fs::path png;
    // Keeps the last entry, so the export folder is expected to hold exactly one picture.
    for (const auto& e : fs::directory_iterator(exported)) png = e.path();
    auto a = readPng(png);
    auto b = readPng(corpusFolder() / (name + ".png"));
    ASSERT_TRUE(a && b);
    // Only the area the two pictures share is compared, so a size difference alone does not count
    // as differing pixels.
    int w = std::min(a->width, b->width), h = std::min(a->height, b->height);
    std::size_t differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A pixel differs when its worst channel is more than kTolerance apart. For example,
        // (200,100,100) against (240,110,100) gives a worst of 40, which is greater than 32.
        int worst = 0;
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(a->rgb[(std::size_t(y) * a->width + x) * 3 + c]) -
                                           int(b->rgb[(std::size_t(y) * b->width + x) * 3 + c])));
        if (worst > kTolerance) ++differing;
      }
    // The count is divided by the shared area, and an empty overlap counts as all pixels
    // differing.
    result.differing = w * h > 0 ? double(differing) / (double(w) * h) : 1;
    results.push_back(result);
  }
  fs::remove_all(work);

  std::printf("%-28s %6s %10s %10s\n", "case", "boxes", "worst px", "differing");
  std::vector<double> shares;
  for (const CaseResult& r : results) {
    std::printf("%-28s %6zu %10.3f %9.2f%%\n", r.name.c_str(), r.boxes, r.worstBox,
                r.differing * 100);
    shares.push_back(r.differing);
  }
  ASSERT_FALSE(shares.empty());
  std::sort(shares.begin(), shares.end());
  // With an odd count, the median is the middle share. With an even count, it is the mean of the
  // two middle shares: for 0.01, 0.02, 0.03, 0.05 that is (0.02 + 0.03) / 2 = 0.025.
  double median = shares.size() % 2
                      ? shares[shares.size() / 2]
                      : (shares[shares.size() / 2 - 1] + shares[shares.size() / 2]) / 2;
  std::printf("median differing: %.2f%%\n", median * 100);
  // Must be below 2%. Single cases may be worse, as long as the median stays below.
  EXPECT_LT(median, 0.02);
}

}  // namespace
}  // namespace vexa
