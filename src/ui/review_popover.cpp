/*
 * Drives the top bar's agent button and its review popover. refresh takes the button's label,
 * badge and visibility from AgentReview. fill rebuilds the whole list from review_.listing(), one
 * row per change set from rowOf, on show, every 15 seconds while open, and after Keep, Revert or
 * expanding a set. expanded_ keeps which sets show their single changes across those rebuilds,
 * keyed by the set's key. holding_ is shared by the hold gesture, fill and the popover's hide:
 * while it is set the list is not rebuilt and the canvas shows a document from before a call.
 */
#include "ui/review_popover.h"

#include <algorithm>
#include <memory>

#include "editor/review/review.h"
#include "editor/shell/shell.h"

namespace vexa {

namespace {

constexpr int kRefreshMs = 15000;

Gtk::Label* dimLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->add_css_class("dim-label");
  return label;
}

}  // namespace

// Both canvas_ hooks may be empty; every use checks the function first.
ReviewButton::ReviewButton(Editor& editor, review::AgentReview& review, ReviewCanvas canvas)
    : editor_(editor), review_(review), canvas_(std::move(canvas)) {
  set_name("agent-button");
  add_css_class("flat");
  badge_.add_css_class("agent-badge");
  face_.append(label_);
  face_.append(badge_);
  set_child(face_);

  heading_.set_markup("<b>Review agent edits</b>");
  heading_.set_xalign(0);
  heading_.set_hexpand(true);
  keepAll_.set_label("Keep all");
  keepAll_.signal_clicked().connect([this] {
    review_.keepAll();
    fill();
  });
  head_.append(heading_);
  head_.append(keepAll_);
  empty_.set_xalign(0);
  empty_.set_wrap(true);
  empty_.add_css_class("dim-label");
  others_.set_xalign(0);
  others_.add_css_class("dim-label");
  scroller_.set_child(list_);
  // No horizontal scrolling; the list grows to its natural height up to 520 and scrolls beyond
  // that.
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_max_content_height(520);
  scroller_.set_propagate_natural_height(true);
  content_.set_margin(10);
  content_.set_size_request(380, -1);
  content_.append(head_);
  content_.append(empty_);
  content_.append(scroller_);
  content_.append(others_);
  popover_.set_child(content_);
  // Filling on show means an opened popover never shows a stale list.
  popover_.signal_show().connect([this] {
    fill();
    // An open popover follows the document every 15 seconds as well.
    tick_ = Glib::signal_timeout().connect(
        [this] {
          fill();
          return true;
        },
        kRefreshMs);
  });
  popover_.signal_hide().connect([this] {
    tick_.disconnect();
    // A hold cut short by the popover closing still shows the current document again.
    if (holding_ && canvas_.showInstead) canvas_.showInstead(nullptr);
    holding_ = false;
  });
  set_popover(popover_);
  refresh();
}

// Disconnects both timers so neither can call into the button once it is gone.
ReviewButton::~ReviewButton() {
  tick_.disconnect();
  settle_.disconnect();
}

void ReviewButton::refresh() {
  set_visible(review_.buttonVisible());
  label_.set_text(review_.buttonLabel());
  set_tooltip_text(review_.buttonTooltip());
  std::size_t waiting = review_.needingReview();
  // The badge shows how many sets wait for review, or a dot when none do.
  badge_.set_text(waiting > 0 ? std::to_string(waiting) : "•");
  if (popover_.get_visible()) fill();
  // The label goes back to "Agent" once the agent stops working.
  settle_.disconnect();
  if (review_.working())
    settle_ = Glib::signal_timeout().connect(
        [this] {
          refresh();
          return false;
        },
        static_cast<int>(review::kWorkingMs) + 100);
}

