/*
 * Tests the library import machinery. Path helpers resolve, relativise and convert import paths,
 * and loadLibraries reads imports breadth-first through a LibraryLoader. fixLegacyLibraryImports
 * moves references from old library files to the converted ones. Further helpers choose an alias
 * for a pasted library and rewrite references when an alias changes. MemoryLoader serves libraries
 * from a map and records each read, so the tests can check read order and repetition.
 */
#include <map>

#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

using testing::json;

TEST(LibraryPaths, ImportsResolveAgainstTheImportingFolder) {
  struct Case {
    const char* importing;
    const char* import;
    const char* resolved;
  } cases[] = {
      {"/docs/app/main.vexa", "../lib/ui.vexa", "/docs/lib/ui.vexa"},
      {"/docs/main.vexa", "./ui.vexa", "/docs/ui.vexa"},
      {"/docs/main.vexa", "kit/./a/../ui.vexa", "/docs/kit/ui.vexa"},
      {"C:\\work\\main.vexa", "lib\\ui.vexa", "C:/work/lib/ui.vexa"},
      {"/docs/main.vexa", "/abs/ui.vexa", "/abs/ui.vexa"},
      {"/docs/main.vexa", "D:\\kits\\ui.vexa", "D:/kits/ui.vexa"},
      {"main.vexa", "ui.vexa", "ui.vexa"},
      {"/main.vexa", "../../ui.vexa", "/ui.vexa"},
      {"rel/main.vexa", "../../ui.vexa", "../ui.vexa"},
  };
  // Backslashes become slashes, and "." and ".." steps are folded. An absolute or drive-letter
  // import ignores the importing folder. At the top of an absolute path ".." stops at "/", so
  // "/main.vexa" plus "../../ui.vexa" gives "/ui.vexa". A relative folder "rel" keeps the surplus
  // step and gives "../ui.vexa".
  for (const auto& c : cases)
    EXPECT_EQ(resolveImportPath(c.importing, c.import), c.resolved) << c.import;
}

TEST(LibraryPaths, OldLibrariesAndRelativePaths) {
  EXPECT_TRUE(isLegacyLibraryPath("kit/ui.zeph"));
  // The extension check ignores case, so ".JSON" counts as legacy.
  EXPECT_TRUE(isLegacyLibraryPath("kit/ui.JSON"));
  EXPECT_FALSE(isLegacyLibraryPath("kit/ui.vexa"));
  // Conversion swaps a legacy extension for ".vexa" and leaves a ".vexa" path alone.
  EXPECT_EQ(vexaLibraryPath("kit/ui.zeph"), "kit/ui.vexa");
  EXPECT_EQ(vexaLibraryPath("kit/ui.vexa"), "kit/ui.vexa");
  struct Case {
    const char* folder;
    const char* target;
    const char* relative;
  } cases[] = {
      {"/docs/app", "/docs/lib/ui.vexa", "../lib/ui.vexa"},
      {"/docs", "/docs/ui.vexa", "ui.vexa"},
      {"/docs/a/b", "/docs/ui.vexa", "../../ui.vexa"},
      {"C:\\work", "C:/work/kit/ui.vexa", "kit/ui.vexa"},
      {"C:/work", "D:/kit/ui.vexa", "D:/kit/ui.vexa"},
  };
  // A target on another drive cannot be reached by a relative path, so it is returned absolute.
  for (const auto& c : cases) EXPECT_EQ(relativePath(c.folder, c.target), c.relative) << c.target;
  EXPECT_EQ(folderOf("/docs/main.vexa"), "/docs");
  // A bare file name has an empty folder.
  EXPECT_EQ(folderOf("main.vexa"), "");
}

// Serves library documents from memory and counts reads.
class MemoryLoader : public LibraryLoader {
 public:
  // Library documents, keyed by the resolved path the loader is asked for.
  std::map<std::string, Value> files;
  std::vector<std::string> reads;
  // The number of libraries already loaded at each read, showing what that read could see.
  std::vector<std::size_t> librariesSeen;
  Result<Value> loadLibrary(const std::string& path, const Libraries& loaded) override {
    reads.push_back(path);
    librariesSeen.push_back(loaded.size());
    auto it = files.find(path);
    // A missing path fails like an unreadable file. loadLibraries then logs the failure and skips
    // that import.
    if (it == files.end()) return fail("cannot read " + path);
    return it->second;
  }
};

Value libraryImporting(const char* imports) {
  return json(std::string(R"({"children":[],"imports":)") + imports + "}");
}

