#include "ui/checks_panel.h"

#include <algorithm>

namespace vexa {
namespace {

// Checking waits this long after the last change, then works in slices of
// this length, so typing never waits for it.
constexpr unsigned kSettleMs = 250;
constexpr double kSliceMs = 8;

std::string screenName(const Value& doc, const std::string& uid) {
  auto found = findNode(doc["children"], uid);
  if (!found) return uid;
  std::string name = found->node["name"].asString();
  return name.empty() ? uid : name;
}

Gtk::Label* makeLabel(const std::string& text, const char* css) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_max_width_chars(40);
  if (css) label->add_css_class(css);
  return label;
}

}  // namespace

ChecksPanel::ChecksPanel(Editor& editor, canvas::Canvas& canvas, Gtk::Widget& canvasWidget,
                         std::function<void(const std::string&)> log)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      editor_(editor),
      canvas_(canvas),
      canvasWidget_(canvasWidget),
      log_(std::move(log)) {
  set_name("checks");
  add_css_class("panel");
  set_size_request(300, -1);
  title_.set_markup("<b>Checks</b>");
  title_.set_xalign(0);
  status_.set_xalign(1);
  status_.set_hexpand(true);
  status_.add_css_class("dim-label");
  header_.set_margin(8);
  header_.append(title_);
  header_.append(status_);
  append(header_);
  list_.set_selection_mode(Gtk::SelectionMode::NONE);
  list_.set_activate_on_single_click(true);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    auto it = rowIssues_.find(row);
    if (it != rowIssues_.end() && it->second < issues_.size()) reveal(issues_[it->second]);
  });
  scroll_.set_child(list_);
  scroll_.set_vexpand(true);
  scroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroll_);
  subscription_ = editor_.subscribe([this] { documentChanged(); });
  documentChanged();
}

ChecksPanel::~ChecksPanel() {
  wait_.disconnect();
  slices_.disconnect();
  editor_.unsubscribe(subscription_);
}

void ChecksPanel::documentChanged() {
  const Tab& tab = editor_.active();
  if (tab.doc.sameAs(checkedDoc_) && tab.id == checkedTab_) return;
  // Every change starts the wait again: checking begins once edits pause.
  wait_.disconnect();
  slices_.disconnect();
  status_.set_text("Checking…");
  wait_ = Glib::signal_timeout().connect(
      [this] {
        startChecking();
        return false;
      },
      kSettleMs);
}

void ChecksPanel::startChecking() {
  auto bounds = std::make_shared<checks::Bounds>();
  for (const auto& [key, r] : canvas_.renderer().allBounds())
    bounds->emplace(key, checks::Box{r.x, r.y, r.width, r.height});
  bounds_ = bounds->empty() ? nullptr : std::move(bounds);
  slices_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &ChecksPanel::checkSlice));
}

bool ChecksPanel::checkSlice() {
  const Tab& tab = editor_.active();
  if (!checks::prepareChecks(tab.doc, *tab.libraries, bounds_, kSliceMs))
    return true;  // more next time the main loop is idle
  checks::CheckOptions options;
  options.bounds = bounds_;
  issues_ = checks::checkDocument(tab.doc, *tab.libraries, options);
  checkedDoc_ = tab.doc;
  checkedTab_ = tab.id;
  showIssues();
  return false;
}

