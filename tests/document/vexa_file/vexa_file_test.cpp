/*
 * Tests the .vexa package reader and writer through VexaFiles, together with helpers from zip.h
 * and the asset, data URL and base64 functions. Documents are built from JSON with parseOrDie,
 * saved to bytes with saveDocument or to disk with saveFile, then opened again with openDocument
 * or openFile. The checks cover entry order and compression, byte-identical re-saves, the errors
 * given for damaged packages, and how linked libraries are resolved. Files on disk live in a
 * TempFolder, which is removed when the test ends. FakeLayout counts layout requests so the tests
 * can confirm that a save with no changes did no layout work.
 */
#include "document/vexa_file/vexa_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "document/vexa_file/zip.h"

namespace vexa::file {
namespace {

namespace fs = std::filesystem;

// Throws std::runtime_error carrying the parser's error text, so a bad fixture fails the test as
// an exception instead of yielding an empty Value.
Value parseOrDie(const std::string& json) {
  JsonParse p = parseJson(json);
  if (!p.ok()) throw std::runtime_error(p.error);
  return p.value;
}

// Fixture with two screens, a rules list and a reviews map. The Home screen has three image fills:
// a relative file name resolved beside the document, a remote URL left as a reference, and an
// inline data URL whose bytes are embedded as an asset.
constexpr const char* kDoc = R"j({"version": "3.0", "documentId": "dcm12345", "children": [
  {"uid": "scr0000000000001", "type": "frame", "name": "Home", "width": 390, "height": 844, "children": [
    {"uid": "rct0000000000001", "type": "rectangle", "name": "Photo", "width": 100, "height": 80,
     "fill": {"type": "image", "url": "photo.jpeg", "mode": "cover"}},
    {"uid": "rct0000000000002", "type": "rectangle", "name": "Web", "width": 100, "height": 80,
     "fill": {"type": "image", "url": "https://example.invalid/a.png"}},
    {"uid": "rct0000000000003", "type": "rectangle", "name": "Inline", "width": 10, "height": 10,
     "fill": {"type": "image", "url": "data:image/png;base64,iVBORw0KGgo="}}]},
  {"uid": "scr0000000000002", "type": "frame", "name": "About", "width": 390, "height": 844}],
  "rules": [{"id": "rule-1", "text": "Keep it calm", "kind": "note", "params": {}, "source": "you"}],
  "reviews": {"scr0000000000001": {"critic": {"hash": "h", "at": 1, "summary": "ok"}}}})j";

