// The canvas: the current page drawn by the renderer, with pan and zoom,
// selection by click and shift-click, a hover outline and dragging layers.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "editor/commands/commands.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"

namespace vexa {

class CanvasView : public Gtk::DrawingArea {
 public:
  // `log` takes lines for the host log; `assets` holds the pictures of open
  // .vexa files.
  CanvasView(Editor& editor, std::function<void(const std::string&)> log,
             const file::AssetStore* assets);
  ~CanvasView() override;

  // The editor changed: draw again.
  void refresh();
  void zoomBy(double factor);
  void zoomToActualSize();
  void fitToContent();
  // Held Space turns a drag into panning.
  void setSpaceHeld(bool held);
  double zoom() const;
  canvas::Canvas& scene() { return canvas_; }
  // Where the page's layers are laid out, for commands that need it.
  edits::BoxOf boxOf();

 private:
  void onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void drawHint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void drawLabels(const Cairo::RefPtr<Cairo::Context>& cr, const View& view);
  void outline(cairo_t* cr, const View& view, const std::string& key, bool selected, double dpr);
  Point toCanvas(double x, double y) const;
  // The layer a click at a canvas point picks (see canvas::pickFromChain).
  std::optional<std::string> pick(const Point& p, bool deeper) const;
  // Cheaper drawing while the view moves; full quality shortly after.
  void interacting();

  void onPress(int presses, double x, double y);
  void onDragBegin(double x, double y);
  void onDragUpdate(double dx, double dy);
  void onDragEnd(double dx, double dy);
  bool onScroll(double dx, double dy);
  void onResize(int width, int height);
  void onMotion(double x, double y);

  Editor& editor_;
  canvas::Canvas canvas_;
  sigc::connection settle_;
  sigc::connection trimTimer_;
  std::optional<std::string> hovered_;
  bool spaceHeld_ = false;

  enum class DragMode { None, Pan, Move };
  DragMode drag_ = DragMode::None;
  View dragStartView_;
  std::unique_ptr<commands::Gesture> gesture_;  // the command the drag runs
  bool moved_ = false;
  Point pointer_;
  struct AutoFit {
    std::string tabId;
    std::string page;
    View view;
  };
  std::optional<AutoFit> autoFit_;

  Glib::RefPtr<Gtk::GestureDrag> dragGesture_;
  Glib::RefPtr<Gtk::GestureDrag> panGesture_;
  Glib::RefPtr<Gtk::GestureClick> click_;
  Glib::RefPtr<Gtk::EventControllerScroll> scroll_;
  Glib::RefPtr<Gtk::EventControllerMotion> motion_;
};

}  // namespace vexa