TEST(LoadLibraries, BreadthFirstWithFirstAliasWinning) {
  MemoryLoader loader;
  loader.files["/d/kit/ui.vexa"] =
      libraryImporting(R"({"icons":"icons.vexa","ui":"other.vexa","base":"../base.vexa"})");
  loader.files["/d/kit/icons.vexa"] = libraryImporting(R"({"base":"../base.vexa"})");
  loader.files["/d/base.vexa"] = libraryImporting(R"({})");
  loader.files["/d/old.vexa"] = libraryImporting(R"({})");
  std::vector<std::string> log;
  std::vector<std::pair<std::string, std::string>> paths;
  Libraries libraries = loadLibraries(
      "/d/main.vexa", json(R"({"ui":"kit/ui.vexa","old":"old.zeph","gone":"gone.vexa"})"), loader,
      &log, &paths);
  std::vector<std::string> aliases;
  for (const auto& [alias, library] : libraries) aliases.push_back(alias);
  // The document's own imports come first, in their order, followed by each library's imports in
  // turn. "gone" fails and leaves no alias. The inner "ui" is ignored because the alias is already
  // taken, so other.vexa is never read.
  EXPECT_EQ(aliases, (std::vector<std::string>{"ui", "old", "icons", "base"}));
  // Each file is read once; the alias "ui" inside the library does not replace the document's.
  EXPECT_EQ(loader.reads, (std::vector<std::string>{"/d/kit/ui.vexa", "/d/old.vexa", "/d/gone.vexa",
                                                    "/d/kit/icons.vexa", "/d/base.vexa"}));
  // The second read, of old, happens after ui has loaded, so it sees one library.
  EXPECT_EQ(loader.librariesSeen[1], 1u);  // each read sees the libraries found so far
  // A failed read produces one log line naming the alias and the resolved path.
  EXPECT_EQ(log, (std::vector<std::string>{"Failed to load import gone -> /d/gone.vexa"}));
  // The legacy ".zeph" import is loaded from its converted ".vexa" path, and paths records each
  // alias with that resolved path.
  EXPECT_EQ(paths[1], (std::pair<std::string, std::string>{"old", "/d/old.vexa"}));
}

TEST(LoadLibraries, StopsAfterSevenLevels) {
  MemoryLoader loader;
  // Builds a chain of files l0 to l9, each importing the next under the alias a plus its number.
  for (int i = 0; i < 10; ++i) {
    std::string next = "l" + std::to_string(i + 1) + ".vexa";
    loader.files["/d/l" + std::to_string(i) + ".vexa"] =
        libraryImporting(("{\"a" + std::to_string(i + 1) + "\":\"" + next + "\"}").c_str());
  }
  // a0 is level 0 and each import adds one level. Loading stops after a6, so a7 is never added
  // even though its file exists.
  Libraries libraries = loadLibraries("/d/main.vexa", json(R"({"a0":"l0.vexa"})"), loader);
  EXPECT_EQ(libraries.size(), 7u);  // levels 0 to 6
  EXPECT_TRUE(libraries.contains("a6"));
  EXPECT_FALSE(libraries.contains("a7"));
}

TEST(LegacyLibraries, ImportsAndReferencesMoveToTheConvertedLibrary) {
  // The library holds one component whose uid is the hash of "button" and one with a literal uid,
  // so a name reference can be matched through its hash.
  std::string derived = seedHash("button");
  Value library =
      json(R"({"components":[{"uid":")" + derived + R"(","type":"frame","component":true},
    {"uid":"realuid01","type":"frame","component":true}]})");
  Value doc = json(R"({"imports":{"ui":"kit/ui.zeph","new":"kit/new.vexa"},"children":[
    {"uid":"s","type":"frame","children":[
      {"uid":"i1","type":"instance","of":"ui:button","overrides":{"ui:button/x":{"name":"n"}}},
      {"uid":"i2","type":"instance","of":"ui:realuid01"},
      {"uid":"i3","type":"instance","of":"new:button"},
      {"uid":"i4","type":"instance","of":"ui:ghost"}]}]})");
  // Only imports with a legacy extension are converted. Other imports and their references stay as
  // they are.
  LegacyLibraryFix fix = fixLegacyLibraryImports(doc, Libraries{{"ui", library}});
  EXPECT_EQ(fix.document["imports"], json(R"({"ui":"kit/ui.vexa","new":"kit/new.vexa"})"));
  // "ui:button" finds no uid "button" but does find seedHash("button"), so the reference is
  // rewritten to that uid. The same rewrite applies to the alias-prefixed override key.
  EXPECT_EQ(findNode(fix.document["children"], "i1")->node["of"].asString(), "ui:" + derived);
  EXPECT_TRUE(
      findNode(fix.document["children"], "i1")->node["overrides"].has("ui:" + derived + "/x"));
  // A reference that already matches a uid stays. References under another alias, or to a uid with
  // no match anywhere, are left alone.
  EXPECT_EQ(findNode(fix.document["children"], "i2")->node["of"].asString(), "ui:realuid01");
  EXPECT_EQ(findNode(fix.document["children"], "i3")->node["of"].asString(), "new:button");
  EXPECT_EQ(findNode(fix.document["children"], "i4")->node["of"].asString(), "ui:ghost");
  // The two rewrites on i1, its "of" and its override key, make up the count.
  EXPECT_EQ(fix.movedRefs, 2u);
  EXPECT_EQ(fix.report, "2 library refs moved to the converted .vexa library");
  Value modern = json(R"({"imports":{"new":"kit/new.vexa"},"children":[]})");
  // A document with no legacy imports comes back unchanged and passes sameAs.
  EXPECT_TRUE(fixLegacyLibraryImports(modern, Libraries{}).document.sameAs(modern));
}

