/*
 * Exports a document's layers as PNG, JPEG, WebP or SVG files, or as one PDF. The command line is
 * parsed into options, and then the file is opened. A theme is built from the defaults plus any
 * --theme pairs. Targets are chosen as the first page's enabled, non-component frames, or one for
 * each --ids reference. A single renderer scene is built from every page or component root that
 * the targets need. The MediaLoader lambda gives images to the renderer on demand. Raster and SVG
 * outputs are all produced in memory before any is written, while PDF makes one file from all
 * targets.
 */
#include "app/export/export_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "base/files.h"
#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"
#include "document/layer_references.h"
#include "document/vexa_file/vexa_file.h"
#include "render/export/export.h"
#include "render/renderer.h"
#include "render/scene/scene.h"

namespace vexa {
namespace {

constexpr const char* kUsage =
    "Usage: vexa export INPUT.vexa [--ids ID,...] [--format png|jpg|webp|pdf|svg] [--scale S]\n"
    "                   [--quality Q] [--theme AXIS=VALUE,...] [-o DIR]\n"
    "  INPUT     a .vexa file (or a .json document)\n"
    "  --ids     layers by uid, readable id or readable path (screen-id/child-id);\n"
    "            default: every top-level screen of the first page\n"
    "  --format  png (default), jpg, webp, pdf (one file for all) or svg\n"
    "  --scale   1 = design size (default), 2 = retina\n"
    "  --quality 0..1 or 1..100 for jpg and webp (default 0.92)\n"
    "  --theme   theme axis values, such as mode=dark\n"
    "  -o DIR    where the files go (default: the current folder)\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n%s", problem.c_str(), kUsage);
  return 2;
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Splits on commas, trims spaces at both ends and drops empty items: "a, ,b," gives {"a","b"} and
// "" gives nothing. The loop runs while start <= size so the item after the last comma is read;
// start then passes the size and the loop ends.
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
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

std::optional<double> parseNumber(const std::string& s) {
  return numberFromText(s);
}

// top is the entry of the document's "children" or "components" list that holds node; inComponents
// tells which list it is.
struct Target {
  std::string uid;
  Value node;
  Value top;  // its top-level layer
  bool inComponents = false;
};

// A uid, a readable id of a root or a readable path, as agents name layers.
std::optional<Target> findTarget(const Value& doc, const std::string& ref) {
  auto found = resolveLayerReference(doc, Libraries{}, ref);
  if (!found) return std::nullopt;
  // The resolved uid is located again only to learn which root list holds it; positions.front() is
  // the index of its top-level ancestor in that list.
  auto located = locateNode(doc, found->uid);
  if (!located) return std::nullopt;
  bool components = located->list == NodeList::Components;
  Value top = doc[components ? "components" : "children"][located->found.positions.front()];
  return Target{found->uid, found->node, top, components};
}

// Turns %XX escapes into the byte with that hex value, so "a%20b" becomes "a b". A '%' with fewer
// than two characters after it is kept as it is: "x%4" stays "x%4".
std::string percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

int runExportTool(const std::vector<std::string>& rawArgs) {
  std::vector<std::string> args = rawArgs;
  if (!args.empty() && args[0] == "export") args.erase(args.begin());
  // Defaults: current folder, PNG, design scale 1 and quality 0.92.
  std::string input, outDir = ".", format = "png";
  std::vector<std::string> ids, themePairs;
  double scale = 1, quality = 0.92;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as the option's value and advances i so the loop does not read
    // it again. It gives nothing when the option is the last argument.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      (void)name;
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--ids") {
      auto v = value("--ids");
      if (!v) return usage("--ids needs a list of layers.");
      for (auto& id : splitList(*v)) ids.push_back(id);
    } else if (a == "--format") {
      auto v = value("--format");
      if (!v) return usage("--format needs png, jpg, webp, pdf or svg.");
      // The format is lowered, so "PNG" is accepted, and "jpeg" becomes "jpg". The lowered name
      // later becomes the file extension.
      format = js::lower(*v);
      if (format == "jpeg") format = "jpg";
      if (format != "png" && format != "jpg" && format != "webp" && format != "pdf" &&
          format != "svg")
        return usage("--format " + *v + " is not png, jpg, webp, pdf or svg.");
    } else if (a == "--scale") {
      auto v = value("--scale");
      auto n = v ? parseNumber(*v) : std::nullopt;
      if (!v) return usage("--scale needs a number.");
      // A scale that is not a number is refused with the exporter's own sentence.
      scale = n ? *n : std::nan("");
    } else if (a == "--quality") {
      auto v = value("--quality");
      auto n = v ? parseNumber(*v) : std::nullopt;
      if (!n || *n < 0 || *n > 100)
        return usage("--quality needs a number from 0 to 1 (or 1 to 100).");
      // Values above 1 are read as percentages: 80 becomes 0.8, while 1 stays 1 and 0.5 stays 0.5.
      quality = *n > 1 ? *n / 100 : *n;
    } else if (a == "--theme") {
      auto v = value("--theme");
      if (!v) return usage("--theme needs AXIS=VALUE pairs.");
      for (auto& p : splitList(*v)) themePairs.push_back(p);
    } else if (a == "-o" || a == "--out") {
      auto v = value("-o");
      if (!v) return usage("-o needs a folder.");
      outDir = *v;
    } else if (!a.empty() && a[0] == '-') {
      return usage("Unknown option " + a + ".");
    } else if (input.empty()) {
      input = a;
    } else {
      return usage("Only one input file: " + a + " is one too many.");
    }
  }
  if (input.empty()) return usage("Which file? Give a .vexa file to export from.");

  // The document.
  file::VexaFiles files;
  auto opened = files.openDesignFile(input);
  if (!opened) return refuse(opened.error());
  Value doc = opened->doc;
  std::shared_ptr<const Libraries> libraries = opened->libraries;

  // The theme: every axis at its first value, then the requested ones.
  Value theme = defaultTheme(doc, *libraries);
  auto axes = themeAxes(doc, *libraries);
  // Pairs are checked and applied in order onto the default theme. An unknown axis or value
  // refuses the whole run before anything is rendered.
  for (const auto& pair : themePairs) {
    std::size_t eq = pair.find('=');
    if (eq == std::string::npos) return usage("--theme " + pair + " is not AXIS=VALUE.");
    std::string axis = pair.substr(0, eq), value = pair.substr(eq + 1);
    auto it =
        std::find_if(axes.begin(), axes.end(), [&](const ThemeAxis& a) { return a.key == axis; });
    if (it == axes.end()) return refuse("The document has no theme axis \"" + axis + "\".");
    if (std::find(it->values.begin(), it->values.end(), value) == it->values.end()) {
      std::string values;
      // Builds the list of the axis's values, separated by commas, for the refusal sentence.
      for (std::size_t k = 0; k < it->values.size(); ++k) values += (k ? ", " : "") + it->values[k];
      return refuse("Theme axis \"" + axis + "\" has no value \"" + value + "\" (it has " + values +
                    ").");
    }
    theme = theme.with(axis, value);
  }

  // What to export.
  std::vector<Target> targets;
  if (ids.empty()) {
    // Default targets are the top-level children on the first page that are frames and not
    // components. An "enabled" field only excludes a layer when it is a bool set to false, so a
    // layer with no such field counts as enabled.
    std::string first = pagesOf(doc)[0]["id"].asString();
    for (const Value& top : doc["children"].asArray()) {
      if (pageOf(doc, top) != first || top["type"].asString() != "frame" ||
          top["component"].asBool())
        continue;
      if (top["enabled"].isBool() && !top["enabled"].asBool()) continue;
      targets.push_back({top["uid"].asString(), top, top, false});
    }
    if (targets.empty()) return refuse("There is no screen to export");
  } else {
    for (const auto& id : ids) {
      auto t = findTarget(doc, id);
      if (!t) return refuse("No layer \"" + id + "\" in " + input + ".");
      targets.push_back(*t);
    }
  }

  // One scene holding every page the targets are on (only the targets are drawn).
  scene::SceneInput sceneInput;
  sceneInput.document = doc;
  sceneInput.libraries = *libraries;
  sceneInput.documentPath = std::filesystem::absolute(input).string();
  sceneInput.tokens = scene::documentTokens(doc, *libraries, theme);
  std::vector<Value> roots;
  std::set<std::string> pagesDone, topsDone;
  // A component target adds its own top-level root once, tracked by topsDone. A page target adds
  // its whole page's scene once per page, tracked by pagesDone, so two screens on one page share
  // one buildScene call. pageId is reset before each page is built.
  for (const auto& t : targets) {
    if (t.inComponents) {
      if (topsDone.insert(t.top["uid"].asString()).second)
        if (auto r = scene::buildRoot(sceneInput, t.top)) roots.push_back(r->node);
      continue;
    }
    std::string page = pageOf(doc, t.top);
    if (!pagesDone.insert(page).second) continue;
    sceneInput.pageId = page;
    for (auto& r : scene::buildScene(sceneInput)) roots.push_back(r.node);
  }
  render::Renderer renderer;
  // All roots go into one renderer, so each target is later exported from it by uid.
  if (auto st = renderer.setScene(roots); !st.ok()) return refuse("Scene rejected: " + st.error());

  std::string docFolder = std::filesystem::absolute(input).parent_path().string();
  exporting::MediaLoader load = [&](render::Renderer& r, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      if (scene::isUnsupportedMediaKey(key)) {
        r.markMediaUnreadable(key);
      } else if (key.rfind("asset:", 0) == 0) {
        const std::string* bytes = files.assets().find(key.substr(6));
        if (bytes)
          r.addImage(key, *bytes);
        else
          r.markMediaUnreadable(key);
      } else if (key.rfind("data:", 0) == 0) {
        auto data = file::decodeDataUrl(key);
        if (data)
          r.addImage(key, data->bytes);
        else
          r.markMediaUnreadable(key);
      } else if (key.rfind("vexafile://localhost", 0) == 0) {
        auto bytes = file::localFiles().readBytes(percentDecode(key.substr(20)));
        if (bytes)
          r.addImage(key, *bytes);
        else
          r.markMediaUnreadable(key);
      } else {
        // Web addresses are not fetched from the command line; a relative path
        // is read beside the document.
        if (key.find("://") == std::string::npos) {
          // A key with no scheme is read relative to the absolute folder of the input, whatever
          // the current folder is.
          auto bytes =
              file::localFiles().readBytes((std::filesystem::path(docFolder) / key).string());
          if (bytes) {
            r.addImage(key, *bytes);
            continue;
          }
        }
        r.markMediaUnreadable(key);
      }
    }
  };

  std::error_code ec;
  // The non-throwing overload is used, so a folder that cannot be made does not stop the run here.
  std::filesystem::create_directories(outDir, ec);
  std::string stem = std::filesystem::path(input).stem().string();
  // The file name is the layer's name, or its type when the name is empty, cleaned for use as a
  // file name with "layer" as the fallback.
  auto nameOf = [](const Value& node) {
    std::string name = node["name"].asString();
    return files::cleanFileName(name.empty() ? node["type"].asString() : name, "layer");
  };

  // On success it prints the written path to stdout; on failure it prints the error to stderr and
  // returns false.
  auto write = [&](const std::string& name, const std::string& bytes) -> bool {
    std::string path = (std::filesystem::path(outDir) / name).string();
    auto st = file::writeFileAtomically(path, bytes);
    if (!st.ok()) {
      refuse(st.error());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  };

  // PDF writes a single file with the targets in order. The title is the name of the only target,
  // or the input's stem, so "home.vexa" gives "home.pdf".
  if (format == "pdf") {
    std::vector<std::string> keys;
    for (const auto& t : targets) keys.push_back(t.uid);
    std::string title =
        targets.size() == 1 ? nameOf(targets[0].node) : files::cleanFileName(stem, "Untitled");
    auto pdf = exporting::exportPdf(renderer, keys, title, load);
    if (!pdf.ok()) return refuse(pdf.error());
    return write(title + ".pdf", *pdf) ? 0 : 1;
  }

  std::vector<std::string> names;
  for (const auto& t : targets) names.push_back(nameOf(t.node));
  // Names are paired with targets by index, so the list keeps its length and order.
  names = exporting::uniqueNames(names);
  std::vector<std::pair<std::string, std::string>> outputs;
  // Everything is rendered before anything is written: a refused layer leaves no partial set.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (format == "svg") {
      auto svg = exporting::exportSvg(renderer, targets[i].uid, load);
      if (!svg.ok()) return refuse(svg.error());
      outputs.push_back({names[i] + ".svg", std::move(*svg)});
      continue;
    }
    exporting::ImageOptions options;
    // Only jpg and webp need mapping here; svg returned earlier and pdf before the loop, so
    // everything else is png.
    options.format = format == "jpg"    ? render::ImageFormat::Jpeg
                     : format == "webp" ? render::ImageFormat::Webp
                                        : render::ImageFormat::Png;
    options.scale = scale;
    options.quality = quality;
    auto image = exporting::exportImage(renderer, targets[i].uid, options, load);
    if (!image.ok()) return refuse(image.error());
    outputs.push_back({names[i] + "." + format, std::move(image->bytes)});
  }
  // Files are written in order, and the first failed write returns 1; files written before it stay
  // on disk.
  for (const auto& [name, bytes] : outputs)
    if (!write(name, bytes)) return 1;
  return 0;
}

}  // namespace vexa