// Each instance makes a fresh folder under gtest's temp directory and deletes it, with all its
// contents, on destruction.
class TempFolder {
 public:
  TempFolder() {
    // The process id keeps concurrent test runs apart, and the static counter keeps apart several
    // folders made within one process.
    path_ = fs::path(::testing::TempDir()) /
            ("vexa_file_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  // Joins a name onto the folder and returns a string, so paths can be passed straight to the file
  // APIs under test.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the test bytes exactly as given, with no newline translation.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts every node on the canvas and gives each screen a single box at the origin, sized to its
// width and height. asked counts the boxesOf calls.
class FakeLayout final : public LayoutSource {
 public:
  bool isOnCanvas(const Value&) const override { return true; }
  std::vector<LayoutBox> boxesOf(const Value& screen) const override {
    ++asked;
    return {LayoutBox{screen["uid"].asString(), 0, 0, screen["width"].asNumber(),
                      screen["height"].asNumber()}};
  }
  // Mutable because boxesOf is const but must still count calls.
  mutable int asked = 0;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions. If the
// zip cannot be read, the result is an empty list.
std::vector<std::string> entryNames(const std::string& bytes) {
  std::vector<std::string> names;
  auto entries = readZip(bytes);
  EXPECT_TRUE(entries.ok()) << entries.error();
  if (entries.ok())
    for (const auto& e : *entries) names.push_back(e.name);
  return names;
}

TEST(VexaFile, SavingTwiceWithoutEditsGivesIdenticalBytes) {
  TempFolder dir;
  // Written beside the target so the fixture's relative url "photo.jpeg" can be found and
  // embedded.
  dir.write("photo.jpeg", std::string("\xFF\xD8\xFF\xE0 fake jpeg", 14));
  VexaFiles files;
  FakeLayout layout;
  Value doc = parseOrDie(kDoc);
  auto first = files.saveDocument(doc, Libraries{}, dir / "a.vexa", SaveReason::Save, &layout);
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = files.saveDocument(doc, Libraries{}, dir / "a.vexa", SaveReason::Save, &layout);
  ASSERT_TRUE(second.ok()) << second.error();
  // With identical input, the two saves must produce identical bytes.
  EXPECT_EQ(first->bytes, second->bytes);
  // The unchanged save converted, scanned and compressed nothing, and asked no layout.
  EXPECT_EQ(files.lastSave().partsConverted, 0u);
  EXPECT_EQ(files.lastSave().entriesCompressed, 0u);
  EXPECT_EQ(files.lastSave().assetsScanned, 0u);
  // kDoc has two screens and the unchanged second save asks for no layout, so both requests come
  // from the first save, one per screen.
  EXPECT_EQ(layout.asked, 2);
  // A fresh session gives the same bytes too.
  VexaFiles other;
  FakeLayout layout2;
  auto third = other.saveDocument(doc, Libraries{}, dir / "a.vexa", SaveReason::Save, &layout2);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->bytes, first->bytes);
}

TEST(VexaFile, EntriesInPackageOrderWithAssetsEmbedded) {
  TempFolder dir;
  dir.write("photo.jpeg", std::string("\xFF\xD8\xFF\xE0 fake jpeg", 14));
  VexaFiles files;
  FakeLayout layout;
  auto saved =
      files.saveDocument(parseOrDie(kDoc), Libraries{}, dir / "a.vexa", SaveReason::Save, &layout);
  ASSERT_TRUE(saved.ok()) << saved.error();
  auto names = entryNames(saved->bytes);
  // Asset names come from the bytes themselves; the extension is normalised, so "jpeg" gives
  // ".jpg", as checked below.
  std::string jpg = assetNameFor(std::string("\xFF\xD8\xFF\xE0 fake jpeg", 14), "jpeg");
  // The bytes the test expects the inline data URL to carry.
  std::string png = assetNameFor(std::string("\x89PNG\r\n\x1A\n", 8), "png");
  // Fixed parts come first. Screens follow sorted by file name, so about comes before home even
  // though Home comes first in the document. tokens.xml is written even though kDoc has no
  // variables.
  std::vector<std::string> expected{"mimetype",   "document.xml",      "rules.xml",
                                    "tokens.xml", "screens/about.xml", "screens/home.xml"};
  std::vector<std::string> assets{jpg, png};
  // Assets are listed in name order, not in the order they appear in the document.
  std::sort(assets.begin(), assets.end());
  expected.insert(expected.end(), assets.begin(), assets.end());
  expected.push_back("cache/layout.xml");
  expected.push_back("reviews.xml");
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(jpg.ends_with(".jpg"));
  auto unpacked = unpackVexa(saved->bytes);
  ASSERT_TRUE(unpacked.ok());
  const std::string& home = unpacked->files.at("screens/home.xml");
  EXPECT_NE(home.find("src=\"" + jpg + "\""), std::string::npos) << home;
  EXPECT_NE(home.find("src=\"" + png + "\""), std::string::npos) << home;
  // The remote URL is not fetched; it stays as a reference in the part.
  EXPECT_NE(home.find("src=\"https://example.invalid/a.png\""), std::string::npos) << home;
  // Assets are stored, parts deflated.
  auto all = readZip(saved->bytes);
  // Only the mimetype entry and the already-compressed asset bytes are stored; every XML part is
  // deflated.
  for (const auto& e : *all)
    EXPECT_EQ(e.compression, e.name.starts_with("assets/") || e.name == "mimetype"
                                 ? Compression::Stored
                                 : Compression::Deflated)
        << e.name;
}

TEST(VexaFile, WrittenFilesPassUnzipAndXmllint) {
  // Skipped rather than failed on machines without the external tools; std::system returns nonzero
  // when the command -v lookup fails.
  if (std::system("command -v unzip >/dev/null && command -v xmllint >/dev/null") != 0)
    GTEST_SKIP() << "unzip or xmllint missing";
  TempFolder dir;
  dir.write("photo.jpeg", "jpeg bytes");
  VexaFiles files;
  FakeLayout layout;
  auto saved =
      files.saveFile(parseOrDie(kDoc), Libraries{}, dir / "a.vexa", SaveReason::Save, &layout);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // unzip -tq checks every entry's data and CRC without extracting anything.
  EXPECT_EQ(std::system(("unzip -tq '" + (dir / "a.vexa") + "' >/dev/null").c_str()), 0);
  auto unpacked = unpackVexa(readAll(dir / "a.vexa"));
  ASSERT_TRUE(unpacked.ok());
  // Each part is written to the same scratch file in turn and checked with xmllint --noout, which
  // only tests that the XML is well formed.
  for (const auto& [name, text] : unpacked->files) {
    std::string part = dir / "part.xml";
    std::ofstream(part, std::ios::binary) << text;
    EXPECT_EQ(std::system(("xmllint --noout '" + part + "'").c_str()), 0) << name;
  }
}

TEST(VexaFile, OpensWhatItSaved) {
  TempFolder dir;
  dir.write("photo.jpeg", "jpeg bytes");
  VexaFiles files;
  // No layout source is given here, so this save must succeed without the layout cache input.
  auto saved = files.saveFile(parseOrDie(kDoc), Libraries{}, dir / "a.vexa");
  ASSERT_TRUE(saved.ok()) << saved.error();
  VexaFiles reader;
  auto opened = reader.openFile(dir / "a.vexa");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->doc["documentId"].asString(), "dcm12345");
  EXPECT_EQ(opened->doc["children"].size(), 2u);
  EXPECT_TRUE(opened->report.empty());
  const std::string src = opened->doc["children"][0]["children"][0]["fill"]["url"].asString();
  // After opening, the relative file reference has been replaced by the embedded asset's package
  // name.
  ASSERT_TRUE(isAssetName(src)) << src;
  // The reader keeps the embedded bytes by asset name, so the editor can show the image without
  // the original file.
  ASSERT_TRUE(reader.assets().find(src));
  EXPECT_EQ(*reader.assets().find(src), "jpeg bytes");
  // Saved again from the opened document: the same bytes.
  auto again =
      reader.saveDocument(opened->doc, *opened->libraries, dir / "a.vexa", SaveReason::Save);
  ASSERT_TRUE(again.ok()) << again.error();
  // Opening and then saving again must reproduce the original bytes exactly.
  EXPECT_EQ(again->bytes, saved->bytes);
}

// What a hand-written part says loosely reaches the editor in the model's own
// form, as a save would write it: a size with spaces is a number, an rgb()
// colour the hash form.
TEST(VexaFile, OpeningGivesTheNormalisedDocument) {
  // Parts built by hand with loose attribute values, packed without the usual writer.
  std::string bytes =
      packEntries({{"document.xml",
                    "<Document id=\"dcm12345\"><Page id=\"page\" name=\"Page 1\">"
                    "<ItemRef id=\"home\" /></Page></Document>"},
                   {"screens/home.xml",
                    "<Screen id=\"home\" uid=\"scr0000000000001\" w=\" 39 \" h=\"fit\" "
                    "fill=\"rgb(255, 0, 0)\" />"}},
                  {});
  VexaFiles reader;
  // The path only needs a .vexa extension; nothing is read from disk.
  auto opened = reader.openDocument("/nowhere/a.vexa", bytes);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const Value& screen = opened->doc["children"][0];
  EXPECT_EQ(toJson(screen["width"]), "39");
  // The part's "fit" becomes the model's "hug".
  EXPECT_EQ(toJson(screen["height"]), "\"hug\"");
  // rgb(255, 0, 0) becomes ff, 00, 00 in hex, with an opaque alpha ff appended.
  EXPECT_EQ(toJson(screen["fill"]), "\"#ff0000ff\"");
  // The opened document is given version "3.0", which the hand-written part never states.
  EXPECT_EQ(opened->doc["version"].asString(), "3.0");
}

TEST(VexaFile, UnknownEntriesAreCarriedAndCounted) {
  VexaFiles files;
  // The target folder does not exist; saveDocument only builds bytes, and photo.jpeg is simply not
  // found there.
  auto saved = files.saveDocument(parseOrDie(kDoc), Libraries{}, "/nowhere/a.vexa");
  ASSERT_TRUE(saved.ok());
  auto entries = readZip(saved->bytes).value();
  std::vector<PackedEntry> packed;
  // Repacks every entry with its original compression, then adds three extra entries.
  for (const auto& e : entries) packed.push_back(packEntry(e.name, e.data, e.compression));
  packed.push_back(packEntry("notes/todo.txt", "later", Compression::Deflated));
  packed.push_back(packEntry("plugins/extra.xml", "<Plugin />", Compression::Stored));
  packed.push_back(packEntry("history/log.xml", "<Log />", Compression::Deflated));
  std::string withExtras = writeZip(packed);

  VexaFiles reader;
  auto opened = reader.openDocument("/nowhere/a.vexa", withExtras);
  ASSERT_TRUE(opened.ok()) << opened.error();
  std::vector<std::string> report{
      "2 package entries this version does not know are kept as they are"};
  EXPECT_EQ(opened->report, report);
  auto resaved = reader.saveDocument(opened->doc, *opened->libraries, "/nowhere/a.vexa");
  ASSERT_TRUE(resaved.ok());
  auto names = entryNames(resaved->bytes);
  ASSERT_GE(names.size(), 3u);
  // The last rank, in name order with reviews.xml.
  std::vector<std::string> tail(names.end() - 3, names.end());
  std::vector<std::string> expectedTail{"notes/todo.txt", "plugins/extra.xml", "reviews.xml"};
  EXPECT_EQ(tail, expectedTail);
  auto all = readZip(resaved->bytes);
  for (const auto& e : *all) {
    if (e.name == "plugins/extra.xml") {
      // A carried entry keeps its original compression method and its bytes unchanged.
      EXPECT_EQ(e.compression, Compression::Stored);
      EXPECT_EQ(e.data, "<Plugin />");
    }
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "history/log.xml"), names.end());
}

// Rebuilds a good package with one kind of damage selected by what. Any other value just repacks
// the entries unchanged.
std::string damaged(const std::string& good, const std::string& what) {
  auto entries = readZip(good).value();
  std::vector<PackedEntry> packed;
  for (const auto& e : entries) packed.push_back(packEntry(e.name, e.data, e.compression));
  if (what == "first") {
    // Swaps the first two entries so mimetype is no longer first.
    std::swap(packed[0], packed[1]);
  } else if (what == "mimetype") {
    // Keeps mimetype as the first entry but changes its content.
    packed[0] = packEntry("mimetype", "application/zip", Compression::Stored);
  } else if (what == "newer") {
    for (auto& p : packed)
      if (p.name == "document.xml")
        p = packEntry(p.name, "<Document format=\"2.3\" />\n", Compression::Deflated);
  } else if (what == "unparsable") {
    for (auto& p : packed)
      if (p.name == "screens/home.xml")
        p = packEntry(p.name, "<Screen>\n<Rect>\n</Screen>\n", Compression::Deflated);
  } else if (what == "no document") {
    std::erase_if(packed, [](const PackedEntry& p) { return p.name == "document.xml"; });
  }
  return writeZip(packed);
}

TEST(VexaFile, DamagedFilesAreRefusedWithTheirTexts) {
  VexaFiles files;
  auto saved = files.saveDocument(parseOrDie(kDoc), Libraries{}, "/nowhere/a.vexa");
  ASSERT_TRUE(saved.ok());
  const std::string good = saved->bytes;
  std::string badCrc = good;
  // Flips one bit inside the stored mimetype data, so its CRC no longer matches.
  badCrc[30 + 8 + 3] ^= 1;  // inside the stored mimetype
  struct Case {
    std::string bytes;
    std::string error;
  } cases[] = {
      {good.substr(0, good.size() / 2), "Not a zip package (no end of central directory)."},
      {badCrc, "mimetype: CRC mismatch, the package is damaged."},
      {damaged(good, "first"), "Not a Vexa file (the first entry is not its mimetype)."},
      {damaged(good, "mimetype"), "Not a Vexa file (the first entry is not its mimetype)."},
      {damaged(good, "newer"), "This file uses Vexa format 2.3; this editor reads 1.x."},
      {damaged(good, "unparsable"), "screens/home.xml: line 3: </Screen> does not close <Rect>"},
      {damaged(good, "no document"), "The package has no document.xml."},
  };
  // Each case uses a new reader so no state carries over from an earlier failure.
  for (const auto& c : cases) {
    VexaFiles reader;
    auto r = reader.openDocument("/nowhere/a.vexa", c.bytes);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // The extension is checked before the contents; even valid bytes are refused under a .json name.
  auto wrongName = files.openDocument("/nowhere/a.json", good);
  ASSERT_FALSE(wrongName.ok());
  EXPECT_TRUE(wrongName.error().starts_with("Vexa opens .vexa files only."));
  auto saveName = files.saveDocument(parseOrDie(kDoc), Libraries{}, "/nowhere/a.json");
  ASSERT_FALSE(saveName.ok());
  EXPECT_EQ(saveName.error(), "Vexa saves .vexa files only");
  // The extension check ignores case.
  EXPECT_TRUE(files.saveDocument(parseOrDie(kDoc), Libraries{}, "/nowhere/A.VEXA").ok());
}

TEST(VexaFile, EditingOneScreenReconvertsOnlyIt) {
  VexaFiles files;
  Value doc = assignIds(parseOrDie(kDoc));
  ASSERT_TRUE(files.saveDocument(doc, Libraries{}, "/nowhere/a.vexa").ok());
  Value kids = doc["children"];
  // Changes only the second screen, About, leaving Home untouched.
  Value edited = doc.with("children", kids.withAt(1, kids[1].with("width", 400)));
  ASSERT_TRUE(files.saveDocument(edited, Libraries{}, "/nowhere/a.vexa").ok());
  EXPECT_EQ(files.lastSave().partsConverted, 1u);
  // The screen part and the document part changed; nothing else was deflated again.
  EXPECT_LE(files.lastSave().entriesCompressed, 2u);
}

TEST(VexaFile, AtomicWriteLeavesNoTemporaryFile) {
  TempFolder dir;
  ASSERT_TRUE(writeFileAtomically(dir / "x.bin", "one").ok());
  ASSERT_TRUE(writeFileAtomically(dir / "x.bin", "two").ok());
  // The second write fully replaces the first.
  EXPECT_EQ(readAll(dir / "x.bin"), "two");
  int count = 0;
  for (const auto& e : fs::directory_iterator(fs::path(dir / "x.bin").parent_path())) {
    (void)e;
    ++count;
  }
  // The folder holds only x.bin, so no temporary file was left by either write.
  EXPECT_EQ(count, 1);
  // Missing folders above the target are made, as the host's writers make them;
  // a file standing where a folder must be is refused and left alone.
  ASSERT_TRUE(writeFileAtomically(dir / "missing/folder/x.bin", "three").ok());
  EXPECT_EQ(readAll(dir / "missing/folder/x.bin"), "three");
  // x.bin is a file, so it cannot be made into a folder. The write fails and the file's content
  // stays "two".
  EXPECT_FALSE(writeFileAtomically(dir / "x.bin/inside.bin", "four").ok());
  EXPECT_EQ(readAll(dir / "x.bin"), "two");
}

TEST(VexaFile, AssetNamesAndMediaTypes) {
  EXPECT_TRUE(isAssetName("assets/0123456789ab.png"));
  // Names must be exactly twelve lowercase hex digits, then a dot and a non-empty extension;
  // uppercase digits, a missing extension or eleven digits are rejected.
  EXPECT_FALSE(isAssetName("assets/0123456789AB.png"));
  EXPECT_FALSE(isAssetName("assets/0123456789ab."));
  EXPECT_FALSE(isAssetName("assets/0123456789a.png"));
  // An uppercase "JPEG" is lowercased and shortened to "jpg".
  EXPECT_EQ(assetNameFor("abc", "JPEG"), "assets/ba7816bf8f01.jpg");
  EXPECT_EQ(mediaTypeForExtension("lottie"), "application/zip");
  EXPECT_EQ(mediaTypeForExtension("bin"), "application/octet-stream");
  EXPECT_EQ(extensionForMediaType("image/jpeg"), "jpg");
  EXPECT_EQ(extensionForMediaType("video/mp4"), "mp4");
  // A data URL without ;base64 is percent-decoded: %3C, %2F and %3E become '<', '/' and '>'.
  auto url = decodeDataUrl("data:image/svg+xml,%3Csvg%2F%3E");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->bytes, "<svg/>");
  EXPECT_FALSE(decodeDataUrl("https://x"));
  // A round trip over a large buffer of one byte value must give back the input exactly.
  EXPECT_EQ(*fromBase64(toBase64(std::string(100000, '\7'))), std::string(100000, '\7'));
}

}  // namespace
}  // namespace vexa::file

