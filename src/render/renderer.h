// The renderer: holds the scene (one root per top-level layer of a page), lays
// it out, draws it with pan, zoom and device scale, answers hit tests and
// layout queries, gives vector outlines and booleans, keeps media and fonts,
// and renders pictures, PDF and SVG for exports. Drawing is Cairo (with Pango
// for text) behind this header; nothing here needs their headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "render/geometry/geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vexa::render {

// A view of the canvas: world → CSS pixels is (world × zoom + pan), then × the
// device pixel ratio for the backing store; `width` and `height` in CSS pixels.
struct View {
  double panX = 0, panY = 0;
  double zoom = 1;
  double dpr = 1;
  double width = 0, height = 0;
};

struct Hit {
  std::string key;  // the layer's layout key (uid, or uid chain inside instances)
  std::string sel;  // the top-level selectable layer it belongs to
};

struct WorldPlacement {
  geometry::Affine m;  // box space → world, rotation and flips included
  double width = 0, height = 0;
};

enum class ImageFormat { Png = 0, Jpeg = 1, Webp = 2 };

// Straight (not premultiplied) RGBA rows, as a canvas's image data.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Options of `outlineDrawn`.
struct OutlineOptions {
  bool includeChildren = true;  // frames and groups: their descendants' shapes too
  bool includeText = true;      // text as glyph outlines
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // --- The scene --------------------------------------------------------
  // Replaces every root. Refuses (with the reason) a list whose entries are not
  // scene nodes, keeping the old scene.
  Status setScene(const std::vector<Value>& roots);
  // Keeps roots by their old index (−1 takes the next fresh root) and appends
  // the fresh roots not taken. Refuses an index out of range.
  Status updateScene(const std::vector<int>& order, const std::vector<Value>& fresh);
  std::size_t rootCount() const;
  // The root scene nodes in order.
  std::vector<Value> roots() const;

  // Parks the current scene under a name (an empty scene takes its place),
  // brings it back (false when there is none by that name), or forgets it.
  void sceneStash(const std::string& name);
  bool sceneRestore(const std::string& name);
  void sceneDrop(const std::string& name);

  // --- Drawing ------------------------------------------------------------
  // The backing store in device pixels.
  void resize(int width, int height);
  // Draws the view into the backing store; false when nothing changed since
  // the last draw (the frame is reused).
  bool draw(const View& view);
  // The backing store (ARGB32, premultiplied); owned by the renderer.
  cairo_surface_t* frame() const;
  // Draws the view onto a caller's context (device space = the context's).
  void drawTo(cairo_t* cr, const View& view);
  // Transient editor state: layers not drawn nor hit, outline mode (shapes as
  // hairlines), fast mode (blurs at lower resolution while interacting).
  void setHidden(const std::set<std::string>& keys);
  void setOutlineMode(bool on);
  void setFast(bool on);

  // --- Hit tests and layout results (world coordinates) -----------------
  // Layers under the point, the topmost first; `tolerance` widens thin shapes.
  std::vector<Hit> hit(double x, double y, double tolerance = 0) const;
  // Layers whose box meets the rectangle, the topmost first.
  std::vector<Hit> query(const geometry::Rect& rect) const;
  // Every key's laid-out box; a layer drawn more than once keeps its first box.
  std::vector<std::pair<std::string, geometry::Rect>> allBounds() const;
  // Every box of a key (a node inside a component drawn in several instances).
  std::vector<geometry::Rect> bounds(const std::string& key) const;
  std::optional<WorldPlacement> worldOf(const std::string& key) const;

  // --- Vector outlines ----------------------------------------------------
  // The layer's own shape in world coordinates, as SVG path data.
  std::optional<std::string> outline(const std::string& key) const;
  // What the layer draws as one outline (with its children and text).
  std::optional<std::string> outlineDrawn(const std::string& key,
                                          const OutlineOptions& options = {}) const;
  // The boolean of SVG paths in order ("union", "subtract", "intersect",
  // "exclude"); fails on an unknown operation.
  static Result<std::string> boolean(const std::vector<std::string>& paths, const std::string& op);
  // Path data with absolute commands only.
  static std::string normalizePath(const std::string& d);

  // --- Media and fonts ----------------------------------------------------
  bool addImage(const std::string& key, std::string bytes);
  // A picture decoded elsewhere, at `level` (natural size / 2^level), as
  // straight RGBA rows.
  void addScaled(const std::string& key, int level, int width, int height,
                 const std::vector<std::uint8_t>& rgba, int naturalWidth, int naturalHeight);
  void removeImage(const std::string& key);
  void markMediaUnreadable(const std::string& key);
  // Keys the last draws asked for that the renderer does not have.
  std::vector<std::string> mediaRequests() const;
  bool mediaPending() const;
  // Media keys the current and stashed scenes use.
  std::set<std::string> mediaInUse() const;
  Status addFont(const std::string& family, const std::string& subset, int weight,
                 const std::string& bytes);
  // Text measures changed: every root is laid out again before its next use.
  void fontsChanged();

  // --- Pictures, PDF and SVG ------------------------------------------------
  // The world rectangle at `scale` as straight RGBA rows [firstRow, firstRow +
  // rowCount) (all rows when rowCount < 0); `opaque` lays it on white; with
  // `onlyKeys` only those layers (and their descendants) are drawn.
  RgbaImage renderRgba(const geometry::Rect& rect, double scale, int firstRow = 0,
                       int rowCount = -1, bool opaque = false,
                       const std::set<std::string>* onlyKeys = nullptr);
  // Encoded picture of the rectangle, drawn in bands; `quality` 0..1.
  Result<std::string> renderImage(const geometry::Rect& rect, double scale, ImageFormat format,
                                  double quality = 0.92,
                                  const std::set<std::string>* onlyKeys = nullptr);
  // One PDF page per layer, each showing the layer in its rectangle, as
  // vectors; fails with "PDF export failed".
  struct PdfPage {
    std::string key;
    geometry::Rect rect;
  };
  Result<std::string> renderPdf(const std::vector<PdfPage>& pages, const std::string& title);
  // One layer in a rectangle as SVG; fails with "SVG export failed".
  Result<std::string> renderSvg(const std::string& key, const geometry::Rect& rect);
  // An image's bytes as WebP, scaled down so that its longer side is at most
  // `longestSide` (never up); fails when the bytes are not an image.
  static Result<std::string> encodeWebp(const std::string& bytes, int longestSide,
                                        double quality = 0.92);
  // The scene node of a key (for callers that need its fields, such as the
  // export rectangle's growth).
  std::optional<Value> sceneNode(const std::string& key) const;

  // --- Resources --------------------------------------------------------------
  // Frees decoded media unused for `idleSeconds`; returns bytes freed.
  std::size_t trim(double idleSeconds);
  // Frees every cache that can be rebuilt (decoded media, the frame, layouts).
  void purge();
  // Lays out and decodes what lies around the view (up to `budget` roots per
  // call); true while there is more to do.
  bool prefetch(const View& view, int budget = 8);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexa::render
