// `vexa lint` on fixture documents: what it prints, its three exit codes, and
// --fix writing the file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/lint/lint_tool.h"
#include "base/value.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

struct LintRun {
  int code = 0;
  std::string out, err;
};

// Reads back what the tool wrote to a temporary stream: flush, rewind to the start, then read in
// 4096-byte chunks until fread returns 0. Closing the stream removes the temporary file.
std::string drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// A phone screen with a 30 × 30 button (a standard), a gap off the spacing
// scale (the file's system) and a light body text (a suggestion).
const char* kDocument = R"({"version":"3.0","documentId":"lint0001","children":[
  {"uid":"s0000001","id":"home","type":"frame","name":"Home","width":390,"height":844,"layout":"none","fill":"#ffffff","children":[
    {"uid":"b0000001","id":"back","type":"frame","name":"Back","x":10,"y":10,"width":30,"height":30,"fill":"#eeeeee",
     "metadata":{"prototype":{"links":[{"trigger":"click","action":"back"}]}}},
    {"uid":"f0000001","id":"a","type":"frame","name":"A","x":0,"y":100,"width":100,"height":50,"gap":8},
    {"uid":"f0000002","id":"b","type":"frame","name":"B","x":0,"y":200,"width":100,"height":50,"gap":8},
    {"uid":"f0000003","id":"c","type":"frame","name":"C","x":0,"y":300,"width":100,"height":50,"gap":16},
    {"uid":"f0000004","id":"d","type":"frame","name":"D","x":0,"y":400,"width":100,"height":50,"gap":16},
    {"uid":"f0000005","id":"e","type":"frame","name":"Odd","x":0,"y":500,"width":100,"height":50,"gap":10},
    {"uid":"t0000001","id":"t","type":"text","name":"Body","x":0,"y":600,"content":"Hello","fill":"#111111","fontWeight":"300"}]}]})";

class LintTool : public ::testing::Test {
 protected:
  // The JSON fixture is saved as doc.vexa, which is the file most tests lint.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vexa-lint-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "doc.json") << kDocument;
    file::VexaFiles files;
    auto opened = files.openDesignFile((dir / "doc.json").string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto saved = files.saveDocument(opened->doc, *opened->libraries, (dir / "doc.vexa").string(),
                                    file::SaveReason::Save);
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(file::writeFileAtomically((dir / "doc.vexa").string(), saved->bytes).ok());
  }
  void TearDown() override { fs::remove_all(dir); }

