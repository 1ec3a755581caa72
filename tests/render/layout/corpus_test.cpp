// The layout corpus: scenes laid out by a browser (recorded by
// tools/layout-corpus/record.mjs) must lay out here to within half a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/layout/layout.h"

namespace vexa::layout {
namespace {

namespace fs = std::filesystem;

constexpr double kTolerance = 0.5;

fs::path layoutTestsDir() {
  if (const char* root = std::getenv("VEXA_SOURCE_DIR"))
    return fs::path(root) / "tests/render/layout";
  return fs::path(VEXA_CORPUS_DIR).parent_path();
}

fs::path corpusDir() {
  return layoutTestsDir() / "corpus";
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

// Every recorded box against the engine's; the misses, one a line, or "".
std::string missesOf(const Value& record, size_t& compared) {
  const Value& expected = record["boxes"];
  auto roots = parseScene(record["scene"]);
  auto laidOut = layoutScene(roots);
  compared = 0;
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
  return misses;
}

std::string testName(std::string name) {
  for (auto& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, MatchesTheBrowserWithinHalfAPixel) {
  Value record = readCase(GetParam());
  ASSERT_TRUE(record["boxes"].isObject());
  size_t compared = 0;
  std::string misses = missesOf(record, compared);
  EXPECT_EQ(compared, record["boxes"].size()) << "every recorded box has a node";
  EXPECT_TRUE(misses.empty()) << record["about"].asString() << "\n" << misses;
}

INSTANTIATE_TEST_SUITE_P(Cases, Corpus, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return testName(info.param);
                         });

TEST(CorpusSize, HoldsAtLeastAHundredCases) {
  EXPECT_GE(caseNames().size(), 100u);
}

// Generated cases where the engine disagrees with the browser, with why: an
// engine fault not fixed yet, or ("browser:") a place where Chromium departs
// from the flexbox and grid rules and the engine keeps to them. Each must keep
// disagreeing: one that agrees is taken off.
const std::map<std::string, std::string> kStillOpen = {
    {"g21-0000",
     "browser: in a wrapping column Chromium widens an item to the width of its line after "
     "sizing its height at the column's width (a text 140.7 wide keeps the 51 px of three "
     "lines); the used cross size of an item that does not stretch is its hypothetical one"},
};

// The generated corpus (tools/layout-corpus/generate.mjs), one recorded case a
// line: a single test over all of them, so that six hundred cases cost one
// start of the program, with every case that disagrees named.
TEST(GeneratedCorpus, MatchesTheBrowserWithinHalfAPixel) {
  std::ifstream in(layoutTestsDir() / "generated.jsonl");
  ASSERT_TRUE(in) << "no generated.jsonl";
  size_t cases = 0, open = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    cases++;
    auto parsed = parseJson(line);
    if (!parsed.ok()) {
      ADD_FAILURE() << "line " << cases << " does not read: " << parsed.error;
      continue;
    }
    const Value& record = parsed.value;
    if (!record["boxes"].isObject()) {
      ADD_FAILURE() << record["name"].asString() << " has no boxes";
      continue;
    }
    size_t compared = 0;
    std::string misses = missesOf(record, compared);
    const std::string name = record["name"].asString();
    EXPECT_EQ(compared, record["boxes"].size()) << name << ": every recorded box has a node";
    if (kStillOpen.count(name)) {
      EXPECT_FALSE(misses.empty())
          << name << " agrees with the browser now: take it off kStillOpen";
      open++;
    } else {
      EXPECT_TRUE(misses.empty()) << name << "\n" << misses;
    }
  }
  EXPECT_EQ(open, kStillOpen.size()) << "every open case is in the corpus";
  EXPECT_GE(cases, 500u);
}

}  // namespace
}  // namespace vexa::layout
