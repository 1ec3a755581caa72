/*
 * Builds the History menu button's popover. Each time it opens, fill lists the active tab's
 * versions in the order the history gives them and stores each row's version number in numbers_ at
 * the row's index. Selecting a row renders that version's document into a PNG thumbnail through
 * the canvas renderer, or shows a note with the load error or the missing picture. Restore, from
 * the button or by activating a row, closes the popover, asks the history to restore the selected
 * number and reports the outcome as a toast.
 */
#include "ui/history_popover.h"

#include <glib.h>

#include "editor/history/history.h"
#include "editor/shell/canvas/canvas.h"
#include "editor/shell/shell.h"
#include "render/export/export.h"

namespace vexa {

namespace {

// Size in pixels, used both for the thumbnail render and for the picture's width request.
constexpr int kThumbnailSize = 240;

double nowMs() {
  // g_get_real_time gives microseconds since the Unix epoch; dividing by 1000 gives milliseconds,
  // the unit of version times.
  return static_cast<double>(g_get_real_time()) / 1000;
}

// "Dec 15, 14:05", in the local time zone.
std::string clockText(double ms) {
  // Milliseconds are truncated to whole seconds; a time GLib cannot represent gives an empty text.
  GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(ms / 1000));
  if (!utc) return "";
  GDateTime* local = g_date_time_to_local(utc);
  gchar* text = g_date_time_format(local, "%b %e, %H:%M");
  std::string out = text ? text : "";
  g_free(text);
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

// One row reads "Version 3 · message" over a dim line of clock time, age, maker and size; the
// message part is left out when it is empty.
Gtk::Widget* rowOf(const versions::VersionEntry& entry) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  box->set_margin(6);
  std::string title = "Version " + std::to_string(entry.n);
  if (!entry.message.empty()) title += " · " + entry.message;
  auto* name = Gtk::make_managed<Gtk::Label>(title);
  name->set_xalign(0);
  name->add_css_class("version-title");
  auto* meta = Gtk::make_managed<Gtk::Label>(
      clockText(entry.time) + " (" + versions::ageText(nowMs() - entry.time) + ") · " +
      versions::whoMade(entry) + " · " + versions::sizeText(entry.bytes));
  meta->set_xalign(0);
  meta->add_css_class("dim-label");
  box->append(*name);
  box->append(*meta);
  return box;
}

}  // namespace

HistoryButton::HistoryButton(Editor& editor, versions::DocumentHistory& history,
                             canvas::Canvas& canvas)
    : editor_(editor), history_(history), canvas_(canvas) {
  set_name("history-button");
  set_label("History");
  add_css_class("flat");
  set_tooltip_text("Version history");

  heading_.set_markup("<b>Version history</b>");
  heading_.set_xalign(0);
  empty_.set_text("No versions yet. Every save keeps one.");
  empty_.set_xalign(0);
  empty_.add_css_class("dim-label");
  list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  list_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) { selected(row); });
  // Enter or a double click on a version restores it, like the button.
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow*) { restore(); });
  scroller_.set_child(list_);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_min_content_height(220);
  scroller_.set_max_content_height(320);
  scroller_.set_propagate_natural_height(true);
  thumbnail_.set_size_request(kThumbnailSize, 160);
  thumbnail_.set_can_shrink(true);
  thumbnail_.set_content_fit(Gtk::ContentFit::CONTAIN);
  thumbnail_.set_name("version-thumbnail");
  thumbnailNote_.add_css_class("dim-label");
  restore_.set_label("Restore this version");
  restore_.add_css_class("suggested-action");
  restore_.set_sensitive(false);
  restore_.signal_clicked().connect([this] { restore(); });

  content_.set_margin(10);
  content_.set_size_request(340, -1);
  content_.append(heading_);
  content_.append(empty_);
  content_.append(scroller_);
  content_.append(thumbnail_);
  content_.append(thumbnailNote_);
  content_.append(restore_);
  popover_.set_child(content_);
  // The list is rebuilt on each show, so versions saved since the last opening appear without any
  // other notice.
  popover_.signal_show().connect([this] { fill(); });
  set_popover(popover_);
}

HistoryButton::~HistoryButton() = default;

void HistoryButton::fill() {
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  numbers_.clear();
  for (const versions::VersionEntry& entry : history_.versions(editor_.active())) {
    list_.append(*rowOf(entry));
    numbers_.push_back(entry.n);
  }
  empty_.set_visible(numbers_.empty());
  scroller_.set_visible(!numbers_.empty());
  // Any thumbnail from the last opening is dropped, and Restore stays insensitive until a row is
  // selected.
  thumbnail_.set_paintable(nullptr);
  thumbnail_.set_visible(!numbers_.empty());
  thumbnailNote_.set_visible(false);
  restore_.set_visible(!numbers_.empty());
  restore_.set_sensitive(false);
  // Selecting the first row also calls selected(), so the first version's thumbnail is drawn
  // straight away.
  if (Gtk::ListBoxRow* first = list_.get_row_at_index(0)) {
    list_.select_row(*first);
    // Once shown, the keys move through the versions.
    Glib::signal_idle().connect_once([this] {
      if (Gtk::ListBoxRow* row = list_.get_selected_row()) row->grab_focus();
    });
  }
}

void HistoryButton::selected(Gtk::ListBoxRow* row) {
  // A deselection (null row) leaves Restore insensitive and no picture.
  restore_.set_sensitive(row != nullptr);
  thumbnail_.set_paintable(nullptr);
  thumbnailNote_.set_visible(false);
  if (!row) return;
  int index = row->get_index();
  // A row index outside numbers_ shows nothing, and restore() likewise does nothing for it.
  if (index < 0 || index >= static_cast<int>(numbers_.size())) return;
  auto doc = history_.versionDocument(editor_.active(), numbers_[index]);
  std::string note;
  if (!doc) {
    note = doc.error();
  } else {
    const Tab& tab = editor_.active();
    // The active tab's libraries are passed if it has any, otherwise an empty set, together with
    // its theme.
    auto png = exporting::documentThumbnail(canvas_.renderer(), *doc,
                                            tab.libraries ? *tab.libraries : Libraries(), tab.theme,
                                            kThumbnailSize);
    if (png) {
      // The PNG bytes become a texture that the picture scales down to fit its box.
      auto bytes = Glib::Bytes::create(png->data(), png->size());
      thumbnail_.set_paintable(Gdk::Texture::create_from_bytes(bytes));
    } else {
      note = "No picture of this version";
    }
  }
  thumbnailNote_.set_text(note);
  thumbnailNote_.set_visible(!note.empty());
}

void HistoryButton::restore() {
  Gtk::ListBoxRow* row = list_.get_selected_row();
  if (!row) return;
  int index = row->get_index();
  if (index < 0 || index >= static_cast<int>(numbers_.size())) return;
  int n = numbers_[index];
  // The popover closes before restoring, so the result and its toast are seen without it.
  popover_.popdown();
  if (Status restored = history_.restore(n); !restored)
    editor_.showToast(restored.error(), Toast::Kind::Error);
  else
    editor_.showToast("Restored version " + std::to_string(n), Toast::Kind::Success);
}

}  // namespace vexa
