/*
 * Unit tests for standalone shell helpers: the file signature string, report log lines, names and
 * titles taken from paths, document URIs, fit-to-view math, and key-value storage kept in a file.
 * Most are pure functions checked against fixed expected values. The codec test loads a packed
 * design file and checks that its load report reaches a log callback. The FileStorage test
 * round-trips keys through a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/shell/front_end.h"
#include "editor/shell/shell.h"

namespace vexa {
namespace {

TEST(FileSignature, MatchesTheTwoHashesOverTheBytes) {
  // Expected values computed independently from the definition.
  struct Case {
    std::string bytes;
    const char* signature;
  } cases[] = {
      {"", "0:ztntfp17wdrqx"},
      {"a", "1:1r9wi7gzces11"},
      {"hello world", "11:1n914131keagvl"},
      {"Привет", "12:edz0bj8wqmvi"},
  };
  // Each expected signature starts with the byte length and a colon; the length counts UTF-8
  // bytes, so the six Cyrillic letters give 12.
  for (const auto& c : cases) EXPECT_EQ(fileSignature(c.bytes), c.signature) << c.bytes;
}

TEST(ReportLog, CountsTheNotesAndShowsTheFirstTwenty) {
  // No notes give no lines at all, not even a header.
  EXPECT_TRUE(reportLogLines("open", {}).empty());
  EXPECT_EQ(reportLogLines("save", {"a: one", "b: two"}),
            (std::vector<std::string>{"Vexa: 2 notes on save", "a: one", "b: two"}));
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("note " + std::to_string(i));
  // With 25 notes the result is a header plus only the first 20 notes, so the last line is note
  // 19.
  auto lines = reportLogLines("open", many);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines.front(), "Vexa: 25 notes on open");
  EXPECT_EQ(lines.back(), "note 19");
}

TEST(ReportLog, OpeningADesignFileLogsItsNotes) {
  // Packs a document that refers to one screen holding a Gizmo element; the test then expects the
  // load report to be non-empty.
  std::string bytes = file::packEntries(
      {{"document.xml",
        R"(<Document id="d1" format="1.1"><Page id="page" name="Page 1"><ItemRef id="home" /></Page></Document>)"},
       {"screens/home.xml",
        R"(<Screen id="home" uid="scr0000000000001" w="10" h="10"><Gizmo /></Screen>)"}},
      {});
  VexaFileCodec codec;
  std::vector<std::string> logged;
  // The callback receives each log line as the codec produces it.
  codec.setReportLog([&](const std::string& line) { logged.push_back(line); });
  auto loaded = codec.load("/d/x.vexa", bytes);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_FALSE(loaded->report.empty());
  ASSERT_FALSE(logged.empty());
  // The first logged line is the count header, followed by the report entries in order.
  EXPECT_EQ(logged[0], "Vexa: " + std::to_string(loaded->report.size()) + " notes on open");
  EXPECT_EQ(logged[1], loaded->report[0]);
}

TEST(Names, ComeFromTheFileName) {
  EXPECT_EQ(fileNameOf("/home/me/app.vexa"), "app.vexa");
  // Backslash separators are split as well as forward slashes.
  EXPECT_EQ(fileNameOf("C:\\Users\\me\\app.vexa"), "app.vexa");
  // The .vexa extension is matched without regard to case and removed; other extensions stay, as
  // import.fig shows.
  EXPECT_EQ(documentNameOf("/home/me/App.VEXA"), "App");
  EXPECT_EQ(documentNameOf("/home/me/import.fig"), "import.fig");
  EXPECT_EQ(windowTitle("Home", false), "Home — Vexa");
  // A dirty document adds a bullet after its name.
  EXPECT_EQ(windowTitle("Home", true), "Home • — Vexa");
}

TEST(DocumentUri, EncodesEachPathSegment) {
  Tab saved;
  saved.id = "tab-2";
  saved.filePath = "/home/me/My designs/Café #1.vexa";
  // Spaces, non-ASCII letters (as their UTF-8 bytes) and # are percent-encoded, while the slashes
  // between segments stay.
  EXPECT_EQ(documentUri(saved), "file:///home/me/My%20designs/Caf%C3%A9%20%231.vexa");
  Tab windows;
  windows.filePath = "C:\\Users\\me\\app.vexa";
  // A Windows path has no forward slashes, so it is a single segment and its colon and backslashes
  // are encoded too.
  EXPECT_EQ(documentUri(windows), "file://C%3A%5CUsers%5Cme%5Capp.vexa");
  Tab unsaved;
  unsaved.id = "tab-7";
  // A tab without a path gets a URI built from its id.
  EXPECT_EQ(documentUri(unsaved), "vexa://tab/tab-7");
}

TEST(FitView, CentresTheContentAndNeverMagnifiesOnFirstSight) {
  // 400x300 content fits in 1000x800 at zoom 1 without being enlarged, and the pan centres it:
  // (1000-400)/2 = 300 and (800-300)/2 = 250.
  View v = fitView(0, 0, 400, 300, 1000, 800);
  EXPECT_DOUBLE_EQ(v.zoom, 1);
  EXPECT_DOUBLE_EQ(v.pan.x, 300);
  EXPECT_DOUBLE_EQ(v.pan.y, 250);
  // 4000-wide content must shrink below a quarter to fit into 1000.
  View big = fitView(100, 100, 4000, 1000, 1000, 800);
  EXPECT_LT(big.zoom, 0.25);
  // The content's centre lands on the viewport's centre.
  EXPECT_NEAR((100 + 2000) * big.zoom + big.pan.x, 500, 1e-9);
  EXPECT_NEAR((100 + 500) * big.zoom + big.pan.y, 400, 1e-9);
  // Huge content is clamped to kMinZoom rather than shrinking without limit.
  EXPECT_DOUBLE_EQ(fitView(0, 0, 1e9, 1e9, 1000, 800).zoom, kMinZoom);
  EXPECT_DOUBLE_EQ(clampZoom(1000), kMaxZoom);
  EXPECT_DOUBLE_EQ(clampZoom(0), kMinZoom);
}

TEST(FileStorage, KeepsItsKeysAcrossInstancesAndWritesWholeFiles) {
  std::string folder =
      std::filesystem::temp_directory_path() / ("vexa-storage-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::string path = folder + "/local-storage.json";
  {
    FileStorage storage(path);
    EXPECT_FALSE(storage.get("vexa.session"));
    storage.set("vexa.session", "{\"files\":[]}");
    storage.set("vexa.theme.__untitled__", "{}");
    // A removed key must not come back after the file is reopened.
    storage.remove("vexa.theme.__untitled__");
  }
  FileStorage again(path);
  EXPECT_EQ(again.get("vexa.session"), "{\"files\":[]}");
  EXPECT_FALSE(again.get("vexa.theme.__untitled__"));
  // Nothing but the file itself is left in the folder (no temporary files).
  int entries = 0;
  // Counts the folder's entries; the cast to void marks the loop variable as unused.
  for (auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  // A damaged file starts an empty memory and is replaced on the next change.
  { std::ofstream(path) << "{not json"; }
  FileStorage damaged(path);
  EXPECT_FALSE(damaged.get("vexa.session"));
  damaged.set("k", "v");
  // A fresh instance reads the rewritten file.
  EXPECT_EQ(FileStorage(path).get("k"), "v");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexa
