/*
 * Checks the active tab's design after edits pause, lists the findings grouped by screen and kind,
 * marks the flagged layers on the canvas and keeps a score trend. An editor subscription calls
 * documentChanged, which starts a one-shot timer. The timer's startChecking snapshots the
 * renderer's layer bounds and starts an idle loop in which checkSlice gives prepareChecks an 8 ms
 * budget per call until it is done. Then checkDocument fills issues_, and showIssues rebuilds the
 * list, the markers and the trend. checkedDoc_ and checkedTab_ record what issues_ describes, and
 * list rows map to indices into issues_. Fix and Keep commit through the editor, which in turn
 * starts a new check.
 */
#include "ui/checks_panel.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "base/js.h"

namespace vexa {
namespace {

// A new, unsaved tab has no libraries at all.
const Libraries& librariesOf(const Tab& tab) {
  // Static, so the returned reference outlives the call; every tab without libraries shares it.
  static const Libraries none;
  return tab.libraries ? *tab.libraries : none;
}

// Checking waits this long after the last change, then works in slices of
// this length, so typing never waits for it.
constexpr unsigned kSettleMs = 250;
// The time budget passed to prepareChecks on each idle callback.
constexpr double kSliceMs = 8;

// Falls back to the uid when the node is not found or its name is empty.
std::string screenName(const Value& doc, const std::string& uid) {
  auto found = findNode(doc["children"], uid);
  if (!found) return uid;
  std::string name = found->node["name"].asString();
  return name.empty() ? uid : name;
}

// The report's tier colours: Standards, Your system, Suggestions.
constexpr double kTierColors[3][3] = {{0xdc / 255.0, 0x26 / 255.0, 0x26 / 255.0},
                                      {0x7c / 255.0, 0x3a / 255.0, 0xed / 255.0},
                                      {0x71 / 255.0, 0x71 / 255.0, 0x7a / 255.0}};

// Any tier other than the two named ones maps to 2, the Suggestions colour; the result indexes
// kTierColors.
int tierIndex(const checks::Issue& issue) {
  std::string_view tier = checks::tierOf(issue);
  return tier == "Standards" ? 0 : tier == "Your system" ? 1 : 2;
}

// Word-or-character wrapping with at most 40 characters of natural width, so long names and
// messages wrap instead of widening the panel.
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

// ---------------------------------------------------------------------------
// Markers

ChecksMarkers::ChecksMarkers(Editor& editor, canvas::Canvas& canvas)
    : editor_(editor), canvas_(canvas) {
  set_name("checks-markers");
  // Not a pointer target, so clicks on the markers reach the canvas below.
  set_can_target(false);
  set_can_focus(false);
  set_draw_func(sigc::mem_fun(*this, &ChecksMarkers::onDraw));
}

// One marker per layer key. When several issues hit the same layer, the lowest index (the
// Standards tier first) wins: a Suggestions issue (2) followed by a Standards issue (0) leaves 0.
void ChecksMarkers::show(const std::vector<checks::Issue>& issues) {
  tiers_.clear();
  for (const checks::Issue& issue : issues) {
    auto [it, added] = tiers_.emplace(issue.key, tierIndex(issue));
    if (!added) it->second = std::min(it->second, tierIndex(issue));
  }
  queue_draw();
}

void ChecksMarkers::onDraw(const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
  // The same shown view the canvas draws with, scaled for the display, so the markers line up with
  // the layers.
  const View view = canvas::shownView(editor_.active().view, get_scale_factor());
  constexpr double r = 5;
  for (const auto& [key, tier] : tiers_) {
    auto quad = canvas_.quadOf(key, view);  // none: not on the page shown
    if (!quad) continue;
    // The right edge is the largest x and the top is the smallest y over all corners, so rotated
    // layers get a box corner too.
    double right = (*quad)[0].x, top = (*quad)[0].y;
    for (const Point& p : *quad) {
      right = std::max(right, p.x);
      top = std::min(top, p.y);
    }
    // Just outside the corner, so the marker never hides the layer itself.
    double x = std::round(right) + 2 + r, y = std::round(top) - 2 - r;
    // A white disc 1.5 px wider than the marker goes underneath, so the coloured dot stands out on
    // any background.
    cr->arc(x, y, r + 1.5, 0, 2 * M_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    cr->arc(x, y, r, 0, 2 * M_PI);
    cr->set_source_rgb(kTierColors[tier][0], kTierColors[tier][1], kTierColors[tier][2]);
    cr->fill();
  }
}

// ---------------------------------------------------------------------------
// The panel

ChecksPanel::ChecksPanel(Editor& editor, canvas::Canvas& canvas, Gtk::Widget& canvasWidget,
                         ChecksPanelHost host)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      editor_(editor),
      canvas_(canvas),
      canvasWidget_(canvasWidget),
      host_(std::move(host)),
      markers_(editor, canvas) {
  set_name("checks");
  add_css_class("panel");
  set_size_request(300, -1);
  title_.set_markup("<b>Checks</b>");
  title_.set_xalign(0);
  status_.set_xalign(1);
  status_.set_hexpand(true);
  status_.add_css_class("dim-label");
  header_.set_margin(8);
  trendChart_.set_content_width(64);
  trendChart_.set_content_height(18);
  trendChart_.set_valign(Gtk::Align::CENTER);
  trendChart_.set_draw_func(sigc::mem_fun(*this, &ChecksPanel::drawTrend));
  header_.append(title_);
  header_.append(status_);
  header_.append(trendChart_);
  append(header_);
  list_.set_selection_mode(Gtk::SelectionMode::NONE);
  list_.set_activate_on_single_click(true);
  // The index check skips rows whose issue index is past the end of the current issues_.
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    auto it = rowIssues_.find(row);
    if (it != rowIssues_.end() && it->second < issues_.size()) reveal(issues_[it->second]);
  });
  scroll_.set_child(list_);
  scroll_.set_vexpand(true);
  scroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroll_);
  report_.set_label("Export a design report");
  report_.set_tooltip_text("One web page with every finding, to share");
  report_.set_margin(8);
  report_.signal_clicked().connect([this] { exportReport(); });
  append(report_);
  // Every editor change runs documentChanged; the direct call below starts the first check.
  subscription_ = editor_.subscribe([this] { documentChanged(); });
  documentChanged();
}

