/*
 * Lays out and draws documents for the script runner on one canvas that Capture owns, apart from
 * the tabs on show. CanvasLayout answers box and bounds questions about working copies by syncing
 * that canvas to the copy's document and to the page of the layer asked about. Screenshots and
 * exports go through workspace::captureByPage, which hands over groups of ids. Each group syncs
 * the canvas to the active tab and its current page, maps every id to render keys and draws them.
 * Screenshots come back as PNG data URLs, while exports go through a WriteExport callback, of
 * which writeExportFiles writes to disk.
 */
#include "editor/script/capture.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/files.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"
#include "editor/workspace/workspace.h"
#include "render/export/export.h"

namespace vexa::script {

namespace {

// The view settings of a tab without its history.
Tab viewOf(const Tab& tab, std::string id) {
  // Copies the view settings and the document under a new id, so the canvas sees a tab of its own.
  // Other Tab fields keep their defaults.
  Tab out;
  out.id = std::move(id);
  out.name = tab.name;
  out.filePath = tab.filePath;
  out.doc = tab.doc;
  out.libraries = tab.libraries;
  out.theme = tab.theme;
  out.forceTheme = tab.forceTheme;
  return out;
}

// A tab without libraries gets a static empty set, so the returned reference stays valid.
const Libraries& librariesOf(const Tab& tab) {
  static const Libraries none;
  return tab.libraries ? *tab.libraries : none;
}

// Holds a reference to Capture's canvas and a tab copy whose document is swapped on each question.
// It must not outlive the Capture that made it.
class CanvasLayout final : public WorkingLayout {
 public:
  CanvasLayout(canvas::Canvas& canvas, const Tab& tab)
      : canvas_(canvas), tab_(viewOf(tab, "script-working-copy")) {}

  // Finds the top-level layer of the key's first segment, first among the direct children and else
  // through findNode's first position, then syncs only when the document, tab id or page differs.
  // Keys with '/' are mapped to a render key, and plain uids are used as they are. Returns nullopt
  // for an unknown layer, a key with no render key, or a key with no box.
  std::optional<Box> box(const Value& document, const std::string& key) override {
    std::string top = key.substr(0, key.find('/'));
    Value topNode;
    for (const Value& node : document["children"].asArray())
      if (node["uid"].asString() == top) topNode = node;
    if (topNode.isUndefined()) {
      // A layer below the top: its top-level layer decides the page.
      auto found = findNode(document["children"], top);
      if (!found) return std::nullopt;
      topNode = document["children"][found->positions.front()];
    }
    std::string page = pageOf(document, topNode);
    // A capture in between syncs the canvas under another tab id, and this check catches that and
    // syncs again.
    if (!tab_.doc.sameAs(document) || canvas_.tabId() != tab_.id || canvas_.pageId() != page) {
      tab_.doc = document;
      canvas_.sync(tab_, page);
    }
    std::optional<std::string> renderKey = key;
    if (key.find('/') != std::string::npos)
      renderKey = canvas::renderKeyOf(document, librariesOf(tab_), key);
    if (!renderKey) return std::nullopt;
    auto rect = canvas_.boxOf(*renderKey);
    if (!rect) return std::nullopt;
    return Box{rect->x, rect->y, rect->width, rect->height};
  }

  // Syncs each page in turn and merges every laid-out box into one object. The canvas is left on
  // the last page, and `box` syncs again when it needs another page.
  Value bounds(const Value& document) override {
    if (boundsOf_.sameAs(document)) return bounds_;
    Object out;
    tab_.doc = document;
    Value pages = pagesOf(document);
    for (const Value& page : pages.asArray()) {
      canvas_.sync(tab_, page["id"].asString());
      for (const auto& [key, rect] : canvas_.renderer().allBounds())
        out.set(
            key,
            Value::object(
                {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}}));
    }
    boundsOf_ = document;
    bounds_ = Value(std::move(out));
    return bounds_;
  }