void ChecksPanel::showIssues() {
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  rowIssues_.clear();
  const Value& doc = checkedDoc_;
  std::vector<Value> screens;
  for (const Value& top : doc["children"].asArray())
    if (top["type"].asString() == "frame") screens.push_back(top);
  int score = checks::qualityScore(Value(Array(screens.begin(), screens.end())), issues_);
  std::size_t proper = std::count_if(issues_.begin(), issues_.end(),
                                     [](const checks::Issue& i) { return !i.suggestion; });
  if (log_)
    log_("checks: " + std::to_string(proper) + " issues, " +
         std::to_string(issues_.size() - proper) + " suggestions");
  status_.set_text(issues_.empty() ? "No issues"
                                   : std::to_string(proper) + " issues · " +
                                         std::to_string(issues_.size() - proper) +
                                         " suggestions · " + std::to_string(score) + "%");
  // Screens in canvas order, kinds in the panel's order.
  std::vector<std::string> screenOrder;
  for (const Value& s : screens) screenOrder.push_back(s["uid"].asString());
  const auto& kinds = checks::checkKinds();
  auto kindRank = [&](const std::string& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
  };
  std::vector<std::size_t> order(issues_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto screenRank = [&](const std::string& uid) {
    return std::find(screenOrder.begin(), screenOrder.end(), uid) - screenOrder.begin();
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    auto sa = screenRank(issues_[a].screen), sb = screenRank(issues_[b].screen);
    if (sa != sb) return sa < sb;
    return kindRank(issues_[a].kind) < kindRank(issues_[b].kind);
  });
  std::string lastScreen, lastKind;
  for (std::size_t index : order) {
    const checks::Issue& issue = issues_[index];
    if (issue.screen != lastScreen) {
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      row->set_activatable(false);
      auto* label = makeLabel(screenName(doc, issue.screen), "heading");
      label->set_margin_top(10);
      label->set_margin_start(8);
      row->set_child(*label);
      list_.append(*row);
      lastScreen = issue.screen;
      lastKind.clear();
    }
    if (issue.kind != lastKind) {
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      row->set_activatable(false);
      auto* label = makeLabel(issue.kind, "dim-label");
      label->set_margin_start(12);
      row->set_child(*label);
      list_.append(*row);
      lastKind = issue.kind;
    }
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    box->set_margin_start(16);
    box->set_margin_end(8);
    box->set_margin_top(4);
    box->set_margin_bottom(4);
    auto* name = makeLabel(issue.name + (issue.suggestion ? " · suggestion" : ""), nullptr);
    name->set_markup("<b>" + Glib::Markup::escape_text(issue.name) + "</b>" +
                     (issue.suggestion ? " <small>suggestion</small>" : ""));
    box->append(*name);
    std::string message = issue.message;
    if (!issue.themes.empty()) {
      std::string themes;
      for (const auto& t : issue.themes) themes += (themes.empty() ? "" : ", ") + t;
      message += " (" + themes + ")";
    }
    box->append(*makeLabel(message, nullptr));
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    if (issue.fix) {
      auto* fix = Gtk::make_managed<Gtk::Button>(issue.fix->label);
      fix->signal_clicked().connect([this, index] {
        if (index < issues_.size()) applyFix(issues_[index]);
      });
      buttons->append(*fix);
    }
    auto* keepButton = Gtk::make_managed<Gtk::Button>("Keep");
    keepButton->set_tooltip_text("Mark this finding as deliberate");
    keepButton->signal_clicked().connect([this, index] {
      if (index < issues_.size()) keep(issues_[index]);
    });
    buttons->append(*keepButton);
    box->append(*buttons);
    row->set_child(*box);
    list_.append(*row);
    rowIssues_[row] = index;
  }
}

void ChecksPanel::reveal(const checks::Issue& issue) {
  const Tab& tab = editor_.active();
  std::string top = issue.key.substr(0, issue.key.find('/'));
  if (auto found = findNode(tab.doc["children"], top)) {
    std::string screen = found->path.substr(0, found->path.find('/'));
    if (auto s = findNode(tab.doc["children"], screen)) {
      std::string page = pageOf(tab.doc, s->node);
      if (page != editor_.currentPage()) editor_.setPage(page);
    }
  }
  editor_.select({issue.key});
  auto box = canvas_.boxOf(issue.key);
  if (!box) box = canvas_.boxOf(top);
  int width = canvasWidget_.get_width(), height = canvasWidget_.get_height();
  if (!box || width <= 0 || height <= 0) return;
  View view = editor_.active().view;
  double fit =
      std::min(width * 0.8 / std::max(1.0, box->width), height * 0.8 / std::max(1.0, box->height));
  if (view.zoom > fit) view.zoom = std::max(kMinZoom, fit);
  view.pan.x = width / 2.0 - (box->x + box->width / 2) * view.zoom;
  view.pan.y = height / 2.0 - (box->y + box->height / 2) * view.zoom;
  editor_.setView(view);
}

void ChecksPanel::applyFix(const checks::Issue& issue) {
  const Tab& tab = editor_.active();
  Value fixed = checks::applyFix(tab.doc, issue);
  if (fixed.sameAs(tab.doc)) return;
  editor_.commit(fixed);
}

void ChecksPanel::keep(const checks::Issue& issue) {
  const Tab& tab = editor_.active();
  // Inside an instance the mark goes on the instance itself.
  std::string uid = issue.key.substr(0, issue.key.find('/'));
  Value kept = checks::markDeliberate(tab.doc, uid, issue.kind, "Kept in the checks panel");
  if (kept.sameAs(tab.doc)) return;
  editor_.commit(kept);
}

}  // namespace vexa