ChecksPanel::~ChecksPanel() {
  // Stops the pending timer and idle callbacks so they never run on a destroyed panel.
  wait_.disconnect();
  slices_.disconnect();
  editor_.unsubscribe(subscription_);
}

void ChecksPanel::documentChanged() {
  markers_.queue_draw();  // the view may have moved
  const Tab& tab = editor_.active();
  // Changes that leave the document and tab the same as the last check (such as view moves) do not
  // restart checking.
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
  // Bounds are taken once, when checking starts. With none at all, the checks get nullptr.
  auto bounds = std::make_shared<checks::Bounds>();
  for (const auto& [key, r] : canvas_.renderer().allBounds())
    bounds->emplace(key, checks::Box{r.x, r.y, r.width, r.height});
  bounds_ = bounds->empty() ? nullptr : std::move(bounds);
  // The idle handler repeats for as long as checkSlice returns true.
  slices_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &ChecksPanel::checkSlice));
}

// Reads the active tab again on every call; a document change in the meantime disconnects this
// loop through documentChanged.
bool ChecksPanel::checkSlice() {
  const Tab& tab = editor_.active();
  if (!checks::prepareChecks(tab.doc, librariesOf(tab), bounds_, kSliceMs))
    return true;  // more next time the main loop is idle
  checks::CheckOptions options;
  options.bounds = bounds_;
  issues_ = checks::checkDocument(tab.doc, librariesOf(tab), options);
  // Remembering the checked document and tab lets documentChanged skip checks that are not needed.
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
  // Screens are the top-level children of type "frame", in document order.
  for (const Value& top : doc["children"].asArray())
    if (top["type"].asString() == "frame") screens.push_back(top);
  int score = checks::qualityScore(Value(Array(screens.begin(), screens.end())), issues_);
  // Issues that are not suggestions count as issues. For example, 5 findings with 2 suggestions
  // and score 87 show "3 issues · 2 suggestions · 87%".
  std::size_t proper = std::count_if(issues_.begin(), issues_.end(),
                                     [](const checks::Issue& i) { return !i.suggestion; });
  if (host_.log)
    host_.log("checks: " + std::to_string(proper) + " issues, " +
              std::to_string(issues_.size() - proper) + " suggestions");
  status_.set_text(issues_.empty() ? "No issues"
                                   : std::to_string(proper) + " issues · " +
                                         std::to_string(issues_.size() - proper) +
                                         " suggestions · " + std::to_string(score) + "%");
  markers_.show(issues_);
  recordTrend(score);
  // Screens in canvas order, kinds in the panel's order.
  std::vector<std::string> screenOrder;
  for (const Value& s : screens) screenOrder.push_back(s["uid"].asString());
  const auto& kinds = checks::checkKinds();
  // A kind missing from checkKinds ranks at its size, after all listed kinds; screenRank treats
  // unknown screens the same way.
  auto kindRank = [&](const std::string& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
  };
  std::vector<std::size_t> order(issues_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto screenRank = [&](const std::string& uid) {
    return std::find(screenOrder.begin(), screenOrder.end(), uid) - screenOrder.begin();
  };
  // A stable sort keeps the checker's order among issues of the same screen and kind.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    auto sa = screenRank(issues_[a].screen), sb = screenRank(issues_[b].screen);
    if (sa != sb) return sa < sb;
    return kindRank(issues_[a].kind) < kindRank(issues_[b].kind);
  });
  // A heading row is added whenever the screen changes, and lastKind is reset so each screen
  // repeats its kind headings.
  std::string lastScreen, lastKind;
  for (std::size_t index : order) {
    const checks::Issue& issue = issues_[index];
    if (issue.screen != lastScreen) {
      auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
      // Heading rows are not activatable, so clicking one reveals nothing.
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
    // The plain label text is replaced by markup, with the name escaped so characters such as "<"
    // in a layer name show as typed.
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
      // Captures the index rather than the issue and checks it against the current issues_ before
      // use.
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
  // The part of the key before the first '/', or the whole key when there is none.
  std::string top = issue.key.substr(0, issue.key.find('/'));
  if (auto found = findNode(tab.doc["children"], top)) {
    // The first segment of the found node's path names the screen.
    std::string screen = found->path.substr(0, found->path.find('/'));
    if (auto s = findNode(tab.doc["children"], screen)) {
      std::string page = pageOf(tab.doc, s->node);
      // Switches to the page holding the screen before selecting, so the revealed layer is on the
      // page shown.
      if (page != editor_.currentPage()) editor_.setPage(page);
    }
  }
  editor_.select({issue.key});
  auto box = canvas_.boxOf(issue.key);
  // A nested key with no box of its own falls back to its top-level layer's box.
  if (!box) box = canvas_.boxOf(top);
  int width = canvasWidget_.get_width(), height = canvasWidget_.get_height();
  if (!box || width <= 0 || height <= 0) return;
  View view = editor_.active().view;
  double fit =
      std::min(width * 0.8 / std::max(1.0, box->width), height * 0.8 / std::max(1.0, box->height));
  if (view.zoom > fit) view.zoom = std::max(kMinZoom, fit);
  // Centres the box: pan is the widget's half size minus the box centre times the zoom.
  view.pan.x = width / 2.0 - (box->x + box->width / 2) * view.zoom;
  view.pan.y = height / 2.0 - (box->y + box->height / 2) * view.zoom;
  editor_.setView(view);
}

void ChecksPanel::applyFix(const checks::Issue& issue) {
  const Tab& tab = editor_.active();
  Value fixed = checks::applyFix(tab.doc, issue);
  // A fix that changes nothing is not committed.
  if (fixed.sameAs(tab.doc)) return;
  editor_.commit(fixed);
}

void ChecksPanel::keep(const checks::Issue& issue) {
  const Tab& tab = editor_.active();
  // Inside an instance the mark goes on the instance itself.
  std::string uid = issue.key.substr(0, issue.key.find('/'));
  Value kept = checks::markDeliberate(tab.doc, uid, issue.kind, "Kept in the checks panel");
  // A mark that changes nothing is not committed.
  if (kept.sameAs(tab.doc)) return;
  editor_.commit(kept);
}

void ChecksPanel::recordTrend(int score) {
  const Tab& tab = editor_.active();
  std::string documentId = checkedDoc_["documentId"].asString();
  // A document without an id (never saved) keeps its trend only while open.
  std::string key = checks::trendKey(documentId.empty() ? tab.id : documentId);
  // Persistent storage is used only when the host provides it and the document has an id;
  // otherwise memoryTrends_ keeps the trend for the panel's lifetime.
  LocalStorage* storage = host_.storage && !documentId.empty() ? host_.storage() : nullptr;
  std::optional<std::string> text;
  if (storage) {
    text = storage->get(key);
  } else if (auto it = memoryTrends_.find(key); it != memoryTrends_.end()) {
    text = it->second;
  }
  Value trend = Value::array({});
  if (text)
    if (JsonParse parsed = parseJson(*text); parsed.ok()) trend = parsed.value;
  // g_get_real_time gives microseconds; dividing by 1000 gives milliseconds.
  double now = static_cast<double>(g_get_real_time()) / 1000;
  trend_ = checks::recordScore(trend, now, score);
  std::string next = toJson(trend_);
  // Writes only when the serialized trend differs from what was read.
  if (text != next) {
    if (storage)
      storage->set(key, next);
    else
      memoryTrends_[key] = next;
  }
  // The last few scores, oldest first.
  std::string tooltip;
  const Array& entries = trend_.asArray();
  // Starts at the eighth entry from the end: with 12 entries, i runs from 4 to 11.
  for (std::size_t i = entries.size() > 8 ? entries.size() - 8 : 0; i < entries.size(); ++i)
    tooltip += (tooltip.empty() ? "Score over time: " : " → ") +
               js::numberToString(entries[i]["s"].asNumber()) + "%";
  trendChart_.set_tooltip_text(tooltip);
  trendChart_.queue_draw();
}

void ChecksPanel::drawTrend(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  const Array& entries = trend_.asArray();
  if (entries.empty() || width <= 4 || height <= 4) return;
  auto at = [&](std::size_t i) {
    // Spreads the points across the width with margins of 2 px on the left and 3 px on the right;
    // a single entry sits at the right edge.
    double x = entries.size() == 1 ? width - 3.0 : 2 + (width - 5.0) * i / (entries.size() - 1);
    // Scores are clamped to 0–100. A score of 100 sits at y = 2 and 0 sits at height − 2.
    double y = 2 + (height - 4.0) * (1 - std::clamp(entries[i]["s"].asNumber(), 0.0, 100.0) / 100);
    return std::pair{x, y};
  };
  cr->set_source_rgb(0.13, 0.77, 0.37);  // the report's score colour
  cr->set_line_width(1.5);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [x, y] = at(i);
    // The first point starts the path and the rest extend it.
    i ? cr->line_to(x, y) : cr->move_to(x, y);
  }
  cr->stroke();
  // A dot marks the latest score.
  auto [x, y] = at(entries.size() - 1);
  cr->arc(x, y, 2, 0, 2 * M_PI);
  cr->fill();
}

