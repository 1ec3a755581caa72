/*
 * Holds the scene roots and turns them into painted frames. Each root keeps its scene value and a
 * Laid record that is built lazily: layout boxes, a draw layer tree, and lookup maps by key, scene
 * node and parent, rebuilt when the font generation moves on. Scene, media and option changes call
 * changed(). draw() repaints the backing surface only when the version, the view or the fonts
 * differ from those of the last frame. Image bytes, pre-scaled pictures and trimming go to the
 * MediaStore, while TextAdapter caches parsed text blocks by identity.
 */
#include <algorithm>
#include <cmath>

#include "render/renderer_internal.h"
#include "render/text/text.h"

namespace vexa::render {

namespace {

// Recurses through scene children and layout boxes in step, with the box clamped by
// draw::clampRect. Children that are not objects get no layer.
draw::Layer layerFrom(const Value& node, const layout::LayoutBox& box) {
  draw::Layer l = draw::readLayer(node, false);
  l.box = draw::clampRect({box.box.x, box.box.y, box.box.width, box.box.height});
  // Children pair with the layout's by position (the layout reads every entry).
  const Array& kids = node["children"].asArray();
  for (std::size_t i = 0; i < kids.size() && i < box.children.size(); ++i)
    if (kids[i].isObject()) l.children.push_back(layerFrom(kids[i], box.children[i]));
  return l;
}

// Fills the Laid maps: layers by key (several may share one), the scene node behind each layer,
// and each layer's parent. Object children are walked in order alongside l.children, stopping when
// the layers run out. The pointers refer into the layer tree, so that tree must stay where it is
// while the maps are in use.
void indexLayers(Laid& laid, const draw::Layer& l, const Value& node, const draw::Layer* parent) {
  if (!l.key.empty()) laid.byKey[l.key].push_back(&l);
  laid.scene.emplace(&l, node);
  if (parent) laid.parent.emplace(&l, parent);
  const Array& kids = node["children"].asArray();
  std::size_t k = 0;
  for (const Value& kid : kids) {
    if (!kid.isObject()) continue;
    if (k >= l.children.size()) break;
    indexLayers(laid, l.children[k++], kid, &l);
  }
}

bool isSceneNode(const Value& v) {
  return v.isObject();
}

}  // namespace

// Keyed by value identity, but reparsed when the stored source is no longer the same value, so an
// identity reused with new contents does not return old text.
const text::TextBlock& TextAdapter::parsed(const Value& block) {
  auto it = blocks_.find(block.identity());
  if (it == blocks_.end() || !it->second.source.sameAs(block)) {
    Entry e{block, std::make_shared<const text::TextBlock>(text::parseTextBlock(block))};
    it = blocks_.insert_or_assign(block.identity(), std::move(e)).first;
  }
  return *it->second.block;
}

void TextAdapter::drawText(cairo_t* cr, const Value& block, double width, double height) {
  text::drawText(cr, parsed(block), width, height);
}

void TextAdapter::appendTextPath(cairo_t* cr, const Value& block, double width, double height) {
  text::appendTextPath(cr, parsed(block), width, height);
}

void TextAdapter::drawGlyph(cairo_t* cr, const draw::Glyph& g, double width, double height) {
  text::Glyph glyph;
  glyph.family = g.family;
  glyph.size = g.size;
  // The weight is rounded to an integer, so 650.4 becomes 650.
  glyph.weight = static_cast<int>(std::lround(g.weight));
  glyph.text = g.text;
  text::drawGlyph(cr, glyph, width, height);
}

// Reuses the layout only if it was built under the current font generation. Otherwise the new Laid
// is fully built before it replaces root.laid.
const Laid& Renderer::Impl::laid(Root& root) {
  std::uint64_t generation = text::fontGeneration();
  if (root.laid && root.laid->fontGeneration == generation) return *root.laid;
  auto l = std::make_shared<Laid>();
  l->fontGeneration = generation;
  l->input = layout::parseLayoutNode(root.scene);
  l->boxes = layout::layoutRoot(l->input);
  l->layer = layerFrom(root.scene, l->boxes);
  draw::computeVisualBounds(l->layer);
  // Runs after layerFrom has stored the tree inside l, so the indexed pointers stay valid as long
  // as this Laid does.
  indexLayers(*l, l->layer, root.scene, nullptr);
  root.laid = std::move(l);
  return *root.laid;
}

draw::PaintOptions Renderer::Impl::paintOptions() {
  draw::PaintOptions o;
  o.media = &media;
  o.text = &text;
  o.hiddenKeys = hidden.empty() ? nullptr : &hidden;
  o.fast = fast;
  o.outlineMode = outlineMode;
  o.shadowCache = &shadows;
  return o;
}

void Renderer::Impl::paintRoots(cairo_t* cr, const draw::PaintOptions& options) {
  for (auto& root : roots) draw::paintLayer(cr, laid(*root).layer, options);
}

// Searches the roots in order, laying out any that need it on the way, and returns the layers of
// the first root that has the key, setting owner to that root's Laid.
std::vector<const draw::Layer*> Renderer::Impl::layersOf(const std::string& key,
                                                         const Laid** owner) {
  for (auto& root : roots) {
    const Laid& l = laid(*root);
    auto it = l.byKey.find(key);
    if (it != l.byKey.end()) {
      if (owner) *owner = &l;
      return it->second;
    }
  }
  return {};
}

// Walks parent links up to the root; each parent's transform is composed after what has been
// gathered so far, so the root's transform ends up outermost.
geometry::Affine Renderer::Impl::worldMatrix(const Laid& laid, const draw::Layer* layer) const {
  geometry::Affine m = layer->localTransform();
  auto it = laid.parent.find(layer);
  while (it != laid.parent.end()) {
    m = it->second->localTransform().after(m);
    it = laid.parent.find(it->second);
  }
  return m;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

// Every root is checked before anything is replaced, so a bad root leaves the old scene in place.
// New roots start without a layout.
Status Renderer::setScene(const std::vector<Value>& roots) {
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (!isSceneNode(roots[i])) return fail("root " + std::to_string(i) + " is not a scene node");
  std::vector<std::shared_ptr<Root>> next;
  next.reserve(roots.size());
  for (const Value& r : roots) next.push_back(std::make_shared<Root>(Root{r, nullptr}));
  impl_->roots = std::move(next);
  impl_->text.clear();
  impl_->changed();
  return done();
}

// In order, -1 takes the next fresh root and any other index reuses an existing root together with
// its layout. Fresh roots left over are appended. E.g. order {1, -1, 0} with fresh {A, B} gives
// old 1, A, old 0, B. Every error returns before the roots change.
Status Renderer::updateScene(const std::vector<int>& order, const std::vector<Value>& fresh) {
  for (const Value& f : fresh)
    if (!isSceneNode(f)) return fail("a fresh root is not a scene node");
  std::vector<std::shared_ptr<Root>> next;
  std::size_t nextFresh = 0;
  for (int index : order) {
    if (index == -1) {
      if (nextFresh >= fresh.size()) return fail("more fresh roots asked for than sent");
      next.push_back(std::make_shared<Root>(Root{fresh[nextFresh++], nullptr}));
    } else if (index >= 0 && static_cast<std::size_t>(index) < impl_->roots.size()) {
      next.push_back(impl_->roots[index]);
    } else {
      return fail("root index " + std::to_string(index) + " is out of range");
    }
  }
  while (nextFresh < fresh.size())
    next.push_back(std::make_shared<Root>(Root{fresh[nextFresh++], nullptr}));
  impl_->roots = std::move(next);
  impl_->changed();
  return done();
}

std::size_t Renderer::rootCount() const {
  return impl_->roots.size();
}

std::vector<Value> Renderer::roots() const {
  std::vector<Value> out;
  for (const auto& r : impl_->roots) out.push_back(r->scene);
  return out;
}

void Renderer::sceneStash(const std::string& name) {
  // Replaces any earlier stash with the same name.
  impl_->stash[name] = std::move(impl_->roots);
  // A moved-from vector has no guaranteed state, so it is cleared to leave a definite empty scene.
  impl_->roots.clear();
  impl_->changed();
}

bool Renderer::sceneRestore(const std::string& name) {
  auto it = impl_->stash.find(name);
  if (it == impl_->stash.end()) return false;
  // The current roots are discarded, not stashed.
  impl_->roots = std::move(it->second);
  impl_->stash.erase(it);
  impl_->changed();
  return true;
}

void Renderer::sceneDrop(const std::string& name) {
  impl_->stash.erase(name);
}

// Sides below 1 become 1, and an unchanged size keeps the surface. A new surface is blank, so the
// frame becomes invalid.
void Renderer::resize(int width, int height) {
  width = std::max(1, width), height = std::max(1, height);
  if (impl_->backing && width == impl_->backingWidth && height == impl_->backingHeight) return;
  impl_->backing.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  impl_->backingWidth = width, impl_->backingHeight = height;
  impl_->frameValid = false;
}

namespace {

bool sameView(const View& a, const View& b) {
  return a.panX == b.panX && a.panY == b.panY && a.zoom == b.zoom && a.dpr == b.dpr &&
         a.width == b.width && a.height == b.height;
}

// Applied as dpr, then pan, then zoom clamped to 0.02..64, so pan is not scaled by zoom: a world
// point p lands at dpr * (pan + zoom * p).
void applyView(cairo_t* cr, const View& v) {
  double zoom = std::clamp(v.zoom, 0.02, 64.0);
  cairo_scale(cr, v.dpr, v.dpr);
  cairo_translate(cr, v.panX, v.panY);
  cairo_scale(cr, zoom, zoom);
}

}  // namespace

// Creates the backing on first use at view size times dpr, e.g. 800×600 at dpr 2 gives 1600×1200.
// Returns false without painting when the last frame still holds; an empty scene always repaints.
bool Renderer::draw(const View& view) {
  if (!impl_->backing)
    resize(static_cast<int>(std::lround(view.width * view.dpr)),
           static_cast<int>(std::lround(view.height * view.dpr)));
  if (impl_->frameValid && impl_->frameVersion == impl_->version &&
      sameView(impl_->frameView, view) && impl_->roots.empty() == false) {
    // Fonts may have arrived since: then the roots must be laid out again.
    bool stale = false;
    std::uint64_t generation = text::fontGeneration();
    for (const auto& r : impl_->roots)
      if (!r->laid || r->laid->fontGeneration != generation) stale = true;
    if (!stale) return false;
  }
  // Cleared before painting, so afterwards the requests list only what this frame asked for.
  impl_->media.clearRequests();
  impl_->shadows.nextFrame();
  {
    // The context is destroyed at the end of this block, before the flush.
    cairo::Context cr(cairo_create(impl_->backing.get()));
    // Wipes the surface to transparent, then drawing composites normally.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    applyView(cr.get(), view);
    impl_->paintRoots(cr.get(), impl_->paintOptions());
  }
  // Pending drawing must reach the pixels before callers of frame() read them.
  cairo_surface_flush(impl_->backing.get());
  impl_->frameValid = true;
  impl_->frameView = view;
  impl_->frameVersion = impl_->version;
  return true;
}

cairo_surface_t* Renderer::frame() const {
  return impl_->backing.get();
}

// Paints into the caller's context with the same view transform but leaves the backing and frame
// state alone; save and restore put back the caller's transform.
void Renderer::drawTo(cairo_t* cr, const View& view) {
  cairo_save(cr);
  applyView(cr, view);
  impl_->paintRoots(cr, impl_->paintOptions());
  cairo_restore(cr);
}

void Renderer::setHidden(const std::set<std::string>& keys) {
  impl_->hidden = std::unordered_set<std::string>(keys.begin(), keys.end());
  impl_->changed();
}

void Renderer::setOutlineMode(bool on) {
  if (impl_->outlineMode != on) impl_->changed();
  impl_->outlineMode = on;
}

void Renderer::setFast(bool on) {
  if (impl_->fast != on) impl_->changed();
  impl_->fast = on;
}

bool Renderer::addImage(const std::string& key, std::string bytes) {
  bool ok = impl_->media.add(key, std::move(bytes));
  impl_->changed();
  return ok;
}

void Renderer::addScaled(const std::string& key, int level, int width, int height,
                         const std::vector<std::uint8_t>& rgba, int naturalWidth,
                         int naturalHeight) {
  // Buffers shorter than width * height * 4 are refused, so the reads below stay inside rgba.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
    return;
  cairo::Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
  unsigned char* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      unsigned a = p[3];
      // Same rounded premultiply as the decoders: 200 at alpha 128 gives 100.
      auto pm = [&](unsigned c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    }
  }
  cairo_surface_mark_dirty(s.get());
  impl_->media.addScaled(key, level, s.get(), naturalWidth, naturalHeight);
  impl_->changed();
}

void Renderer::removeImage(const std::string& key) {
  impl_->media.remove(key);
  impl_->changed();
}

void Renderer::markMediaUnreadable(const std::string& key) {
  // Does not call changed(), so a frame that is still valid is not repainted for this.
  impl_->media.markUnreadable(key);
}

std::vector<std::string> Renderer::mediaRequests() const {
  return impl_->media.requests();
}

bool Renderer::mediaPending() const {
  return !impl_->media.requests().empty();
}

namespace {

// Collects string keys of media paints in fills and strokes, recursing through every child.
void collectMedia(const Value& node, std::set<std::string>& out) {
  for (const char* list : {"fills", "strokes"})
    for (const Value& p : node[list].asArray())
      if (p["type"].asString() == "media" && p["key"].isString()) out.insert(p["key"].asString());
  for (const Value& c : node["children"].asArray()) collectMedia(c, out);
}

}  // namespace

// Stashed scenes count too, so trim keeps their media.
std::set<std::string> Renderer::mediaInUse() const {
  std::set<std::string> out;
  for (const auto& r : impl_->roots) collectMedia(r->scene, out);
  for (const auto& [_, roots] : impl_->stash)
    for (const auto& r : roots) collectMedia(r->scene, out);
  return out;
}

Status Renderer::addFont(const std::string& family, const std::string& subset, int weight,
                         const std::string& bytes) {
  return text::addFont(family, subset, weight, bytes);
}

void Renderer::fontsChanged() {
  // Only current roots lose their layouts; stashed roots are not reset here.
  for (auto& r : impl_->roots) r->laid.reset();
  impl_->text.clear();
  impl_->changed();
}

// The scene node behind the first layer with this key, in the first root that has it.
std::optional<Value> Renderer::sceneNode(const std::string& key) const {
  const Laid* owner = nullptr;
  auto layers = impl_->layersOf(key, &owner);
  if (layers.empty()) return std::nullopt;
  return owner->scene.at(layers.front());
}

// Frees idle decoded levels first, then forgets media that no current or stashed scene references.
std::size_t Renderer::trim(double idleSeconds) {
  std::size_t freed = impl_->media.trim(idleSeconds);
  // Media no scene uses any more are forgotten.
  std::set<std::string> keep = mediaInUse();
  impl_->media.retainOnly(keep);
  return freed;
}

void Renderer::purge() {
  impl_->media.purge();
  impl_->shadows.clear();
  impl_->text.clear();
  // Forces the next draw to repaint even if nothing else changed.
  impl_->frameValid = false;
}

// Lays out up to budget roots that are not laid under the current font generation, and only those
// whose position lies near the view. Pan and size are divided by zoom to get the view in world
// space: pan (-200, -100) at zoom 2 over 800×600 gives a rect at (100, 50) sized 400×300.
bool Renderer::prefetch(const View& view, int budget) {
  double zoom = std::clamp(view.zoom, 0.02, 64.0);
  // The view in world space, enlarged by half its size on every side.
  geometry::Rect world{-view.panX / zoom, -view.panY / zoom, view.width / zoom, view.height / zoom};
  world = world.outset(world.width / 2, world.height / 2, world.width / 2, world.height / 2);
  std::uint64_t generation = text::fontGeneration();
  int done = 0;
  for (auto& r : impl_->roots) {
    if (r->laid && r->laid->fontGeneration == generation) continue;
    // True when the budget is spent and another unlaid root remains, whether or not that root is
    // near the view.
    if (done >= budget) return true;
    // A root is worth laying out ahead when its position is near the view;
    // its size is unknown until laid out, so its x, y decide.
    double x = r->scene["x"].asNumber(0), y = r->scene["y"].asNumber(0);
    if (!world.outset(4000).contains({x, y})) continue;
    // Stores the layout on the root, so the next draw finds it ready.
    impl_->laid(*r);
    ++done;
  }
  return false;
}

}  // namespace vexa::render