 private:
  canvas::Canvas& canvas_;
  Tab tab_;
  // The bounds of the last document asked about: asked again for the same
  // working copy version, they are not laid out again.
  Value boundsOf_, bounds_;
};

// g_base64_encode allocates its result, so it is copied and then released with g_free.
std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

// A missing log is replaced by a no-op, so the canvas always gets a callable.
Capture::Capture(const file::AssetStore* assets, std::function<void(const std::string&)> log)
    : assets_(assets),
      canvas_(std::make_unique<canvas::Canvas>(
          log ? std::move(log) : [](const std::string&) {}, assets)) {}

Capture::~Capture() = default;

std::unique_ptr<WorkingLayout> Capture::layoutFor(const Tab& tab) {
  return std::make_unique<CanvasLayout>(*canvas_, tab);
}

// The "script-capture" id differs from the working copy's id, so a later CanvasLayout question
// sees a new tab and syncs again.
void Capture::syncTo(const Tab& tab, const std::string& page) {
  canvas_->sync(viewOf(tab, "script-capture"), page);
}

// Collects boxes from every page of the tab's document by syncing to each in turn.
Value Capture::bounds(const Tab& tab) {
  Object out;
  Value pages = pagesOf(tab.doc);
  for (const Value& page : pages.asArray()) {
    syncTo(tab, page["id"].asString());
    for (const auto& [key, rect] : canvas_->renderer().allBounds())
      out.set(key,
              Value::object(
                  {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}}));
  }
  return Value(std::move(out));
}

// "document" means the top-level nodes of the page the canvas was last synced to, so syncTo must
// come first. A plain uid is its own key. A path is mapped through renderKeyOf, giving an empty
// list when it has none.
std::vector<std::string> Capture::keysOf(const Tab& tab, const std::string& id) {
  if (id == "document") {
    std::vector<std::string> keys;
    for (const auto& [node, rect] : canvas_->topLevel()) keys.push_back(node["uid"].asString());
    return keys;
  }
  if (id.find('/') == std::string::npos) return {id};
  auto key = canvas::renderKeyOf(tab.doc, librariesOf(tab), id);
  return key ? std::vector<std::string>{*key} : std::vector<std::string>{};
}

namespace {

// Feeds the renderer the bytes of each media key it asks for, and marks keys whose bytes cannot be
// read.
exporting::MediaLoader mediaLoader(const file::AssetStore* assets) {
  return [assets](render::Renderer& renderer, const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      if (auto bytes = canvas::mediaBytes(key, assets))
        renderer.addImage(key, std::move(*bytes));
      else
        renderer.markMediaUnreadable(key);
    }
  };
}

}  // namespace

// Ids that give no keys, or that draw nothing, are left out, and wait(1) follows each shot taken.
// When nothing at all was captured, the error names the asked layers, or reports a document with
// no size when only "document" was asked for.
std::vector<Value> Capture::screenshots(Editor& editor, const std::vector<std::string>& ids,
                                        const std::function<void(int)>& wait) {
  // "document" anywhere in the list captures everything drawn instead.
  std::vector<std::string> wanted = ids;
  if (std::find(ids.begin(), ids.end(), "document") != ids.end()) wanted = {"document"};
  auto load = mediaLoader(assets_);
  auto shots = workspace::captureByPage(
      editor, wanted,
      [&](const std::vector<std::string>& group) {
        std::vector<Value> out;
        const Tab& tab = editor.active();
        syncTo(tab, editor.currentPage());
        for (const std::string& id : group) {
          auto keys = keysOf(tab, id);
          if (keys.empty()) continue;
          auto shot = exporting::agentScreenshot(canvas_->renderer(), keys, 2, load);
          if (!shot.ok()) continue;  // nothing drawn: skipped
          out.push_back(Value::object({{"nodeId", id},
                                       {"dataUrl", "data:image/png;base64," + base64(shot->bytes)},
                                       {"width", shot->size.width},
                                       {"height", shot->size.height}}));
          if (wait) wait(1);
        }
        return out;
      },
      wait);
  if (shots.empty()) {
    std::vector<std::string> named;
    for (const auto& id : wanted)
      if (id != "document") named.push_back(id);
    throw Error(named.empty() ? "Nothing to export: the document has no size (0×0) or is not drawn."
                              : exporting::nothingToExport(named));
  }
  return shots;
}

