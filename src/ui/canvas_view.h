// The canvas: the current page drawn by the renderer, with pan and zoom, and
// the tools a person works with: selecting (click, shift-click, marquee),
// moving with snapping, resizing and turning by the selection's handles,
// drawing new layers, and typing into a text in place. Every change it makes
// is a command of the table; the canvas only turns gestures into them.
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

// The tool in hand; the table's "tool-…" rows pick one.
enum class Tool { Select, Frame, Rectangle, Ellipse, Line, Text, Hand, Zoom };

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
  void setTool(Tool tool);
  Tool tool() const { return tool_; }
  // Called when the tool in hand changes (a drawing tool goes back to Select
  // once it has drawn).
  void onToolChanged(std::function<void(Tool)> listener) { toolChanged_ = std::move(listener); }
  // Where the in-place text editor goes (over the canvas).
  void setOverlay(Gtk::Overlay* overlay) { overlay_ = overlay; }
  // Starts typing into a text layer on the canvas.
  void editText(const std::string& uid);
  bool editingText() const { return textEditor_ != nullptr; }
  // Ends typing: what was typed is one undo step; a text left empty goes.
  void endTextEditing();
  double zoom() const;
  // Draws `document` in place of the active tab's while it is held (the
  // review's look at the canvas before an agent's call); none: the tab's own.
  void showInstead(const Value* document);
  canvas::Canvas& scene() { return canvas_; }
  // Where the page's layers are laid out, for commands that need it.
  edits::BoxOf boxOf();

 private:
  void onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void drawHint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void drawBeforeBanner(const Cairo::RefPtr<Cairo::Context>& cr, int width);
  void drawLabels(const Cairo::RefPtr<Cairo::Context>& cr, const View& view);
  void outline(cairo_t* cr, const View& view, const std::string& key, bool selected, double dpr);
  Point toCanvas(double x, double y) const;
  // The layer a click at a canvas point picks (see canvas::pickFromChain).
  std::optional<std::string> pick(const Point& p, bool deeper) const;
  // Cheaper drawing while the view moves; full quality shortly after.
  void interacting();

  void drawOverlays(cairo_t* cr, const View& view);
  void onPress(int presses, double x, double y);
  // What the pointer is on for the selection's handles.
  enum class Grip { None, Resize, Rotate };
  Grip gripAt(double x, double y, edits::Handle& handle) const;
  std::optional<canvas::Rect> selectionBox() const;
  // The deepest frame under a page point, "" for the page.
  std::string containerAt(const Point& p) const;
  void beginCreate(const Point& p);
  void updateCreate(const Point& p, bool square);
  void endCreate(const Point& p);
  void updateMarquee(const Point& from, const Point& to, bool adding);
  // The move (dx, dy) snapped to the neighbours' edges and centres.
  Point snapMove(double dx, double dy);
  void positionTextEditor();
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

  Tool tool_ = Tool::Select;
  std::function<void(Tool)> toolChanged_;
  enum class DragMode { None, Pan, Move, Create, Resize, Rotate, Marquee };
  DragMode drag_ = DragMode::None;
  View dragStartView_;
  std::unique_ptr<commands::Gesture> gesture_;  // the command the drag runs
  bool moved_ = false;
  Point pointer_;
  Point dragStart_;  // where the drag began, on the page
  edits::Handle handle_ = edits::Handle::BottomRight;
  std::string createUid_, createParent_;
  std::vector<std::string> marqueeBase_;  // the selection a Shift-marquee adds to
  std::optional<canvas::Rect> marquee_;
  std::optional<canvas::Rect> moveStartBox_;
  std::vector<canvas::Rect> snapTargets_;
  std::vector<std::pair<Point, Point>> guides_;  // page coordinates
  bool altHeld_ = false;
  Gtk::Overlay* overlay_ = nullptr;
  Gtk::TextView* textEditor_ = nullptr;
  std::string editedUid_;
  std::unique_ptr<commands::Gesture> textGesture_;  // the typing, one undo step
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  double pinchStartZoom_ = 1;
  Glib::RefPtr<Gtk::EventControllerKey> keys_;
  struct AutoFit {
    std::string tabId;
    std::string page;
    View view;
  };
  std::optional<AutoFit> autoFit_;
  std::optional<Tab> instead_;  // the active tab with another document

  Glib::RefPtr<Gtk::GestureDrag> dragGesture_;
  Glib::RefPtr<Gtk::GestureDrag> panGesture_;
  Glib::RefPtr<Gtk::GestureClick> click_;
  Glib::RefPtr<Gtk::EventControllerScroll> scroll_;
  Glib::RefPtr<Gtk::EventControllerMotion> motion_;
};

}  // namespace vexa
