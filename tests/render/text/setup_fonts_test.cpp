// Results must not depend on fonts the set-up does not install: every family the
// tests name, and every text of the layout corpora, is set with font files of
// the packages of scripts/deps.txt or of the npm packages (the icon fonts).
// A test that names a family a developer happens to have would pass on their
// machine and fail on a fresh one; this finds it on any machine.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "render/text/text.h"

#ifndef VEXA_TEST_SOURCE_DIR
#define VEXA_TEST_SOURCE_DIR ""
#endif

namespace vexa::text {
namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
  if (const char* root = std::getenv("VEXA_SOURCE_DIR")) return root;
  return VEXA_TEST_SOURCE_DIR;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string canonical(const std::string& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

// The font files the set-up installs, as scripts/fonts.py lists them, and the
// copies the text module made of the shipped icon fonts.
std::set<std::string> setupFontFiles() {
  std::string script = (sourceDir() / "scripts" / "fonts.py").string();
  gchar* argv[] = {const_cast<gchar*>("python3"), script.data(), const_cast<gchar*>("files"),
                   nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                          &status, &error);
  std::string listing = out ? out : "";
  std::string problem = error ? error->message : (err ? err : "");
  g_free(out);
  g_free(err);
  if (error) g_error_free(error);
  EXPECT_TRUE(ran && g_spawn_check_wait_status(status, nullptr)) << problem;
  std::set<std::string> files;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) files.insert(canonical(line));
  }
  for (const auto& file : loadShippedFonts().files) files.insert(canonical(file));
  return files;
}

// Family names written in the tests and the corpus tools: JSON and script
// members ("family", "fontFamily"), XML attributes (family="…"), escaped or not.
std::set<std::string> familiesTheTestsName() {
  static const std::regex named(
      R"re((?:[fF]amily)\\?["']?\s*[:=]\s*\\?["']([^"'\\$][^"'\\]*)\\?["'])re");
  std::set<std::string> families;
  for (const char* folder : {"tests", "tools/layout-corpus"}) {
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir() / folder)) {
      static const std::set<std::string> kinds = {".cpp", ".h",   ".sh", ".json",
                                                  ".xml", ".mjs", ".js", ".py"};
      if (!entry.is_regular_file() || !kinds.count(entry.path().extension().string())) continue;
      std::string text = readFile(entry.path());
      for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m) {
        families.insert((*m)[1].str());
      }
    }
  }
  return families;
}

// Text blocks of every corpus case (the hand-written and the generated ones).
void collectTexts(const Value& node, std::vector<TextBlock>& out) {
  if (node.isArray()) {
    for (size_t i = 0; i < node.size(); i++) collectTexts(node[i], out);
    return;
  }
  if (!node.isObject()) return;
  if (node["text"].isObject()) out.push_back(parseTextBlock(node["text"]));
  collectTexts(node["children"], out);
}

std::vector<std::pair<std::string, TextBlock>> corpusTexts() {
  std::vector<std::pair<std::string, TextBlock>> texts;
  for (const auto& entry :
       fs::recursive_directory_iterator(sourceDir() / "tests" / "render" / "layout")) {
    if (entry.path().extension() != ".json") continue;
    auto parsed = parseJson(readFile(entry.path()));
    if (!parsed.ok()) continue;  // the corpus test reports it
    std::vector<TextBlock> blocks;
    collectTexts(parsed.value["scene"], blocks);
    for (auto& b : blocks) texts.emplace_back(entry.path().stem().string(), std::move(b));
  }
  return texts;
}

std::string fileName(const std::string& path) {
  return fs::path(path).filename().string();
}

TEST(SetupFonts, GenericAndMissingFamiliesAreTheNamedFonts) {
  struct Case {
    const char* family;
    bool italic;
    int weight;
    const char* file;
  };
  const Case cases[] = {
      {"sans-serif", false, 400, "LiberationSans-Regular.ttf"},
      {"serif", false, 400, "LiberationSerif-Regular.ttf"},
      {"monospace", false, 400, "LiberationMono-Regular.ttf"},
      {"No Such Family", false, 400, "LiberationSans-Regular.ttf"},
      {"No Such Family", true, 700, "LiberationSans-BoldItalic.ttf"},
      {"Arial", false, 400, "LiberationSans-Regular.ttf"},
      {"Times New Roman", false, 700, "LiberationSerif-Bold.ttf"},
      {"Courier New", false, 400, "LiberationMono-Regular.ttf"},
      {"Inter", false, 400, "Inter-Regular.otf"},
  };
  for (const auto& c : cases) {
    TextBlock block;
    block.content = "Hamburgefonstiv";
    block.family = c.family;
    block.italic = c.italic;
    block.weight = c.weight;
    auto files = fontFiles(block);
    ASSERT_FALSE(files.empty()) << c.family;
    // Only a file of that name will do; a real Arial, say, would set the
    // same widths with other pixels.
    EXPECT_EQ(fileName(canonical(files[0])), c.file) << c.family;
    EXPECT_EQ(files.size(), 1u) << c.family << " falls back for plain Latin letters";
  }
}

TEST(SetupFonts, EveryFontTheTestsRelyOnIsInstalledByTheSetup) {
  std::set<std::string> installed = setupFontFiles();
  ASSERT_FALSE(installed.empty());
  std::string misses;
  auto check = [&](const std::string& where, const TextBlock& block) {
    for (const auto& file : fontFiles(block)) {
      if (!installed.count(canonical(file))) {
        misses += "  " + where + " (\"" + block.family + "\"): " + file + "\n";
      }
    }
  };

  std::set<std::string> families = familiesTheTestsName();
  EXPECT_TRUE(families.count("Inter")) << "the scan of the tests finds family names";
  // Named families are tried upright in the two weights tests use; the corpus
  // texts below are tried exactly as they are set.
  for (const auto& family : families) {
    for (int weight : {400, 700}) {
      TextBlock block;
      block.content = "Hamburgefonstiv 0123 ÀÉîõü — “quoted” …";
      block.family = family;
      block.weight = weight;
      check("family " + family + " " + std::to_string(weight), block);
    }
  }
  auto texts = corpusTexts();
  EXPECT_GT(texts.size(), 50u) << "the corpus holds texts";
  for (const auto& [name, block] : texts) check("corpus case " + name, block);

  EXPECT_TRUE(misses.empty())
      << "set with fonts the set-up does not install (add the package to scripts/deps.txt, "
         "or use an installed family):\n"
      << misses;
}

}  // namespace
}  // namespace vexa::text
