// `vexa code --ids` names layers as agents do: uids, readable ids and paths.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/code/code_tool.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

// Two frames: home holds a text reading Welcome, and about is a sibling frame. The name About
// shows up only if output went past the chosen layer.
const char* kDocument = R"({"version":"3.0","children":[
  {"uid":"s0000001","id":"home","type":"frame","name":"Home","width":390,"height":200,"layout":"vertical","children":[
    {"uid":"t0000001","id":"title","type":"text","name":"Title","content":"Welcome","fill":"#111111"}]},
  {"uid":"s0000002","id":"about","type":"frame","name":"About","x":500,"width":390,"height":200}]})";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct CodeRun {
  int code = 0;
  std::string err;
};

class CodeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and separate tests apart; removing the
    // folder first clears what an interrupted run left.
    dir = fs::temp_directory_path() /
          ("vexa-code-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The JSON is opened and saved as a .vexa package, so the tool runs on the packaged format.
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

  // Runs the tool with its standard error kept in a file.
  CodeRun run(const std::string& ids, const std::string& out) {
    // Flushing first keeps earlier buffered errors out of the file; dup keeps the real descriptor
    // 2 so it can be put back afterwards.
    std::fflush(stderr);
    int saved = dup(2);
    FILE* sink = std::fopen((dir / "err.txt").string().c_str(), "w");
    dup2(fileno(sink), 2);
    CodeRun r;
    r.code = runCodeTool({(dir / "doc.vexa").string(), "--ids", ids, "-o", (dir / out).string()});
    // Flushed again so every message the tool printed reaches the file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    r.err = readAll(dir / "err.txt");
    return r;
  }
  fs::path dir;
};

TEST_F(CodeTool, IdsByUidReadableIdAndPath) {
  ASSERT_EQ(run("s0000001", "by-uid").code, 0);
  std::string byUid = readAll(dir / "by-uid" / "index.html");
  ASSERT_NE(byUid.find("Welcome"), std::string::npos) << byUid;
  EXPECT_EQ(byUid.find("About"), std::string::npos);
  ASSERT_EQ(run("home", "by-id").code, 0);
  // The readable id must give a page byte-for-byte the same as the uid's.
  EXPECT_EQ(readAll(dir / "by-id" / "index.html"), byUid);

  ASSERT_EQ(run("home/title", "by-path").code, 0);
  std::string title = readAll(dir / "by-path" / "index.html");
  EXPECT_NE(title.find("Welcome"), std::string::npos) << title;
  // The comma operator runs the tool on the title's uid, then reads what that run wrote.
  EXPECT_EQ(title, (run("t0000001", "title-uid"), readAll(dir / "title-uid" / "index.html")));

  CodeRun missing = run("home/nope", "none");
  // An unmatched path exits 1, and the message names the path, the file and the accepted forms.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err,
            "No layer home/nope in " + (dir / "doc.vexa").string() +
                ". Give a uid, a readable id or a readable path such as home/title.\n");
}

}  // namespace
}  // namespace vexa
