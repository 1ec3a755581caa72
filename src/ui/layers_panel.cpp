/*
 * Shows the active document's pages and the layer tree of the current page as two list boxes, and
 * sends clicks on them to the editor. refresh is the entry point: it first opens the containers
 * above a newly selected layer, then rebuilds the page rows or layer rows only when the document,
 * tab, page or expanded set differs from what was last shown, and re-marks the selection on every
 * call. Layer rows map back to uids through rowUids_, which rebuildLayers clears and addLayerRows
 * refills.
 */
#include "ui/layers_panel.h"

#include "document/document.h"

namespace vexa {

namespace {

Gtk::Label* sectionTitle(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->add_css_class("panel-title");
  return label;
}

// The component flag wins over the type, so a component frame gets the component glyph; an unknown
// type gets a bullet.
const char* glyphFor(const Value& node) {
  if (node["component"].asBool()) return "❖";
  std::string type = node["type"].asString();
  if (type == "frame") return "#";
  if (type == "group") return "▣";
  if (type == "text") return "T";
  if (type == "rectangle") return "□";
  if (type == "ellipse") return "○";
  if (type == "instance") return "◇";
  if (type == "icon") return "✦";
  if (type == "path") return "✎";
  if (type == "polygon") return "⬡";
  if (type == "note") return "✉";
  return "•";
}

// An empty or non-string name falls back to the type, such as "rectangle".
std::string nameOf(const Value& node) {
  if (node["name"].isString() && !node["name"].asString().empty()) return node["name"].asString();
  return node["type"].asString();
}

}  // namespace

LayersPanel::LayersPanel(Editor& editor) : Gtk::Box(Gtk::Orientation::VERTICAL), editor_(editor) {
  add_css_class("panel");
  add_css_class("layers-panel");
  set_size_request(248, -1);

  append(*sectionTitle("PAGES"));
  pages_.add_css_class("pages");
  pages_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  pages_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
    // updating_ is set while rebuildPages selects the current page's row, so that selection does
    // not call setPage back; a null row is ignored.
    if (updating_ || !row) return;
    const std::string& id = row->get_name();
    if (id != editor_.currentPage()) editor_.setPage(id);
  });
  append(pages_);

  auto* separator = Gtk::make_managed<Gtk::Separator>();
  separator->add_css_class("panel-separator");
  append(*separator);
  append(*sectionTitle("LAYERS"));

  layers_.add_css_class("layers");
  // The list selects no rows itself: selection shows through CSS classes set in markSelection, and
  // clicks arrive as activations.
  layers_.set_selection_mode(Gtk::SelectionMode::NONE);
  layers_.set_activate_on_single_click(true);
  layers_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    auto it = rowUids_.find(row);
    if (it == rowUids_.end()) return;
    // Shift adds to or removes from the selection, as on the canvas.
    auto display = get_display();
    auto seat = display ? display->get_default_seat() : nullptr;
    auto keyboard = seat ? seat->get_keyboard() : nullptr;
    // The Shift state is read from the keyboard at activation time, since the activation signal
    // carries no modifiers; without a display, seat or keyboard it counts as not held.
    bool shift = keyboard && (keyboard->get_modifier_state() & Gdk::ModifierType::SHIFT_MASK) ==
                                 Gdk::ModifierType::SHIFT_MASK;
    // A copy, changed and then sent back whole through select.
    std::vector<std::string> selection = editor_.active().selection;
    if (shift) {
      auto at = std::find(selection.begin(), selection.end(), it->second);
      if (at == selection.end())
        selection.push_back(it->second);
      else
        selection.erase(at);
      editor_.select(selection);
    } else {
      editor_.select({it->second});
    }
  });
  layersScroll_.set_child(layers_);
  layersScroll_.set_vexpand(true);
  layersScroll_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(layersScroll_);
}

void LayersPanel::revealSelection() {
  // A layer selected on the canvas inside a closed container opens the way to it.
  const Tab& tab = editor_.active();
  // Only a new selection does, so that a container can still be closed over it.
  if (tab.selection == revealed_) return;
  revealed_ = tab.selection;
  for (const std::string& ref : tab.selection) {
    // A selection ref may be "uid/inner" for a layer inside an instance; only the part before the
    // first slash is looked up.
    auto found = locateNode(tab.doc, ref.substr(0, ref.find('/')));
    if (!found) continue;
    const std::string& path = found->found.path;
    // Each segment of the found path that is followed by a slash is passed to setExpanded; the
    // segment after the last slash is not.
    for (std::size_t start = 0, slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1)
      editor_.setExpanded(path.substr(start, slash - start), true);
  }
}

