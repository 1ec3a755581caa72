/*
 * Runs the convert tool in-process on files in a temporary folder, with its standard error
 * captured through googletest. One test makes a JSON to .vexa to JSON round trip, and a .vexa to
 * .vexa copy must give identical bytes. Refused inputs must leave an existing target untouched and
 * leave no extra files behind. Other tests check that the output extension picks the format and
 * that report notes go to standard error while conversion still succeeds. Arguments are accepted
 * with or without a leading "convert".
 */
#include "app/convert/convert_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/value.h"
#include "document/vexa_file/vexa_file.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code;
  std::string err;
};

ToolRun convert(std::vector<std::string> args) {
  ::testing::internal::CaptureStderr();
  int code = runConvertTool(args);
  return {code, ::testing::internal::GetCapturedStderr()};
}

class ConvertTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("convert_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// The text's "visible": true is the field the round trip is expected to drop.
constexpr const char* kJson = R"j({"children": [
  {"uid": "scr0000000000001", "type": "frame", "name": "Home", "width": 390, "height": 844,
   "children": [{"uid": "txt0000000000001", "type": "text", "name": "Title", "content": "Hi", "visible": true}]}]})j";

TEST_F(ConvertTool, JsonToVexaToJson) {
  write("in.json", kJson);
  ToolRun first = convert({"convert", path("in.json"), path("out.vexa")});
  ASSERT_EQ(first.code, 0) << first.err;
  auto opened = file::VexaFiles().openFile(path("out.vexa"));
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->doc["children"][0]["children"][0]["content"].asString(), "Hi");

  ToolRun back = convert({path("out.vexa"), path("back.json")});
  ASSERT_EQ(back.code, 0) << back.err;
  std::string json = read("back.json");
  // A version is written first, with two-space indentation, even though the input had none.
  EXPECT_TRUE(json.starts_with("{\n  \"version\": \"3.0\",\n")) << json;
  JsonParse parsed = parseJson(json);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value["children"][0]["name"].asString(), "Home");
  EXPECT_FALSE(parsed.value["children"][0]["children"][0].has("visible"));  // normalised on load

  // .vexa to .vexa goes through the same save and gives the same bytes.
  ToolRun again = convert({path("out.vexa"), path("again.vexa")});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(read("again.vexa"), read("out.vexa"));
}

TEST_F(ConvertTool, RefusedInputWritesNothing) {
  // The target holds a known text, so any write to it would show.
  write("target.vexa", "precious");
  write("broken.vexa", "not a zip at all");
  write("bad.json", "{\"children\": [");
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"broken.vexa", "Not a zip package (no end of central directory).\n"},
      {"bad.json", ""},
      {"missing.vexa", ""},
      {"notes.txt", "vexa convert reads .vexa or .json files only.\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = convert({path(c.input), path("target.vexa")});
    EXPECT_EQ(r.code, 1) << c.input;
    if (!c.message.empty())
      EXPECT_EQ(r.err, c.message);
    else
      EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(read("target.vexa"), "precious") << c.input;
  }
  // Expected: target.vexa, broken.vexa and bad.json; the missing input and the .txt input were
  // never written.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3);  // no temporary file left behind
}

TEST_F(ConvertTool, UsageAndOutputKind) {
  // A single argument is a usage error (2); an unknown output extension is a refusal (1).
  EXPECT_EQ(convert({"only-one"}).code, 2);
  write("in.json", kJson);
  ToolRun r = convert({path("in.json"), path("out.png")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "vexa convert writes .vexa or .json files only.\n");
}

TEST_F(ConvertTool, ReportNotesGoToStderr) {
  // A reusable frame that fills the width at the top of the page: the tool notes this on standard
  // error and still exits 0.
  write("in.json",
        R"j({"children": [{"uid": "cmp0000000000001", "type": "frame", "name": "Card",
        "reusable": true, "width": "fill", "height": 40}]})j");
  ToolRun r = convert({path("in.json"), path("out.vexa")});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "main \"card\" on the page fills nothing; drawn at its own size\n");
}

}  // namespace
}  // namespace vexa