TEST(PastedLibraries, AliasesAreReusedKeptOrMadeFromTheFileName) {
  Value imports = json(R"({"ui":"kit/ui.vexa","icons":"../shared/icons.vexa"})");
  struct Case {
    const char* library;
    const char* sourceAlias;
    const char* alias;
    const char* path;
  } cases[] = {
      {"/w/doc/kit/ui.vexa", "x", "ui", "kit/ui.vexa"},  // same file: reused
      {"/w/shared/icons.vexa", "ic", "icons", "../shared/icons.vexa"},
      {"/w/brand/Brand Kit.vexa", "brand", "brand",
       "../brand/Brand Kit.vexa"},  // source alias free
      {"/w/brand/Brand Kit.vexa", "ui", "brand-kit", "../brand/Brand Kit.vexa"},
      {"/w/brand/UI.vexa", "ui", "ui-2", "../brand/UI.vexa"},
      {"/w/brand/___.vexa", "", "lib", "../brand/___.vexa"},
  };
  // For each case the alias is picked in order. First, an import that already points at the same
  // file lends its alias. Next, the source alias is kept if it is free. Otherwise one is derived
  // from the file name, with "-2" added when that is taken too, and "lib" used when the name
  // yields nothing.
  for (const auto& c : cases) {
    PastedLibrary pasted =
        aliasForPastedLibrary(imports, "/w/doc/main.vexa", c.library, c.sourceAlias);
    EXPECT_EQ(pasted.alias, c.alias) << c.library;
    // The returned imports contain the chosen alias, mapped to the path relative to the document's
    // folder.
    EXPECT_EQ(pasted.imports[pasted.alias].asString(), c.path) << c.library;
  }
  // The folder and the last extension are dropped, the letters are lowered, and each run of spaces
  // or dots becomes one dash.
  EXPECT_EQ(aliasFromFileName("C:\\kits\\My  Icons.v2.vexa"), "my-icons-v2");
}

TEST(PastedLibraries, ReferencesFollowTheNewAlias) {
  Value nodes = json(R"([{"uid":"a","type":"frame","fill":"$ui:brand","children":[
    {"uid":"b","type":"instance","of":"ui:btn","overrides":{"ui:btn/label":{"fill":"$ui:ink"},"plain":{"x":"$uix"}}},
    {"uid":"c","type":"text","content":"$uiother:x","name":"ui:label"}]}])");
  // Only references under the alias move: "of" values, alias-prefixed override keys and "$ui:"
  // tokens in values. "$uix" and "$uiother:x" merely share the letters, and the name "ui:label" is
  // not a reference, so all three stay.
  Value renamed = renameLibraryAlias(nodes, "ui", "kit");
  EXPECT_EQ(renamed, json(R"([{"uid":"a","type":"frame","fill":"$kit:brand","children":[
    {"uid":"b","type":"instance","of":"kit:btn","overrides":{"kit:btn/label":{"fill":"$kit:ink"},"plain":{"x":"$uix"}}},
    {"uid":"c","type":"text","content":"$uiother:x","name":"ui:label"}]}])"));
  // An alias that appears nowhere leaves the input to be returned as the same value.
  EXPECT_TRUE(renameLibraryAlias(nodes, "zz", "kit").sameAs(nodes));
}

}  // namespace
}  // namespace vexa
