// The top bar's Agent button and its popover "Review agent edits": the recent
// agent calls on the page on show with their changes and statuses, Keep and
// Revert for a call or a single change.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vexa {

class Editor;
class Value;
namespace review {
class AgentReview;
struct ChangeSet;
}  // namespace review

// What the review asks of the canvas.
struct ReviewCanvas {
  // Shows a document in place of the current one while held; null: the
  // current one again.
  std::function<void(const Value* document)> showInstead;
  // Brings layers of the active tab into view and makes them glow.
  std::function<void(const std::vector<std::string>& uids)> bringIntoView;
};

class ReviewButton : public Gtk::MenuButton {
 public:
  ReviewButton(Editor& editor, review::AgentReview& review, ReviewCanvas canvas = {});
  ~ReviewButton() override;
  // The editor changed: the button's label, count and visibility.
  void refresh();

 private:
  void fill();
  Gtk::Widget* rowOf(const review::ChangeSet& set);
  Gtk::Widget* holdButton(std::uint64_t key);
  void showChanges(std::uint64_t key);

  Editor& editor_;
  review::AgentReview& review_;
  ReviewCanvas canvas_;
  bool holding_ = false;
  std::set<std::uint64_t> expanded_;
  sigc::connection tick_;
  sigc::connection settle_;

  Gtk::Box face_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label label_;
  Gtk::Label badge_;
  Gtk::Popover popover_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Box head_{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Label heading_;
  Gtk::Button keepAll_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label empty_;
  Gtk::Label others_;
};

}  // namespace vexa
