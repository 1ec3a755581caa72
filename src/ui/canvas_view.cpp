#include "ui/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

constexpr double kDragThreshold = 3;
constexpr double kHitTolerance = 3;  // screen pixels around thin shapes
constexpr int kSettleMs = 180;       // full-quality drawing this long after the view stops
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
  scroll_->signal_scroll().connect([this](double dx, double dy) { return onScroll(dx, dy); },
                                   false);
  add_controller(scroll_);

  motion_ = Gtk::EventControllerMotion::create();
  motion_->signal_motion().connect([this](double x, double y) { onMotion(x, y); });
  motion_->signal_leave().connect([this] {
    if (hovered_) {
      hovered_.reset();
      queue_draw();
    }
  });
  add_controller(motion_);

  trimTimer_ = Glib::signal_timeout().connect_seconds(
      [this] {
        canvas_.trim();
        return true;
      },
      kTrimSeconds);
}

CanvasView::~CanvasView() {
  settle_.disconnect();
  trimTimer_.disconnect();
}

void CanvasView::refresh() {
  queue_draw();
}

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
  return {(x - v.pan.x) / v.zoom, (y - v.pan.y) / v.zoom};
}

void CanvasView::zoomBy(double factor) {
  editor_.zoomAt(editor_.active().view.zoom * factor, {get_width() / 2.0, get_height() / 2.0});
}

void CanvasView::zoomToActualSize() {
  editor_.zoomAt(1, {get_width() / 2.0, get_height() / 2.0});
}

void CanvasView::fitToContent() {
  const Tab& tab = editor_.active();
  canvas_.sync(tab, editor_.currentPage());
  auto all = canvas_.contentBounds();
  View view = all ? fitView(all->x, all->y, all->width, all->height, get_width(), get_height())
                  : fitView(0, 0, 0, 0, get_width(), get_height());
  editor_.setView(view);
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
  set_cursor(held ? Gdk::Cursor::create("grab") : Glib::RefPtr<Gdk::Cursor>());
}

// ---------------------------------------------------------------------------
// Drawing

void CanvasView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const Tab& tab = editor_.active();
  canvas_.sync(tab, editor_.currentPage());
  if (tab.fitPending && width > 0 && height > 0) {
    // Fitting changes the view, which asks for another draw with it.
    Glib::signal_idle().connect_once([this] {
      if (editor_.active().fitPending) fitToContent();
    });
  }
  cr->set_source_rgb(0.118, 0.122, 0.133);
  cr->paint();
  if (width <= 0 || height <= 0) return;
  const double dpr = get_scale_factor();
  const View view = canvas::shownView(tab.view, dpr);
  // The design is drawn in device pixels and laid on 1:1.
  cairo_surface_t* frame = canvas_.paint(view, width, height, dpr);
  cairo_t* c = cr->cobj();
  if (frame) {
    cairo_save(c);
    cairo_scale(c, 1 / dpr, 1 / dpr);
    cairo_set_source_surface(c, frame, 0, 0);
    cairo_paint(c);
    cairo_restore(c);
  }
  // Pictures asked for by this frame are read after it; the next frame shows them.
  if (canvas_.loadRequestedMedia()) Glib::signal_idle().connect_once([this] { queue_draw(); });
  drawLabels(cr, view);
  if (!canvas_.contentBounds()) drawHint(cr, width, height);
  if (hovered_ &&
      std::find(tab.selection.begin(), tab.selection.end(), *hovered_) == tab.selection.end())
    outline(c, view, *hovered_, false, dpr);
  for (const std::string& ref : tab.selection) outline(c, view, ref, true, dpr);
}

void CanvasView::drawHint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  auto layout = create_pango_layout("Open a design with Ctrl+O");
  layout->set_font_description(Pango::FontDescription("Inter, Cantarell, sans 10.5"));
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  cr->set_source_rgb(0.45, 0.47, 0.5);
  cr->move_to((width - w) / 2.0, (height - h) / 2.0);
  layout->show_in_cairo_context(cr);
}

