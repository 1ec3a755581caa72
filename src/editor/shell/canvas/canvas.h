// The canvas behind the window: the renderer kept in step with the active
// tab's page, the frames it draws, the pictures it asks for, and the questions
// the window's pointer handling asks of it (what a click picks, where a layer
// is on screen, what can be dragged). It also gives saves the laid-out boxes
// for the file's layout cache. No widget here: the window only paints the
// frame and the selection chrome.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "editor/shell/shell.h"
#include "render/geometry/geometry.h"
#include "render/renderer.h"

namespace vexa::file {
class AssetStore;
class LayoutSource;
}  // namespace vexa::file

namespace vexa::canvas {

class SceneSync;

using geometry::Rect;

// The bytes of a picture the renderer asked for by key ("asset:assets/…",
// "data:…", "vexafile://localhost/…", "file://…"); none when it cannot be had.
// Web addresses are not fetched.
std::optional<std::string> mediaBytes(const std::string& key, const file::AssetStore* assets);

// A layer's four corners on screen (CSS pixels), clockwise from its top-left
// corner, rotation and flips included.
using Quad = std::array<Point, 4>;

// Layers inside instances have two names. The selection lists every uid on
// the way from the outermost instance down to the layer, frames and groups
// of the component included ("card/body/title"), which is what `findByPath`
// and overrides walk; the renderer keys the same layer by the instances on
// the way and the layer's own uid ("card/title", or "card/badge/label" through
// a nested instance "badge"). A plain uid is the same in both.
// None when the reference or key leads nowhere in the document.
std::optional<std::string> renderKeyOf(const Value& document, const Libraries& libraries,
                                       std::string_view reference);
std::optional<std::string> referenceOfRenderKey(const Value& document, const Libraries& libraries,
                                                std::string_view key);

// What the pointer picks at a point: the top-level layer, or the deepest
// layer under the pointer that is already selected (so a selected child can
// be dragged), or with `deeper` (a double click) the next one down from it.
struct PickInput {
  std::vector<std::string> hitChain;  // top-level uid down to the deepest layer hit
  std::vector<std::string> selection;
  bool deeper = false;
};
std::optional<std::string> pickFromChain(const PickInput& input);

// The view as drawn: the pan moved to whole device pixels, so that a layer on
// whole pixels at a whole zoom has sharp edges, as in an exported picture.
View shownView(const View& view, double dpr);

// World rectangle → the CSS-pixel rectangle of a view.
Rect toScreen(const Rect& world, const View& view);

class Canvas {
 public:
  // `log` takes the canvas's lines as they go to the host log ("canvas: …");
  // `assets` finds pictures kept in open .vexa files (may be null).
  Canvas(std::function<void(const std::string& line)> log, const file::AssetStore* assets);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Brings the renderer in step with a tab's page: only changed top-level
  // layers are rebuilt. Call before drawing and before asking anything.
  void sync(const Tab& tab, const std::string& pageId);
  // The tab and page last synced.
  const std::string& tabId() const { return tabId_; }
  const std::string& pageId() const { return pageId_; }

  // Draws the page into the renderer's backing store (device pixels) and
  // returns it; the frame is reused while nothing drawn changed. `width` and
  // `height` are CSS pixels, `dpr` the device pixels per CSS pixel.
  cairo_surface_t* paint(const View& view, double width, double height, double dpr);
  // Reads the pictures the last paint asked for and hands them to the
  // renderer; true when any arrived (the page should be painted again).
  bool loadRequestedMedia();
  // Interaction in progress: cheaper blurs until it ends.
  void setInteracting(bool on);
  // Frees pictures unused for a while.
  void trim();

  // --- Questions, in world coordinates
  // The references on the way from the top-level layer down to the deepest
  // layer under the point: uids outside instances, then the paths into the
  // instance one level at a time ("card", "card/body", "card/body/title").
  std::vector<std::string> hitChain(Point world, double tolerance) const;
  std::optional<std::string> pick(Point world, double tolerance,
                                  const std::vector<std::string>& selection, bool deeper) const;
  // A layer's laid-out box, by its renderer key (uid, or a uid chain into an instance).
  std::optional<Rect> boxOf(const std::string& key) const;
  // The same by selection reference (uid, or a uid path into an instance).
  std::optional<Rect> boxOfReference(const std::string& reference) const;
  // The corners on screen of the layer a selection reference names.
  std::optional<Quad> quadOf(const std::string& reference, const View& view) const;
  // Everything on the page.
  std::optional<Rect> contentBounds() const;
  // The page's top-level layers in stacking order, with their boxes.
  std::vector<std::pair<Value, Rect>> topLevel() const;

  render::Renderer& renderer() { return *renderer_; }
  const render::Renderer& renderer() const { return *renderer_; }
  const SceneSync& sceneSync() const { return *sync_; }
  // Whether the canvas shows this very document value under the tab's theme.
  bool shows(const Tab& tab) const;

 private:
  const std::map<std::string, Rect>& boxes() const;

  std::function<void(const std::string&)> log_;
  const file::AssetStore* assets_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<SceneSync> sync_;
  std::string tabId_, pageId_;
  Value doc_;
  Value theme_;
  bool forceTheme_ = false;
  std::string path_;
  std::shared_ptr<const Libraries> libraries_;
  std::set<std::string> asked_;  // media keys already looked for
  // Laid-out boxes by key, kept until the scene or the fonts change.
  mutable std::optional<std::map<std::string, Rect>> boxes_;
  mutable std::uint64_t boxesFonts_ = 0;
};

// A layout source for a tab's document: the boxes of the screens `canvas`
// holds (when it shows that very document), every other screen laid out on
// its own renderer when first asked. `canvas` may be null.
std::unique_ptr<file::LayoutSource> layoutSourceFor(const Tab& tab, const Canvas* canvas);

// What saves call to find the layout of the document they write: the tab
// holding that document (the active one is synced onto `canvas` first).
// None when no open tab holds it.
std::function<std::unique_ptr<file::LayoutSource>(const Value& doc)> layoutProvider(
    Canvas& canvas, const Editor& editor);

}  // namespace vexa::canvas
