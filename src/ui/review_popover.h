// The top bar's Agent button and its popover "Review agent edits": the recent
// agent calls on the page on show with their changes and statuses, Keep and
// Revert for a call or a single change.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <set>

namespace vexa {

class Editor;
namespace review {
class AgentReview;
struct ChangeSet;
}  // namespace review

class ReviewButton : public Gtk::MenuButton {
 public:
  ReviewButton(Editor& editor, review::AgentReview& review);
  ~ReviewButton() override;
  // The editor changed: the button's label, count and visibility.
  void refresh();

 private:
  void fill();
  Gtk::Widget* rowOf(const review::ChangeSet& set);

  Editor& editor_;
  review::AgentReview& review_;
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