Gtk::Widget* ReviewButton::rowOf(const review::ChangeSet& set) {
  // statuses runs parallel to set.changes; statuses[i] belongs to set.changes[i] below.
  const std::vector<review::Status> statuses = review_.statusesOf(set);
  // Handlers capture the key, not the set, since fill rebuilds the listing under them.
  const std::uint64_t key = set.key;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  row->add_css_class("review-set");

  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* toggle = Gtk::make_managed<Gtk::ToggleButton>(expanded_.count(key) ? "▾" : "▸");
  toggle->add_css_class("flat");
  toggle->set_tooltip_text("Show each change");
  toggle->set_active(expanded_.count(key) > 0);
  toggle->signal_toggled().connect([this, key, toggle] {
    if (toggle->get_active())
      expanded_.insert(key);
    else
      expanded_.erase(key);
    // fill removes this toggle, so it runs from idle, after the handler has returned.
    Glib::signal_idle().connect_once([this] { fill(); });
  });
  auto* label = Gtk::make_managed<Gtk::Button>(set.label);
  label->add_css_class("flat");
  label->set_tooltip_text("Show what this call changed");
  label->signal_clicked().connect([this, key] { showChanges(key); });
  top->append(*toggle);
  top->append(*label);
  row->append(*top);
  row->append(*dimLabel(review::setMeta(set, statuses, review_.now())));

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  // The hold control appears only when the canvas can show another document.
  if (canvas_.showInstead) buttons->append(*holdButton(key));
  if (review::needsReview(set, statuses)) {
    auto* keep = Gtk::make_managed<Gtk::Button>("Keep these changes");
    keep->signal_clicked().connect([this, key] {
      review_.keep(key);
      Glib::signal_idle().connect_once([this] { fill(); });
    });
    buttons->append(*keep);
  }
  bool anyPending = false;
  // Revert is offered when at least one change of the call is still pending.
  for (review::Status s : statuses) anyPending = anyPending || s == review::Status::Pending;
  if (anyPending) {
    auto* revert = Gtk::make_managed<Gtk::Button>("Revert this call");
    revert->signal_clicked().connect([this, key] {
      // Revert and rebuild both wait for idle, so this button's row is removed only after its
      // click handler returns.
      Glib::signal_idle().connect_once([this, key] {
        review_.revert(key);
        fill();
      });
    });
    buttons->append(*revert);
  }
  row->append(*buttons);

  // The issue count depends on whether the set is expanded.
  review::AgentReview::CallIssues issues = review_.issuesOf(set, expanded_.count(key) > 0);
  std::string line = review::issuesLine(issues.fixed, issues.remaining);
  if (!line.empty()) {
    auto* link = Gtk::make_managed<Gtk::Button>(line);
    link->add_css_class("flat");
    link->add_css_class("review-issues");
    link->set_halign(Gtk::Align::START);
    link->set_tooltip_text("Select these layers and open Agents");
    // Tab and layers are captured by value; the tab is switched first so the selection lands in
    // the set's own tab.
    link->signal_clicked().connect([this, tab = set.tabId, layers = issues.layers] {
      if (editor_.activeTabId() != tab) editor_.switchTab(tab);
      editor_.select(layers);
    });
    row->append(*link);
  }

  if (expanded_.count(key)) {
    for (std::size_t i = 0; i < set.changes.size(); ++i) {
      const review::Change& change = set.changes[i];
      auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      auto* text = Gtk::make_managed<Gtk::Label>(review::changeLabel(change) + " " + change.name);
      text->set_xalign(0);
      text->set_hexpand(true);
      text->set_tooltip_text(change.id);
      text->set_ellipsize(Pango::EllipsizeMode::END);
      line->append(*text);
      if (statuses[i] == review::Status::Pending) {
        auto* one = Gtk::make_managed<Gtk::Button>("Revert this change");
        one->add_css_class("flat");
        one->signal_clicked().connect([this, key, id = change.id] {
          Glib::signal_idle().connect_once([this, key, id] {
            // Reverts only the change with this id inside the call.
            review_.revert(key, std::set<std::string>{id});
            fill();
          });
        });
        line->append(*one);
      } else {
        line->append(*dimLabel(review::statusLabel(statuses[i])));
      }
      line->set_margin_start(24);
      row->append(*line);
    }
  }
  return row;
}