std::vector<std::string> Capture::exports(Editor& editor, const ExportRequest& request,
                                          const WriteExport& write,
                                          const std::function<void(int)>& wait) {
  // File names come from the document active at the start, before any capture.
  const Tab& start = editor.active();
  // File names from the layers' names, made unique within the call.
  std::vector<std::string> names;
  for (const std::string& id : request.uids) {
    std::string name;
    if (id == "document") {
      name = start.name.empty() ? "Untitled" : start.name;
    } else {
      Value node;
      // Looks up the last path segment: "a/b/c" looks up "c", and an id with no '/' is looked up
      // whole because npos + 1 is 0. An unknown layer leaves `node` empty, so its name and type
      // read empty.
      if (auto located = locateNode(start.doc, id.substr(id.rfind('/') + 1)))
        node = located->found.node;
      name = node["name"].asString().empty() ? node["type"].asString() : node["name"].asString();
    }
    names.push_back(files::cleanFileName(name, "layer"));
  }
  names = exporting::uniqueNames(names);
  std::string suffix = "." + request.format;
  // An output path ending in the format's suffix, such as "out/logo.png" for png, is taken as the
  // file itself. `write` then gets an empty name.
  bool toFile = request.outputPath.size() > suffix.size() &&
                request.outputPath.compare(request.outputPath.size() - suffix.size(), suffix.size(),
                                           suffix) == 0;
  // Any format other than "jpeg" or "webp" is written as PNG.
  render::ImageFormat format = request.format == "jpeg"   ? render::ImageFormat::Jpeg
                               : request.format == "webp" ? render::ImageFormat::Webp
                                                          : render::ImageFormat::Png;
  auto load = mediaLoader(assets_);
  std::map<std::string, std::string> written;
  workspace::captureByPage(
      editor, request.uids,
      [&](const std::vector<std::string>& group) {
        const Tab& tab = editor.active();
        syncTo(tab, editor.currentPage());
        for (const std::string& id : group) {
          auto keys = keysOf(tab, id);
          if (keys.empty()) continue;
          exporting::ImageOptions options;
          options.format = format;
          options.scale = request.scale;
          options.quality = request.quality / 100;
          auto image = exporting::exportImage(canvas_->renderer(), keys, options, load);
          if (!image.ok()) continue;
          // The first occurrence of the id in the request picks its file name.
          std::size_t at = static_cast<std::size_t>(
              std::find(request.uids.begin(), request.uids.end(), id) - request.uids.begin());
          auto path = write(request.outputPath, toFile ? "" : names[at] + suffix, image->bytes);
          // One failed write throws and ends the whole export.
          if (!path.ok()) throw Error(path.error());
          written[id] = *path;
          if (wait) wait(1);
        }
        return std::vector<Value>{};
      },
      wait);
  std::vector<std::string> out;
  // Gives one entry per requested id, in request order, with "" for ids not written.
  for (const std::string& id : request.uids) out.push_back(written.count(id) ? written[id] : "");
  return out;
}

// With an empty name, `path` is the target file. Otherwise `path` is a folder, created with any
// error ignored, and taken names get a number: when logo.png exists, logo-2.png is tried, then
// logo-3.png.
WriteExport writeExportFiles() {
  return [](const std::string& path, const std::string& name,
            const std::string& bytes) -> Result<std::string> {
    namespace fs = std::filesystem;
    fs::path target = path;
    if (!name.empty()) {
      std::error_code ec;
      fs::create_directories(target, ec);
      fs::path stem = fs::path(name).stem(), ext = fs::path(name).extension();
      target = fs::path(path) / name;
      for (int n = 2; fs::exists(target); ++n)
        target = fs::path(path) / (stem.string() + "-" + std::to_string(n) + ext.string());
    }
    // A failed write comes back as a failed Result rather than a throw.
    Status st = files::writeAtomically(target.string(), bytes);
    if (!st.ok()) return fail(st.error());
    return target.string();
  };
}

}  // namespace vexa::script
