/*
 * Mirrors one tab's page into a renderer and answers the shell's questions about what is drawn.
 * `sync` hands the tab's document, theme and libraries to the scene sync and keeps copies, so
 * `shows` can tell whether the canvas is current. `paint` draws into a surface sized in device
 * pixels. `loadRequestedMedia` fetches the pictures the renderer asked for, and the `asked_` set
 * keeps each key from being fetched again until a tab switch or `trim`. Layer boxes are cached and
 * rebuilt after scene changes or new fonts. Hit and pick calls map a world point to document
 * layers.
 */
#include "editor/shell/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/shell/canvas/scene_sync.h"
#include "host/files/files.h"
#include "render/scene/scene.h"
#include "render/text/text.h"

namespace vexa::canvas {

namespace {

// Unused pictures are let go after this long.
constexpr double kMediaIdleSeconds = 60;

}  // namespace

// Three kinds of key are understood: "asset:" keys are looked up in the store by the text after
// the prefix, data URLs are decoded, and local file URLs are read through the host's local-file
// answer; any other key yields nothing.
std::optional<std::string> mediaBytes(const std::string& key, const file::AssetStore* assets) {
  if (key.rfind("asset:", 0) == 0) {
    if (!assets) return std::nullopt;
    const std::string* bytes = assets->find(std::string_view(key).substr(6));
    if (!bytes) return std::nullopt;
    return *bytes;
  }
  if (key.rfind("data:", 0) == 0) {
    auto data = file::decodeDataUrl(key);
    if (!data) return std::nullopt;
    return std::move(data->bytes);
  }
  // Local pictures are read the way the host answers the `vexafile` scheme, so
  // the canvas and the host agree on which local files can be had.
  std::string_view local;
  for (std::string_view prefix : {"vexafile://localhost", "file://localhost", "file://"})
    if (key.rfind(prefix, 0) == 0) {
      local = std::string_view(key).substr(prefix.size());
      break;
    }
  if (!local.empty()) {
    files::SchemeAnswer answer = files::answerLocalFile(local);
    if (answer.status != 200) return std::nullopt;
    return std::move(answer.body);
  }
  return std::nullopt;
}

// Walks the chain from its deepest entry outward, and the first selected entry wins; with
// `deeper`, its next entry down wins instead. For the chain {s, g, r} and selection {g}, this
// gives g, or r with `deeper`; with nothing selected it gives s.
std::optional<std::string> pickFromChain(const PickInput& input) {
  const auto& chain = input.hitChain;
  if (chain.empty()) return std::nullopt;
  const auto& selection = input.selection;
  for (std::size_t i = chain.size(); i-- > 0;) {
    if (std::find(selection.begin(), selection.end(), chain[i]) == selection.end()) continue;
    if (input.deeper && i + 1 < chain.size()) return chain[i + 1];
    return chain[i];
  }
  return chain.front();
}

View shownView(const View& view, double dpr) {
  // The negated test also sends a NaN ratio to 1.
  if (!(dpr > 0)) dpr = 1;
  View shown = view;
  // Pan is snapped to whole device pixels: x = 10.3 at dpr 2 gives round(20.6) / 2 = 10.5.
  shown.pan = {std::round(view.pan.x * dpr) / dpr, std::round(view.pan.y * dpr) / dpr};
  return shown;
}

Rect toScreen(const Rect& world, const View& view) {
  return {world.x * view.zoom + view.pan.x, world.y * view.zoom + view.pan.y,
          world.width * view.zoom, world.height * view.zoom};
}

// ---------------------------------------------------------------------------

Canvas::Canvas(std::function<void(const std::string& line)> log, const file::AssetStore* assets)
    : log_(std::move(log)), assets_(assets), renderer_(std::make_unique<render::Renderer>()) {
  sync_ = std::make_unique<SceneSync>(*renderer_, [this](const std::string& message) {
    if (log_) log_(hostLogLine(message));
  });
}

Canvas::~Canvas() = default;

void Canvas::sync(const Tab& tab, const std::string& pageId) {
  SyncInput input;
  input.document = tab.doc;
  input.pageId = pageId;
  if (tab.libraries) input.libraries = *tab.libraries;
  input.theme = tab.theme;
  input.forceTheme = tab.forceTheme;
  input.documentPath = tab.filePath.value_or("");
  // Any scene change drops the box cache so `boxes()` rebuilds it.
  if (sync_->sync(input) != SceneSync::Action::Nothing) boxes_.reset();
  // On a tab switch the keys already asked for are forgotten, so the new tab's pictures are
  // fetched.
  if (tabId_ != tab.id) asked_.clear();
  tabId_ = tab.id;
  pageId_ = pageId;
  doc_ = tab.doc;
  theme_ = tab.theme;
  forceTheme_ = tab.forceTheme;
  path_ = input.documentPath;
  libraries_ = tab.libraries;
}

// True only when every input stored by the last `sync` still matches; libraries compare by shared
// pointer.
bool Canvas::shows(const Tab& tab) const {
  return tab.id == tabId_ && tab.doc.sameAs(doc_) && tab.theme == theme_ &&
         tab.forceTheme == forceTheme_ && tab.filePath.value_or("") == path_ &&
         tab.libraries == libraries_;
}

cairo_surface_t* Canvas::paint(const View& view, double width, double height, double dpr) {
  // The pre-paint check may change the scene, so the cached boxes are dropped as in `sync`.
  if (sync_->checkBeforePaint()) boxes_.reset();
  render::View v;
  v.panX = view.pan.x;
  v.panY = view.pan.y;
  v.zoom = view.zoom;
  v.dpr = dpr;
  v.width = width;
  v.height = height;
  // Backing size in device pixels: 300.5 wide at dpr 2 gives 601.
  renderer_->resize(static_cast<int>(std::lround(width * dpr)),
                    static_cast<int>(std::lround(height * dpr)));
  renderer_->draw(v);
  return renderer_->frame();
}

// Returns true when at least one picture was added. A key that fails is marked unreadable, so it
// is not requested again, and logged cut to 120 characters.
bool Canvas::loadRequestedMedia() {
  bool arrived = false;
  for (const std::string& key : renderer_->mediaRequests()) {
    // A key looked for once and not found is not read again on every frame.
    if (!asked_.insert(key).second) continue;
    if (scene::isUnsupportedMediaKey(key)) {
      renderer_->markMediaUnreadable(key);
      continue;
    }
    auto bytes = mediaBytes(key, assets_);
    if (bytes && renderer_->addImage(key, std::move(*bytes))) {
      arrived = true;
    } else {
      renderer_->markMediaUnreadable(key);
      if (log_) log_(hostLogLine("picture not available: " + key.substr(0, 120)));
    }
  }
  return arrived;
}

void Canvas::setInteracting(bool on) {
  renderer_->setFast(on);
}

void Canvas::trim() {
  renderer_->trim(kMediaIdleSeconds);
  // What was let go may be asked for again.
  asked_.clear();
}

// Rebuilt when reset or when the font generation has moved since the last build, because new fonts
// can change text layout and therefore boxes.
const std::map<std::string, Rect>& Canvas::boxes() const {
  std::uint64_t fonts = text::fontGeneration();
  if (!boxes_ || boxesFonts_ != fonts) {
    boxes_.emplace();
    for (auto& [key, rect] : renderer_->allBounds()) boxes_->emplace(key, rect);
    boxesFonts_ = fonts;
  }
  return *boxes_;
}

namespace {

// A static empty set stands in when the tab has no libraries, so callers always get a reference.
const Libraries& librariesOf(const std::shared_ptr<const Libraries>& libraries) {
  static const Libraries none;
  return libraries ? *libraries : none;
}

}  // namespace

// The top hit decides everything. Its key names a document layer when it has no '/'. Otherwise it
// lies inside an instance and `sel` names the instance, whose document path begins the chain.
std::vector<std::string> Canvas::hitChain(Point world, double tolerance) const {
  auto hits = renderer_->hit(world.x, world.y, tolerance);
  if (hits.empty()) return {};
  const render::Hit& top = hits.front();
  // Down to the outermost instance (or the layer itself) through the document.
  std::string uid = top.key.find('/') == std::string::npos ? top.key : top.sel;
  auto found = locateNode(doc_, uid);
  if (!found) return {uid};
  std::vector<std::string> chain;
  const std::string& path = found->found.path;
  std::size_t start = 0;
  // The `<=` bound lets the last segment through, and empty segments are skipped: "a/b" gives "a",
  // "b".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) chain.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (top.key.find('/') == std::string::npos) return chain;
  // Then into the instance, one layer at a time. A key the document does not
  // know (the placeholder of a missing component) stops at the instance.
  auto reference = referenceOfRenderKey(doc_, librariesOf(libraries_), top.key);
  // The reference must lie under the instance just found, or the chain stops there.
  if (!reference || reference->rfind(uid + "/", 0) != 0) return chain;
  // Each prefix ending at a later slash is added: "i/x/y" adds "i/x", then "i/x/y".
  for (std::size_t slash = reference->find('/'); slash != std::string::npos;
       slash = reference->find('/', slash + 1))
    chain.push_back(reference->substr(0, reference->find('/', slash + 1)));
  return chain;
}

std::optional<std::string> Canvas::pick(Point world, double tolerance,
                                        const std::vector<std::string>& selection,
                                        bool deeper) const {
  return pickFromChain({hitChain(world, tolerance), selection, deeper});
}

std::optional<Rect> Canvas::boxOf(const std::string& key) const {
  const auto& all = boxes();
  auto it = all.find(key);
  if (it == all.end()) return std::nullopt;
  return it->second;
}

std::optional<Rect> Canvas::boxOfReference(const std::string& reference) const {
  if (reference.find('/') == std::string::npos) return boxOf(reference);
  auto key = renderKeyOf(doc_, librariesOf(libraries_), reference);
  if (!key) return std::nullopt;
  return boxOf(*key);
}

// Unlike `boxOf`, the four corners go through the layer's world matrix before zoom and pan, so a
// rotated layer gives a rotated quad.
std::optional<Quad> Canvas::quadOf(const std::string& reference, const View& view) const {
  std::optional<std::string> key = reference;
  if (reference.find('/') != std::string::npos)
    key = renderKeyOf(doc_, librariesOf(libraries_), reference);
  if (!key) return std::nullopt;
  auto placed = renderer_->worldOf(*key);
  if (!placed) return std::nullopt;
  Quad quad;
  const geometry::Point corners[4] = {
      {0, 0}, {placed->width, 0}, {placed->width, placed->height}, {0, placed->height}};
  for (int i = 0; i < 4; ++i) {
    geometry::Point w = placed->m.apply(corners[i]);
    quad[i] = {w.x * view.zoom + view.pan.x, w.y * view.zoom + view.pan.y};
  }
  return quad;
}

// The union of the top-level boxes; none when no root has a laid-out box.
std::optional<Rect> Canvas::contentBounds() const {
  std::optional<Rect> all;
  for (const auto& [node, box] : topLevel()) all = all ? all->united(box) : box;
  return all;
}

std::vector<std::pair<Value, Rect>> Canvas::topLevel() const {
  std::vector<std::pair<Value, Rect>> out;
  // Roots the renderer has no box for are left out.
  for (const scene::SceneRoot& root : sync_->roots())
    if (auto box = boxOf(root.uid)) out.emplace_back(root.source, *box);
  return out;
}

}  // namespace vexa::canvas
