/*
 * Draws an animated layer over the canvas that shows what the agent just did, and places clickable
 * pointer buttons on the overlay beside it. called() stores an activity as pending and starts a
 * frame tick. The next draw on the right tab turns the pending activity into a plan through
 * review::planActivity, and every later draw asks review::frameAt for the scans, glows and cursor
 * at that moment. bringIntoView pans or zooms to given layers and schedules their glow. The tick
 * runs only while a glide, a pending activity or a plan exists. placePointers rebuilds the buttons
 * for the changed layers for review::kPointersMs after a call, and drops them afterwards.
 */
#include "ui/agent_activity.h"

#include <cmath>

#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"

namespace vexa {

namespace {

constexpr double kAgent[3] = {0.486, 0.227, 0.929};  // #7c3aed
// Duration in milliseconds of a view glide started by bringIntoView.
constexpr double kGlideMs = 320;

// g_get_monotonic_time gives microseconds from a clock that never jumps back, so time differences
// stay valid if the wall clock changes.
double nowMs() {
  return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

// Reduced motion means GTK animations are switched off. When there are no settings, motion is
// allowed.
bool reducedMotion() {
  auto settings = Gtk::Settings::get_default();
  return settings && !settings->property_gtk_enable_animations().get_value();
}

// r is limited to half of each side so the four quarter arcs never overlap. They are drawn
// clockwise from the top right corner.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

canvas::Rect onScreen(const canvas::Rect& world, const View& view) {
  return canvas::toScreen(world, view);
}

// A band of light moving down the screen, brightest at its lower edge.
void drawScan(cairo_t* cr, const canvas::Rect& r, double progress) {
  cairo_save(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
  // The band is 18% of the screen's height, kept between 24 and 120: a 400-high screen gets 72.
  double band = std::max(24.0, std::min(120.0, r.height * 0.18));
  // At progress 0 the band sits just above the top, and at 1 it sits just below the bottom. The
  // clip hides whatever lies outside the screen.
  double y = r.y - band + (r.height + band) * progress;
  cairo_pattern_t* light = cairo_pattern_create_linear(0, y, 0, y + band);
  cairo_pattern_add_color_stop_rgba(light, 0, kAgent[0], kAgent[1], kAgent[2], 0);
  cairo_pattern_add_color_stop_rgba(light, 0.85, kAgent[0], kAgent[1], kAgent[2], 0.18);
  cairo_pattern_add_color_stop_rgba(light, 1, kAgent[0], kAgent[1], kAgent[2], 0.55);
  cairo_rectangle(cr, r.x, y, r.width, band);
  cairo_set_source(cr, light);
  cairo_fill(cr);
  cairo_pattern_destroy(light);
  // The screen's edge shows which one is being read.
  double fade = progress < 0.85 ? 1 : (1 - progress) / 0.15;
  cairo_set_source_rgba(cr, kAgent[0], kAgent[1], kAgent[2], 0.5 * fade);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, r.x + 1, r.y + 1, r.width - 2, r.height - 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A soft halo that comes up quickly and fades.
void drawGlow(cairo_t* cr, const canvas::Rect& r, double progress) {
  // Strength rises from 0 to 1 over the first 15% and then falls back to 0 at the end, so progress
  // 0.575 gives 0.5.
  double strength = progress < 0.15 ? progress / 0.15 : 1 - (progress - 0.15) / 0.85;
  // Four faint rings at 10, 7.5, 5 and 2.5 px outside the box overlap to make the halo. Their
  // corner radius grows with the distance.
  for (int ring = 4; ring >= 1; --ring) {
    double out = ring * 2.5;
    roundedRect(cr, r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out, 4 + out);
    cairo_set_source_rgba(cr, kAgent[0], kAgent[1], kAgent[2], 0.12 * strength);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
  roundedRect(cr, r.x - 1, r.y - 1, r.width + 2, r.height + 2, 3);
  cairo_set_source_rgba(cr, kAgent[0], kAgent[1], kAgent[2], 0.9 * strength);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// An arrow pointer with the agent's name in a pill beside it.
void drawCursor(cairo_t* cr, Pango::Layout& text, double x, double y, double opacity) {
  cairo_save(cr);
  // (x, y) is the arrow's tip, rounded to whole pixels; the polygon below starts and ends at that
  // tip.
  cairo_translate(cr, std::round(x), std::round(y));
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 0, 17);
  cairo_line_to(cr, 4.5, 12.5);
  cairo_line_to(cr, 8, 19.5);
  cairo_line_to(cr, 10.5, 18.5);
  cairo_line_to(cr, 7.2, 11.6);
  cairo_line_to(cr, 13, 11.6);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, kAgent[0], kAgent[1], kAgent[2], opacity);
  // fill_preserve keeps the arrow's path so the white outline can be stroked over the same shape.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, opacity);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  int w = 0, h = 0;
  text.get_pixel_size(w, h);
  const double px = 12, py = 18;
  // The pill sits 12 px right of and 18 px below the tip, with 7 px of padding on each side and 3
  // px above and below. Its radius is half its height, which makes the ends round.
  roundedRect(cr, px, py, w + 14, h + 6, (h + 6) / 2.0);
  cairo_set_source_rgba(cr, kAgent[0], kAgent[1], kAgent[2], opacity);
  cairo_fill(cr);
  cairo_move_to(cr, px + 7, py + 3);
  cairo_set_source_rgba(cr, 1, 1, 1, opacity);
  pango_cairo_show_layout(cr, text.gobj());
  cairo_restore(cr);
}

}  // namespace

// The pointers wear the agent's colour, whatever the window's style.
constexpr const char* kPointerStyle = R"css(
button.agent-pointer { background: #7c3aed; color: #ffffff; border-radius: 999px; border: none;
                       padding: 3px 12px 3px 8px; min-height: 0; font-size: 11.5px;
                       box-shadow: 0 2px 8px rgba(0, 0, 0, 0.35); }
button.agent-pointer:hover { background: #6d28d9; }
)css";

// The pointer style goes in just above application priority so it takes precedence over the
// window's own rules. The layer takes no input or focus, so clicks pass through to the canvas and
// overlay beneath.
AgentActivity::AgentActivity(Editor& editor, canvas::Canvas& canvas, Gtk::Overlay& overlay)
    : editor_(editor), canvas_(canvas), overlay_(overlay) {
  if (auto display = Gdk::Display::get_default()) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(kPointerStyle);
    Gtk::StyleContext::add_provider_for_display(display, css,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  set_name("agent-activity");
  set_can_target(false);
  set_can_focus(false);
  set_draw_func(sigc::mem_fun(*this, &AgentActivity::onDraw));
}

// Both the tick and the timeout capture this, so they are removed before the layer goes away.
AgentActivity::~AgentActivity() {
  if (tick_) remove_tick_callback(tick_);
  pointersEnd_.disconnect();
}

// The returned function holds this and must not outlive the layer.
review::BoxOf AgentActivity::boxOf() const {
  return [this](const std::string& uid) { return canvas_.boxOfReference(uid); };
}

// A tab counts as shown only when it is the editor's active tab and the canvas is showing it too.
bool AgentActivity::showsTab(const std::string& tabId) const {
  return editor_.activeTabId() == tabId && canvas_.tabId() == tabId;
}

// A new call replaces any pending activity. The changed layers are only replaced when the call
// changed something, so a call that changes nothing keeps the earlier pointers.
void AgentActivity::called(const script::Activity& activity, const std::string& tabId) {
  pending_ = activity;
  pendingTab_ = tabId;
  if (!activity.changed.empty()) {
    changed_ = activity.changed;
    changedTab_ = tabId;
    changedAt_ = nowMs();
    // The pointers go away 15 seconds after the call.
    pointersEnd_.disconnect();
    // The timer fires 50 ms after the pointers' lifetime, so the age check in placePointers has
    // passed and it removes them. Returning false makes it fire once.
    pointersEnd_ = Glib::signal_timeout().connect(
        [this] {
          placePointers();
          return false;
        },
        static_cast<int>(review::kPointersMs) + 50);
  }
  animate();
}

// Layers the canvas cannot find are skipped, and if none are found nothing happens. The view jumps
// when it must zoom or when motion is reduced; otherwise it glides by pan alone. The glow is
// scheduled to start review::kGlowAfterBringingMs later.
void AgentActivity::bringIntoView(const std::vector<std::string>& uids) {
  std::optional<canvas::Rect> bounds;
  std::vector<std::string> shown;
  for (const std::string& uid : uids)
    if (auto box = canvas_.boxOfReference(uid)) {
      bounds = bounds ? bounds->united(*box) : *box;
      shown.push_back(uid);
    }
  if (!bounds) return;
  const canvas::Rect visible{0, 0, static_cast<double>(get_width()),
                             static_cast<double>(get_height())};
  review::Bringing bringing = review::bringIntoView(*bounds, editor_.active().view, visible);
  if (bringing.zooms || reducedMotion())
    editor_.setView(bringing.view);
  else
    glide_ = Glide{editor_.active().view, bringing.view, nowMs()};
  show_ = review::glowTogether(shown, nowMs() + review::kGlowAfterBringingMs);
  showTab_ = editor_.activeTabId();
  showPage_ = editor_.currentPage();
  animate();
}

void AgentActivity::refresh() {
  placePointers();
  if (show_) queue_draw();
}

// Only one tick callback runs at a time; tick_ is 0 when there is none.
void AgentActivity::animate() {
  queue_draw();
  if (!tick_) tick_ = add_tick_callback(sigc::mem_fun(*this, &AgentActivity::onTick));
}

bool AgentActivity::onTick(const Glib::RefPtr<Gdk::FrameClock>&) {
  if (glide_) {
    // The glide eases out cubically: halfway through the time, t = 0.5 gives e = 0.875 of the pan
    // distance. Zoom is set to the target at once.
    double t = std::min(1.0, (nowMs() - glide_->start) / kGlideMs);
    double e = 1 - std::pow(1 - t, 3);
    View v;
    v.zoom = glide_->to.zoom;
    v.pan = {glide_->from.pan.x + (glide_->to.pan.x - glide_->from.pan.x) * e,
             glide_->from.pan.y + (glide_->to.pan.y - glide_->from.pan.y) * e};
    editor_.setView(v);
    if (t >= 1) glide_.reset();
  }
  queue_draw();
  // Clearing tick_ before returning false lets animate install a fresh callback later.
  if (glide_ || pending_ || show_) return true;
  tick_ = 0;
  return false;
}

void AgentActivity::onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
  const double now = nowMs();
  // The canvas under this layer has drawn the committed document by now.
  if (pending_ && showsTab(pendingTab_)) {
    show_ = review::planActivity(*pending_, editor_.active().doc, boxOf(), now, reducedMotion());
    showTab_ = pendingTab_;
    showPage_ = editor_.currentPage();
    pending_.reset();
    placePointers();
  } else if (pending_ && editor_.activeTabId() != pendingTab_) {
    pending_.reset();  // a call on a tab not on show has nothing to draw
  }
  if (!show_) return;
  // Switching tab or page ends the show, since its boxes belong to another page.
  if (!showsTab(showTab_) || editor_.currentPage() != showPage_) {
    show_.reset();
    return;
  }
  review::ActivityFrame frame = review::frameAt(*show_, boxOf(), now);
  // lastGlow_ makes the listener run once for each new glow start, not once for every frame.
  if (frame.lastGlowStart > lastGlow_) {
    lastGlow_ = frame.lastGlowStart;
    // Not while drawing: the listener changes widgets.
    if (onGlow_) Glib::signal_idle().connect_once([this] { onGlow_(); });
  }
  // World boxes are mapped to screen with the view adjusted for the widget's scale factor.
  const View view = canvas::shownView(editor_.active().view, get_scale_factor());
  cairo_t* c = cr->cobj();
  for (const auto& scan : frame.scans)
    if (auto box = canvas_.boxOfReference(scan.uid))
      drawScan(c, onScreen(*box, view), scan.progress);
  for (const auto& glow : frame.glows)
    if (auto box = canvas_.boxOfReference(glow.uid))
      drawGlow(c, onScreen(*box, view), glow.progress);
  if (frame.cursor) {
    auto text = create_pango_layout(frame.cursorLabel);
    text->set_font_description(Pango::FontDescription("Inter, Cantarell, sans 8.5"));
    text->set_width(260 * PANGO_SCALE);
    text->set_ellipsize(Pango::EllipsizeMode::END);
    // The cursor's world position becomes screen space by zoom and pan, the same way the boxes are
    // mapped.
    drawCursor(c, *text.operator->(), frame.cursor->x * view.zoom + view.pan.x,
               frame.cursor->y * view.zoom + view.pan.y, frame.cursorOpacity);
  }
  // When the plan is over it is dropped, and the tick stops on its next run unless a glide or
  // pending activity remains.
  if (frame.over) show_.reset();
}

void AgentActivity::clearPointers() {
  for (Gtk::Button* b : pointers_) overlay_.remove_overlay(*b);
  pointers_.clear();
}

void AgentActivity::placePointers() {
  std::vector<review::Pointer> pointers;
  // Once review::kPointersMs have passed, or when the tab is not shown, the list stays empty and
  // the buttons are removed.
  const double age = nowMs() - changedAt_;
  if (age < review::kPointersMs && showsTab(changedTab_)) {
    const canvas::Rect visible{0, 0, static_cast<double>(get_width()),
                               static_cast<double>(get_height())};
    pointers =
        review::pointersFor(changed_, editor_.active().doc, boxOf(),
                            canvas::shownView(editor_.active().view, get_scale_factor()), visible);
  }
  // Placed again only when something about them changed, so a click on one
  // is not lost to a rebuild.
  std::string key;
  // The key holds each pointer's text and rounded position, such as "Hero@120,48;". Moves under
  // half a pixel therefore rebuild nothing.
  for (const review::Pointer& p : pointers)
    key += p.text + "@" + std::to_string(std::lround(p.at.x)) + "," +
           std::to_string(std::lround(p.at.y)) + ";";
  if (key == pointersKey_) return;
  pointersKey_ = key;
  clearPointers();
  for (const review::Pointer& p : pointers) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("agent-pointer");
    button->add_css_class("agent-pointer");
    button->set_tooltip_text(p.tooltip);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* arrow = Gtk::make_managed<Gtk::DrawingArea>();
    arrow->set_content_width(14);
    arrow->set_content_height(14);
    // The arrow is drawn pointing right and rotated by the pointer's angle, which is captured by
    // value.
    arrow->set_draw_func([angle = p.angle](const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) {
      cr->translate(w / 2.0, h / 2.0);
      cr->rotate(angle);
      cr->move_to(6, 0);
      cr->line_to(-5, -5);
      cr->line_to(-2, 0);
      cr->line_to(-5, 5);
      cr->close_path();
      cr->set_source_rgb(1, 1, 1);
      cr->fill();
    });
    row->append(*arrow);
    auto* label = Gtk::make_managed<Gtk::Label>(p.text);
    row->append(*label);
    button->set_child(*row);
    button->set_halign(Gtk::Align::START);
    button->set_valign(Gtk::Align::START);
    // Centred on its point, kept inside the canvas.
    int natural = 0, minimum = 0, b1 = 0, b2 = 0;
    // The natural width is measured first, then the natural height for that width.
    button->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    int width = natural;
    button->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, b1, b2);
    int height = natural;
    // The button stays 4 px inside the canvas. std::max keeps the upper bound from falling below 4
    // when the button is wider than the canvas. On a 300-wide canvas, a 100-wide button centred at
    // x 290 would start at 240 and is clamped to 196.
    double x = std::clamp(p.at.x - width / 2.0, 4.0, std::max(4.0, get_width() - width - 4.0));
    double y = std::clamp(p.at.y - height / 2.0, 4.0, std::max(4.0, get_height() - height - 4.0));
    // The button is aligned to the start on both axes, so its margins place it in the overlay.
    button->set_margin_start(static_cast<int>(x));
    button->set_margin_top(static_cast<int>(y));
    // Later: bringing the layers into view places the pointers anew, and this
    // button with them.
    button->signal_clicked().connect([this, layers = p.layers] {
      Glib::signal_idle().connect_once([this, layers] { bringIntoView(layers); });
    });
    overlay_.add_overlay(*button);
    pointers_.push_back(button);
  }
}

}  // namespace vexa
