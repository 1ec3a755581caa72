/*
 * A GTK drawing area that shows the active tab's design through a canvas object and turns pointer,
 * scroll, pinch and key input into view changes, selection changes and editing commands. Each
 * frame syncs the canvas with the tab and page, lays the design painted in device pixels onto the
 * widget, then adds board names, hover and selection outlines and the tool overlays. A drag picks
 * its mode when it begins (pan, move, resize, rotate, create or marquee) and keeps it in drag_;
 * later updates and the drag's end act on that mode. Edits run through a commands::Gesture that is
 * updated with the whole movement since the press. Panning, zooming and dragging mark the canvas
 * as interacting, and a timer clears that once the view has settled and no drag is on.
 */
#include "ui/canvas_view.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"

namespace vexa {

namespace {

// Measured in widget pixels from the press: until the pointer has gone this far, a drag has not
// moved and runs no command, so a plain click changes nothing.
constexpr double kDragThreshold = 3;
constexpr double kHitTolerance = 3;  // screen pixels around thin shapes
constexpr int kSettleMs = 180;       // full-quality drawing this long after the view stops
// Every this many seconds the canvas is asked to trim, for as long as the view exists.
constexpr int kTrimSeconds = 30;
const double kAccent[3] = {0.051, 0.6, 1.0};  // #0d99ff

}  // namespace

CanvasView::CanvasView(Editor& editor, std::function<void(const std::string&)> log,
                       const file::AssetStore* assets)
    : editor_(editor), canvas_(std::move(log), assets) {
  add_css_class("canvas");
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  set_draw_func(sigc::mem_fun(*this, &CanvasView::onDraw));
  signal_resize().connect(sigc::mem_fun(*this, &CanvasView::onResize));

  click_ = Gtk::GestureClick::create();
  click_->set_button(GDK_BUTTON_PRIMARY);
  // Only the press count is used here; drags on the same button go through dragGesture_ below.
  click_->signal_pressed().connect([this](int n, double x, double y) { onPress(n, x, y); });
  add_controller(click_);

  dragGesture_ = Gtk::GestureDrag::create();
  dragGesture_->set_button(GDK_BUTTON_PRIMARY);
  dragGesture_->signal_drag_begin().connect([this](double x, double y) { onDragBegin(x, y); });
  dragGesture_->signal_drag_update().connect(
      [this](double dx, double dy) { onDragUpdate(dx, dy); });
  dragGesture_->signal_drag_end().connect([this](double dx, double dy) { onDragEnd(dx, dy); });
  add_controller(dragGesture_);

  // The middle button always pans.
  panGesture_ = Gtk::GestureDrag::create();
  // Pan sets drag_ and the start view itself and shares onDragUpdate, which handles Pan before
  // anything else, so the middle button pans with every tool.
  panGesture_->set_button(GDK_BUTTON_MIDDLE);
  panGesture_->signal_drag_begin().connect([this](double, double) {
    drag_ = DragMode::Pan;
    dragStartView_ = editor_.active().view;
  });
  panGesture_->signal_drag_update().connect([this](double dx, double dy) { onDragUpdate(dx, dy); });
  panGesture_->signal_drag_end().connect([this](double, double) { drag_ = DragMode::None; });
  add_controller(panGesture_);

  scroll_ = Gtk::EventControllerScroll::create();
  scroll_->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  // Connected before the default handler; onScroll always returns true, so the scroll is taken
  // here.
  scroll_->signal_scroll().connect([this](double dx, double dy) { return onScroll(dx, dy); },
                                   false);
  add_controller(scroll_);

  // Two fingers on a touchpad or screen zoom about their centre.
  pinch_ = Gtk::GestureZoom::create();
  // The zoom at the gesture's start is kept because the reported scale is relative to that start:
  // a start zoom of 2 and a scale of 1.5 give 3, where multiplying the current zoom each time
  // would compound.
  pinch_->signal_begin().connect(
      [this](Gdk::EventSequence*) { pinchStartZoom_ = editor_.active().view.zoom; });
  pinch_->signal_scale_changed().connect([this](double scale) {
    double x = 0, y = 0;
    pinch_->get_bounding_box_center(x, y);
    interacting();
    editor_.zoomAt(pinchStartZoom_ * scale, {x, y});
  });
  add_controller(pinch_);

  // Alt shows the distances from the selection to what the pointer is over.
  keys_ = Gtk::EventControllerKey::create();
  keys_->signal_modifiers().connect(
      [this](Gdk::ModifierType state) {
        // Only a change of Alt's state redraws; other modifier changes are ignored.
        bool alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
        if (alt != altHeld_) {
          altHeld_ = alt;
          queue_draw();
        }
        return false;
      },
      false);
  add_controller(keys_);

  motion_ = Gtk::EventControllerMotion::create();
  motion_->signal_motion().connect([this](double x, double y) { onMotion(x, y); });
  motion_->signal_leave().connect([this] {
    if (hovered_) {
      hovered_.reset();
      queue_draw();
    }
  });
  add_controller(motion_);

  // Returning true keeps the timeout repeating.
  trimTimer_ = Glib::signal_timeout().connect_seconds(
      [this] {
        canvas_.trim();
        return true;
      },
      kTrimSeconds);
}

// Both timeouts capture this; disconnecting them keeps them from running after the view is gone.
CanvasView::~CanvasView() {
  settle_.disconnect();
  trimTimer_.disconnect();
}

void CanvasView::refresh() {
  positionTextEditor();
  queue_draw();
}

// Each call restarts the countdown, so the canvas stays interacting until kSettleMs pass without a
// call. If a drag is still on when it fires, returning true waits another period before checking
// again.
void CanvasView::interacting() {
  canvas_.setInteracting(true);
  settle_.disconnect();
  settle_ = Glib::signal_timeout().connect(
      [this] {
        if (drag_ != DragMode::None) return true;
        canvas_.setInteracting(false);
        queue_draw();
        return false;
      },
      kSettleMs);
}

edits::BoxOf CanvasView::boxOf() {
  // The sync runs when the function is called, not when it is made, so a command calling it after
  // changing the tab measures the document it just made.
  return [this](const std::string& reference) {
    canvas_.sync(editor_.active(), editor_.currentPage());
    return canvas_.boxOfReference(reference);
  };
}

double CanvasView::zoom() const {
  return editor_.active().view.zoom;
}

Point CanvasView::toCanvas(double x, double y) const {
  // The view as drawn, so that what is under the pointer is what is seen there.
  const View v = canvas::shownView(editor_.active().view, get_scale_factor());
  // Inverse of p * zoom + pan with the view as drawn; at zoom 2 and pan (100, 50), widget point
  // (300, 250) is canvas point (100, 100).
  return {(x - v.pan.x) / v.zoom, (y - v.pan.y) / v.zoom};
}

void CanvasView::zoomBy(double factor) {
  // Zooms about the widget's centre, e.g. (200, 150) in a 400 × 300 widget.
  editor_.zoomAt(editor_.active().view.zoom * factor, {get_width() / 2.0, get_height() / 2.0});
}

void CanvasView::zoomToActualSize() {
  editor_.zoomAt(1, {get_width() / 2.0, get_height() / 2.0});
}

void CanvasView::fitToContent() {
  const Tab& tab = editor_.active();
  canvas_.sync(tab, editor_.currentPage());
  auto all = canvas_.contentBounds();
  // With no content the view is fitted to an empty box at the origin.
  View view = all ? fitView(all->x, all->y, all->width, all->height, get_width(), get_height())
                  : fitView(0, 0, 0, 0, get_width(), get_height());
  editor_.setView(view);
  // The fitted view is remembered; onResize fits again only while the tab, the page and the view
  // all still match it.
  autoFit_ = AutoFit{editor_.activeTabId(), editor_.currentPage(), editor_.active().view};
}

void CanvasView::onResize(int, int) {
  // A view fitted while the window was still finding its size is fitted
  // again, until the person moves it.
  if (autoFit_ && autoFit_->tabId == editor_.activeTabId() &&
      autoFit_->page == editor_.currentPage() && autoFit_->view == editor_.active().view)
    Glib::signal_idle().connect_once([this] { fitToContent(); });
}

void CanvasView::setSpaceHeld(bool held) {
  spaceHeld_ = held;
  // setTool with the unchanged tool updates the cursor without telling toolChanged_.
  setTool(tool_);  // the cursor
}

void CanvasView::setTool(Tool tool) {
  bool changed = tool != tool_;
  tool_ = tool;
  // Space or the Hand tool give the grab cursor whatever the tool; Select keeps the default cursor
  // (null); every tool not named here gets a crosshair.
  const char* cursor = spaceHeld_ || tool == Tool::Hand ? "grab"
                       : tool == Tool::Zoom             ? "zoom-in"
                       : tool == Tool::Text             ? "text"
                       : tool == Tool::Select           ? nullptr
                                                        : "crosshair";
  set_cursor(cursor ? Gdk::Cursor::create(cursor) : Glib::RefPtr<Gdk::Cursor>());
  if (changed && toolChanged_) toolChanged_(tool);
}

// ---------------------------------------------------------------------------
// Drawing

void CanvasView::showInstead(const Value* document) {
  // A null document only clears what was shown instead.
  instead_.reset();
  if (document) {
    const Tab& active = editor_.active();
    // The copy takes the active tab's identity, libraries, page and theme but not its selection;
    // fitPending is false so showing it never starts a fit.
    Tab shown;
    shown.id = active.id;
    shown.name = active.name;
    shown.filePath = active.filePath;
    shown.libraries = active.libraries;
    shown.page = active.page;
    shown.theme = active.theme;
    shown.forceTheme = active.forceTheme;
    shown.fitPending = false;
    shown.doc = *document;
    instead_ = std::move(shown);
  }
  queue_draw();
}

void CanvasView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  // Shown only while the tab it was made for is active; switching tabs shows that tab's own
  // document again.
  const bool showingInstead = instead_ && instead_->id == editor_.activeTabId();
  // The copy follows the live view on every frame, so panning or zooming while the older document
  // is shown moves it too.
  if (instead_) instead_->view = editor_.active().view;
  const Tab& tab = showingInstead ? *instead_ : editor_.active();
  canvas_.sync(tab, editor_.currentPage());
  if (tab.fitPending && width > 0 && height > 0) {
    // Fitting changes the view, which asks for another draw with it.
    Glib::signal_idle().connect_once([this] {
      if (editor_.active().fitPending) fitToContent();
    });
  }
  cr->set_source_rgb(0.118, 0.122, 0.133);
  cr->paint();
  // The background is painted even at zero size; nothing else is.
  if (width <= 0 || height <= 0) return;
  const double dpr = get_scale_factor();
  const View view = canvas::shownView(tab.view, dpr);
  // The design is drawn in device pixels and laid on 1:1.
  cairo_surface_t* frame = canvas_.paint(view, width, height, dpr);
  cairo_t* c = cr->cobj();
  if (frame) {
    cairo_save(c);
    // The surface is in device pixels; at scale factor 2 a 1600-pixel-wide frame covers an
    // 800-unit-wide widget.
    cairo_scale(c, 1 / dpr, 1 / dpr);
    cairo_set_source_surface(c, frame, 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }
  // Pictures asked for by this frame are read after it; the next frame shows them.
  if (canvas_.loadRequestedMedia()) Glib::signal_idle().connect_once([this] { queue_draw(); });
  drawLabels(cr, view);
  if (!canvas_.contentBounds()) drawHint(cr, width, height);
  // Over the older document only the banner is added: no hover, selection or tool overlays.
  if (showingInstead) {
    drawBeforeBanner(cr, width);
    return;
  }
  // A hovered layer that is also selected gets only the selection outline, so no layer is outlined
  // twice.
  if (hovered_ &&
      std::find(tab.selection.begin(), tab.selection.end(), *hovered_) == tab.selection.end())
    outline(c, view, *hovered_, false, dpr);
  for (const std::string& ref : tab.selection) outline(c, view, ref, true, dpr);
  drawOverlays(c, view);
}

// While the review shows the document as it was, a pill at the top says so.
void CanvasView::drawBeforeBanner(const Cairo::RefPtr<Cairo::Context>& cr, int width) {
  auto layout = create_pango_layout("Before this call");
  layout->set_font_description(Pango::FontDescription("Inter, Cantarell, sans 9"));
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  // The pill is centred on the widget: with width 800 and text 100 wide, x = round(350 - 12) = 338
  // and bw = 124, so it spans 338 to 462 around 400.
  const double padX = 12, padY = 5, x = std::round((width - w) / 2.0 - padX), y = 12;
  const double bw = w + 2 * padX, bh = h + 2 * padY, r = bh / 2;
  cr->begin_new_sub_path();
  // Two half circles of radius bh/2 form the ends; the line from one arc to the next and the
  // closing line draw the straight top and bottom.
  cr->arc(x + bw - r, y + r, r, -M_PI / 2, M_PI / 2);
  cr->arc(x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
  cr->close_path();
  cr->set_source_rgba(0.486, 0.227, 0.929, 0.95);
  cr->fill();
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(x + padX, y + padY);
  layout->show_in_cairo_context(cr);
}

void CanvasView::drawHint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  auto layout = create_pango_layout("Open a design with Ctrl+O");
  layout->set_font_description(Pango::FontDescription("Inter, Cantarell, sans 10.5"));
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgb(0.45, 0.47, 0.5);
  // Centres the text in both directions.
  cr->move_to((width - w) / 2.0, (height - h) / 2.0);
  layout->show_in_cairo_context(cr);
}

void CanvasView::drawLabels(const Cairo::RefPtr<Cairo::Context>& cr, const View& view) {
  const auto& selection = editor_.active().selection;
  // Only top-level layers are considered, each with its box in canvas coordinates.
  for (const auto& [node, world] : canvas_.topLevel()) {
    // Boards carry their names above them; loose shapes do not.
    std::string type = node["type"].asString();
    if (type != "frame" && type != "instance") continue;
    std::string uid = node["uid"].asString();
    const canvas::Rect* box = &world;
    // A board with no name shows its type.
    std::string name = node["name"].isString() ? node["name"].asString() : node["type"].asString();
    auto layout = create_pango_layout(name);
    Pango::FontDescription font("Inter, Cantarell, sans 8.5");
    layout->set_font_description(font);
    // The label is as wide as the board on screen and ellipsized past that: a 200-wide board at
    // zoom 0.5 allows 100 pixels.
    layout->set_width(static_cast<int>(std::max(0.0, box->width * view.zoom) * PANGO_SCALE));
    layout->set_ellipsize(Pango::EllipsizeMode::END);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    bool selected = std::find(selection.begin(), selection.end(), uid) != selection.end();
    if (selected)
      cr->set_source_rgb(kAccent[0], kAccent[1], kAccent[2]);
    else
      cr->set_source_rgb(0.62, 0.64, 0.67);
    // The board's top-left corner in widget coordinates, lifted by the text's height and 4 pixels
    // more.
    cr->move_to(box->x * view.zoom + view.pan.x, box->y * view.zoom + view.pan.y - h - 4);
    layout->show_in_cairo_context(cr);
  }
}

// Outlines are drawn in device pixels: lines one device pixel wide (two for
// the selection) on pixel centres when the layer is not turned, so they stay
// crisp at every zoom and scale.
void CanvasView::outline(cairo_t* cr, const View& view, const std::string& key, bool selected,
                         double dpr) {
  auto quad = canvas_.quadOf(key, view);
  if (!quad) return;
  cairo_save(cr);
  cairo_scale(cr, 1 / dpr, 1 / dpr);
  canvas::Quad q = *quad;
  // True only when the corners, in this order, form an axis-aligned rectangle; turned layers are
  // drawn at their exact corners.
  bool straight = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
  // In device pixels: at scale 1 the hover line is 1 and the selection round(1.5) = 2; at scale 2
  // they are 2 and 3.
  double width = std::round((selected ? 1.5 : 1) * dpr);
  // An odd width is set on pixel centres so a 1-pixel line fills one row instead of half of two;
  // an even width sits on pixel edges.
  double offset = std::fmod(width, 2) == 1 ? 0.5 : 0;
  for (Point& p : q) {
    p = {p.x * dpr, p.y * dpr};
    if (straight) p = {std::round(p.x) + offset, std::round(p.y) + offset};
  }
  cairo_set_source_rgb(cr, kAccent[0], kAccent[1], kAccent[2]);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, q[0].x, q[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(cr, q[i].x, q[i].y);
  cairo_close_path(cr);
  cairo_stroke(cr);
  if (selected) {
    // Half a handle in device pixels: round(3.5) = 4 at scale 1, 7 at scale 2.
    double half = std::round(3.5 * dpr);
    for (const Point& p : q) {
      // Removing the offset centres each handle on the whole-pixel corner again.
      double x = straight ? std::round(p.x - offset) : p.x,
             y = straight ? std::round(p.y - offset) : p.y;
      // A square of side 2 * half - 1 on half-pixel positions, so its border lands on pixel
      // centres; 7 pixels wide at scale 1.
      cairo_rectangle(cr, x - half + 0.5, y - half + 0.5, 2 * half - 1, 2 * half - 1);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, kAccent[0], kAccent[1], kAccent[2]);
      // The border is at least one device pixel wide.
      cairo_set_line_width(cr, std::max(1.0, std::round(dpr)));
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// What the tools draw over the design: the marquee, the snapping guides and
// the distances shown with Alt.

namespace {

void setAccent(cairo_t* cr) {
  cairo_set_source_rgb(cr, kAccent[0], kAccent[1], kAccent[2]);
}

const double kGuide[3] = {1.0, 0.2, 0.45};  // snapping guides and distances

// A pill of the guide colour centred on (x, y): the text's advance plus 8 wide, 15 high, with the
// baseline 3.5 below the centre.
void label(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_save(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  double w = e.x_advance + 8, h = 15;
  cairo_rectangle(cr, std::round(x - w / 2), std::round(y - h / 2), w, h);
  cairo_set_source_rgb(cr, kGuide[0], kGuide[1], kGuide[2]);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, std::round(x - e.x_advance / 2), std::round(y + 3.5));
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

// Rounds half away from zero: 99.5 gives "100", -2.5 gives "-3".
std::string whole(double v) {
  return std::to_string(static_cast<long>(std::lround(v)));
}

}  // namespace

void CanvasView::drawOverlays(cairo_t* cr, const View& view) {
  // Maps a canvas point into widget coordinates with the view as drawn.
  auto screen = [&view](Point p) {
    return Point{p.x * view.zoom + view.pan.x, p.y * view.zoom + view.pan.y};
  };
  cairo_save(cr);
  if (marquee_) {
    canvas::Rect r = canvas::toScreen(*marquee_, view);
    // The half-pixel shift puts the 1-pixel border on pixel centres.
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width, r.height);
    cairo_set_source_rgba(cr, kAccent[0], kAccent[1], kAccent[2], 0.1);
    cairo_fill_preserve(cr);
    setAccent(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, kGuide[0], kGuide[1], kGuide[2]);
  cairo_set_line_width(cr, 1);
  // All guides go into one path and are stroked together below.
  for (const auto& [from, to] : guides_) {
    Point a = screen(from), b = screen(to);
    cairo_move_to(cr, std::round(a.x) + 0.5, std::round(a.y) + 0.5);
    cairo_line_to(cr, std::round(b.x) + 0.5, std::round(b.y) + 0.5);
  }
  cairo_stroke(cr);
  // The selection's bounds with the handles that resize it when several
  // layers are selected (one layer has its own corners).
  auto box = selectionBox();
  // Hidden during a marquee, while the selection keeps changing under it.
  if (box && editor_.active().selection.size() > 1 && drag_ != DragMode::Marquee) {
    canvas::Rect r = canvas::toScreen(*box, view);
    setAccent(cr);
    cairo_rectangle(cr, std::round(r.x) + 0.5, std::round(r.y) + 0.5, std::round(r.width),
                    std::round(r.height));
    cairo_stroke(cr);
    for (Point p : {Point{r.x, r.y}, Point{r.right(), r.y}, Point{r.right(), r.bottom()},
                    Point{r.x, r.bottom()}}) {
      cairo_rectangle(cr, std::round(p.x) - 3.5, std::round(p.y) - 3.5, 7, 7);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      setAccent(cr);
      cairo_stroke(cr);
    }
  }
  // While resizing, the size in canvas units is written under the selection, e.g. "120 × 80".
  if (drag_ == DragMode::Resize && box) {
    canvas::Rect r = canvas::toScreen(*box, view);
    label(cr, r.x + r.width / 2, r.bottom() + 14, whole(box->width) + " × " + whole(box->height));
  }
  // Alt: how far the selection is from the layer under the pointer (or from
  // the frame it sits in).
  if (altHeld_ && box && drag_ == DragMode::None) {
    std::optional<canvas::Rect> other;
    // The hovered layer comes first, unless it is part of the selection.
    if (hovered_ && std::find(editor_.active().selection.begin(), editor_.active().selection.end(),
                              *hovered_) == editor_.active().selection.end())
      other = canvas_.boxOfReference(*hovered_);
    if (!other) {
      // Otherwise the frame under the selection's centre, unless that frame is itself selected.
      std::string parent = containerAt({box->x + box->width / 2, box->y + box->height / 2});
      if (!parent.empty() &&
          std::find(editor_.active().selection.begin(), editor_.active().selection.end(), parent) ==
              editor_.active().selection.end())
        other = canvas_.boxOfReference(parent);
    }
    if (other) {
      const canvas::Rect& a = *box;
      const canvas::Rect& o = *other;
      // When the other box holds the whole selection, four lines run from each side of the
      // selection to the matching side of that box, along the selection's centre lines.
      bool inside = o.x <= a.x && o.y <= a.y && o.right() >= a.right() && o.bottom() >= a.bottom();
      double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
      std::vector<std::pair<Point, Point>> lines;
      if (inside) {
        lines = {{{o.x, cy}, {a.x, cy}},
                 {{a.right(), cy}, {o.right(), cy}},
                 {{cx, o.y}, {cx, a.y}},
                 {{cx, a.bottom()}, {cx, o.bottom()}}};
      } else {
        // Otherwise a line is drawn only on sides where the boxes are wholly apart: a selection at
        // x 0 to 100 and a layer at x 150 to 200 give one line from 100 to 150, labelled 50. Boxes
        // overlapping along an axis get no line on it.
        if (o.x >= a.right()) lines.push_back({{a.right(), cy}, {o.x, cy}});
        if (o.right() <= a.x) lines.push_back({{o.right(), cy}, {a.x, cy}});
        if (o.y >= a.bottom()) lines.push_back({{cx, a.bottom()}, {cx, o.y}});
        if (o.bottom() <= a.y) lines.push_back({{cx, o.bottom()}, {cx, a.y}});
      }
      cairo_set_source_rgb(cr, kGuide[0], kGuide[1], kGuide[2]);
      for (const auto& [from, to] : lines) {
        // Lengths are in canvas units, so the labels give design distances at any zoom.
        double length = std::hypot(to.x - from.x, to.y - from.y);
        // A gap under half a unit is skipped; it would read as 0.
        if (length < 0.5) continue;
        Point s = screen(from), e = screen(to);
        cairo_move_to(cr, std::round(s.x) + 0.5, std::round(s.y) + 0.5);
        cairo_line_to(cr, std::round(e.x) + 0.5, std::round(e.y) + 0.5);
        cairo_stroke(cr);
        label(cr, (s.x + e.x) / 2, (s.y + e.y) / 2, whole(length));
      }
    }
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Pointer

std::optional<std::string> CanvasView::pick(const Point& p, bool deeper) const {
  // The tolerance is kept at 3 screen pixels: at zoom 2 it is 1.5 canvas units.
  auto picked = canvas_.pick(p, kHitTolerance / editor_.active().view.zoom,
                             editor_.active().selection, deeper);
  // Locked layers are not picked.
  if (picked)
    if (auto found = locateNode(editor_.active().doc, *picked);
        found && edits::isLocked(found->found.node))
      return std::nullopt;
  return picked;
}

std::optional<canvas::Rect> CanvasView::selectionBox() const {
  std::optional<canvas::Rect> all;
  for (const std::string& ref : editor_.active().selection)
    if (auto box = canvas_.boxOfReference(ref)) all = all ? all->united(*box) : *box;
  return all;
}

std::string CanvasView::containerAt(const Point& p) const {
  auto chain = canvas_.hitChain(p, 0);
  // Walks from the deepest layer up so the innermost frame wins; entries containing '/' are
  // skipped.
  for (std::size_t i = chain.size(); i-- > 0;) {
    if (chain[i].find('/') != std::string::npos) continue;
    auto found = locateNode(editor_.active().doc, chain[i]);
    if (found && found->found.node["type"].asString() == "frame") return chain[i];
  }
  // An empty string stands for the page itself, which callers treat as no frame.
  return "";
}

CanvasView::Grip CanvasView::gripAt(double x, double y, edits::Handle& handle) const {
  const Tab& tab = editor_.active();
  if (tab.selection.empty() || tool_ != Tool::Select || spaceHeld_) return Grip::None;
  auto box = selectionBox();
  if (!box) return Grip::None;
  // The selection box in widget coordinates with the drawn view, so it compares directly with the
  // pointer.
  canvas::Rect r = canvas::toScreen(*box, canvas::shownView(tab.view, get_scale_factor()));
  // Within 5 pixels of a corner or side resizes; a ring from 5 to 18 pixels from a corner, outside
  // the box, rotates.
  constexpr double kGrab = 5, kTurn = 18;
  struct Spot {
    double x, y;
    edits::Handle handle;
  } corners[] = {{r.x, r.y, edits::Handle::TopLeft},
                 {r.right(), r.y, edits::Handle::TopRight},
                 {r.right(), r.bottom(), edits::Handle::BottomRight},
                 {r.x, r.bottom(), edits::Handle::BottomLeft}};
  // Corners are tried before sides, so where both are in reach the corner handle wins.
  for (const Spot& c : corners)
    if (std::abs(x - c.x) <= kGrab && std::abs(y - c.y) <= kGrab) {
      handle = c.handle;
      return Grip::Resize;
    }
  // A side counts only away from the corners by kGrab along its length.
  bool withinX = x > r.x + kGrab && x < r.right() - kGrab;
  bool withinY = y > r.y + kGrab && y < r.bottom() - kGrab;
  struct Side {
    bool hit;
    edits::Handle handle;
  } sides[] = {{withinX && std::abs(y - r.y) <= kGrab, edits::Handle::Top},
               {withinX && std::abs(y - r.bottom()) <= kGrab, edits::Handle::Bottom},
               {withinY && std::abs(x - r.x) <= kGrab, edits::Handle::Left},
               {withinY && std::abs(x - r.right()) <= kGrab, edits::Handle::Right}};
  for (const Side& s : sides)
    if (s.hit) {
      handle = s.handle;
      return Grip::Resize;
    }
  // Just outside a corner the handle turns the selection.
  for (const Spot& c : corners) {
    double d = std::hypot(x - c.x, y - c.y);
    // Points inside the box near a corner do not rotate: with the box's bottom-right corner at
    // (100, 100), a pointer at (110, 110) is outside at distance about 14.1 and rotates.
    bool outside = !(x > r.x && x < r.right() && y > r.y && y < r.bottom());
    if (outside && d > kGrab && d <= kTurn) return Grip::Rotate;
  }
  return Grip::None;
}

void CanvasView::onPress(int presses, double x, double y) {
  // The person works in this view now: a panel changing its width no longer
  // fits it again (that would move what they are working on).
  autoFit_.reset();
  if (textEditor_) endTextEditing();
  grab_focus();
  // Single presses are handled by the drag gesture's begin; only double clicks with the Select
  // tool, Space not held, go on.
  if (presses < 2 || spaceHeld_ || tool_ != Tool::Select) return;
  // A double click on a text types into it; elsewhere it goes one level
  // deeper into what is under the pointer.
  if (auto target = pick(toCanvas(x, y), true)) {
    editor_.select({*target});
    auto found = locateNode(editor_.active().doc, *target);
    // Only a text in a Children list is typed into; other layers just become the selection.
    if (found && found->found.node["type"].asString() == "text" &&
        found->list == NodeList::Children) {
      editText(*target);
      return;
    }
  }
  // What the pointer is over now is the new selection, not the layer around it.
  hovered_ = pick(toCanvas(x, y), false);
  queue_draw();
}

namespace {

bool held(Gdk::ModifierType state, Gdk::ModifierType mask) {
  // True only when every bit of mask is set in state.
  return (state & mask) == mask;
}

// The handle's name as the "resize" command takes it.
const char* handleName(edits::Handle handle) {
  switch (handle) {
    case edits::Handle::TopLeft:
      return "top-left";
    case edits::Handle::Top:
      return "top";
    case edits::Handle::TopRight:
      return "top-right";
    case edits::Handle::Right:
      return "right";
    case edits::Handle::BottomRight:
      return "bottom-right";
    case edits::Handle::Bottom:
      return "bottom";
    case edits::Handle::BottomLeft:
      return "bottom-left";
    case edits::Handle::Left:
      return "left";
  }
  // Reached only for a value outside the enum's named cases.
  return "bottom-right";
}

}  // namespace

void CanvasView::onDragBegin(double x, double y) {
  moved_ = false;
  gesture_.reset();
  guides_.clear();
  marquee_.reset();
  dragStartView_ = editor_.active().view;
  Point p = toCanvas(x, y);
  dragStart_ = p;
  auto state = dragGesture_->get_current_event_state();
  bool shift = held(state, Gdk::ModifierType::SHIFT_MASK);
  bool alt = held(state, Gdk::ModifierType::ALT_MASK);
  drag_ = DragMode::None;
  // Space or the Hand tool pan before any tool is considered.
  if (spaceHeld_ || tool_ == Tool::Hand) {
    drag_ = DragMode::Pan;
    return;
  }
  if (tool_ == Tool::Zoom) {
    // The Zoom tool zooms at the press, doubling or halving with Alt; drag_ stays None, so the
    // rest of the drag does nothing.
    editor_.zoomAt(editor_.active().view.zoom * (alt ? 0.5 : 2), {x, y});
    return;
  }
  if (tool_ != Tool::Select) {
    beginCreate(p);
    return;
  }
  edits::Handle handle{};
  Grip grip = gripAt(x, y, handle);
  // A grip is used only when its command is enabled; otherwise the press falls through to picking
  // a layer.
  if (grip != Grip::None) {
    const char* id = grip == Grip::Resize ? "resize" : "rotate";
    if (commands::isEnabled(*commands::find(id), commands::stateOf(editor_))) {
      handle_ = handle;
      moveStartBox_ = selectionBox();
      gesture_ = std::make_unique<commands::Gesture>(editor_, id, boxOf());
      drag_ = grip == Grip::Resize ? DragMode::Resize : DragMode::Rotate;
      return;
    }
  }
  auto target = pick(p, false);
  std::vector<std::string> selection = editor_.active().selection;
  // Shift keeps the current selection as the marquee's base; without it the selection is cleared
  // first.
  if (!target) {
    // A drag over empty canvas draws a marquee.
    marqueeBase_ = shift ? selection : std::vector<std::string>{};
    if (!shift) editor_.select({});
    drag_ = DragMode::Marquee;
    return;
  }
  auto at = std::find(selection.begin(), selection.end(), *target);
  // With Shift the press toggles the target in the selection and starts no move.
  if (shift) {
    if (at == selection.end())
      selection.push_back(*target);
    else
      selection.erase(at);
    editor_.select(selection);
    return;
  }
  // An unselected target becomes the only selection; pressing a selected one keeps the whole
  // selection so it all moves together.
  if (at == selection.end()) editor_.select({*target});
  // The drag moves the selection: one command, run again with the whole
  // movement at every step, one undo step.
  if (commands::isEnabled(*commands::find("move"), commands::stateOf(editor_))) {
    moveStartBox_ = selectionBox();
    // What the selection snaps to: the layers beside it in its parent, and
    // the parent itself.
    snapTargets_.clear();
    const Tab& tab = editor_.active();
    std::vector<std::string> candidates;
    // tab.selection is not empty here, since the target was just selected or already was. At top
    // level the siblings are the page's layers and no parent is added.
    if (auto found = locateNode(tab.doc, tab.selection[0])) {
      const Value& parent = found->found.parent;
      const Value siblings = parent.isObject()
                                 ? parent["children"]
                                 : documentForPage(tab.doc, editor_.currentPage())["children"];
      for (const Value& node : siblings.asArray()) candidates.push_back(node["uid"].asString());
      if (parent.isObject()) candidates.push_back(parent["uid"].asString());
    }
    // Selected layers are skipped so the selection never snaps to itself.
    for (const std::string& uid : candidates) {
      if (std::find(tab.selection.begin(), tab.selection.end(), uid) != tab.selection.end())
        continue;
      if (auto box = canvas_.boxOfReference(uid)) snapTargets_.push_back(*box);
    }
    gesture_ = std::make_unique<commands::Gesture>(editor_, "move", boxOf());
    drag_ = DragMode::Move;
  }
}

Point CanvasView::snapMove(double dx, double dy) {
  guides_.clear();
  if (!moveStartBox_) return {dx, dy};
  canvas::Rect moved = *moveStartBox_;
  // The whole-pixel place first, then the snap from there.
  moved.x = std::round(moved.x + dx);
  moved.y = std::round(moved.y + dy);
  // Five screen pixels, in canvas units at the zoom the drag began with.
  double tolerance = 5 / dragStartView_.zoom;
  edits::Snap snap = edits::snapBox(moved, snapTargets_, tolerance);
  for (const auto& [from, to] : snap.guides) guides_.push_back({{from.x, from.y}, {to.x, to.y}});
  // The offset from the starting box: from x 10.3, a rounded place of 15 and a snap of 2 give 6.7.
  return {moved.x + snap.dx - moveStartBox_->x, moved.y + snap.dy - moveStartBox_->y};
}

void CanvasView::onDragUpdate(double dx, double dy) {
  if (drag_ == DragMode::Pan) {
    interacting();
    // dx and dy are widget pixels since the press, so the pan is set from the start view, not
    // added up step by step.
    editor_.setView({dragStartView_.zoom, {dragStartView_.pan.x + dx, dragStartView_.pan.y + dy}});
    return;
  }
  if (drag_ == DragMode::None) return;
  if (!moved_) {
    if (std::hypot(dx, dy) < kDragThreshold) return;
    moved_ = true;
    interacting();
  }
  auto state = dragGesture_->get_current_event_state();
  bool shift = held(state, Gdk::ModifierType::SHIFT_MASK);
  bool alt = held(state, Gdk::ModifierType::ALT_MASK);
  double zoom = dragStartView_.zoom;
  // The pointer in canvas units, using the zoom from the drag's start.
  Point now{dragStart_.x + dx / zoom, dragStart_.y + dy / zoom};
  switch (drag_) {
    case DragMode::Move: {
      if (!gesture_) return;
      Point snapped = snapMove(dx / zoom, dy / zoom);
      // The whole snapped movement since the press, not the step since the last update.
      gesture_->update(Value::object({{"dx", snapped.x}, {"dy", snapped.y}}));
      break;
    }
    case DragMode::Create:
      updateCreate(now, shift);
      break;
    case DragMode::Resize:
      if (gesture_)
        gesture_->update(Value::object({{"handle", std::string(handleName(handle_))},
                                        {"dx", dx / zoom},
                                        {"dy", dy / zoom},
                                        {"keepRatio", shift},
                                        {"fromCentre", alt}}));
      break;
    case DragMode::Rotate: {
      if (!gesture_ || !moveStartBox_) return;
      Point c{moveStartBox_->x + moveStartBox_->width / 2,
              moveStartBox_->y + moveStartBox_->height / 2};
      // The turn about the selection's starting centre: a press right of the centre (0) and a
      // pointer straight below it (π/2, y going down) give -90 degrees.
      double a0 = std::atan2(dragStart_.y - c.y, dragStart_.x - c.x);
      double a1 = std::atan2(now.y - c.y, now.x - c.x);
      // The screen's y goes down: a turn the eye sees as anticlockwise is negative here.
      double degrees = -(a1 - a0) * 180 / M_PI;
      // Folds the angle into -180 to 180, e.g. 270 becomes -90.
      degrees = std::remainder(degrees, 360.0);
      // Shift snaps to 15 degrees: 37 becomes 30; otherwise the angle is rounded to whole degrees.
      degrees = shift ? std::round(degrees / 15) * 15 : std::round(degrees);
      gesture_->update(Value::object({{"degrees", degrees}}));
      break;
    }
    case DragMode::Marquee:
      updateMarquee(dragStart_, now, shift);
      break;
    default:
      break;
  }
  queue_draw();
}

void CanvasView::onDragEnd(double dx, double dy) {
  // A create drag ends through endCreate, which also handles a click that never moved.
  if (drag_ == DragMode::Create)
    endCreate({dragStart_.x + dx / dragStartView_.zoom, dragStart_.y + dy / dragStartView_.zoom});
  gesture_.reset();
  drag_ = DragMode::None;
  moved_ = false;
  guides_.clear();
  marquee_.reset();
  moveStartBox_.reset();
  queue_draw();
}

// ---------------------------------------------------------------------------
// Drawing new layers

namespace {

const char* kindOf(Tool tool) {
  switch (tool) {
    case Tool::Frame:
      return "frame";
    case Tool::Rectangle:
      return "rectangle";
    case Tool::Ellipse:
      return "ellipse";
    case Tool::Line:
      return "line";
    case Tool::Text:
      return "text";
    default:
      return "";
  }
}

}  // namespace

void CanvasView::beginCreate(const Point& p) {
  createParent_ = containerAt(p);
  createUid_ = newUid();
  // The layer is made by one command run again as the pointer moves: it grows
  // under the pointer and is one undo step.
  gesture_ = std::make_unique<commands::Gesture>(editor_, "create-layer", boxOf());
  drag_ = DragMode::Create;
}

void CanvasView::updateCreate(const Point& p, bool square) {
  if (!gesture_) return;
  // Both corners are rounded to whole canvas units.
  Point a{std::round(dragStart_.x), std::round(dragStart_.y)};
  Point b{std::round(p.x), std::round(p.y)};
  double w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
  if (square) {
    double side = std::max(w, h);
    // The larger side wins and the drag's direction is kept: from (10, 10) to (40, 25) gives side
    // 30 and a corner at (40, 40).
    b = {a.x + (b.x < a.x ? -side : side), a.y + (b.y < a.y ? -side : side)};
    w = h = side;
  }
  // x and y are the smaller corner, so dragging in any direction gives a positive width and
  // height; "rising" is true when the drag goes up-right or down-left, e.g. (0, 10) to (20, 0)
  // gives 20 × -10 < 0.
  Value args = Value::object({{"kind", kindOf(tool_)},
                              {"x", std::min(a.x, b.x)},
                              {"y", std::min(a.y, b.y)},
                              {"width", w},
                              {"height", h},
                              {"rising", (b.x - a.x) * (b.y - a.y) < 0},
                              {"parent", createParent_},
                              {"uid", createUid_}});
  gesture_->update(args);
}

void CanvasView::endCreate(const Point&) {
  Tool drawn = tool_;
  // With no movement the gesture is dropped and one create command is dispatched instead.
  if (!moved_) {
    // A click: the kind's usual size, its corner where the click was.
    gesture_.reset();
    double w = drawn == Tool::Text ? 0 : 100, h = drawn == Tool::Line ? 0 : 100;
    commands::dispatch(editor_, "create-layer",
                       Value::object({{"kind", kindOf(drawn)},
                                      {"x", std::round(dragStart_.x)},
                                      {"y", std::round(dragStart_.y)},
                                      {"width", w},
                                      {"height", h},
                                      {"parent", createParent_},
                                      {"uid", createUid_}}),
                       boxOf());
  }
  gesture_.reset();
  // The tool goes back to Select after every create, click or drag.
  setTool(Tool::Select);
  if (drawn == Tool::Text) {
    const auto& selection = editor_.active().selection;
    // Typing starts only when the new text is the sole selection.
    if (selection.size() == 1 && selection[0] == createUid_) {
      std::string uid = createUid_;
      // After the drag has ended, so that the editor gets the focus; before
      // any key already waiting, so that the first letters typed go into the
      // text and not to the tools' shortcuts.
      Glib::signal_idle().connect_once([this, uid] { editText(uid); }, Glib::PRIORITY_HIGH);
    }
  }
}

void CanvasView::updateMarquee(const Point& from, const Point& to, bool) {
  // Normalised so a marquee dragged in any direction has a positive size.
  canvas::Rect r{std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x),
                 std::abs(to.y - from.y)};
  marquee_ = r;
  // The layers of the page (or, inside a frame that holds the whole marquee,
  // that frame's children) the marquee touches.
  const Tab& tab = editor_.active();
  // The frame under the drag's start counts only while its box holds both corners of the marquee.
  std::string inside = containerAt(from);
  if (!inside.empty())
    if (auto box = canvas_.boxOfReference(inside);
        !box || !(box->contains({r.x, r.y}) && box->contains({r.right(), r.bottom()})))
      inside.clear();
  Value layers;
  if (inside.empty())
    layers = documentForPage(tab.doc, editor_.currentPage())["children"];
  else if (auto found = locateNode(tab.doc, inside))
    layers = found->found.node["children"];
  std::vector<std::string> selection = marqueeBase_;
  // Only direct children of the page or that frame are tested, locked ones skipped. The result is
  // rebuilt from the base at every update, so layers the marquee leaves drop out again.
  for (const Value& node : layers.asArray()) {
    std::string uid = node["uid"].asString();
    if (edits::isLocked(node)) continue;
    auto box = canvas_.boxOfReference(uid);
    if (!box || !box->intersects(r)) continue;
    if (std::find(selection.begin(), selection.end(), uid) == selection.end())
      selection.push_back(uid);
  }
  editor_.select(selection);
}

// ---------------------------------------------------------------------------

bool CanvasView::onScroll(double dx, double dy) {
  auto state = scroll_->get_current_event_state();
  bool ctrl = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  auto unit = scroll_->get_unit();
  // A wheel notch pans 40 pixels; smooth scrolling already reports pixels.
  double step = unit == Gdk::ScrollUnit::WHEEL ? 40 : 1;
  interacting();
  if (ctrl) {
    // With Ctrl, a wheel notch towards the user (dy 1) divides the zoom by 1.1; smooth deltas
    // count a twentieth as much, so dy 20 gives the same. The zoom is about the pointer's last
    // place.
    double factor = std::pow(1.1, -dy * (unit == Gdk::ScrollUnit::WHEEL ? 1 : 0.05));
    editor_.zoomAt(editor_.active().view.zoom * factor, pointer_);
    return true;
  }
  const View& v = editor_.active().view;
  // The view pans against the scroll's delta.
  editor_.setView({v.zoom, {v.pan.x - dx * step, v.pan.y - dy * step}});
  return true;
}

void CanvasView::onMotion(double x, double y) {
  pointer_ = {x, y};
  // During a drag the cursor and hover stay as they were.
  if (drag_ != DragMode::None) return;
  if (tool_ == Tool::Select && !spaceHeld_) {
    edits::Handle handle{};
    Grip grip = gripAt(x, y, handle);
    const char* cursor = nullptr;
    if (grip == Grip::Rotate) cursor = "crosshair";
    if (grip == Grip::Resize)
      cursor = handle == edits::Handle::Left || handle == edits::Handle::Right   ? "ew-resize"
               : handle == edits::Handle::Top || handle == edits::Handle::Bottom ? "ns-resize"
               : handle == edits::Handle::TopLeft || handle == edits::Handle::BottomRight
                   ? "nwse-resize"
                   : "nesw-resize";
    set_cursor(cursor ? Gdk::Cursor::create(cursor) : Glib::RefPtr<Gdk::Cursor>());
  }
  auto target = pick(toCanvas(x, y), false);
  // Redraws only when the hovered layer changes.
  if (target != hovered_) {
    hovered_ = target;
    queue_draw();
  }
}

}  // namespace vexa