void LayersPanel::refresh() {
  revealSelection();
  const Tab& tab = editor_.active();
  std::string page = editor_.currentPage();
  // A different tab counts as a change even when its document compares the same.
  bool docChanged = !tab.doc.sameAs(shownDoc_) || tab.id != shownTab_;
  // Pages are rebuilt on a page change too, so the selected row follows the current page.
  if (docChanged || page != shownPage_) rebuildPages();
  if (docChanged || page != shownPage_ || tab.expanded != shownExpanded_) rebuildLayers();
  shownDoc_ = tab.doc;
  shownTab_ = tab.id;
  shownPage_ = page;
  shownExpanded_ = tab.expanded;
  // A selection change alone rebuilds nothing, so the marks are set again on every refresh.
  markSelection();
}

void LayersPanel::rebuildPages() {
  updating_ = true;
  while (auto* row = pages_.get_row_at_index(0)) pages_.remove(*row);
  std::string current = editor_.currentPage();
  Value pages = pagesOf(editor_.active().doc);
  for (const Value& page : pages.asArray()) {
    auto* label = Gtk::make_managed<Gtk::Label>(page["name"].asString());
    label->set_xalign(0);
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_child(*label);
    row->set_name(page["id"].asString());
    row->add_css_class("page-row");
    pages_.append(*row);
    if (page["id"].asString() == current) pages_.select_row(*row);
  }
  updating_ = false;
}

void LayersPanel::rebuildLayers() {
  rowUids_.clear();
  while (auto* row = layers_.get_row_at_index(0)) layers_.remove(*row);
  Value page = documentForPage(editor_.active().doc, editor_.currentPage());
  // The top of the stack is listed first, as the layers are seen.
  addLayerRows(page["children"], 0);
  // On an empty page a dim label takes the place of rows; it has no entry in rowUids_, so
  // activating it does nothing.
  if (page["children"].size() == 0) {
    auto* empty = Gtk::make_managed<Gtk::Label>("No layers on this page");
    empty->add_css_class("dim");
    empty->set_margin(12);
    layers_.append(*empty);
  }
}

void LayersPanel::addLayerRows(const Value& nodes, int depth) {
  const auto& expanded = editor_.active().expanded;
  // Counting down lists the last child, the top of the stack, first; the test i-- > 0 stops at
  // zero without wrapping the unsigned index.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    const Value& node = nodes[i];
    std::string uid = node["uid"].asString();
    bool hasChildren = isContainer(node) && node["children"].size() > 0;
    // A container with no children gets no toggle even if its uid is in the expanded set.
    bool open = hasChildren && expanded.count(uid) > 0;

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    // Each depth step indents by 14 pixels: depth 2 starts at 34.
    line->set_margin_start(6 + depth * 14);
    if (hasChildren) {
      auto* toggle = Gtk::make_managed<Gtk::Button>(open ? "▾" : "▸");
      toggle->add_css_class("disclosure");
      toggle->add_css_class("flat");
      // The lambda keeps open as it was when the row was built; setExpanded changes the tab's
      // expanded set, which makes the next refresh rebuild these rows and toggles.
      toggle->signal_clicked().connect([this, uid, open] { editor_.setExpanded(uid, !open); });
      line->append(*toggle);
    } else {
      auto* spacer = Gtk::make_managed<Gtk::Label>("");
      spacer->set_size_request(18, -1);
      line->append(*spacer);
    }
    auto* glyph = Gtk::make_managed<Gtk::Label>(glyphFor(node));
    glyph->add_css_class("layer-glyph");
    if (node["component"].asBool() || node["type"].asString() == "instance")
      glyph->add_css_class("component-glyph");
    line->append(*glyph);
    auto* name = Gtk::make_managed<Gtk::Label>(nameOf(node));
    name->set_xalign(0);
    name->set_hexpand(true);
    name->set_ellipsize(Pango::EllipsizeMode::END);
    if (node["enabled"].isBool() && !node["enabled"].asBool()) name->add_css_class("dim");
    line->append(*name);

    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_child(*line);
    row->add_css_class("layer-row");
    if (depth == 0) row->add_css_class("top-level");
    layers_.append(*row);
    rowUids_[row] = uid;
    // Child rows follow their parent directly, so the list reads as a depth-first tree.
    if (open) addLayerRows(node["children"], depth + 1);
  }
}

void LayersPanel::markSelection() {
  const auto& selection = editor_.active().selection;
  for (auto& [row, uid] : rowUids_) {
    // A layer inside an instance has no row: its instance shows that it holds the selection.
    bool selected = false, holds = false;
    for (const std::string& ref : selection) {
      if (ref == uid)
        selected = true;
      else if (ref.size() > uid.size() && ref.compare(0, uid.size(), uid) == 0 &&
               ref[uid.size()] == '/')
        holds = true;
    }
    if (selected)
      row->add_css_class("selected");
    else
      row->remove_css_class("selected");
    // A row that is itself selected shows only "selected".
    if (holds && !selected)
      row->add_css_class("holds-selection");
    else
      row->remove_css_class("holds-selection");
  }
}

}  // namespace vexa
