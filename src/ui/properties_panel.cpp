/*
 * Builds the right-hand panel that shows and edits the main properties of one selected layer. The
 * constructor lays out three grids (layout, appearance, text) and a flow dropdown, and addField
 * records every entry as a Field in entries_. refresh picks the layer to show from the active
 * tab's selection. load copies that layer's values into the entries with loading_ set, so the
 * change handlers stay quiet. Edits reach the document only through apply, on Enter or when focus
 * leaves, which dispatches "set-property" for shownUid_ and then rereads the layer; an empty
 * shownUid_ means nothing is editable.
 */
#include "ui/properties_panel.h"

#include <cmath>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"
#include "document/schema.h"
#include "editor/commands/commands.h"

namespace vexa {

namespace {

// The title is a managed widget, so the box it is appended to owns it and the caller never deletes
// it.
Gtk::Label* sectionTitle(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->add_css_class("panel-title");
  return label;
}

// The field's value as the person reads it.
std::string shown(const Value& v) {
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "true" : "false";
  // An array shows only its last element, and only if that element is a string: ["a", 3, "b"]
  // shows "b", while [1, 2] shows an empty entry.
  if (v.isArray() && v.size() > 0 && v[v.size() - 1].isString()) return v[v.size() - 1].asString();
  // An object shows only when its "type" is "color", as its "color" string; anything else,
  // including an absent field, gives empty text.
  if (v.isObject() && v["type"].asString() == "color") return v["color"].asString();
  return "";
}

}  // namespace

PropertiesPanel::PropertiesPanel(Editor& editor)
    : Gtk::Box(Gtk::Orientation::VERTICAL), editor_(editor) {
  add_css_class("panel");
  add_css_class("properties-panel");
  // Fixes the panel's width at 260 and leaves its height free (-1).
  set_size_request(260, -1);
  append(*sectionTitle("DESIGN"));

  empty_.set_text("Select a layer to see its properties.");
  empty_.add_css_class("dim");
  empty_.set_wrap(true);
  empty_.set_margin(14);
  empty_.set_xalign(0);
  append(empty_);

  heading_.set_xalign(0);
  heading_.add_css_class("layer-heading");
  heading_.set_ellipsize(Pango::EllipsizeMode::END);
  kind_.set_xalign(0);
  kind_.add_css_class("dim");
  kind_.add_css_class("layer-kind");
  fields_.append(heading_);
  fields_.append(kind_);

  // With homogeneous columns, two half-width fields on a row get equal columns and a span-2 field
  // fills the row.
  for (Gtk::Grid* grid : {&layout_, &look_, &text_}) {
    grid->set_row_spacing(6);
    grid->set_column_spacing(8);
    grid->set_margin_start(12);
    grid->set_margin_end(12);
    grid->set_margin_bottom(10);
    grid->set_column_homogeneous(true);
  }
  // Name spans both columns of row 0; X/Y and W/H share rows 1 and 2, so row 3 is left free for
  // the flow row.
  addField(layout_, 0, 0, "Name", "name", 2);
  addField(layout_, 1, 0, "X", "x");
  addField(layout_, 1, 1, "Y", "y");
  addField(layout_, 2, 0, "W", "width");
  addField(layout_, 2, 1, "H", "height");
  // A frame's automatic layout, its gap and its padding.
  auto* flowLabel = Gtk::make_managed<Gtk::Label>("Flow");
  flowLabel->add_css_class("field-label");
  flowLabel->set_size_request(44, -1);
  flowLabel->set_xalign(0);
  // The order of these four entries must match layouts[] in the handler below and the index
  // mapping in load.
  flow_.set_model(Gtk::StringList::create({"Free", "Row", "Column", "Grid"}));
  flow_.set_hexpand(true);
  flow_.set_name("flow");
  flowRow_.add_css_class("field");
  flowRow_.append(*flowLabel);
  flowRow_.append(flow_);
  layout_.attach(flowRow_, 0, 3, 2, 1);
  flow_.property_selected().signal_changed().connect([this] {
    // loading_ drops the change that load's own set_selected causes; an empty shownUid_ means no
    // layer to write to.
    if (loading_ || shownUid_.empty()) return;
    static const char* layouts[] = {"none", "horizontal", "vertical", "grid"};
    guint chosen = flow_.get_selected();
    // Keeps the index inside layouts[]; an unselected dropdown reports a position far past 3.
    if (chosen >= 4) return;
    // Choosing "Column" (index 2), for example, sends layout "vertical" for just the shown layer.
    commands::dispatch(editor_, "set-property",
                       Value::object({{"key", "layout"},
                                      {"value", layouts[chosen]},
                                      {"layers", Value::array({shownUid_})}}));
  });
  addField(layout_, 4, 0, "Gap", "gap");
  addField(layout_, 4, 1, "Pad", "padding");
  fields_.append(*sectionTitle("LAYOUT"));
  fields_.append(layout_);

  addField(look_, 0, 0, "Fill", "fill", 2);
  addField(look_, 1, 0, "Opacity", "opacity");
  addField(look_, 1, 1, "Radius", "cornerRadius");
  fields_.append(*sectionTitle("APPEARANCE"));
  fields_.append(look_);

  addField(text_, 0, 0, "Text", "content", 2);
  addField(text_, 1, 0, "Size", "fontSize");
  addField(text_, 1, 1, "Weight", "fontWeight");
  // Unlike the other titles this one is a member, so load can hide it together with text_ for
  // layers that are not text.
  textTitle_.set_text("TEXT");
  textTitle_.set_xalign(0);
  textTitle_.add_css_class("panel-title");
  fields_.append(textTitle_);
  fields_.append(text_);
  append(fields_);
  // loaded_ is still false here, so refresh cannot return early and the panel starts in the right
  // empty or filled state.
  refresh();
}

namespace {

// Numbers, sizes and radii are typed as numbers; everything else as text.
bool numericField(const std::string& key) {
  // A key the schema does not know is edited as text.
  const schema::Field* f = schema::field(key);
  if (!f) return false;
  switch (f->form) {
    case schema::Form::Number:
    case schema::Form::Integer:
    case schema::Form::Size:
    case schema::Form::Radius:
    case schema::Form::Padding:  // one number typed; four sides come from the design
      return true;
    default:
      return false;
  }
}

// What an absent field means, shown in its empty entry.
std::string absentMeaning(const schema::Field& f) {
  // A size field means "hug" when absent, before any schema default is consulted.
  if (f.form == schema::Form::Size) return "hug";
  Value d = schema::defaultValue(f);
  if (d.isNumber()) return plainNumberText(d.asNumber());
  if (d.isString()) return d.asString();
  // A default that is neither a number nor a string leaves no placeholder.
  return "";
}

}  // namespace

Gtk::Entry* PropertiesPanel::addField(Gtk::Grid& grid, int row, int column, const char* label,
                                      const std::string& key, int span) {
  // numeric sets both the caption width and how apply parses the text.
  const bool numeric = numericField(key);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  box->add_css_class("field");
  auto* caption = Gtk::make_managed<Gtk::Label>(label);
  caption->add_css_class("field-label");
  caption->set_size_request(numeric ? 14 : 44, -1);
  caption->set_xalign(0);
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  entry->set_hexpand(true);
  entry->set_width_chars(4);
  entry->add_css_class("field-entry");
  box->append(*caption);
  box->append(*entry);
  grid.attach(*box, column, row, span, 1);
  // row is the whole caption-and-entry box, so load can hide a field entirely (gap, padding).
  entries_.push_back({key, numeric, entry, box});
  // Handlers capture a copy, not a reference into entries_; the copy holds only a key, a flag and
  // pointers, so it stays valid after the vector reallocates.
  Field field = entries_.back();
  // Enter and leaving focus both commit; after Enter the same text reaches apply again on leave
  // and is skipped by its equality checks.
  entry->signal_activate().connect([this, field] { apply(field); });
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this, field] { apply(field); });
  entry->add_controller(focus);
  return entry;
}