void ChecksPanel::exportReport() {
  // Without both host callbacks, exporting does nothing.
  if (!host_.chooseReportPath || !host_.writeText) return;
  auto chosen = host_.chooseReportPath(editor_.active().name + " – Design report");
  if (!chosen) return;
  std::string path = *chosen;
  auto endsWith = [&](std::string_view end) {
    return path.size() >= end.size() &&
           path.compare(path.size() - end.size(), end.size(), end) == 0;
  };
  // Appends ".html" unless the path already ends in .html or .htm: "report" becomes "report.html".
  if (!endsWith(".html") && !endsWith(".htm")) path += ".html";
  // The findings of the document as it is now, not of the last pause.
  const Tab& now = editor_.active();
  std::vector<checks::Issue> issues = issues_;
  // If the document or tab differs from the last check, it checks again synchronously, reusing the
  // bounds gathered when the last check started.
  if (!now.doc.sameAs(checkedDoc_) || now.id != checkedTab_) {
    checks::CheckOptions options;
    options.bounds = bounds_;
    issues = checks::checkDocument(now.doc, librariesOf(now), options);
  }
  std::string date = Glib::DateTime::create_now_local().format("%Y-%m-%d");
  std::string page = checks::designReport(now.doc, librariesOf(now), issues, now.name, date);
  // On a failed write, the toast shows the error and no success toast follows.
  if (Status written = host_.writeText(path, page); !written) {
    editor_.showToast("Design report not saved: " + written.error(), Toast::Kind::Error);
    return;
  }
  editor_.showToast("Design report saved", Toast::Kind::Success);
}

}  // namespace vexa