  // The tool writes to the streams it is given, so its output is caught without touching the
  // process's descriptors.
  LintRun run(std::vector<std::string> args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    LintRun r;
    r.code = runLintTool(args, out, err);
    r.out = drain(out);
    r.err = drain(err);
    return r;
  }
  std::string path(const char* name) { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(LintTool, PrintsOneLinePerFindingAtOrAboveTheLevel) {
  LintRun r = run({path("doc.vexa")});
  // Findings give exit 1; the default level prints errors and warnings and hides suggestions.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("error: Home / Back (target): Tap target 30 × 30: make it at least 44 × "
                       "44 on a phone.\n"),
            std::string::npos)
      << r.out;
  // Gaps 8, 8, 16 and 16 make up the scale; 10 is 2 from 8 and 6 from 16, so 8 is offered.
  EXPECT_NE(r.out.find("warning: Home / Odd (spacing): Gap 10 (use 8): not on the spacing scale "
                       "(8, 16).\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("(text-style)"), std::string::npos);  // a suggestion, below warning
  // The summary counts only what the level shows: the light text is a finding at info, yet it
  // counts as 0 suggestions here.
  EXPECT_NE(r.err.find("1 error, 1 warning, 0 suggestions"), std::string::npos) << r.err;

  LintRun errors = run({path("doc.vexa"), "--level", "error"});
  // --level error drops the warnings from the output but still exits 1 for the tap target.
  EXPECT_EQ(errors.code, 1);
  EXPECT_EQ(errors.out.find("warning:"), std::string::npos);
  LintRun all = run({path("doc.vexa"), "--level", "info"});
  // Suggestions print with the prefix info: and appear only at --level info.
  EXPECT_NE(all.out.find("info: Home / Body (text-style): A light weight"), std::string::npos)
      << all.out;
}

TEST_F(LintTool, JsonHoldsTheIssueRecords) {
  // In JSON, each finding is a record holding its kind, the layer's uid as key, the screen's uid
  // and an offered fix.
  LintRun r = run({path("doc.vexa"), "--format", "json", "--level", "info"});
  EXPECT_EQ(r.code, 1);
  JsonParse parsed = parseJson(r.out);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_TRUE(parsed.value.isArray());
  bool target = false;
  // Only the target record is checked; the array may hold others.
  for (const Value& issue : parsed.value.asArray())
    if (issue["kind"].asString() == "target") {
      target = true;
      EXPECT_EQ(issue["key"].asString(), "b0000001");
      EXPECT_EQ(issue["screen"].asString(), "s0000001");
      EXPECT_EQ(issue["fix"]["label"].asString(), "Grow to 44 × 44");
    }
  EXPECT_TRUE(target);
}

TEST_F(LintTool, ExitsZeroWhenNothingIsFound) {
  // A single empty frame has nothing to report: exit 0 and empty standard output.
  std::ofstream(dir / "clean.json")
      << R"({"children":[{"uid":"s0000001","type":"frame","name":"Empty","width":390,"height":844}]})";
  LintRun r = run({path("clean.json")});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

TEST_F(LintTool, ExitsTwoWhenTheFileCannotBeRead) {
  // Exit 2 covers an unreadable package, a missing file, an unknown level and no arguments, which
  // sets it apart from exit 1 for findings.
  std::ofstream(dir / "broken.vexa") << "not a zip";
  LintRun broken = run({path("broken.vexa")});
  EXPECT_EQ(broken.code, 2);
  EXPECT_FALSE(broken.err.empty());
  EXPECT_EQ(run({path("missing.vexa")}).code, 2);
  EXPECT_EQ(run({path("doc.vexa"), "--level", "loud"}).code, 2);
  EXPECT_EQ(run({}).code, 2);
}

TEST_F(LintTool, FixWritesTheAutomaticFixesAndReportsTheRest) {
  std::string before;
  {
    std::ifstream in(path("doc.vexa"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    before = ss.str();
  }
  // --fix applies only the automatic kinds: the off-scale gap is fixed, while the tap target is
  // still reported and keeps the exit at 1.
  LintRun r = run({path("doc.vexa"), "--fix"});
  EXPECT_NE(r.err.find("Fixed 1 issue in"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("(spacing)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(target)"), std::string::npos);  // not an automatic kind
  EXPECT_EQ(r.code, 1);
  file::VexaFiles files;
  auto reopened = files.openDesignFile(path("doc.vexa"));
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  auto odd = findNode(reopened->doc["children"], "f0000005");
  ASSERT_TRUE(odd);
  // Reopening the rewritten package shows the gap moved from 10 to 8, the nearest scale value.
  EXPECT_EQ(odd->node["gap"].asNumber(), 8);
  // No temporary file is left beside it.
  int entries = 0;
  // Only regular files are counted, and clean.json is not written until after this check, so 2 is
  // the whole total.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2);  // doc.json and doc.vexa
  // A file with nothing to fix is not rewritten.
  std::ofstream(dir / "clean.json")
      << R"({"children":[{"uid":"s0000001","type":"frame","name":"Empty","width":390,"height":844}]})";
  auto time = fs::last_write_time(path("clean.json"));
  LintRun clean = run({path("clean.json"), "--fix"});
  EXPECT_EQ(clean.code, 0);
  // With nothing fixed, the count reads "0 issues" in the plural.
  EXPECT_NE(clean.err.find("Fixed 0 issues"), std::string::npos);
  EXPECT_EQ(fs::last_write_time(path("clean.json")), time);
}

}  // namespace
}  // namespace vexa