void PropertiesPanel::apply(const Field& field) {
  if (loading_ || shownUid_.empty()) return;
  // Reads the layer from the document now rather than shownNode_, so comparisons and restores use
  // the stored value.
  auto found = locateNode(editor_.active().doc, shownUid_);
  if (!found) return;
  const Value node = found->found.node;
  std::string text = field.entry->get_text();
  Value value;
  if (field.numeric) {
    // An emptied number field sends nothing: the value stays and the entry keeps its empty text
    // until the next load.
    if (text.empty()) return;
    std::optional<double> n = numberFromText(text);
    if (!n) {
      field.entry->set_text(shown(node[field.key]));  // not a number: put the value back
      editor_.showToast("\"" + text + "\" is not a number: " + field.key + " stays as it was.",
                        Toast::Kind::Error);
      return;
    }
    value = *n;
  } else {
    // Unchanged text sends no command, so leaving focus after Enter adds no second step.
    if (text == shown(node[field.key])) return;
    value = text;
  }
  // Also skips a number equal to the stored one, e.g. typing "10" when x is already 10.
  if (node[field.key] == value) return;
  commands::dispatch(
      editor_, "set-property",
      Value::object({{"key", field.key}, {"value", value}, {"layers", Value::array({shownUid_})}}));
  // What the layer holds now (a value held to its range shows as held).
  if (auto now = locateNode(editor_.active().doc, shownUid_))
    field.entry->set_text(shown(now->found.node[field.key]));
}

