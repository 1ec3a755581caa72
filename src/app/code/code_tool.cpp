/*
 * Runs the code command: it reads the arguments, opens the design file and chooses target layers,
 * then lays out one scene of every top-level layer and component so the code generator can read
 * its boxes. The generator also gets the shipped icon fonts and a drawer for layers CSS cannot
 * draw. Its result is printed as a single page, written with its assets into -o DIR, or, with
 * --site, exported as one page per screen. Exit codes are 0 on success, 1 for a refusal or any
 * file not written, and 2 for a command-line mistake.
 */
#include "app/code/code_tool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "base/files.h"
#include "document/document.h"
#include "document/layer_references.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/codegen/codegen.h"
#include "editor/shell/canvas/canvas.h"
#include "render/renderer.h"
#include "render/scene/scene.h"
#include "render/text/text.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: vexa code INPUT.vexa [--ids ID,...] [--no-tokens] [--fixed] [--layer-ids] [-o DIR]\n"
    "       vexa code INPUT.vexa --site -o DIR [--ids START,OTHER,...] [...]\n"
    "  INPUT        a .vexa file (or a .json document)\n"
    "  --ids        layers by uid, readable id or path; default: every top-level screen of the "
    "first page\n"
    "  --no-tokens  write values instead of CSS custom properties\n"
    "  --fixed      keep the design's fixed sizes (not responsive)\n"
    "  --layer-ids  mark every element with data-vexa=\"<uid>\"\n"
    "  -o DIR       write DIR/index.html and DIR/assets/; without it the page is printed\n"
    "  --site       one page per screen in DIR/<file name>/: index.html for the first,\n"
    "               the others after their names, all sharing styles.css\n";

// The problem comes first, then the full usage text, both on stderr; 2 separates a command-line
// mistake from refuse's 1.
int usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n%s", problem.c_str(), kUsage);
  return 2;
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Splits on commas, trims spaces at both ends and drops empty items, so " a, ,b," gives just "a"
// and "b".
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Uses <= so the text after the last comma, or a whole list with no comma, is still read; a
  // trailing comma yields one empty item, which is dropped.
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    std::string item = s.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

// Pictures the renderer asked for, from the file's assets, data URLs and local files.
void loadMedia(render::Renderer& renderer, file::VexaFiles& files) {
  // Asks again while the renderer still reports pending media, for at most four rounds, so a key
  // that keeps being requested cannot loop forever.
  for (int round = 0; round < 4 && renderer.mediaPending(); ++round)
    for (const std::string& key : renderer.mediaRequests()) {
      // Unsupported keys are marked unreadable instead of fetched, so the renderer stops waiting
      // for them.
      if (scene::isUnsupportedMediaKey(key)) {
        renderer.markMediaUnreadable(key);
        continue;
      }
      // Looks first in the opened file's assets; a key that gives no bytes is marked unreadable
      // rather than left pending.
      auto bytes = canvas::mediaBytes(key, &files.assets());
      if (bytes)
        renderer.addImage(key, std::move(*bytes));
      else
        renderer.markMediaUnreadable(key);
    }
}

// The file a page can load for a shipped font: the packaged original where the
// text module keeps a converted copy (WOFF2 rewritten as plain OpenType).
std::string pageFontFile(const std::string& family, const std::string& loaded) {
  // Only "Material Symbols …" families whose loaded file is not already .woff2 are looked up;
  // every other font keeps the path it was loaded from.
  if (family.rfind("Material Symbols ", 0) != 0 || fs::path(loaded).extension() == ".woff2")
    return loaded;
  // 17 is the length of "Material Symbols ", so "Material Symbols Rounded" becomes "rounded" and
  // the file looked for is material-symbols-rounded.woff2.
  std::string style = family.substr(17);
  for (char& c : style) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string relative = "node_modules/material-symbols/material-symbols-" + style + ".woff2";
  std::error_code ec;
  // Searches upward from the executable's folder; if /proc/self/exe cannot be read, ec is set, the
  // loop never runs and the loaded path is kept.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !ec && !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / relative)) return (dir / relative).string();
    // The root's parent is the root itself, so without this check the loop would never end.
    if (dir == dir.root_path()) break;
  }
  return loaded;
}

}  // namespace

