// Every script example of the agent guide (guide/*.md, served by read_guide)
// runs through the runner against one document that holds the layers the
// pages name, page after page, as an agent would send them. An example that
// fails or warns is a fault of the page or of the functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "editor/script/run_state.h"
#include "editor/script/script_world.h"

namespace vexa::script {
namespace {

namespace fs = std::filesystem;

// One fenced js block of a guide page: the page's file name, the number of the line holding its
// opening fence, counted from 1, and the lines between the fences, each ended with a newline.
struct Example {
  std::string page;
  int line = 0;
  std::string script;
};

std::vector<Example> guideExamples() {
  // Pages are found through VEXA_SOURCE_DIR; when it is unset a failure is recorded and the
  // current directory is searched instead, where the size check of the test then reports the pages
  // as not found.
  const char* root = std::getenv("VEXA_SOURCE_DIR");
  EXPECT_TRUE(root);
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(fs::path(root ? root : ".") / "guide"))
    if (e.path().extension() == ".md") pages.push_back(e.path());
  // directory_iterator gives no fixed order, so the paths are sorted; order matters because all
  // examples run one after another on one document.
  std::sort(pages.begin(), pages.end());
  std::vector<Example> out;
  for (const fs::path& page : pages) {
    std::ifstream in(page);
    std::string line, script;
    int number = 0, start = 0;
    bool inside = false;
    while (std::getline(in, line)) {
      ++number;
      // rfind(prefix, 0) == 0 tests whether the line starts with prefix. Only a fence line
      // starting with three backticks and js opens an example; a json or bare block is skipped,
      // because outside a block every other line, its closing fence included, matches no branch.
      if (!inside && line.rfind("```js", 0) == 0) {
        inside = true;
        start = number;
        script.clear();
      } else if (inside && line.rfind("```", 0) == 0) {
        inside = false;
        // A block is kept only when its closing fence is met, so one left open at the end of a
        // page is dropped.
        out.push_back({page.filename().string(), start, script});
      } else if (inside) {
        script += line + "\n";
      }
    }
  }
  return out;
}

// The layers the guide's examples name: screens "home", "details" and
// "landing" with the parts the pages change, two button components and an
// instance of one, and a light and a dark mode.
Value guideDocument() {
  // The uids are fixed so the end state can be checked: save-button is an instance of
  // pppppppppppppppp (Button primary), and the test expects it to refer to rrrrrrrrrrrrrrrr
  // afterwards. Both home and landing hold a child with id cards.
  return test::parseOrFail(R"({"version":"3.0",
    "themes":{"mode":["light","dark"]},
    "children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","x":0,"y":0,
     "width":390,"height":844,"fill":"#ffffff","layout":"vertical","gap":16,"padding":16,"children":[
      {"uid":"aaaaaaaaaaaaaab1","id":"title","type":"text","name":"Title","content":"Welcome",
       "fontSize":28,"fill":"#101828"},
      {"uid":"aaaaaaaaaaaaaab2","id":"card","type":"frame","name":"Card","width":"fill",
       "height":120,"cornerRadius":12,"fill":"#f2f4f7"},
      {"uid":"aaaaaaaaaaaaaab3","id":"panel","type":"frame","name":"Panel","width":"fill",
       "height":80,"cornerRadius":12,"fill":"#e4e7ec"},
      {"uid":"aaaaaaaaaaaaaab4","id":"cards","type":"frame","name":"Cards","width":"fill",
       "layout":"vertical","gap":8,"children":[
        {"uid":"aaaaaaaaaaaaaac1","type":"rectangle","name":"One","width":"fill","height":40,
         "fill":"#d0d5dd"},
        {"uid":"aaaaaaaaaaaaaac2","type":"rectangle","name":"Two","width":"fill","height":40,
         "fill":"#d0d5dd"}]},
      {"uid":"aaaaaaaaaaaaaab5","id":"continue","type":"frame","name":"Continue","width":"fill",
       "height":48,"cornerRadius":8,"fill":"#2563eb"},
      {"uid":"aaaaaaaaaaaaaab6","id":"save-button","type":"instance","name":"Save button",
       "of":"pppppppppppppppp"}]},
    {"uid":"bbbbbbbbbbbbbbbb","id":"details","type":"frame","name":"Details","x":470,"y":0,
     "width":390,"height":844,"fill":"#ffffff"},
    {"uid":"cccccccccccccccc","id":"landing","type":"frame","name":"Landing","x":940,"y":0,
     "width":1280,"height":900,"fill":"#ffffff","layout":"vertical","gap":24,"padding":48,"children":[
      {"uid":"cccccccccccccc01","id":"hero-title","type":"text","name":"Hero title",
       "content":"Plan less, do more","fontSize":48,"fill":"#101828"},
      {"uid":"cccccccccccccc02","id":"cards","type":"frame","name":"Cards","width":"fill",
       "height":200,"fill":"#f2f4f7","layout":"horizontal","gap":24,"children":[
        {"uid":"cccccccccccccc21","type":"rectangle","name":"A","width":"fill","height":"fill",
         "fill":"#ffffff"},
        {"uid":"cccccccccccccc22","type":"rectangle","name":"B","width":"fill","height":"fill",
         "fill":"#ffffff"}]},
      {"uid":"cccccccccccccc03","id":"cta","type":"frame","name":"CTA","width":160,"height":48,
       "cornerRadius":8,"fill":"#2563eb"}]},
    {"uid":"pppppppppppppppp","id":"button-primary","type":"frame","name":"Button primary",
     "component":true,"x":0,"y":-400,"layout":"horizontal","padding":[12,20],"fill":"#2563eb",
     "cornerRadius":8,"children":[{"uid":"qqqqqqqqqqqqqqqq","id":"label","type":"text",
       "name":"Label","content":"Save","fill":"#ffffff"}]},
    {"uid":"rrrrrrrrrrrrrrrr","id":"button-secondary","type":"frame","name":"Button secondary",
     "component":true,"x":200,"y":-400,"layout":"horizontal","padding":[12,20],"fill":"#ffffff",
     "cornerRadius":8,"children":[{"uid":"ssssssssssssssss","id":"label","type":"text",
       "name":"Label","content":"Save","fill":"#344054"}]}]})");
}

