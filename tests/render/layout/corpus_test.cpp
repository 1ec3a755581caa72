// The layout corpus: scenes laid out by a browser (recorded by
// tools/layout-corpus/record.mjs) must lay out here to within half a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "render/layout/layout.h"

namespace vexa::layout {
namespace {

namespace fs = std::filesystem;

constexpr double kTolerance = 0.5;

fs::path corpusDir() {
  if (const char* root = std::getenv("VEXA_SOURCE_DIR"))
    return fs::path(root) / "tests/render/layout/corpus";
  return fs::path(VEXA_CORPUS_DIR);
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(corpusDir(), ec)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Value readCase(const std::string& name) {
  std::ifstream in(corpusDir() / (name + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parseJson(text.str());
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.value;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, MatchesTheBrowserWithinHalfAPixel) {
  Value record = readCase(GetParam());
  const Value& expected = record["boxes"];
  ASSERT_TRUE(expected.isObject());
  auto roots = parseScene(record["scene"]);
  auto laidOut = layoutScene(roots);
  size_t compared = 0;
  std::string misses;
  for (size_t r = 0; r < roots.size(); r++) {
    for (const auto& [key, box] : flattenBoxes(roots[r], laidOut[r])) {
      const Value& want = expected[key];
      if (!want.isArray()) continue;
      compared++;
      double got[4] = {box.x, box.y, box.width, box.height};
      const char* names[4] = {"x", "y", "width", "height"};
      for (int i = 0; i < 4; i++) {
        double w = want[i].asNumber();
        if (std::fabs(got[i] - w) > kTolerance) {
          std::ostringstream line;
          line << "  " << key << "." << names[i] << ": " << got[i] << ", browser " << w << "\n";
          misses += line.str();
        }
      }
    }
  }
  EXPECT_EQ(compared, expected.size()) << "every recorded box has a node";
  EXPECT_TRUE(misses.empty()) << record["about"].asString() << "\n" << misses;
}

INSTANTIATE_TEST_SUITE_P(Cases, Corpus, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (auto& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(CorpusSize, HoldsAtLeastAHundredCases) {
  EXPECT_GE(caseNames().size(), 100u);
}

}  // namespace
}  // namespace vexa::layout