Gtk::Widget* ReviewButton::holdButton(std::uint64_t key) {
  // Not a Gtk::Button: a button claims the press for its click and cancels
  // every other gesture, which would end the hold as soon as it began.
  auto* hold = Gtk::make_managed<Gtk::Box>();
  auto* eye = Gtk::make_managed<Gtk::Image>();
  eye->set_from_icon_name("view-reveal-symbolic");
  hold->append(*eye);
  hold->add_css_class("review-hold");
  hold->set_name("review-hold");
  hold->set_valign(Gtk::Align::CENTER);
  hold->set_size_request(38, 30);
  hold->set_halign(Gtk::Align::START);
  hold->set_cursor(Gdk::Cursor::create("pointer"));
  hold->set_tooltip_text("Hold to see the canvas as it was before this call");
  // Holding shows the document at once; letting go (or the press being
  // taken away) shows the current one again. Not on "stopped": that comes
  // when the time for a double click is over, while the press still holds.
  auto press = Gtk::GestureClick::create();
  // With no earlier document for the call, or no canvas hook, pressing does nothing and holding_
  // stays false.
  press->signal_pressed().connect([this, key](int, double, double) {
    auto before = review_.before(key);
    if (!before || !canvas_.showInstead) return;
    holding_ = true;
    canvas_.showInstead(&*before);
  });
  // Shared by release and cancel; the holding_ check makes a second call do nothing.
  auto release = [this] {
    if (!holding_) return;
    holding_ = false;
    canvas_.showInstead(nullptr);
  };
  press->signal_released().connect([release](int, double, double) { release(); });
  press->signal_cancel().connect([release](Gdk::EventSequence*) { release(); });
  hold->add_controller(press);
  return hold;
}

void ReviewButton::showChanges(std::uint64_t key) {
  const review::ChangeSet* set = review_.sets().find(key);
  // The set may have left the listing since the row was built.
  if (!set) return;
  if (editor_.activeTabId() != set->tabId) editor_.switchTab(set->tabId);
  const std::string page = editor_.currentPage();
  // Switches page only when the current page is not among the set's pages; on "p1" with pages
  // {"p2", "p3"} it goes to "p2".
  if (!set->pages.empty() &&
      std::find(set->pages.begin(), set->pages.end(), page) == set->pages.end())
    editor_.setPage(set->pages.front());
  if (!canvas_.bringIntoView) return;
  std::vector<std::string> layers = review::changedLayers(*set);
  // Two frames on, the canvas has drawn the tab and page it switched to.
  auto frames = std::make_shared<int>(0);
  add_tick_callback([this, layers, frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    // The first tick raises the count to 1 and waits; the second brings the layers into view and
    // removes the callback.
    if (++*frames < 2) return true;
    canvas_.bringIntoView(layers);
    return false;
  });
}

void ReviewButton::fill() {
  // Rebuilding the list under a held button would lose its release.
  if (holding_) return;
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  review::Listing listing = review_.listing();
  bool anyNeedsReview = false;
  for (const review::ChangeSet* set : listing.sets) {
    list_.append(*rowOf(*set));
    anyNeedsReview = anyNeedsReview || review::needsReview(*set, review_.statusesOf(*set));
  }
  keepAll_.set_visible(anyNeedsReview);
  empty_.set_text(review_.emptyText());
  // With no sets the empty text replaces the list entirely.
  empty_.set_visible(listing.sets.empty());
  scroller_.set_visible(!listing.sets.empty());
  others_.set_text(review_.othersText());
  others_.set_visible(listing.others > 0);
}

}  // namespace vexa