void PropertiesPanel::focusName() {
  // Only entries keyed "name" and currently visible take focus.
  for (Field& field : entries_)
    if (field.key == "name" && field.entry->is_visible()) {
      field.entry->grab_focus();
      field.entry->select_region(0, -1);
    }
}

void PropertiesPanel::refresh() {
  const Tab& tab = editor_.active();
  std::string uid;
  // Only a single selection without '/' is edited here; a selected id containing '/' gets the
  // instance message below.
  if (tab.selection.size() == 1 && tab.selection[0].find('/') == std::string::npos)
    uid = tab.selection[0];
  Value node;
  if (!uid.empty())
    if (auto found = locateNode(tab.doc, uid)) node = found->found.node;
  // A uid whose layer cannot be found counts as no selection.
  if (node.isUndefined()) uid.clear();
  // Leave fields alone while the same layer shows the same values (typing).
  if (loaded_ && uid == shownUid_ && node.sameAs(shownNode_)) return;
  loaded_ = true;
  shownUid_ = uid;
  shownNode_ = node;
  empty_.set_visible(uid.empty());
  fields_.set_visible(!uid.empty());
  if (tab.selection.size() > 1)
    empty_.set_text(std::to_string(tab.selection.size()) + " layers selected.");
  else if (tab.selection.size() == 1 && uid.empty() &&
           tab.selection[0].find('/') != std::string::npos)
    empty_.set_text("This layer is part of an instance. Its component sets its properties.");
  else
    empty_.set_text("Select a layer to see its properties.");
  if (!uid.empty()) load();
}

void PropertiesPanel::load() {
  // Guards the flow handler from firing a command while set_selected runs below.
  loading_ = true;
  const Value& node = shownNode_;
  std::string type = node["type"].asString();
  // A layer without a string name is headed by its type.
  heading_.set_text(node["name"].isString() ? node["name"].asString() : type);
  // A component reads "Component"; otherwise the type is capitalised, e.g. "frame" becomes
  // "Frame".
  kind_.set_text(node["component"].asBool() ? "Component"
                 : type.empty()             ? ""
                                : std::string(1, std::toupper(type[0])) + type.substr(1));
  bool isText = type == "text" || type == "note";
  textTitle_.set_visible(isText);
  text_.set_visible(isText);
  bool frame = type == "frame";
  flowRow_.set_visible(frame);
  // A missing layout is read as "horizontal", so the dropdown shows Row.
  std::string layout = node["layout"].isString() ? node["layout"].asString() : "horizontal";
  flow_.set_selected(layout == "none" ? 0 : layout == "vertical" ? 2 : layout == "grid" ? 3 : 1);
  for (Field& field : entries_) {
    // Gap and padding rows are shown only for frames, like the flow row.
    if (field.key == "gap" || field.key == "padding") field.row->set_visible(frame);
    field.entry->set_text(shown(node[field.key]));
    const schema::Field* known = schema::field(field.key);
    // A field the layer's kind cannot carry (a group's size, an ellipse's
    // radius) is shown but not editable; an instance sets whatever its
    // component's kind carries.
    field.entry->set_sensitive(!known || type == "instance" || schema::carries(*known, node));
    field.entry->set_placeholder_text(known ? absentMeaning(*known) : "");
  }
  loading_ = false;
}

}  // namespace vexa