namespace vexa::file {
namespace {

TEST(VexaFile, LinkedLibrariesLoadFromBesideTheDocument) {
  TempFolder dir;
  VexaFiles files;
  Value lib = parseOrDie(R"j({"documentId": "lbr12345", "children": [
      {"uid": "cmp0000000000001", "type": "frame", "name": "Button", "component": true, "width": 120, "height": 40,
       "children": [{"uid": "cmp0000000000002", "type": "text", "name": "Label", "content": "OK"}]}],
      "variables": {"brandColor": {"type": "color", "value": "#3355ff"}}})j");
  // The library is written to disk so that the main document's relative import can find it.
  ASSERT_TRUE(files.saveFile(lib, Libraries{}, dir / "lib.vexa").ok());

  Value doc = parseOrDie(R"j({"documentId": "dcm12345", "imports": {"ui": "lib.vexa"}, "children": [
      {"uid": "scr0000000000001", "type": "frame", "name": "Home", "fill": "$ui:brandColor", "children": [
        {"uid": "nst0000000000001", "type": "instance", "name": "Go", "of": "ui:cmp0000000000001",
         "overrides": {"ui:cmp0000000000002": {"content": "Go"}}}]}]})j");
  std::vector<std::string> log;
  // Imports resolve relative to the main document's folder. Errors go to log, which stays empty on
  // success.
  auto libraries = files.loadLibraries(dir / "main.vexa", doc, &log);
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(libraries->find("ui"));
  auto saved = files.saveFile(doc, *libraries, dir / "main.vexa");
  ASSERT_TRUE(saved.ok()) << saved.error();
  auto unpacked = unpackVexa(saved->bytes);
  const std::string& home = unpacked->files.at("screens/home.xml");
  // On save, the library variable reference becomes the kebab-case form in braces.
  EXPECT_NE(home.find("fill=\"{ui:brand-color}\""), std::string::npos) << home;
  // The component uid is replaced by the library component's name in lower case.
  EXPECT_NE(home.find("of=\"ui:button\""), std::string::npos) << home;
  // The override keyed by the label's uid is written against the label's name.
  EXPECT_NE(home.find("<Text at=\"label\">Go</Text>"), std::string::npos) << home;
  EXPECT_NE(unpacked->files.at("document.xml").find("<Import src=\"lib.vexa\" alias=\"ui\" />"),
            std::string::npos);

  VexaFiles reader;
  auto opened = reader.openFile(dir / "main.vexa");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const Value& screen = opened->doc["children"][0];
  // Opening maps the saved names back to the original uids and the variable reference.
  EXPECT_EQ(screen["fill"].asString(), "$ui:brandColor");
  EXPECT_EQ(screen["children"][0]["of"].asString(), "ui:cmp0000000000001");
  // Override keys come back without the "ui:" prefix they had before saving.
  EXPECT_EQ(screen["children"][0]["overrides"]["cmp0000000000002"]["content"].asString(), "Go");
}

TEST(VexaFile, AMissingLibraryIsLoggedAndTheDocumentStillOpens) {
  TempFolder dir;
  VexaFiles files;
  Value doc =
      parseOrDie(R"j({"documentId": "dcm12345", "imports": {"ui": "gone.vexa"}, "children": [
      {"uid": "scr0000000000001", "type": "frame", "name": "Home", "children": [
        {"uid": "nst0000000000001", "type": "instance", "of": "ui:cmp0000000000001"}]}]})j");
  // Saving with no loaded libraries still works and keeps the import.
  ASSERT_TRUE(files.saveFile(doc, Libraries{}, dir / "main.vexa").ok());
  VexaFiles reader;
  auto opened = reader.openFile(dir / "main.vexa");
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_EQ(opened->report.size(), 1u);
  // The missing path in the report is resolved beside the document, and the open still succeeds.
  EXPECT_EQ(opened->report[0], "Failed to load import ui -> " + (dir / "gone.vexa"));
  // The unresolved instance keeps its reference to the library as it was.
  EXPECT_EQ(opened->doc["children"][0]["children"][0]["of"].asString(), "ui:cmp0000000000001");
}

}  // namespace
}  // namespace vexa::file
