#include "ui/canvas_view.h"

#include <algorithm>
#include <cmath>

#include "editor/document/document.h"

namespace vexa {

namespace {

constexpr double kDragThreshold = 3;
const double kAccent[3] = {0.051, 0.6, 1.0};  // #0d99ff

}  // namespace

CanvasView::CanvasView(Editor& editor) : editor_(editor), renderer_(makeCanvasRenderer()) {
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
  dragGesture_->signal_drag_update().connect([this](double dx, double dy) { onDragUpdate(dx, dy); });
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
  scroll_->signal_scroll().connect([this](double dx, double dy) { return onScroll(dx, dy); }, false);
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
}

void CanvasView::refresh() { queue_draw(); }

double CanvasView::zoom() const { return editor_.active().view.zoom; }

Point CanvasView::toCanvas(double x, double y) const {
  const View& v = editor_.active().view;
  return {(x - v.pan.x) / v.zoom, (y - v.pan.y) / v.zoom};
}

void CanvasView::zoomBy(double factor) {
  editor_.zoomAt(editor_.active().view.zoom * factor, {get_width() / 2.0, get_height() / 2.0});
}

void CanvasView::zoomToActualSize() { editor_.zoomAt(1, {get_width() / 2.0, get_height() / 2.0}); }

void CanvasView::fitToContent() {
  const Tab& tab = editor_.active();
  renderer_->setScene(tab.doc, tab.libraries.get(), editor_.currentPage(), tab.theme);
  auto all = renderer_->allBounds();
  View view = all ? fitView(all->x, all->y, all->width, all->height, get_width(), get_height())
                  : fitView(0, 0, 0, 0, get_width(), get_height());
  editor_.setView(view);
  autoFit_ = AutoFit{editor_.activeTabId(), editor_.currentPage(), editor_.active().view};
}

void CanvasView::onResize(int, int) {
  // A view fitted while the window was still finding its size is fitted
  // again, until the person moves it.
  if (autoFit_ && autoFit_->tabId == editor_.activeTabId() && autoFit_->page == editor_.currentPage() &&
      autoFit_->view == editor_.active().view)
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
  renderer_->setScene(tab.doc, tab.libraries.get(), editor_.currentPage(), tab.theme);
  if (tab.fitPending && width > 0 && height > 0) {
    // Fitting changes the view, which asks for another draw with it.
    Glib::signal_idle().connect_once([this] {
      if (editor_.active().fitPending) fitToContent();
    });
  }
  cr->set_source_rgb(0.118, 0.122, 0.133);
  cr->paint();
  const View& view = tab.view;
  renderer_->draw(cr->cobj(), view, get_scale_factor());
  drawLabels(cr, view);
  if (!renderer_->allBounds()) drawHint(cr, width, height);
  if (hovered_ && std::find(tab.selection.begin(), tab.selection.end(), *hovered_) == tab.selection.end())
    outline(cr, view, *hovered_, false);
  for (const std::string& ref : tab.selection) outline(cr, view, ref.substr(ref.rfind('/') + 1), true);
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
  Value page = documentForPage(editor_.active().doc, editor_.currentPage());
  const auto& selection = editor_.active().selection;
  for (const Value& node : page["children"].asArray()) {
    std::string uid = node["uid"].asString();
    auto box = renderer_->bounds(uid);
    if (!box) continue;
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

void CanvasView::outline(const Cairo::RefPtr<Cairo::Context>& cr, const View& view,
                         const std::string& uid, bool selected) {
  auto box = renderer_->bounds(uid);
  if (!box) return;
  double x = std::round(box->x * view.zoom + view.pan.x) + 0.5;
  double y = std::round(box->y * view.zoom + view.pan.y) + 0.5;
  double w = std::round(box->width * view.zoom);
  double h = std::round(box->height * view.zoom);
  cr->set_source_rgb(kAccent[0], kAccent[1], kAccent[2]);
  cr->set_line_width(selected ? 1.5 : 1);
  cr->rectangle(x, y, w, h);
  cr->stroke();
  if (!selected) return;
  for (auto [hx, hy] : {std::pair{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}) {
    cr->rectangle(hx - 3.5, hy - 3.5, 7, 7);
    cr->set_source_rgb(1, 1, 1);
    cr->fill_preserve();
    cr->set_source_rgb(kAccent[0], kAccent[1], kAccent[2]);
    cr->set_line_width(1);
    cr->stroke();
  }
}

// ---------------------------------------------------------------------------
// Pointer

std::optional<std::string> CanvasView::pick(const Point& p, bool deeper) const {
  std::vector<std::string> chain = renderer_->hitChain(p.x, p.y);
  if (chain.empty()) return std::nullopt;
  const auto& selection = editor_.active().selection;
  // The deepest layer of the chain that is selected keeps the click, so that
  // a selected child can be dragged; a double click goes one level deeper.
  for (std::size_t i = chain.size(); i-- > 0;) {
    if (std::find(selection.begin(), selection.end(), chain[i]) == selection.end()) continue;
    if (deeper && i + 1 < chain.size()) return chain[i + 1];
    return chain[i];
  }
  return chain.front();
}

void CanvasView::onPress(int presses, double x, double y) {
  grab_focus();
  if (presses < 2 || spaceHeld_) return;
  // A double click goes one level deeper into what is under the pointer.
  if (auto target = pick(toCanvas(x, y), true)) editor_.select({*target});
}

void CanvasView::onDragBegin(double x, double y) {
  moved_ = false;
  dragOrigins_.clear();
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
  // Remember where each selected layer starts, for the move.
  for (const std::string& ref : editor_.active().selection) {
    if (ref.find('/') != std::string::npos) continue;  // layers inside instances move with them
    auto found = locateNode(editor_.active().doc, ref);
    if (!found) continue;
    const Value& node = found->found.node;
    if (!node["x"].isNumber() && node.has("x")) continue;  // bound to a variable
    dragOrigins_[ref] = {node["x"].asNumber(0), node["y"].asNumber(0)};
  }
  if (!dragOrigins_.empty()) drag_ = DragMode::Move;
}

void CanvasView::onDragUpdate(double dx, double dy) {
  if (drag_ == DragMode::Pan) {
    editor_.setView({dragStartView_.zoom, {dragStartView_.pan.x + dx, dragStartView_.pan.y + dy}});
    return;
  }
  if (drag_ != DragMode::Move) return;
  if (!moved_) {
    if (std::hypot(dx, dy) < kDragThreshold) return;
    moved_ = true;
    editor_.beginGesture();
  }
  double zoom = dragStartView_.zoom;
  Value doc = editor_.active().doc;
  for (const auto& [uid, origin] : dragOrigins_) {
    double nx = std::round(origin.x + dx / zoom);
    double ny = std::round(origin.y + dy / zoom);
    doc = updateNode(doc, uid, Value::object({{"x", nx}, {"y", ny}}));
  }
  if (!doc.sameAs(editor_.active().doc)) editor_.commit(doc);
}

void CanvasView::onDragEnd(double, double) {
  if (drag_ == DragMode::Move && moved_) editor_.endGesture();
  drag_ = DragMode::None;
  moved_ = false;
}

bool CanvasView::onScroll(double dx, double dy) {
  auto state = scroll_->get_current_event_state();
  bool ctrl = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  auto unit = scroll_->get_unit();
  double step = unit == Gdk::ScrollUnit::WHEEL ? 40 : 1;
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