int runCodeTool(const std::vector<std::string>& rawArgs) {
  std::vector<std::string> args = rawArgs;
  // Accepts the arguments with or without the leading subcommand word.
  if (!args.empty() && args[0] == "code") args.erase(args.begin());
  std::string input, outDir;
  bool site = false;
  std::vector<std::string> ids;
  codegen::Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--ids") {
      if (i + 1 >= args.size()) return usage("--ids needs a list of layers.");
      for (auto& id : splitList(args[++i])) ids.push_back(id);
    } else if (a == "--no-tokens") {
      options.tokens = false;
    } else if (a == "--fixed") {
      options.responsive = false;
    } else if (a == "--layer-ids") {
      options.layerIds = true;
    } else if (a == "--site") {
      site = true;
    } else if (a == "-o" || a == "--out") {
      if (i + 1 >= args.size()) return usage("-o needs a folder.");
      outDir = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage("Unknown option " + a + ".");
    } else if (input.empty()) {
      input = a;
    } else {
      return usage("Only one input file: " + a + " is one too many.");
    }
  }
  if (input.empty()) return usage("Which file? Give a .vexa file to write code for.");
  if (site && outDir.empty()) return usage("--site needs -o DIR.");

  file::VexaFiles files;
  auto opened = files.openDesignFile(input);
  if (!opened) return refuse(opened.error());
  const Value doc = opened->doc;
  const std::shared_ptr<const Libraries> libraries = opened->libraries;

  std::vector<std::string> targets;
  if (ids.empty()) {
    // Default targets are top-level frames of the first page that are not components, sections or
    // slices; a missing "enabled" field counts as enabled.
    std::string first = pagesOf(doc)[0]["id"].asString();
    for (const Value& top : doc["children"].asArray()) {
      if (pageOf(doc, top) != first || top["type"].asString() != "frame" ||
          top["component"].asBool() || top["section"].asBool() || top["slice"].asBool())
        continue;
      if (top["enabled"].isBool() && !top["enabled"].asBool()) continue;
      targets.push_back(top["uid"].asString());
    }
    if (targets.empty()) return refuse("There is no screen to write code for");
  } else {
    // Layers are named as agents name them: uids, readable ids and paths, and
    // uid paths into instances, which become the renderer's keys.
    const Value named = assignIds(doc);
    LayerReferenceOptions lookup;
    lookup.throughInstances = true;
    for (const std::string& id : ids) {
      // "document" passes through unresolved as a target of its own; only the site export refuses
      // it.
      if (id == "document") {
        targets.push_back(id);
        continue;
      }
      auto ref = resolveLayerReference(named, *libraries, id, lookup);
      std::optional<std::string> key;
      // A reference that resolves but has no render key is refused like one that does not resolve.
      if (ref) key = canvas::renderKeyOf(doc, *libraries, ref->path);
      if (!key)
        return refuse("No layer " + id + " in " + input +
                      ". Give a uid, a readable id or a readable path such as home/title.");
      targets.push_back(*key);
    }
  }

  // The scene of the pages involved, laid out once: the exporter reads its
  // boxes and the pictures of layers CSS cannot draw come from it.
  scene::SceneInput sceneInput;
  // Every top-level layer and component goes into the scene, not just the targets, so a box exists
  // for any layer the exporter asks about; roots that buildRoot cannot make are skipped.
  sceneInput.document = doc;
  sceneInput.libraries = *libraries;
  sceneInput.documentPath = fs::absolute(input).string();
  Value theme = defaultTheme(doc, *libraries);
  sceneInput.tokens = scene::documentTokens(doc, *libraries, theme);
  std::vector<Value> roots;
  for (const Value& top : doc["children"].asArray())
    if (auto r = scene::buildRoot(sceneInput, top)) roots.push_back(r->node);
  for (const Value& top : doc["components"].asArray())
    if (auto r = scene::buildRoot(sceneInput, top)) roots.push_back(r->node);
  render::Renderer renderer;
  if (auto st = renderer.setScene(roots); !st.ok()) return refuse("Scene rejected: " + st.error());
  // Copied into a map so the boxes callback can look up by key; the callback captures it by
  // reference and stays valid only while this function runs.
  std::map<std::string, geometry::Rect> boxes;
  for (const auto& [key, rect] : renderer.allBounds()) boxes.emplace(key, rect);

  codegen::Context context;
  context.document = doc;
  context.libraries = libraries;
  context.theme = theme;
  context.documentPath = sceneInput.documentPath;
  context.boxes = [&](const std::string& key) -> std::optional<geometry::Rect> {
    auto it = boxes.find(key);
    if (it == boxes.end()) return std::nullopt;
    return it->second;
  };
  // The shipped icon fonts travel with the page (beside it when written).
  text::ShippedFonts shipped = text::loadShippedFonts();
  for (std::size_t i = 0; i < shipped.loaded.size() && i < shipped.files.size(); ++i) {
    // The packaged .woff2 replaces the converted copy here, so the later reads for the site and
    // for the assets folder copy the original.
    shipped.files[i] = pageFontFile(shipped.loaded[i], shipped.files[i]);
    std::string file = shipped.files[i];
    if (!outDir.empty())
      file = "assets/fonts/" + fs::path(file).filename().string();
    else
      file = "file://" + file;
    context.fontFiles[shipped.loaded[i]] = {file};
  }
  options.assetsFolder = !outDir.empty();

  // Pictures of layers CSS cannot draw, at twice their size.
  auto drawRaster = [&](const codegen::RasterEntry& r) -> Result<std::string> {
    // Only kind "layer" can be drawn; any other kind fails with a message the caller records.
    if (r.kind != "layer") return fail("a mesh gradient cannot be drawn here");
    auto box = boxes.find(r.uid);
    if (box == boxes.end()) return fail("the layer has no box");
    std::set<std::string> only{r.uid};
    // This first render only makes the renderer request the pictures of this one layer; loadMedia
    // then supplies them before the PNG is rendered at scale 2.
    renderer.renderRgba(box->second, 2, 0, -1, false, &only);  // asks for its pictures
    loadMedia(renderer, files);
    auto png = renderer.renderImage(box->second, 2, render::ImageFormat::Png, 0.92, &only);
    if (!png) return fail(png.error());
    return *png;
  };

  if (site) {
    if (std::find(targets.begin(), targets.end(), "document") != targets.end())
      return refuse("A site is made of screens: give their ids, not \"document\".");
    codegen::ExportIo io;
    io.fetchImage = [&](const codegen::ImageEntry& image) {
      return canvas::mediaBytes(image.fetch, &files.assets());
    };
    io.drawRaster = drawRaster;
    // Every folder request is answered with -o DIR.
    io.chooseFolder = [&](const std::string&) { return std::optional<std::string>(outDir); };
    // Font files that cannot be read are left out without a message.
    for (std::size_t i = 0; i < shipped.files.size() && i < shipped.loaded.size(); ++i) {
      auto bytes = vexa::files::read(shipped.files[i]);
      if (bytes)
        io.extraFiles.emplace_back("assets/fonts/" + fs::path(shipped.files[i]).filename().string(),
                                   *bytes);
    }
    loadMedia(renderer, files);
    // The first target is the start page, written as index.html; the input's file name without its
    // extension names the site folder.
    auto written = codegen::exportSite(context, targets.front(), targets,
                                       fs::path(input).stem().string(), options, io);
    if (!written) return refuse(written.error());
    for (const std::string& path : written->written) std::printf("%s\n", path.c_str());
    for (const std::string& f : written->missing)
      std::fprintf(stderr, "not written: %s\n", f.c_str());
    // Exits with 1 if the exporter reports any file as missing, even when the others were written.
    return written->missing.empty() ? 0 : 1;
  }

  auto result = codegen::exportCode(context, targets, options);
  if (!result) return refuse(result.error());
  std::string title = "Design";
  // With exactly one named page the title is its name; otherwise it is "Design".
  if (result->pages.size() == 1 && !result->pages[0].name.empty()) title = result->pages[0].name;
  std::string page = codegen::pageHtml(*result, title);
  if (outDir.empty()) {
    std::fputs(page.c_str(), stdout);
    return 0;
  }

  std::vector<std::string> failed;
  // Each file is written atomically and its path printed; a failure is collected rather than
  // returned, so every other file is still attempted.
  auto write = [&](const std::string& relative, std::string_view bytes) {
    fs::path path = fs::path(outDir) / relative;
    auto st = file::writeFileAtomically(path.string(), bytes);
    if (!st.ok()) {
      failed.push_back(relative + ": " + st.error());
      return;
    }
    std::printf("%s\n", path.string().c_str());
  };
  std::error_code ec;
  // A failure to create the folder is not reported here; it shows up as failed writes.
  fs::create_directories(outDir, ec);
  write("index.html", page);
  // Layers CSS cannot draw, as pictures at twice their size.
  loadMedia(renderer, files);
  for (const codegen::RasterEntry& r : result->rasters) {
    // Layers without a laid-out box are skipped silently, so only the other kinds reach
    // drawRaster's failure.
    if (r.kind == "layer" && !boxes.count(r.uid)) continue;
    auto png = drawRaster(r);
    if (!png) {
      failed.push_back(r.href + ": " + png.error());
      continue;
    }
    write(r.href, *png);
  }
  for (const codegen::ImageEntry& image : result->images) {
    // Only images whose href lies under assets/ are copied into the folder.
    if (image.href.rfind("assets/", 0) != 0) continue;
    auto bytes = canvas::mediaBytes(image.fetch, &files.assets());
    if (!bytes) {
      failed.push_back(image.href + ": cannot be read");
      continue;
    }
    write(image.href, *bytes);
  }
  // Only shipped fonts whose family the generated code uses are copied; one that cannot be read is
  // skipped without a message.
  for (std::size_t i = 0; i < shipped.files.size(); ++i) {
    bool used = false;
    for (const auto& f : result->fonts)
      used = used || (i < shipped.loaded.size() && f.family == shipped.loaded[i]);
    if (!used) continue;
    auto bytes = vexa::files::read(shipped.files[i]);
    if (bytes) write("assets/fonts/" + fs::path(shipped.files[i]).filename().string(), *bytes);
  }
  for (const std::string& f : failed) std::fprintf(stderr, "not written: %s\n", f.c_str());
  return failed.empty() ? 0 : 1;
}

}  // namespace vexa