void CanvasView::drawLabels(const Cairo::RefPtr<Cairo::Context>& cr, const View& view) {
  const auto& selection = editor_.active().selection;
  for (const auto& [node, world] : canvas_.topLevel()) {
    // Boards carry their names above them; loose shapes do not.
    std::string type = node["type"].asString();
    if (type != "frame" && type != "instance") continue;
    std::string uid = node["uid"].asString();
    const canvas::Rect* box = &world;
    std::string name = node["name"].isString() ? node["name"].asString() : node["type"].asString();
    auto layout = create_pango_layout(name);
    Pango::FontDescription font("Inter, Cantarell, sans 8.5");
    layout->set_font_description(font);
    layout->set_width(static_cast<int>(std::max(0.0, box->width * view.zoom) * PANGO_SCALE));
    layout->set_ellipsize(Pango::EllipsizeMode::END);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    bool selected = std::find(selection.begin(), selection.end(), uid) != selection.end();
    if (selected)
      cr->set_source_rgb(kAccent[0], kAccent[1], kAccent[2]);
    else
      cr->set_source_rgb(0.62, 0.64, 0.67);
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
  bool straight = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
  double width = std::round((selected ? 1.5 : 1) * dpr);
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
    double half = std::round(3.5 * dpr);
    for (const Point& p : q) {
      double x = straight ? std::round(p.x - offset) : p.x,
             y = straight ? std::round(p.y - offset) : p.y;
      cairo_rectangle(cr, x - half + 0.5, y - half + 0.5, 2 * half - 1, 2 * half - 1);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, kAccent[0], kAccent[1], kAccent[2]);
      cairo_set_line_width(cr, std::max(1.0, std::round(dpr)));
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Pointer

std::optional<std::string> CanvasView::pick(const Point& p, bool deeper) const {
  return canvas_.pick(p, kHitTolerance / editor_.active().view.zoom, editor_.active().selection,
                      deeper);
}

void CanvasView::onPress(int presses, double x, double y) {
  grab_focus();
  if (presses < 2 || spaceHeld_) return;
  // A double click goes one level deeper into what is under the pointer.
  if (auto target = pick(toCanvas(x, y), true)) editor_.select({*target});
  // What the pointer is over now is the new selection, not the layer around it.
  hovered_ = pick(toCanvas(x, y), false);
  queue_draw();
}

void CanvasView::onDragBegin(double x, double y) {
  moved_ = false;
  gesture_.reset();
  dragStartView_ = editor_.active().view;
  if (spaceHeld_) {
    drag_ = DragMode::Pan;
    return;
  }
  drag_ = DragMode::None;
  Point p = toCanvas(x, y);
  auto target = pick(p, false);
  auto state = dragGesture_->get_current_event_state();
  bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  std::vector<std::string> selection = editor_.active().selection;
  if (!target) {
    if (!shift) editor_.select({});
    return;
  }
  auto at = std::find(selection.begin(), selection.end(), *target);
  if (shift) {
    if (at == selection.end())
      selection.push_back(*target);
    else
      selection.erase(at);
    editor_.select(selection);
    return;
  }
  if (at == selection.end()) editor_.select({*target});
  // The drag moves the selection: one command, run again with the whole
  // movement at every step, one undo step.
  if (commands::isEnabled(*commands::find("move"), commands::stateOf(editor_))) {
    gesture_ = std::make_unique<commands::Gesture>(editor_, "move", boxOf());
    drag_ = DragMode::Move;
  }
}

void CanvasView::onDragUpdate(double dx, double dy) {
  if (drag_ == DragMode::Pan) {
    interacting();
    editor_.setView({dragStartView_.zoom, {dragStartView_.pan.x + dx, dragStartView_.pan.y + dy}});
    return;
  }
  if (drag_ != DragMode::Move || !gesture_) return;
  if (!moved_) {
    if (std::hypot(dx, dy) < kDragThreshold) return;
    moved_ = true;
    interacting();
  }
  double zoom = dragStartView_.zoom;
  gesture_->update(Value::object({{"dx", dx / zoom}, {"dy", dy / zoom}}));
}

void CanvasView::onDragEnd(double, double) {
  gesture_.reset();
  drag_ = DragMode::None;
  moved_ = false;
}

bool CanvasView::onScroll(double dx, double dy) {
  auto state = scroll_->get_current_event_state();
  bool ctrl = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  auto unit = scroll_->get_unit();
  double step = unit == Gdk::ScrollUnit::WHEEL ? 40 : 1;
  interacting();
  if (ctrl) {
    double factor = std::pow(1.1, -dy * (unit == Gdk::ScrollUnit::WHEEL ? 1 : 0.05));
    editor_.zoomAt(editor_.active().view.zoom * factor, pointer_);
    return true;
  }
  const View& v = editor_.active().view;
  editor_.setView({v.zoom, {v.pan.x - dx * step, v.pan.y - dy * step}});
  return true;
}

void CanvasView::onMotion(double x, double y) {
  pointer_ = {x, y};
  if (drag_ != DragMode::None) return;
  auto target = pick(toCanvas(x, y), false);
  if (target != hovered_) {
    hovered_ = target;
    queue_draw();
  }
}

}  // namespace vexa
