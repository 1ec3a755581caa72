// The agents' activity over the canvas: the screens a call read are scanned,
// the layers it changed glow one after another while the labelled agent
// cursor moves to each, and changes outside the view get pointers at its
// edge that bring them into view.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/review/activity.h"

namespace vexa {

class Editor;
namespace canvas {
class Canvas;
}

class AgentActivity : public Gtk::DrawingArea {
 public:
  // The pointers go into `overlay`, over the canvas it holds.
  AgentActivity(Editor& editor, canvas::Canvas& canvas, Gtk::Overlay& overlay);
  ~AgentActivity() override;

  // A call's activity on the tab `tabId` (the runner's report): shown from
  // the next frame, once the canvas holds what the call committed.
  void called(const script::Activity& activity, const std::string& tabId);
  // Brings layers of the active tab into view, then makes them glow.
  void bringIntoView(const std::vector<std::string>& uids);
  // The editor changed (view, page, tab): the pointers follow.
  void refresh();
  // Told when a layer begins to glow (the agent counts as working).
  void onGlow(std::function<void()> listener) { onGlow_ = std::move(listener); }

 private:
  void onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void animate();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  review::BoxOf boxOf() const;
  bool showsTab(const std::string& tabId) const;
  void placePointers();
  void clearPointers();

  Editor& editor_;
  canvas::Canvas& canvas_;
  Gtk::Overlay& overlay_;
  guint tick_ = 0;
  std::optional<script::Activity> pending_;
  std::string pendingTab_;
  std::optional<review::ActivityShow> show_;
  std::string showTab_, showPage_;
  double lastGlow_ = -1;
  std::function<void()> onGlow_;
  // The last call on a tab, for its pointers.
  std::vector<std::string> changed_;
  std::string changedTab_;
  double changedAt_ = -1e18;
  std::vector<Gtk::Button*> pointers_;
  std::string pointersKey_;  // what the pointers were placed for
  sigc::connection pointersEnd_;
  // A smooth move of the view towards `to`.
  struct Glide {
    View from, to;
    double start = 0;
  };
  std::optional<Glide> glide_;
};

}  // namespace vexa