// The library functions an example calls.
std::vector<std::string> functionsIn(const std::string& script) {
  // A name counts as called when it stands as a whole word directly followed by an opening
  // parenthesis, so GetTheme( is not taken for Get(; a name inside a string or comment still
  // counts. A regex is built for each table entry on every call.
  std::vector<std::string> out;
  for (const FunctionEntry& e : functionTable())
    if (std::regex_search(script, std::regex("\\b" + std::string(e.name) + "\\(")))
      out.push_back(e.name);
  return out;
}

TEST(GuideExamples, EveryExampleRunsWithoutWarnings) {
  std::vector<Example> examples = guideExamples();
  // Fewer than 20 blocks means the guide directory was not found or not read.
  ASSERT_GE(examples.size(), 20u) << "the guide pages were not found";
  std::vector<std::pair<std::string, std::string>> written;
  RunnerOptions options;
  // Records each export as its path, or the name when the path is empty, together with its bytes,
  // and reports the path back; nothing is written to disk.
  options.writeExport = [&](const std::string& path, const std::string& name,
                            const std::string& bytes) -> Result<std::string> {
    written.emplace_back(path.empty() ? name : path, bytes);
    return path;
  };
  // One world for the whole guide, so layers, variables and the theme pile up from example to
  // example.
  test::ScriptWorld w(guideDocument(), options, "Guide");
  std::size_t ran = 0;
  std::vector<std::string> waiting;
  for (const Example& e : examples) {
    std::string where = e.page + ":" + std::to_string(e.line);
    // Examples of functions not in this build yet wait for them.
    std::vector<std::string> missing;
    // An example is put aside when it calls a table entry that has no function (fn empty); only
    // its first such name is recorded, and these are printed at the end, not failed.
    for (const std::string& name : functionsIn(e.script))
      for (const FunctionEntry& entry : functionTable())
        if (name == entry.name && !entry.fn) missing.push_back(name);
    if (!missing.empty()) {
      waiting.push_back(where + " (" + missing[0] + ")");
      continue;
    }
    // The page:line goes in as the run's description, so a failing reply says which example it
    // was.
    Value r = w.run(e.script, where.c_str());
    ++ran;
    EXPECT_TRUE(r["ok"].asBool()) << where << "\n" << e.script << "\n" << r["message"].asString();
    // Any warning counts against the page, not only errors.
    EXPECT_EQ(r["warnings"].size(), 0u) << where << "\n" << r["message"].asString();
  }
  // What the examples say they do.
  EXPECT_EQ(written.size(), 1u);
  if (!written.empty()) {
    EXPECT_EQ(written[0].first, "exports/home.png");
  }
  // assignIds is applied to the final document before the home/save-button path is looked up in
  // it.
  auto home = resolveLayerReference(assignIds(w.doc()), {}, "home/save-button");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->node["of"].asString(), "rrrrrrrrrrrrrrrr") << "SetVariant switched the instance";
  // At least 15 examples must have run, so only a few may wait for functions.
  EXPECT_GE(ran, 15u);
  for (const std::string& wait : waiting)
    std::printf("waits for a function not in this build: %s\n", wait.c_str());
}

}  // namespace
}  // namespace vexa::script
